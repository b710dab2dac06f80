// Typed text as name bytes: the same rule as file names, a character beyond Latin-1 becomes "_".
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <utility>

#include "app/text_codec.h"
#include "model/latin1.h"

TEST(TextCodec, TypedNamesTakeTheCoreRuleForCharactersBeyondLatin1) {
    const std::pair<const char*, std::string> cases[] = {
        {"wall", "wall"},
        {"caf\xC3\xA9", "caf\xE9"},
        {"\xC3\xBF\xC2\x80", "\xFF\x80"},
        {"a\xE2\x82\xAC" "b", "a_b"},          // U+20AC
        {"\xF0\x9F\x98\x80" "x", "_x"},        // U+1F600: one "_" for its two UTF-16 units
        {"", ""},
    };
    for (const auto& [typed, bytes] : cases) {
        EXPECT_EQ(NameBytes(QString::fromUtf8(typed)), bytes) << typed;
        // The same as a file name of that text becomes.
        EXPECT_EQ(NameBytes(QString::fromUtf8(typed)), FileNameToLatin1(typed)) << typed;
        // Names within Latin-1 round-trip through the screen.
        if (bytes.find('_') == std::string::npos) {
            EXPECT_EQ(NameBytes(NameText(bytes)), bytes) << typed;
        }
    }
}
