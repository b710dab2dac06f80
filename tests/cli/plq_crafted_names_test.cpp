// plq add names textures and folders after crafted file names by the one rule of the core: no
// name holds "/", "\" or a control byte, and every name can be given again as a path.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "cli/plq.h"
#include "model/latin1.h"
#include "pictures/png_writer.h"
#include "support/crafted_file_names.h"
#include "support/plq_run.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

void WritePicture(const std::string& path) {
    CImage image(64, 64, 3);
    for (uint64_t i = 0; i < image.byteSize(); ++i) image.data[i] = uint8_t(i);
    std::string error;
    ASSERT_TRUE(SavePng(image, path, error)) << error;
}

TEST(PlqCraftedNames, FilesAndDirectoriesGiveNamesWithoutSeparatorsOrControlBytes) {
    TempDir dir;
    const std::string archive = dir.file("a.plq");
    ASSERT_EQ(Plq({"new", archive}).status, 0);
    std::vector<std::string> args = {"add", archive};
    for (const SCraftedFileName& c : CraftedFileNames()) {
        args.push_back(dir.file(c.stem + ".png"));
        WritePicture(args.back());
    }
    // A directory's subdirectories become folders, named by the same rule.
    const std::string sub = dir.file("tree") + "/w\xC0\xAFx\\y";
    std::filesystem::create_directories(sub);
    WritePicture(sub + "/in.png");
    args.push_back(dir.file("tree"));
    const SRun add = Plq(args);
    ASSERT_EQ(add.status, 0) << add.err;

    const SRun ls = Plq({"ls", archive, "--json"});
    ASSERT_EQ(ls.status, 0) << ls.err;
    const nlohmann::json root = nlohmann::json::parse(ls.out)["root"];
    std::set<std::string> names;
    for (const auto& t : root["textures"]) names.insert(t["name"].get<std::string>());
    for (const SCraftedFileName& c : CraftedFileNames()) {
        const std::string shown = Latin1ToUtf8(c.name);
        EXPECT_EQ(names.count(shown), 1u) << c.why;
        // Every name is reachable again by a path typed as it is shown.
        const SRun rm = Plq({"rm", archive, shown});
        EXPECT_EQ(rm.status, 0) << c.why << ": " << rm.err;
    }
    EXPECT_EQ(names.size(), CraftedFileNames().size());
    ASSERT_EQ(root["folders"].size(), 1u);
    EXPECT_EQ(root["folders"][0]["name"], Latin1ToUtf8("w\xC0\xAFx_y"));
    EXPECT_EQ(Plq({"rm", archive, Latin1ToUtf8("w\xC0\xAFx_y/in")}).status, 0);
}

}  // namespace
