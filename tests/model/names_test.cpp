/*
 * Checks texture and folder names held in fields of 8 characters: padding and trimming, counting a
 * name up, finding one that is free, and taking one from a path. Counting never makes a name
 * longer than the field, so it can run in a circle, and the search for a free name has to notice
 * that.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

#include "model/names.h"

namespace {

std::string advanced(const char* field8) {
    char b[8];
    // The field has no terminating zero, so exactly 8 bytes are copied in and read back, padding
    // included.
    std::memcpy(b, field8, 8);
    AdvanceName(b);
    return std::string(b, 8);
}

TEST(Names, AdvanceNameOnFields) {
    // A carry may take the place of a letter, as "tex9" becomes "te10", but "ab99" keeps both
    // letters and wraps to "ab00".
    const std::pair<const char*, const char*> cases[] = {
        {"ab      ", "ab1     "}, {"tex1    ", "tex2    "}, {"tex9    ", "te10    "},
        {"abcdefgh", "abcdefg1"}, {"ab99    ", "ab00    "}, {"abcdefg9", "abcdef10"},
        {"x       ", "x1      "},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(advanced(in), out) << in;
}

TEST(Names, NextNameExamples) {
    const std::pair<const char*, const char*> cases[] = {
        {"folder00", "folder01"}, {"folder09", "folder10"}, {"folder99", "folde100"}, {"empty", "empty1"},
        {"abcdefgh", "abcdefg1"}, {"a9", "a0"},             {"", "1"},               {"wall", "wall1"},
        {"wall1", "wall2"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NextName(in), out) << in;
}

TEST(Names, NameFieldsRoundTripAndTrim) {
    SNameField f = MakeNameField("brick");
    EXPECT_EQ(std::string(f.data(), 8), "brick   ");
    EXPECT_EQ(NameFromField(f.data()), "brick");
    EXPECT_EQ(std::string(MakeNameField("longername").data(), 8), "longerna");
    EXPECT_EQ(NameFromField("  ab    "), "ab");
    const char withZero[8] = {'a', 'b', 0, 'c', 'd', ' ', ' ', ' '};
    EXPECT_EQ(NameFromField(withZero), "ab");
    // Control characters go from both ends while the tab inside stays. The literal is split
    // because "a" would otherwise be read as another digit of the hex escape.
    EXPECT_EQ(NameFromField("\x01\x1f" "a\tb  \x02"), "a\tb");
}

TEST(Names, FirstFreeNameEndsOnCycles) {
    std::set<std::string> taken = {"wall", "wall1", "wall2"};
    auto isTaken = [&](const std::string& n) { return taken.count(n) > 0; };
    EXPECT_EQ(FirstFreeName("wall", isTaken), "wall3");
    EXPECT_EQ(FirstFreeName("free", isTaken), "free");

    // "a0".."a9" all taken: NextName cycles a9 -> a0 and can never find a free name.
    std::set<std::string> digits;
    for (char c = '0'; c <= '9'; ++c) digits.insert(std::string("a") + c);
    // Ten steps lead from a0 back to a0, so the search must give up with no name instead of
    // looping forever.
    EXPECT_EQ(FirstFreeName("a0", [&](const std::string& n) { return digits.count(n) > 0; }), std::nullopt);
}

}  // namespace

// Pictures and texture files both take their texture's name from the file name.
TEST(Names, TextureNameFromPathDropsFoldersAndLastExtension) {
    // A dot in a folder name or at the start of the file name begins no extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/x/stonewall_big.png", "stonewal"}, {"/x.y/wall.tga", "wall"}, {"wall", "wall"},
        {"a/b.c.tex", "b.c"},                 {"/t/.hidden", ".hidden"}, {"/t/ab.", "ab"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(TextureNameFromPath(path), name) << path;
}
