// plq rotate, swap, resize, normalmap, heightmap and blend, run end to end on archives written to
// disk; their effects are read back by opening the saved archive.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>

#include "document/document.h"
#include "cli/plq.h"
#include "cli/session.h"
#include "codec/face_pack.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

using Bytes = std::vector<uint8_t>;
using Pattern = std::function<uint8_t(uint32_t x, uint32_t y, uint32_t c)>;

// Differs between neighbours in both directions and between channels, so a wrong turn shows.
uint8_t Varied(uint32_t x, uint32_t y, uint32_t c) { return uint8_t(x * 7 + y * 13 + c * 29 + 5); }
// A pattern of one plain colour. The bytes are captured by value, so the pattern outlives the
// argument. The index isn't checked: give at least as many bytes as the face has channels.
Pattern Colour(std::vector<uint8_t> bytes) {
    return [bytes](uint32_t, uint32_t, uint32_t c) { return bytes[c]; };
}

// The tests fill this by position, as in {128, 64, 3}, and leave the rest to the defaults.
// Reordering the fields would change the meaning of those lists.
struct SFaceRecipe {
    uint32_t width = 64, height = 64;
    uint8_t channels = 3;
    Pattern pattern = Varied;
    CompressionMode mode = CompressionMode::BZ2;
    bool normal = false;
};
using TextureSpecs = std::vector<std::pair<std::string, std::vector<SFaceRecipe>>>;

// A face as the saved archive holds it.
struct SFaceShot {
    uint32_t width = 0, height = 0, channels = 0;
    bool normal = false;
    // Taken from the header of the packed record, so it tells how the face is stored, which the
    // pixels can't show.
    uint8_t method = 0;
    Bytes pixels;
    // Gives an empty result outside the face, which equals no real pixel, so a wrong size fails a
    // comparison instead of reading past the end.
    Bytes at(uint32_t x, uint32_t y) const {
        if (x >= width || y >= height) return {};
        // Rows follow one another from row 0, with the channels of a pixel side by side. In a face
        // 64 wide with 3 channels, pixel (5, 5) starts at (5 * 64 + 5) * 3 = 975.
        const auto first = pixels.begin() + (size_t(y) * width + x) * channels;
        return Bytes(first, first + channels);
    }
    // Every pixel equals `expected`.
    bool uniform(const Bytes& expected) const {
        // Without this the loops would find nothing to reject in an empty shot, such as face()
        // returns on failure, and the check would pass.
        if (pixels.empty()) return false;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                if (at(x, y) != expected) return false;
        return true;
    }
};

struct SRun {
    int status;
    std::string out, err;
};

// Each test describes textures as recipes, writes them with build(), runs a command through plq()
// or ok(), and reads the outcome with faces() or face(). These open the archive from disk again,
// so a change that was made in memory but not saved is noticed.
class PlqImageTest : public ::testing::Test {
protected:
    

    SRun plq(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        const int status = RunPlq(args, out, err);
        return {status, out.str(), err.str()};
    }
    // Runs a command that must succeed.
    SRun ok(const std::vector<std::string>& args) {
        // The message uses args[2], so a command that fails here needs at least three arguments:
        // its name, the archive and one more. They are only read when the check fails.
        const SRun r = plq(args);
        EXPECT_EQ(r.status, 0) << args[0] << " " << args[2] << ": " << r.err;
        return r;
    }

    // Writes `archive` with the given textures ("folder/name" paths), each face packed by its mode.
    void build(const TextureSpecs& textures) {
        // Starts from a new document each time and writes to the same path, so a test can call
        // build() again for every case and begin from a known state.
        CDocument document;
        NewArchive(document, archive);
        for (const auto& [path, faces] : textures) {
            CTexFolder* folder = &document.rootFolder;
            std::string name = path;
            // Splits at the first slash only, so a path can name one folder below the root.
            // Without a slash the texture goes into the root folder.
            if (const size_t slash = path.find('/'); slash != std::string::npos) {
                folder = document.rootFolder.findOrCreate(path.substr(0, slash));
                name = path.substr(slash + 1);
            }
            CTexture* t = folder->textures.findOrCreate(name);
            t->parent = folder;
            for (const SFaceRecipe& recipe : faces) {
                // Handed to the texture through appendFace below; nothing in this function deletes
                // it.
                auto* image = new CImage(recipe.width, recipe.height, recipe.channels);
                // Set before the face is packed, because the flag is also stored in the header of
                // the record, and faces() expects the two to agree.
                image->normalMap = recipe.normal;
                for (uint32_t y = 0; y < recipe.height; ++y)
                    for (uint32_t x = 0; x < recipe.width; ++x)
                        for (uint32_t c = 0; c < recipe.channels; ++c) image->setChannel(x, y, c, recipe.pattern(x, y, c));
                // A fatal failure leaves build() but not the test that called it.
                ASSERT_TRUE(PackFace(*t->appendFace(image), recipe.mode));
            }
        }
        ASSERT_TRUE(SaveArchive(document).saved);
    }

    // The faces of a texture of the saved archive; nullopt when there is no such texture.
    std::optional<std::vector<SFaceShot>> faces(const std::string& path) {
        // A document of its own, read from disk, so the shots show what was saved.
        CDocument document;
        std::ostringstream out, err;
        SPlqRun io{out, err, document};
        OpenArchive(archive, io);
        const STextureRef ref = FindTexture(document, path);
        if (!ref.texture) return std::nullopt;
        std::vector<SFaceShot> shots;
        for (uint32_t f = 0; f < ref.texture->faceCount; ++f) {
            const SFace& face = ref.texture->faces[f];
            const CImage& i = *face.image;
            const SFaceHeader h = SFaceHeader::read(face.packed);
            // The pixels are copied because the document, and its images with it, is gone once
            // this function returns. Size and channels come from the decoded image, flag and
            // method from the packed record.
            shots.push_back({i.width, i.height, i.channels, h.normal(), h.method(), Bytes(i.data, i.data + i.byteSize())});
            // The flag is held twice, in the header and in the image, so every test that reads
            // faces also checks that both say the same.
            EXPECT_EQ(h.normal(), i.normalMap);
        }
        return shots;
    }
    SFaceShot face(const std::string& path, uint32_t index) {
        const auto all = faces(path);
        // Reports the failure and returns an empty shot, so a missing texture or face fails the
        // test without the code reading past the list. The caller goes on, and its size checks
        // then fail too.
        if (!all || index >= all->size()) {
            ADD_FAILURE() << "no face " << path << ":" << index;
            return {};
        }
        return (*all)[index];
    }

    // Declared before archive, whose initialiser uses it.
    TempDir dir;
    std::string archive = dir.file("img.plq");
};

// Equal bytes need the same packing as well as the same pixels. That is why the rotations of a:0
// and a:1 name the mode their faces were built with, while walls/b was built as BZ2 and needs no
// option.
TEST_F(PlqImageTest, ChangesUndoneRestoreTheFileByteForByte) {
    build({{"a", {{64, 64, 3, Varied, CompressionMode::Sector}, {128, 64, 4, Varied, CompressionMode::None}}},
           {"walls/b", {{128, 64, 3}}}});
    struct Case {
        std::vector<std::vector<std::string>> steps;  // arguments after the command name's archive
    };
    // A case is a list of steps that together cancel out: a quarter turn and its opposite, four
    // turns the same way, or the same swap twice.
    const Case cases[] = {
        {{{"rotate", "walls/b", "cw"}, {"rotate", "walls/b", "ccw"}}},
        {{{"rotate", "a:0", "cw", "--mode", "sector"},
          {"rotate", "a:0", "cw", "--mode", "sector"},
          {"rotate", "a:0", "cw", "--mode", "sector"},
          {"rotate", "a:0", "cw", "--mode", "sector"}}},
        {{{"rotate", "a:1", "ccw", "--mode", "none"}, {"rotate", "a:1", "cw", "--mode", "none"}}},
        {{{"swap", "a", "rb"}, {"swap", "a", "rb"}}},  // Sector and raw records, changed in place
        {{{"swap", "walls/b:0", "bg"}, {"swap", "walls/b:0", "bg"}}},
        {{{"swap", "a:1", "rg", "--mode", "auto"}, {"swap", "a:1", "rg"}}},
    };
    for (const Case& c : cases) {
        // The cases share one archive without rebuilding it. Each has to restore the file, so the
        // next starts from the same bytes.
        const Bytes before = ReadBytes(archive);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            std::vector<std::string> args = c.steps[i];
            // The steps leave out the archive, which goes in after the command name.
            args.insert(args.begin() + 1, archive);
            ok(args);
            // Without this check a command that did nothing at all would pass the comparison at
            // the end.
            if (i == 0) {
                EXPECT_NE(ReadBytes(archive), before) << args[0] << " " << args[2] << " changed nothing";
            }
        }
        EXPECT_EQ(ReadBytes(archive), before) << c.steps[0][0] << " " << c.steps[0][1];
    }
}

TEST_F(PlqImageTest, RotationTurnsTheWayItSays) {
    build({{"b", {{128, 64, 3}}}});
    // Read once before any turn. The lambdas below refer to it, and both cases compare with this
    // same picture.
    const SFaceShot old = face("b", 0);
    // Row 0 is the bottom row: clockwise, the old bottom left pixel goes to the top left.
    struct Case {
        const char* direction;
        std::function<Bytes(uint32_t x, uint32_t y)> source;  // the old pixel that new (x, y) shows
    };
    // Worked on the 128 x 64 face: after cw, the top left pixel (0, 127) shows the old (128 - 1 -
    // 127, 0) = (0, 0), the bottom left. After ccw, the new (0, 0) shows the old (0, 63), the top
    // left.
    const Case cases[] = {
        {"cw", [&](uint32_t x, uint32_t y) { return old.at(old.width - 1 - y, x); }},
        {"ccw", [&](uint32_t x, uint32_t y) { return old.at(y, old.height - 1 - x); }},
    };
    for (const Case& c : cases) {
        // The case before has turned the face, so it is written anew.
        build({{"b", {{128, 64, 3}}}});
        ok({"rotate", archive, "b:0", c.direction});
        const SFaceShot turned = face("b", 0);
        // The sides are exchanged. These checks are fatal because the loops below run over the new
        // sides.
        ASSERT_EQ(turned.width, 64u);
        ASSERT_EQ(turned.height, 128u);
        for (uint32_t y = 0; y < turned.height; ++y)
            for (uint32_t x = 0; x < turned.width; ++x)
                ASSERT_EQ(turned.at(x, y), c.source(x, y)) << c.direction << " at " << x << "," << y;
    }
}

TEST_F(PlqImageTest, SwapExchangesChannelsAndKeepsTheRecordsMethod) {
    struct Case {
        const char* pair;
        uint32_t a, b;
        SFaceRecipe recipe;
    };
    // One case per pair and per method, with a and b the indexes of the two channels. The
    // four-channel faces also show that alpha stays in place.
    const Case cases[] = {
        {"rb", 0, 2, {64, 64, 3, Varied, CompressionMode::Sector}},
        {"rg", 0, 1, {128, 64, 4, Varied, CompressionMode::None}},
        {"bg", 1, 2, {64, 128, 4, Varied, CompressionMode::BZ2}},
    };
    for (const Case& c : cases) {
        build({{"t", {c.recipe}}});
        const SFaceShot before = face("t", 0);
        ok({"swap", archive, "t", c.pair});
        const SFaceShot after = face("t", 0);
        // Without --mode a swap keeps the kind of record the face had.
        EXPECT_EQ(after.method, before.method) << c.pair;
        // Fatal, since the loop takes its offsets from the old pixels and uses them on the new
        // ones.
        ASSERT_EQ(after.pixels.size(), before.pixels.size());
        // Moves one whole pixel at a time and builds the expected one by exchanging two bytes of
        // the old.
        for (size_t p = 0; p < before.pixels.size(); p += before.channels) {
            Bytes expected(before.pixels.begin() + p, before.pixels.begin() + p + before.channels);
            std::swap(expected[c.a], expected[c.b]);
            ASSERT_EQ(Bytes(after.pixels.begin() + p, after.pixels.begin() + p + after.channels), expected) << c.pair;
        }
    }
}

// The one-channel face has no red and blue to exchange. It is named on stderr and left alone, and
// the command still succeeds because the other face was swapped.
TEST_F(PlqImageTest, WholeTextureSwapSkipsFacesWithoutColours) {
    build({{"mix", {{64, 64, 3, Colour({1, 2, 3})}, {64, 64, 1, Colour({9})}}}});
    const SRun r = ok({"swap", archive, "mix", "rb"});
    EXPECT_NE(r.err.find("mix:1"), std::string::npos) << r.err;
    EXPECT_TRUE(face("mix", 0).uniform({3, 2, 1}));
    EXPECT_TRUE(face("mix", 1).uniform({9}));
}

TEST_F(PlqImageTest, ResizeGivesTheAskedSides) {
    const TextureSpecs textures = {
        {"two", {{64, 64, 3, Colour({10, 200, 30})}, {128, 64, 4}}},
        {"one", {{128, 128, 3}}},
        {"n", {{64, 64, 3, Colour({128, 128, 255}), CompressionMode::BZ2, true}}},
    };
    struct Case {
        const char* path;
        const char *width, *height;
        const char* texture;
        uint32_t face;
    };
    // The sides change independently: two:0 grows in width only and two:1 shrinks in width while
    // growing in height. The last case checks that the normal-map flag survives.
    const Case cases[] = {
        {"two:0", "1024", "64", "two", 0},
        {"two:1", "64", "512", "two", 1},
        {"one", "256", "64", "one", 0},  // a one-face texture needs no :FACE
        {"n:0", "128", "128", "n", 0},
    };
    for (const Case& c : cases) {
        build(textures);
        const SFaceShot before = face(c.texture, c.face);
        // Resizing replaces the face, so the number of faces must stay the same.
        const size_t count = faces(c.texture)->size();
        ok({"resize", archive, c.path, c.width, c.height});
        EXPECT_EQ(faces(c.texture)->size(), count) << c.path;
        const SFaceShot after = face(c.texture, c.face);
        EXPECT_EQ(after.width, std::stoul(c.width)) << c.path;
        EXPECT_EQ(after.height, std::stoul(c.height)) << c.path;
        EXPECT_EQ(after.channels, before.channels) << c.path;
        EXPECT_EQ(after.normal, before.normal) << c.path;
    }
    // Power-of-two steps average equal neighbours: a plain colour stays exactly that colour.
    build(textures);
    // From 64 to 1024 is four doublings of the width, while the height stays.
    ok({"resize", archive, "two:0", "1024", "64"});
    EXPECT_TRUE(face("two", 0).uniform({10, 200, 30}));
}

// The default scale is 20. For radial that gives sqrt(1/3) * 20 = 11.547, and 11.547 * 255 / 64 =
// 46.007, stored as 46. For highest it is 20 * 255 / 64 = 79.69, stored as 79. Multiply over all
// three channels gives 0 because green and blue are 0. Channels may be given as letters in either
// case, as words or as numbers.
TEST_F(PlqImageTest, HeightMapBytesFollowTheOptions) {
    build({{"red", {{64, 64, 3, Colour({255, 0, 0})}}}});
    struct Case {
        std::vector<std::string> options;
        uint8_t expected;
    };
    // Heights of red (255, 0, 0), times the scale, capped at 64, stored as trunc(h * 255 / 64).
    const Case cases[] = {
        {{}, 46},                                                    // radial over r, g, b: sqrt(1/3) * 20
        {{"--resolve", "highest"}, 79},                              // 1 * 20
        {{"--resolve", "highest", "--channels", "g"}, 0},
        {{"--channels", "0,1", "--scale", "64"}, 180},               // sqrt(1/2) * 64
        {{"--resolve", "multiply"}, 0},
        {{"--resolve", "multiply", "--channels", "r"}, 79},
        {{"--resolve", "highest", "--channels", "R", "--scale", "64"}, 255},
        {{"--resolve", "highest", "--channels", "red,blue", "--scale", "500"}, 255},  // capped at 64
        {{"--resolve", "highest", "--scale", "0"}, 0},
    };
    // Face 0 is the source. The archive isn't rebuilt between cases, so each run appends one more
    // face, and the next result is red:1, then red:2 and so on.
    uint32_t expectedFaces = 1;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"heightmap", archive, "red:0"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const SRun r = ok(args);
        EXPECT_EQ(r.out, "red:" + std::to_string(expectedFaces) + "\n");
        // The index moves on here, after the printed name has been compared with it.
        const SFaceShot result = face("red", expectedFaces++);
        EXPECT_EQ(result.channels, 1u);
        EXPECT_FALSE(result.normal);
        EXPECT_EQ(result.width, 64u);
        EXPECT_TRUE(result.uniform({c.expected})) << testing::PrintToString(c.options) << " gave " << testing::PrintToString(result.at(5, 5));
    }
}

TEST_F(PlqImageTest, NormalMapOfOneFaceIsAppendedWithTheFlag) {
    // A ramp rising by one per pixel in red: slope 20 / 255 in x everywhere, one-sided at the
    // borders, which encodes (-0.0782, 0, 0.9969) as bytes 118, 128, 254.
    const Pattern ramp = [](uint32_t x, uint32_t, uint32_t c) { return uint8_t(c == 0 ? x : 77); };
    build({{"t", {{64, 64, 3, ramp}, {64, 64, 3, Colour({50, 60, 70})}}}});
    struct Case {
        std::vector<std::string> args;
        Bytes expected;
    };
    // The first case reads red alone, as the other two channels are constant. In the second there
    // is no slope, so the normal is (0, 0, 1), stored as 128, 128, 255.
    const Case cases[] = {
        {{"t:0", "--channels", "r", "--resolve", "highest"}, {118, 128, 254}},
        {{"t:1"}, {128, 128, 255}},  // a flat face
    };
    // The texture starts with faces 0 and 1, so results are appended from 2 on.
    uint32_t next = 2;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"normalmap", archive};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ok(args);
        const SFaceShot result = face("t", next++);
        EXPECT_TRUE(result.normal);
        EXPECT_EQ(result.channels, 3u);
        EXPECT_TRUE(result.uniform(c.expected)) << c.args[0] << " gave " << testing::PrintToString(result.at(10, 10));
    }
    // Two faces at the start and one for each case.
    EXPECT_EQ(faces("t")->size(), 4u);
}

TEST_F(PlqImageTest, WholeTextureResultsGoIntoTheDerivedTexture) {
    // The middle face is a normal map already and is passed over. The last has another width, so
    // the order of the results can be told.
    const std::vector<SFaceRecipe> sources = {{64, 64, 3}, {64, 64, 3, Varied, CompressionMode::BZ2, true}, {128, 64, 4}};
    struct Case {
        const char* command;
        std::string source;
        std::vector<std::string> others;  // textures already in the source's folder
        std::string derived;
    };
    // A 0 is added to the name, and the number goes up while the name is taken: with rock0 and
    // rock1 there, the result is rock2. A name of eight characters has no room for a digit, so its
    // last character is replaced, giving abcdefg1. The search stays in the source's folder.
    const Case cases[] = {
        {"normalmap", "rock", {}, "rock0"},
        {"heightmap", "rock", {"rock0", "rock1"}, "rock2"},
        {"normalmap", "rock1", {}, "rock2"},  // ends in a digit: starts as rock1, which is taken
        {"heightmap", "abcdefgh", {}, "abcdefg1"},
        {"normalmap", "walls/rock", {"walls/rock0"}, "walls/rock1"},
    };
    for (const Case& c : cases) {
        TextureSpecs textures = {{c.source, sources}};
        for (const std::string& other : c.others) textures.push_back({other, {{64, 64, 1}}});
        build(textures);
        const bool normal = std::string(c.command) == "normalmap";
        const SRun r = ok({c.command, archive, c.source});
        EXPECT_EQ(r.out, c.derived + ":0\n" + c.derived + ":1\n") << c.source;
        const auto derived = faces(c.derived);
        // Fatal, because the lines below read through the optional.
        ASSERT_TRUE(derived) << c.derived;
        // The normal-map face yields nothing; the others keep their order.
        ASSERT_EQ(derived->size(), 2u) << c.derived;
        // The second result comes from the third source face, the only one 128 wide.
        EXPECT_EQ((*derived)[1].width, 128u);
        for (const SFaceShot& f : *derived) {
            EXPECT_EQ(f.normal, normal);
            EXPECT_EQ(f.channels, normal ? 3u : 1u);
        }
        // Results for a whole texture go into another texture, unlike those for a single face,
        // which are appended to the source.
        EXPECT_EQ(faces(c.source)->size(), sources.size());  // the source is left as it was
    }
}

TEST_F(PlqImageTest, CubeMapsTakeBorderSlopesFromTheAdjacentFace) {
    // Face 4's x- neighbour is face 1: the only white face. With seams, face 4's left column
    // slopes down towards it; without, face 4 is flat.
    std::vector<SFaceRecipe> cube(6, SFaceRecipe{64, 64, 3, Colour({0, 0, 0})});
    cube[1].pattern = Colour({255, 255, 255});
    struct Case {
        std::vector<std::string> args;
        const char* result;
        uint32_t face;
        bool seam;
    };
    // A whole texture gives cube0, where face 4 keeps its index. A single face is appended to cube
    // itself, after faces 0 to 5, so its result is face 6. The seams apply in both forms.
    const Case cases[] = {
        {{"cube"}, "cube0", 4, true},
        {{"cube", "--no-cube-seams"}, "cube0", 4, false},
        {{"cube:4"}, "cube", 6, true},
        {{"cube:4", "--no-cube-seams"}, "cube", 6, false},
    };
    for (const Case& c : cases) {
        build({{"cube", cube}});
        std::vector<std::string> args = {"normalmap", archive};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ok(args);
        const SFaceShot result = face(c.result, c.face);
        // Fatal, because a missing face would give an empty pixel, and the index [0] below would
        // read past it.
        ASSERT_EQ(result.width, 64u) << testing::PrintToString(c.args);
        // The middle is far from the border, so it is flat with seams or without.
        EXPECT_EQ(result.at(32, 32), (Bytes{128, 128, 255})) << testing::PrintToString(c.args);
        // The red byte holds the x part of the normal, where 128 means no slope. Towards the white
        // face the surface rises to the left, so the normal leans to the right and the byte goes
        // well above 128.
        const uint8_t edgeX = result.at(0, 32)[0];
        if (c.seam) {
            EXPECT_GT(edgeX, 200) << testing::PrintToString(c.args);
        } else {
            EXPECT_EQ(edgeX, 128) << testing::PrintToString(c.args);
        }
    }
}

TEST_F(PlqImageTest, BlendAppendsColourAndBrightnessFaces) {
    const TextureSpecs textures = {
        {"t", {{64, 64, 3, Colour({255, 0, 0})}, {64, 64, 3, Colour({255, 255, 0})}, {64, 64, 4, Colour({255, 0, 0, 128})}}}};
    struct Case {
        const char* path;
        std::vector<Bytes> appended;
    };
    // The fourth byte is the radial brightness. Red gives sqrt(1/3) * 255 = 147.2, stored as 147,
    // and yellow sqrt(2/3) * 255 = 208.2, stored as 208. A face with alpha has that scaled by it:
    // 147.2 * 128 / 255 = 73.9, stored as 73.
    const Case cases[] = {
        {"t:0", {{255, 0, 0, 147}}},
        {"t:2", {{255, 0, 0, 73}}},
        {"t", {{255, 0, 0, 147}, {255, 255, 0, 208}, {255, 0, 0, 73}}},
    };
    for (const Case& c : cases) {
        build(textures);
        const SRun r = ok({"blend", archive, c.path});
        const auto all = faces("t");
        // The three sources stay in front, and the results follow in the order of their sources.
        ASSERT_EQ(all->size(), 3 + c.appended.size()) << c.path;
        std::string printed;
        for (size_t i = 0; i < c.appended.size(); ++i) {
            const SFaceShot& f = (*all)[3 + i];
            EXPECT_EQ(f.channels, 4u);
            EXPECT_FALSE(f.normal);
            EXPECT_TRUE(f.uniform(c.appended[i])) << c.path << " face " << 3 + i;
            printed += "t:" + std::to_string(3 + i) + "\n";
        }
        EXPECT_EQ(r.out, printed);
    }

    // A whole texture that fills up on the way keeps what fitted and says what was left out.
    build({{"big", std::vector<SFaceRecipe>(254, SFaceRecipe{1, 1, 3})}});
    const SRun r = ok({"blend", archive, "big"});
    EXPECT_EQ(r.out, "big:254\n");
    EXPECT_NE(r.err.find("253 face(s) not blended"), std::string::npos) << r.err;
    EXPECT_EQ(faces("big")->size(), 255u);
}

// The picture is made of 16-pixel blocks in which x / 16 + y / 16 runs from 0 to 6, so it has only
// seven colours.
TEST_F(PlqImageTest, ModeChoosesTheRecordOfChangedFaces) {
    // Few colours, so Sector is smaller than raw and is kept.
    const Pattern blocks = [](uint32_t x, uint32_t y, uint32_t c) { return uint8_t((x / 16 + y / 16 + c) * 40); };
    struct Case {
        std::vector<std::string> args;
        uint32_t face;
        uint8_t method;
    };
    // A command that changes a face in place is checked at face 0, one that appends a result at
    // face 1. Mode names are accepted in either case.
    const Case cases[] = {
        {{"rotate", "t:0", "cw", "--mode", "none"}, 0, MethodRaw},
        {{"rotate", "t:0", "cw", "--mode", "SECTOR"}, 0, MethodSector},
        {{"resize", "t:0", "128", "128", "--mode", "none"}, 0, MethodRaw},
        {{"swap", "t:0", "rb", "--mode", "sector"}, 0, MethodSector},  // the bzip2 record is packed anew
        {{"blend", "t:0", "--mode", "none"}, 1, MethodRaw},
        {{"normalmap", "t:0"}, 1, MethodBz2},  // the editor's setting at start
        {{"heightmap", "t:0", "--mode", "none"}, 1, MethodRaw},
    };
    // Rebuilt for each case, so the source record is always BZ2 at the start and a different
    // method must come from the command.
    for (const Case& c : cases) {
        build({{"t", {{64, 64, 3, blocks}}}});
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, archive);
        ok(args);
        EXPECT_EQ(face("t", c.face).method, c.method) << testing::PrintToString(c.args);
    }
}

TEST_F(PlqImageTest, RefusalsExitTwoWithOneLineAndLeaveTheFileUnchanged) {
    // Each texture is there for one kind of refusal: h and hh lack the channels to swap, n holds
    // nothing but a normal map, full has the most faces a texture can hold, and x9 has no free
    // name left.
    TextureSpecs textures = {
        {"a", {{64, 64, 3}, {64, 64, 3}}},
        {"h", {{64, 64, 1}}},
        {"hh", {{64, 64, 1}, {64, 64, 2}}},
        {"n", {{64, 64, 3, Varied, CompressionMode::BZ2, true}}},
        {"full", std::vector<SFaceRecipe>(255, SFaceRecipe{1, 1, 3})},
        {"x9", {{1, 1, 3}}},
    };
    // Every name the derived texture of x9 could take (x9 itself, then x0, x1, ... x9) is taken.
    for (char d = '0'; d < '9'; ++d) textures.push_back({std::string("x") + d, {{1, 1, 3}}});
    build(textures);
    const Bytes before = ReadBytes(archive);
    struct Case {
        std::vector<std::string> args;  // the archive goes in second place
        std::string error;
    };
    // The same trouble can be refused for a texture and passed over for a face of it: swapping hh
    // fails because neither of its faces has colours, while a texture with at least one such face
    // is swapped.
    const Case cases[] = {
        {{"rotate", "a", "left"}, "DIRECTION"},
        {{"rotate", "nothing", "cw"}, "no texture nothing"},
        {{"rotate", "a:5", "cw"}, "has no face 5"},
        {{"swap", "h:0", "rb"}, "h:0 has 1 channel"},
        {{"swap", "hh", "rb"}, "nothing to swap"},
        {{"swap", "a", "rgb"}, "PAIR"},
        {{"swap", "a", "rb", "--mode", "zip"}, "--mode"},
        {{"resize", "a:0", "100", "64"}, "powers of two from 64 to 1024"},
        {{"resize", "a:0", "64", "2048"}, "powers of two from 64 to 1024"},
        {{"resize", "a:0", "32", "64"}, "powers of two from 64 to 1024"},
        {{"resize", "a", "128", "128"}, "name the one to resize as a:FACE"},
        {{"normalmap", "n:0"}, "n:0 is a normal map already"},
        {{"heightmap", "n"}, "every face of n is a normal map"},
        {{"normalmap", "full:0"}, "holds 255 faces"},
        {{"normalmap", "a:0", "--channels", "a"}, "none of the channels"},
        {{"heightmap", "h", "--channels", "g,b"}, "none of the channels"},
        {{"normalmap", "a", "--channels", "r,q"}, "\"q\" is not a channel"},
        {{"normalmap", "a", "--channels", "255"}, "\"255\" is not a channel"},
        {{"normalmap", "a", "--channels", "r,,g"}, "\"\" is not a channel"},
        {{"normalmap", "a", "--channels", ""}, "\"\" is not a channel"},
        {{"heightmap", "a", "--resolve", "mean"}, "--resolve"},
        {{"normalmap", "a", "--scale", "-1"}, "--scale"},
        {{"normalmap", "a", "--scale", "1e9"}, "--scale"},
        {{"normalmap", "a", "--scale", "nan"}, "--scale"},
        {{"normalmap", "x9"}, "no free name"},
        {{"blend", "full"}, "holds 255 faces"},
        {{"blend", "full:3"}, "holds 255 faces"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, archive);
        // Calls plq() and not ok(), as a status other than 0 is wanted here.
        const SRun r = plq(args);
        const std::string label = testing::PrintToString(c.args);
        EXPECT_EQ(r.status, 2) << label;
        // Searching backwards from position 0 can only match at the very start, so this checks
        // that the message begins with the prefix.
        EXPECT_EQ(r.err.rfind("plq: ", 0), 0u) << label << ": " << r.err;
        // One newline means one line, so no usage text or second message follows the refusal.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << label << ": " << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << label << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << label;
    }
    // Compared once at the end: the cases share the archive, so a change made by any of them would
    // show here.
    EXPECT_EQ(ReadBytes(archive), before);
}

TEST_F(PlqImageTest, EveryImageCommandHasHelp) {
    for (const char* command : {"rotate", "swap", "resize", "normalmap", "heightmap", "blend"}) {
        // Help is asked for without an archive, so it has to be answered before the arguments are
        // checked.
        const SRun r = plq({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_NE(r.out.find("Usage: plq " + std::string(command)), std::string::npos) << command;
        EXPECT_NE(r.out.find("--mode"), std::string::npos) << command;
    }
    // These two turn colours into heights and so share the options for it. The entry "r, g, b, a"
    // is no option but the list of channel letters the help must show.
    for (const char* command : {"normalmap", "heightmap"}) {
        const std::string help = plq({command, "--help"}).out;
        for (const char* option : {"--resolve", "--channels", "r, g, b, a", "--scale", "--no-cube-seams"})
            EXPECT_NE(help.find(option), std::string::npos) << command << " " << option;
    }
}

}  // namespace
