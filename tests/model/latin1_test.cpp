#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "model/latin1.h"

TEST(Latin1, EveryByteRoundTripsThroughUtf8) {
    std::string bytes;
    for (int c = 1; c < 256; ++c) bytes += char(c);
    const std::string text = Latin1ToUtf8(bytes);
    EXPECT_EQ(text.size(), 127u + 2u * 128u);
    EXPECT_EQ(Utf8ToLatin1(text), bytes);
}

TEST(Latin1, ConversionsOnSamples) {
    const std::pair<std::string, std::string> toUtf8[] = {
        {"", ""}, {"wall", "wall"}, {"caf\xE9", "caf\xC3\xA9"}, {"\xFF\x80", "\xC3\xBF\xC2\x80"}};
    for (const auto& [bytes, text] : toUtf8) EXPECT_EQ(Latin1ToUtf8(bytes), text) << bytes;
    // Beyond U+00FF, or not UTF-8 at all: kept byte for byte.
    EXPECT_EQ(Utf8ToLatin1("\xE2\x82\xAC"), "\xE2\x82\xAC");
    EXPECT_EQ(Utf8ToLatin1("a\xC3"), "a\xC3");
    EXPECT_EQ(DisplayText("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(DisplayText("caf\xE9"), "caf\xC3\xA9");
}

TEST(Latin1Test, ContainsIgnoresLatin1CaseOnly) {
    struct Case {
        const char* name;
        const char* needle;
        bool found;
    };
    const Case cases[] = {
        {"brick", "", true},          {"brick", "RIC", true},       {"BRICK", "ick", true},
        {"brick", "bricks", false},   {"brick", "kc", false},       {"caf\xC9", "\xE9", true},   // É found by é
        {"\xC0ge", "\xE0G", true},    {"x\xD7y", "\xF7", false},    // × and ÷ are not a case pair
        {"stra\xDF" "e", "\xDF", true}, {"\xFF", "\xDF", false},    // ß and ÿ have no Latin-1 capital
        {"a[b", "[B", true},          {"a@b", "`", false},          // only letters fold, not @ and `
        {"aaab", "aab", true},
    };
    for (const Case& c : cases) EXPECT_EQ(Latin1Contains(c.name, c.needle), c.found) << c.name << " / " << c.needle;
}

TEST(Latin1, ACharacterBeyondLatin1BecomesUnderscore) {
    const std::pair<uint32_t, char> cases[] = {{0x41, 'A'},    {0x00, '\0'},   {0xE9, '\xE9'}, {0xFF, '\xFF'},
                                               {0x100, '_'},   {0x20AC, '_'},  {0x1F600, '_'}, {0x10FFFF, '_'}};
    for (const auto& [code, byte] : cases) EXPECT_EQ(Latin1Byte(code), byte) << code;
    // File names take the same rule, one "_" per character whatever its UTF-8 length.
    EXPECT_EQ(FileNameToLatin1("\xE2\x82\xAC" "caf\xC3\xA9" "\xF0\x9F\x98\x80"), "_caf\xE9_");
}
