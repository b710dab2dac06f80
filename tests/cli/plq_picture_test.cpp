/*
 * Runs the plq command in process against an archive in a temporary directory and checks what
 * becomes of the pictures put into it. The fixture creates an empty archive before each test; a
 * test then adds picture files and looks at the result through the JSON listing, through files
 * extracted and loaded again, or through the verify report. The helpers share the text of the
 * latest command, so it must be read before the next command runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/plq.h"
#include "pictures/bmp_writer.h"
#include "pictures/image_loader.h"
#include "pictures/png_writer.h"
#include "support/temp_dir.h"

using testsupport::TempDir;

namespace {

class PlqPictureTest : public ::testing::Test {
protected:
    // Replaces lastOut on every call, refused commands included; the error text is handed over
    // only when the caller passes a string for it.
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
    std::string png(const std::string& name, uint32_t w, uint32_t h, uint8_t channels) {
        CImage img(w, h, channels);
        // The i / 11 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte
        // 256 is 1280 + 23 = 1303, stored as 23. Shifted or swapped data therefore shows up.
        for (uint64_t i = 0; i < img.byteSize(); ++i) img.data[i] = uint8_t(i * 5 + i / 11);
        std::string error;
        EXPECT_TRUE(SavePng(img, dir.file(name), error)) << error;
        return dir.file(name);
    }
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // archive.
    void SetUp() override { ASSERT_EQ(plq({"new", archive}), 0); }
    // Must stay declared before archive, whose initialiser calls dir.file().
    TempDir dir;
    std::string archive = dir.file("p.plq");
    std::string lastOut;
};

TEST_F(PlqPictureTest, AddTakesTheProposalOrTheGivenSizeAndName) {
    const std::string small = png("stonewall_big.png", 32, 20, 3);
    ASSERT_EQ(plq({"add", archive, small}), 0);
    std::string err;
    // The same file proposes the same name again, which is now taken; the refusal has to point to
    // --name.
    EXPECT_EQ(plq({"add", archive, small}, &err), 2);
    EXPECT_NE(err.find("--name"), std::string::npos) << err;
    ASSERT_EQ(plq({"add", archive, small, "--name", "other", "--size", "256x128", "--mode", "none"}), 0);
    // 100 is not a power of two, unlike the sides accepted here.
    EXPECT_EQ(plq({"add", archive, small, "--name", "third", "--size", "100x64"}, &err), 2);
    EXPECT_NE(err.find("--size"), std::string::npos);

    const auto j = ls();
    const auto& textures = j["root"]["textures"];
    // Four adds were tried, two were refused; the refused ones must leave no texture behind.
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0]["name"], "other");
    EXPECT_EQ(textures[0]["faces"][0]["width"], 256);
    EXPECT_EQ(textures[0]["faces"][0]["height"], 128);
    EXPECT_EQ(textures[0]["faces"][0]["method"], "raw");
    // The proposed name is the first eight characters of "stonewall_big", and the proposed size
    // turns 32 x 20 into 64 x 64.
    EXPECT_EQ(textures[1]["name"], "stonewal");
    EXPECT_EQ(textures[1]["faces"][0]["width"], 64);
    EXPECT_EQ(textures[1]["faces"][0]["height"], 64);
    EXPECT_EQ(textures[1]["faces"][0]["method"], "bzip2");
}

TEST_F(PlqPictureTest, CompanionBitmapGivesAlphaAndBmpExportWritesItBack) {
    CImage colour(64, 64, 3), alpha(64, 64, 3);
    for (uint64_t i = 0; i < colour.byteSize(); ++i) {
        colour.data[i] = uint8_t(i);
        // i % 3 is the channel, so each pixel holds 255, 254, 253.
        alpha.data[i] = uint8_t(255 - i % 3);
    }
    ASSERT_TRUE(SaveBmp(colour, dir.file("wall.bmp")));
    ASSERT_TRUE(SaveBmp(alpha, dir.file("wall.alpha.bmp")));
    // Only wall.bmp is named; the fourth channel expected below has to come from wall.alpha.bmp
    // beside it.
    ASSERT_EQ(plq({"add", archive, dir.file("wall.bmp")}), 0);
    EXPECT_EQ(ls()["root"]["textures"][0]["faces"][0]["channels"], 4);

    const std::string out = dir.file("out");
    ASSERT_EQ(plq({"extract", archive, "wall", "--format", "bmp", "--out", out}), 0);
    std::unique_ptr<CImage> back(LoadNewImage(out + "/wall.bmp"));
    std::unique_ptr<CImage> backAlpha(LoadNewImage(out + "/wall.alpha.bmp"));
    ASSERT_TRUE(back && backAlpha);
    EXPECT_EQ(std::vector<uint8_t>(back->data, back->data + back->byteSize()),
              std::vector<uint8_t>(colour.data, colour.data + colour.byteSize()));
    EXPECT_EQ(backAlpha->pixel(7, 9)[0], alpha.pixel(7, 9)[0]);
}

TEST_F(PlqPictureTest, PngExtractGivesBackTheAddedPixels) {
    for (uint8_t channels : {1, 2, 3, 4}) {
        const std::string name = "c" + std::to_string(channels);
        // 64 x 128 is stored without scaling, so bytes can be compared exactly, and unequal sides
        // would reveal swapped dimensions.
        const std::string source = png(name + ".png", 64, 128, channels);
        ASSERT_EQ(plq({"add", archive, source, "--mode", "sector"}), 0);
        const std::string out = dir.file("png" + std::to_string(channels));
        ASSERT_EQ(plq({"extract", archive, name + ":0", "--format", "png", "--out", out}), 0);
        // Both pictures go through the same loader, so its row and channel order cannot cause a
        // difference.
        std::unique_ptr<CImage> a(LoadNewImage(source)), b(LoadNewImage(out + "/" + name + ".png"));
        ASSERT_TRUE(a && b);
        ASSERT_EQ(b->channels, channels);
        EXPECT_EQ(std::vector<uint8_t>(a->data, a->data + a->byteSize()),
                  std::vector<uint8_t>(b->data, b->data + b->byteSize()))
            << int(channels);
    }
}

TEST_F(PlqPictureTest, RealPicturesOfEveryFormatAreAdded) {
    const std::string data = PELMORA_TEST_DATA;
    std::vector<std::string> files;
    for (const char* format : {"bmp", "png", "tga", "jpeg"}) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(data + "/" + format)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".bmp" || ext == ".png" || ext == ".tga" || ext == ".jpg")) {
                std::unique_ptr<CImage> probe(LoadNewImage(e.path().string()));
                // Takes the first loadable picture of at most 1024 pixels a side, then leaves this
                // format's directory. Directory order is unspecified, so the choice may differ
                // between machines.
                if (probe && probe->width <= 1024 && probe->height <= 1024) {
                    files.push_back(e.path().string());
                    break;
                }
            }
        }
    }
    // One picture per format; a format without a usable file fails here.
    ASSERT_EQ(files.size(), 4u);
    for (const std::string& f : files) {
        std::string err;
        EXPECT_EQ(plq({"add", archive, f, "--folder", "real"}, &err), 0) << f << ": " << err;
    }
    EXPECT_EQ(plq({"verify", archive}), 0);
    // lastOut now holds the verify report: one face for each of the four pictures.
    EXPECT_NE(lastOut.find("4 faces, 4 good"), std::string::npos) << lastOut;
}

}  // namespace
