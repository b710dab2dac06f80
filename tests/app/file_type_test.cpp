// The archive type the editor registers: the same package as the one installed, and a magic rule
// that the archives the core writes match, so an archive is known without its .plq extension.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/file_association.h"
#include "document/document.h"
#include "document/operations.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct SStringMatch {
    size_t offset;
    std::string value;
};

// The string matches of the package's magic, in order (nested ones must all hold).
std::vector<SStringMatch> MagicMatches(const std::string& package) {
    std::vector<SStringMatch> matches;
    const std::string start = "<match type=\"string\" offset=\"";
    for (size_t at = package.find(start); at != std::string::npos; at = package.find(start, at + 1)) {
        const size_t offset = at + start.size();
        const size_t valueAt = package.find("value=\"", offset) + 7;
        matches.push_back({std::stoul(package.substr(offset)), package.substr(valueAt, package.find('"', valueAt) - valueAt)});
    }
    return matches;
}

bool MatchesMagic(const std::vector<uint8_t>& bytes, const std::vector<SStringMatch>& matches) {
    for (const SStringMatch& m : matches)
        if (bytes.size() < m.offset + m.value.size() ||
            std::string(bytes.begin() + long(m.offset), bytes.begin() + long(m.offset + m.value.size())) != m.value)
            return false;
    return true;
}

TEST(FileType, TheEditorRegistersThePackageThatIsInstalled) {
    const std::filesystem::path installed = std::filesystem::path(PELMORA_TEST_SOURCE) / "../dist/pelmora-mime.xml";
    EXPECT_EQ(MimePackageText(), ReadText(installed));
}

TEST(FileType, ArchivesAreKnownByTheirFirstBytes) {
    const std::vector<SStringMatch> matches = MagicMatches(MimePackageText());
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].offset, 0u);
    EXPECT_EQ(matches[0].value, "RIFF");

    TempDir dir;
    CDocument document;
    const std::string empty = dir.file("empty");
    NewArchive(document, empty);
    ASSERT_TRUE(SaveArchive(document).saved);
    const std::string full = dir.file("full.data");
    NewArchive(document, full);
    SetContentText(document, "walls and floors");
    CreateFolderNamed(document, document.rootFolder, "walls");
    AddEmptyTexture(document, document.rootFolder, "brick");
    ASSERT_TRUE(SaveArchive(document).saved);
    for (const std::string& archive : {empty, full}) EXPECT_TRUE(MatchesMagic(ReadBytes(archive), matches)) << archive;

    // Other RIFF files (a WAVE sound, an AVI film) and cut archives are not archives.
    const std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    const std::vector<uint8_t> avi = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'A', 'V', 'I', ' ', 'L', 'I', 'S', 'T'};
    EXPECT_FALSE(MatchesMagic(wave, matches));
    EXPECT_FALSE(MatchesMagic(avi, matches));
    const std::vector<uint8_t> archive = ReadBytes(full);
    EXPECT_FALSE(MatchesMagic({archive.begin(), archive.begin() + 10}, matches));
}

}  // namespace
