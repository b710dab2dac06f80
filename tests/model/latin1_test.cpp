#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "model/latin1.h"
#include "support/crafted_file_names.h"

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
    // Beyond U+00FF: "_", as everywhere a name is made. Not UTF-8 at all: kept byte for byte.
    EXPECT_EQ(Utf8ToLatin1("\xE2\x82\xAC"), "_");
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
        {"\xDE" "orn", "\xFE", true}, {"\xFE" "orn", "\xDE" "O", true},  // the table's last pair: thorn
        {"\xDD", "\xFD", true},                                        // and the one before it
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

TEST(Latin1, OnlyWellFormedUtf8IsDecoded) {
    // Overlong forms, surrogates and code points above U+10FFFF are no UTF-8: the text is taken as
    // Latin-1 as it is, for typed text and for display alike.
    const char* const malformed[] = {"\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xF0\x80\x80\xAF", "\xC0\x80",
                                     "\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
                                     "\xF8\x88\x80\x80\x80", "\x80", "\xE2\x82"};
    for (const std::string bytes : malformed) {
        EXPECT_EQ(Utf8ToLatin1("x/" + bytes), "x/" + bytes) << bytes;
        EXPECT_EQ(DisplayText(bytes), Latin1ToUtf8(bytes)) << bytes;
    }
    // The edges that are well-formed: the first of each length, the last before and after the
    // surrogates, the last code point.
    const std::pair<std::string, std::string> wellFormed[] = {
        {"\xC2\x80", "\x80"}, {"\xE0\xA0\x80", "_"}, {"\xED\x9F\xBF", "_"},
        {"\xEE\x80\x80", "_"}, {"\xF0\x90\x80\x80", "_"}, {"\xF4\x8F\xBF\xBF", "_"}};
    for (const auto& [text, bytes] : wellFormed) {
        EXPECT_EQ(Utf8ToLatin1(text), bytes) << text;
        EXPECT_EQ(DisplayText(text), text) << text;
    }
    // Typed paths keep their separators: only names made from file names lose them.
    EXPECT_EQ(Utf8ToLatin1("walls/brick"), "walls/brick");
}

TEST(Latin1, NamesFromCraftedFileNames) {
    for (const auto& c : testsupport::CraftedFileNames()) EXPECT_EQ(FileNameToLatin1(c.stem), c.name) << c.why;
    // What no Linux file name holds, but a name from any other source of file names might.
    const std::pair<std::string, std::string> more[] = {
        {"a/b", "a_b"}, {std::string("a\0b", 3), "a_b"}, {"\x1B[2J", "_[2J"}, {"\xC2\x85", "\x85"}};
    for (const auto& [file, name] : more) EXPECT_EQ(FileNameToLatin1(file), name) << file;
}
