// The names and ratio texts the editor's menu, list and status bar and plq's history show.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "codec/compression_texts.h"

TEST(CompressionTexts, SettingsAndMethodsShareTheMenuNames) {
    const std::vector<std::tuple<CompressionMode, std::string>> modes = {{CompressionMode::Auto, "Auto"},
                                                                       {CompressionMode::None, "None"},
                                                                       {CompressionMode::Sector, "Sector"},
                                                                       {CompressionMode::BZ2, "BZ2"}};
    for (const auto& [mode, name] : modes) EXPECT_EQ(CompressionModeName(mode), name);

    const std::vector<std::tuple<uint8_t, std::string>> methods = {
        {MethodRaw, "None"}, {MethodSector, "Sector"}, {MethodBz2, "BZ2"}};
    for (const auto& [method, name] : methods) {
        // A null name must end the test here, since the next line compares it as a C string.
        ASSERT_NE(MethodName(method), nullptr) << int(method);
        EXPECT_EQ(MethodName(method), name);
    }
    // 0x80 is the normal-map bit with method 0. It gets no name, so a caller has to strip that bit
    // from a header byte first.
    for (uint8_t unknown : {uint8_t(3), uint8_t(0x7F), uint8_t(0x80)}) EXPECT_EQ(MethodName(unknown), nullptr) << int(unknown);
}

TEST(CompressionTexts, RatioTruncatesTowardZeroAndShowsPercent) {
    const std::vector<std::tuple<uint64_t, uint64_t, int64_t, std::string>> cases = {
        {100, 50, 50, "50%"}, {100, 0, 100, "100%"}, {16, 36, -125, "-125%"},
        {3, 1, 66, "66%"},    {3, 4, -33, "-33%"},   {100, 100, 0, "0%"}};
    // The ratio is the share saved, (raw - payload) * 100 / raw. For 16 and 36 that is -2000 / 16
    // = -125, a payload that grew. For 3 and 4 it is -33.3, which becomes -33, where rounding down
    // would give -34.
    for (const auto& [raw, payload, ratio, text] : cases) {
        EXPECT_EQ(FaceRatio(raw, payload), ratio) << raw << "/" << payload;
        EXPECT_EQ(RatioText(FaceRatio(raw, payload)), text) << raw << "/" << payload;
    }
}
