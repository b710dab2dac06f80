// The settings file the editor writes is the one the README and the man page name.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/settings.h"

namespace {

// A file that cannot be opened gives an empty string, not an error. The test below would then fail
// on its search for the documented path, while its check that pelmora.conf is absent would pass.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SettingsFile, TheEditorWritesTheFileTheDocumentationNames) {
    SetSettingsFile({});
    const QString written = OpenSettings()->fileName();
    EXPECT_EQ(written, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/pelmora/pelmora.ini");

    // Both documents are looked up from the directory that holds PELMORA_TEST_SOURCE, so the
    // working directory does not matter.
    const std::filesystem::path source = std::filesystem::path(PELMORA_TEST_SOURCE).parent_path();
    for (const char* document : {"README.md", "dist/man/pelmora.1"}) {
        const std::string text = ReadText(source / document);
        EXPECT_NE(text.find("~/.config/pelmora/pelmora.ini"), std::string::npos) << document;
        EXPECT_EQ(text.find("pelmora.conf"), std::string::npos) << document;
    }
}

}  // namespace
