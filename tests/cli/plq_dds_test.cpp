// plq and DDS files: add takes a DDS face or cube map, extract --format dds writes faces and
// whole cube maps with the chosen compression and mips.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/plq.h"
#include "list/byte_reader.h"
#include "pictures/dds_reader.h"
#include "pictures/dds_writer.h"
#include "support/temp_dir.h"

using testsupport::TempDir;

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes wrap at 256, and i / 11 keeps the steps of 5 from repeating in a short, even cycle.
// The seed shifts every byte, so two pictures of one size with different seeds differ in each
// byte.
std::unique_ptr<CImage> Pattern(uint32_t w, uint32_t h, uint8_t channels, uint8_t seed) {
    auto image = std::make_unique<CImage>(w, h, channels);
    for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = uint8_t(i * 5 + i / 11 + seed);
    return image;
}

// A copy as a vector lets EXPECT_EQ compare length and contents in one go.
Bytes Pixels(const CImage& image) { return Bytes(image.data, image.data + image.byteSize()); }

// Reads up to 128 bytes, the four-byte mark and the 124-byte header of a DDS file. A file that
// cannot be opened gives an empty result and a short one fewer bytes, so callers check the size
// before using offsets.
Bytes FileStart(const std::string& path) {
    Bytes b(128);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    b.resize(std::fread(b.data(), 1, b.size(), f));
    std::fclose(f);
    return b;
}

// Commands run inside the test process through plq(), which keeps the printed output in lastOut.
// Every call replaces it, those made by ls() included, so a test has to look at lastOut before it
// runs the next command.
class PlqDdsTest : public ::testing::Test {
protected:
    // `err` may be left out; when given, its former text is replaced, so one string can serve
    // several calls.
    int plq(std::vector<std::string> args, std::string* err = nullptr) {
        std::ostringstream out, errors;
        const int status = RunPlq(args, out, errors);
        if (err) *err = errors.str();
        lastOut = out.str();
        return status;
    }
    nlohmann::json ls() {
        EXPECT_EQ(plq({"ls", archive, "--json"}), 0);
        return nlohmann::json::parse(lastOut);
    }
    // Six different 64 x 64 faces in the texture's slots, written as an uncompressed cube map.
    std::string cube(const std::string& name) {
        // `faces` owns the pictures and `slots` merely points at them. The pointers stay good
        // while `faces` grows, because the unique_ptrs move and the pictures do not. The tests use
        // faces[i] as slot i, which holds for the first call in a test; a second call would append
        // its six from index 6.
        std::vector<const CImage*> slots;
        for (uint8_t i = 0; i < 6; ++i) {
            faces.push_back(Pattern(64, 64, 3, uint8_t(30 * i)));
            slots.push_back(faces.back().get());
        }
        SDdsWriteOptions options;
        options.format = DdsFormat::BGR8;
        std::string error;
        EXPECT_TRUE(SaveDds(slots, dir.file(name), options, error)) << error;
        return dir.file(name);
    }
    void SetUp() override { ASSERT_EQ(plq({"new", archive}), 0); }
    TempDir dir;
    std::string archive = dir.file("p.plq");
    std::string lastOut;
    std::vector<std::unique_ptr<CImage>> faces;
};

TEST_F(PlqDdsTest, CubeMapGoesInAsOneTextureAndOutAsOneFile) {
    ASSERT_EQ(plq({"add", archive, cube("sky.dds"), "--mode", "none"}), 0);
    const auto textures = ls()["root"]["textures"];
    ASSERT_EQ(textures.size(), 1u);
    ASSERT_EQ(textures[0]["faces"].size(), 6u);

    const std::string out = dir.file("out");
    ASSERT_EQ(plq({"extract", archive, "--format", "dds", "--bc", "none", "--out", out}), 0);
    // A single line of output shows that the six faces went into one file.
    EXPECT_EQ(lastOut, out + "/sky.dds\n");
    std::vector<std::unique_ptr<CImage>> back;
    ASSERT_TRUE(ReadDdsFaces(out + "/sky.dds", back)) << DdsErrorText();
    ASSERT_EQ(back.size(), 6u);
    // Exact equality can be asked for because nothing on the way loses detail: the source is
    // uncompressed, the face is stored with --mode none and written with --bc none.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Pixels(*back[i]), Pixels(*faces[i])) << i;

    // One face asked for alone is that face only.
    ASSERT_EQ(plq({"extract", archive, "sky:3", "--format", "dds", "--bc", "none", "--out", out}), 0);
    // The slot asked for becomes part of the file name, "sky:3" giving sky_3.dds, so the single
    // face does not overwrite the sky.dds written before.
    CImage face;
    ASSERT_TRUE(ReadDds(out + "/sky_3.dds", face)) << DdsErrorText();
    EXPECT_EQ(Pixels(face), Pixels(*faces[3]));
}

TEST_F(PlqDdsTest, ExtractChoosesCompressionAndMips) {
    CImage alpha(64, 32, 4);
    // Every fourth byte is alpha, so it takes many values, and the choice of a format with alpha
    // in the first case has something to go by.
    for (uint64_t i = 0; i < alpha.byteSize(); ++i) alpha.data[i] = uint8_t(i);
    std::string error;
    ASSERT_TRUE(SaveDds({&alpha}, dir.file("leaf.dds"), SDdsWriteOptions{}, error)) << error;
    // The 64 x 32 picture is brought to 64 x 64. The full chain is then 64, 32, 16, 8, 4, 2, 1:
    // the seven levels expected below.
    ASSERT_EQ(plq({"add", archive, dir.file("leaf.dds"), "--size", "64x64"}), 0);
    const struct {
        std::vector<std::string> options;
        const char* fourCC;  // empty: uncompressed
        uint32_t mips;
    } cases[] = {
        {{}, "DXT5", 7},  // alpha: BC3 by default, levels 64 .. 1
        {{"--bc", "1"}, "DXT1", 7},
        {{"--bc", "4", "--no-mips"}, "ATI1", 1},
        {{"--bc", "none"}, "", 7},
        {{"--bc", "1", "--quality", "high"}, "DXT1", 7},
        {{"--quality", "fast"}, "DXT5", 7},
    };
    for (const auto& c : cases) {
        // Each case writes x/leaf.dds again: --force replaces the one before.
        std::vector<std::string> args = {"extract", archive, "leaf", "--format", "dds", "--out", dir.file("x"), "--force"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(testing::PrintToString(c.options));
        ASSERT_EQ(plq(args), 0);
        const Bytes header = FileStart(dir.file("x/leaf.dds"));
        ASSERT_EQ(header.size(), 128u);
        // The four-character code is at byte 84 of the file and the mip count at byte 28, both
        // counted from the start with the four-byte mark included. --no-mips still gives a count
        // of 1, for the picture itself.
        EXPECT_EQ(std::string(header.begin() + 84, header.begin() + 84 + std::strlen(c.fourCC)), c.fourCC);
        EXPECT_EQ(GetU32le(header.data() + 28), c.mips);
    }
    std::string err;
    // --bc and --quality mean something for DDS alone. With png they are refused rather than
    // ignored, and the message names the format they belong to.
    EXPECT_EQ(plq({"extract", archive, "leaf", "--format", "png", "--bc", "1", "--out", dir.file("y")}, &err), 2);
    EXPECT_NE(err.find("--format dds"), std::string::npos) << err;
    EXPECT_EQ(plq({"extract", archive, "leaf", "--format", "png", "--quality", "high", "--out", dir.file("y")}, &err), 2);
    EXPECT_NE(err.find("--format dds"), std::string::npos) << err;
    EXPECT_EQ(plq({"extract", archive, "leaf", "--format", "dds", "--quality", "best", "--out", dir.file("y")}, &err), 2);
}

// A 64 x 64 BC7 file of mode-6 blocks, each of one colour (both endpoints the same, every index
// 0), goes in as an opaque face of those colours.
TEST_F(PlqDdsTest, AddTakesBc7) {
    // Every value is odd. The shared low bit of each endpoint is set below, so an even value could
    // not be stored exactly and would come back one higher.
    const uint8_t colours[4][3] = {{201, 85, 33}, {11, 255, 129}, {77, 3, 251}, {255, 255, 1}};
    // Block rows alternate between colours 0, 1, 2, 3 and 2, 3, 0, 1. Turning the picture upside
    // down swaps even and odd rows, and mirroring it swaps even and odd columns, so either mistake
    // changes the colours.
    auto colourOf = [](uint32_t bx, uint32_t by) { return (bx + 2 * by) % 4; };
    Bytes file = {'D', 'D', 'S', ' '};
    // 148 bytes are the mark (4), the header (124) and the extension that "DX10" announces (20).
    // Fields not set below stay zero. The 16 x 16 blocks of 16 bytes follow, making 148 + 4096 =
    // 4244 bytes.
    file.resize(148);
    PutU32le(file.data() + 4, 124);
    PutU32le(file.data() + 12, 64);
    PutU32le(file.data() + 16, 64);
    PutU32le(file.data() + 76, 32);  // the pixel format's size
    // The flag that says the four-character code at byte 84 is to be used.
    PutU32le(file.data() + 80, 0x4);
    std::memcpy(file.data() + 84, "DX10", 4);
    PutU32le(file.data() + 128, 98);  // BC7_UNORM
    PutU32le(file.data() + 132, 3);   // 2-D
    PutU32le(file.data() + 140, 1);   // one in the array
    for (uint32_t by = 0; by < 16; ++by)
        for (uint32_t bx = 0; bx < 16; ++bx) {
            const uint8_t* colour = colours[colourOf(bx, by)];
            // It must start as zeros, since put() can set bits but not clear them; the bits left
            // untouched are the indices, all 0, which pick the first endpoint.
            uint8_t block[16] = {};
            int position = 0;
            // Writes the lowest bit first and moves `position` on, so the order of the calls is
            // the layout of the block.
            auto put = [&](uint32_t value, int bits) {
                for (int i = 0; i < bits; ++i, ++position)
                    if ((value >> i) & 1) block[position / 8] |= uint8_t(1u << (position % 8));
            };
            // The mode is given by the number of zero bits before the first one: six zeros and a
            // one, seven bits in all.
            put(1u << 6, 7);  // mode 6
            // Seven bits of each channel of both endpoints, then alpha, then the p-bits (both 1):
            // each byte is its seven bits with the p-bit below them.
            for (int c = 0; c < 3; ++c) put(colour[c] >> 1, 7), put(colour[c] >> 1, 7);
            // 127 with a p-bit of 1 gives 127 * 2 + 1 = 255, full alpha. In the same way a red of
            // 201 is stored as 100 and read as 201.
            put(127, 7), put(127, 7);
            // This brings the block to 7 + 42 + 14 + 2 = 65 bits; the other 63 are the indices.
            put(1, 1), put(1, 1);
            file.insert(file.end(), block, block + 16);
        }
    testsupport::WriteBytes(dir.file("bricks.dds"), file);
    ASSERT_EQ(plq({"add", archive, dir.file("bricks.dds"), "--mode", "none"}), 0);
    const auto textures = ls()["root"]["textures"];
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0]["name"], "bricks");
    ASSERT_EQ(plq({"extract", archive, "bricks", "--format", "raw", "--out", dir.file("raw")}), 0);
    std::FILE* f = std::fopen(dir.file("raw/bricks").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // There is room for four channels, so a face wrongly kept with alpha would read as 16384 bytes
    // and fail the size check instead of being cut to fit.
    Bytes raw(64 * 64 * 4);
    raw.resize(std::fread(raw.data(), 1, raw.size(), f));
    std::fclose(f);
    ASSERT_EQ(raw.size(), 64u * 64 * 3);  // opaque: three channels
    // The face's row 0 is the picture's bottom row, the file's last.
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            // For y = 0 the block row is 63 / 4 = 15, and at x = 0 the colour is (0 + 2 * 15) % 4
            // = 2, that is 77, 3, 251.
            const uint8_t* want = colours[colourOf(x / 4, (63 - y) / 4)];
            const uint8_t* got = raw.data() + (y * 64 + x) * 3;
            // ASSERT stops at the first wrong pixel; a picture that is wrong throughout would
            // otherwise report 4096 failures.
            ASSERT_EQ(Bytes(got, got + 3), Bytes(want, want + 3)) << x << "," << y;
        }
}

TEST_F(PlqDdsTest, AddRefusesFormatsItDoesNotReadNamingThem) {
    Bytes file = {'D', 'D', 'S', ' '};
    // A 4 x 4 picture is one block of 16 bytes, so 64 bytes of data are more than enough and the
    // file cannot be refused for being too short.
    file.resize(148 + 64);
    PutU32le(file.data() + 4, 124);
    PutU32le(file.data() + 12, 4);
    PutU32le(file.data() + 16, 4);
    PutU32le(file.data() + 76, 32);  // the pixel format's size
    PutU32le(file.data() + 80, 0x4);
    std::memcpy(file.data() + 84, "DX10", 4);
    PutU32le(file.data() + 128, 95);  // BC6H
    PutU32le(file.data() + 132, 3);
    PutU32le(file.data() + 140, 1);
    testsupport::WriteBytes(dir.file("new.dds"), file);
    std::string err;
    EXPECT_NE(plq({"add", archive, dir.file("new.dds")}, &err), 0);
    EXPECT_NE(err.find("DDS: BC6H is not supported"), std::string::npos) << err;
    // The refused file must leave no empty texture behind.
    EXPECT_EQ(ls()["root"]["textures"].size(), 0u);
}

}  // namespace
