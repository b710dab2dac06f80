// A day of plq work on one archive gives the archive it always gave: every command of the
// sequence goes through the document's operations, and the file must come out byte for byte as
// plq wrote it before they did.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/plq.h"
#include "codec/crc32.h"
#include "document/document.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

TEST(PlqSequence, AScriptedDayGivesTheSameArchiveAsEver) {
    TempDir dir;
    const std::string a = dir.file("day.plq");
    const std::string png = std::string(PELMORA_TEST_DATA) + "/png/pngsuite/";
    const std::vector<std::vector<std::string>> script = {
        {"new", a},
        {"add", a, png + "basn2c08.png", png + "basn6a08.png", "--mode", "sector"},
        {"add", a, png + "basn0g08.png", "--folder", "stone/walls", "--mode", "bz2"},
        {"add", a, png + "basn2c08.png", "--folder", "stone", "--rename", "--mode", "none"},
        {"mkdir", a, "wood"},
        {"rename", a, "basn2c08", "brick"},
        {"mv", a, "brick", "stone/walls"},
        {"rotate", a, "stone/walls/brick", "cw", "--mode", "auto"},
        {"swap", a, "basn6a08", "rb", "--mode", "sector"},
        {"blend", a, "basn6a08", "--mode", "bz2"},
        {"normalmap", a, "stone/basn2c08", "--mode", "sector"},
        {"heightmap", a, "stone/walls/basn0g08:0", "--mode", "none"},
        {"resize", a, "basn6a08:0", "128", "64", "--mode", "bz2"},
        {"rm", a, "basn6a08:1"},
        {"content", a, "--set", "walls and such"},
        {"rename", a, "stone", "rocks"},
        {"mv", a, "rocks/walls", "wood"},
        {"repack", a, "--mode", "sector"},
        {"rm", a, "rocks/basn2c08"},
    };
    for (const auto& args : script) {
        std::ostringstream out, err;
        ASSERT_EQ(RunPlq(args, out, err), 0) << args[0] << ": " << err.str();
    }
    // Length and CRC-32 of the file the plq of before the operations layer wrote for this script.
    const std::vector<uint8_t> bytes = ReadBytes(a);
    EXPECT_EQ(bytes.size(), 53806u);
    EXPECT_EQ(Crc32(bytes.data(), bytes.size()), 0xB1B2A010u);
}

TEST(PlqSequence, AFolderMovedIntoItselfIsRefusedAndKeepsEverything) {
    TempDir dir;
    const std::string a = dir.file("a.plq");
    const std::string png = std::string(PELMORA_TEST_DATA) + "/png/pngsuite/basn2c08.png";
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"new", a}, {"add", a, png, "--folder", "abc/inner"}}) {
        std::ostringstream out, err;
        ASSERT_EQ(RunPlq(args, out, err), 0) << err.str();
    }
    const std::vector<uint8_t> before = ReadBytes(a);
    for (const char* target : {"abc", "abc/inner"}) {
        std::ostringstream out, err;
        EXPECT_EQ(RunPlq({"mv", a, "abc", target}, out, err), 2) << target;
        EXPECT_NE(err.str().find("cannot move a folder into itself"), std::string::npos) << err.str();
    }
    EXPECT_EQ(ReadBytes(a), before);
}

}  // namespace
