/*
 * Exercises the way of a texture face to a tex file and back, the export of a whole folder tree,
 * and the file names that export uses. Faces are packed first and then exported as a version byte
 * of 2 followed by the packed record; files of raw pixels are built by hand to try the reader's
 * other versions and its refusals. A refused read is judged by its null result together with the
 * recorded messages, which are shared by the whole process and so are cleared before each fixture
 * test. Textures that are read join the fixture's folder, where names already taken affect later
 * reads.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "codec/face_pack.h"
#include "io/tex_file.h"
#include "list/face_memory.h"
#include "list/messages.h"
#include "support/riff_bytes.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

class TexFileTest : public ::testing::Test {
protected:
    void SetUp() override { ClearRecordedMessages(); }
    // Returns the texts in the order they were recorded; a wrong caption fails the test but does
    // not stop the collection.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const SMessage& m : RecordedMessages()) {
            EXPECT_EQ(m.caption, "message");
            out.push_back(m.text);
        }
        return out;
    }
    TempDir dir;
    CTexFolder folder;
};

// Builds a 9-byte header, version and two 32-bit sides, followed by pixelBytes bytes of pattern.
// The length is given apart from the sides so that a file can contradict its header. Byte i is i *
// 31 cut to 8 bits: byte 1 is 31, byte 9 is 279 - 256 = 23.
Bytes RawTex(uint8_t version, uint32_t w, uint32_t h, size_t pixelBytes) {
    Bytes b = {version};
    AppendU32(b, w);
    AppendU32(b, h);
    for (size_t i = 0; i < pixelBytes; ++i) b.push_back(uint8_t(i * 31));
    return b;
}

TEST_F(TexFileTest, ExportedFaceReadsBackWithTheSameRecord) {
    for (CompressionMode mode : {CompressionMode::None, CompressionMode::Sector, CompressionMode::BZ2}) {
        SFace face;
        face.image = new CImage(64, 64, 4);
        // The image has 64 * 64 * 4 = 16384 bytes, so i / 64 runs from 0 to 255 and each byte
        // value fills one run of 64.
        for (uint64_t i = 0; i < face.image->byteSize(); ++i) face.image->data[i] = uint8_t(i / 64);
        face.image->normalMap = true;
        ASSERT_TRUE(PackFace(face, mode));
        const std::string path = dir.file("face.tex");
        ASSERT_TRUE(ExportFaceToTexFile(face, path));
        const Bytes file = ReadBytes(path);
        ASSERT_EQ(file.size(), 1 + face.packedSize);
        EXPECT_EQ(file[0], 2);

        // The mode passed here is BZ2 in all three rounds, yet the record must equal the one
        // exported: a file that carries a record keeps it and is not packed again.
        CTexture* t = ReadTexFile(path, folder, CompressionMode::BZ2);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->name, "face");
        EXPECT_EQ(Bytes(t->faces[0].packed, t->faces[0].packed + t->faces[0].packedSize),
                  Bytes(face.packed, face.packed + face.packedSize));
        EXPECT_EQ(Bytes(t->faces[0].image->data, t->faces[0].image->data + t->faces[0].image->byteSize()),
                  Bytes(face.image->data, face.image->data + face.image->byteSize()));
        EXPECT_TRUE(t->faces[0].image->normalMap);
        // Frees the name "face"; otherwise the next round's texture would be given a different
        // one.
        folder.textures.remove(t);
        // The face here is a local one outside any texture, so the test itself frees its image and
        // its packed bytes.
        delete face.image;
        ReleaseFaceBytes(face.packed);
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(TexFileTest, FullSizeRawFaceExportsButDoesNotReadBack) {
    SFace face;
    // 2048 * 2048 * 4 gives 16,777,216 pixel bytes. Export takes a face of this size, while the
    // reader answers with a size mismatch.
    face.image = new CImage(2048, 2048, 4);
    std::memset(face.image->data, 7, face.image->byteSize());
    ASSERT_TRUE(PackFace(face, CompressionMode::None));
    const std::string path = dir.file("big.tex");
    ASSERT_TRUE(ExportFaceToTexFile(face, path));
    EXPECT_EQ(ReadTexFile(path, folder, CompressionMode::BZ2), nullptr);
    EXPECT_EQ(messages(), (std::vector<std::string>{"file-size mismatch: " + path}));
    delete face.image;
    ReleaseFaceBytes(face.packed);
}

TEST_F(TexFileTest, RawVersionsAndRefusals) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool accepted;
        std::string message;  // after the path is substituted for %
    };
    const std::string p = dir.file("x.tex");
    // Version 0 has 3 bytes per pixel and version 1 has 4; surplus bytes are accepted, a missing
    // one is not. The huge sides need 3 * 2^32 bytes, a product that would wrap to 0 in 32 bits
    // and let the 16 pixel bytes pass. Eight bytes do not even fill the header and are refused
    // without a message. The 3x5 case brings exactly 3 * 5 * 3 = 45 bytes, so it passes the size
    // check and reaches the one on the sides.
    const Case cases[] = {
        {"version 0", RawTex(0, 64, 64, 64 * 64 * 3), true, ""},
        {"version 1 with trailing bytes", RawTex(1, 64, 32, 64 * 32 * 4 + 5), true, ""},
        {"one byte short", RawTex(0, 64, 64, 64 * 64 * 3 - 1), false, "file-size mismatch: " + p},
        {"huge sides", RawTex(0, 0x10000, 0x10000, 16), false, "file-size mismatch: " + p},
        {"version 7", Bytes{7, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, "unexpected tex-file-version: 7 of " + p},
        {"eight bytes", Bytes{0, 1, 0, 0, 0, 1, 0, 0}, false, ""},
        {"not a power of two", RawTex(0, 3, 5, 45), false,
         "texture sides are not powers of two (3x5): " + p},
        {"bad crc", Bytes{2, 1, 2, 3, 4, 0, 0, 1, 0, 9}, false, "crc failed: " + p},
    };
    for (const Case& c : cases) {
        // Each case is compared with the complete list of messages, so nothing may remain from the
        // case before.
        ClearRecordedMessages();
        WriteBytes(p, c.bytes);
        // Pixels without a record are packed with the mode given.
        CTexture* t = ReadTexFile(p, folder, CompressionMode::None);
        EXPECT_EQ(t != nullptr, c.accepted) << c.name;
        EXPECT_EQ(messages(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
            << c.name;
        if (t) {
            ASSERT_NE(t->faces[0].packed, nullptr) << c.name;
            EXPECT_EQ(SFaceHeader::read(t->faces[0].packed).method(), MethodRaw) << c.name;
            // The second pattern byte, 31, must come out at index 1, which shows that the pixels
            // start right after the header.
            EXPECT_EQ(t->faces[0].image->data[1], 31) << c.name;
            folder.textures.remove(t);
        }
    }
}

TEST_F(TexFileTest, ImportedNamesAdvanceWhenTaken) {
    folder.textures.findOrCreate("wall");
    const std::string p = dir.file("wall.tex");
    WriteBytes(p, RawTex(0, 64, 64, 64 * 64 * 3));
    CTexture* t = ReadTexFile(p, folder, CompressionMode::BZ2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, "wall1");

    // The stem is longer than a texture name may be; its first eight characters, "averylon", are
    // what the folder is searched for below.
    const std::string longName = dir.file("averylongname.v2.tex");
    WriteBytes(longName, RawTex(0, 64, 64, 64 * 64 * 3));
    ASSERT_NE(ReadTexFile(longName, folder, CompressionMode::BZ2), nullptr);
    EXPECT_NE(folder.textures.find("averylon"), nullptr);
}

TEST_F(TexFileTest, ExportAllMirrorsFoldersWithSafeNames) {
    CTexFolder root;
    // Adds n packed faces, each filled with its own index. They are packed here because export
    // writes the packed record.
    auto addFaces = [](CTexture* t, int n) {
        for (int i = 0; i < n; ++i) {
            SFace* f = t->appendFace(new CImage(64, 64, 1));
            std::memset(f->image->data, i, f->image->byteSize());
            PackFace(*f, CompressionMode::None);
        }
    };
    addFaces(root.textures.findOrCreate("wall"), 3);
    addFaces(root.textures.findOrCreate("rock"), 1);
    addFaces(root.textures.findOrCreate(".."), 1);
    CTexFolder* sub = root.findOrCreate("a/b");
    addFaces(sub->textures.findOrCreate("in\x01" "side"), 1);
    addFaces(sub->findOrCreate("deeper")->textures.findOrCreate("x"), 1);

    const std::string base = dir.file("exported");
    // 3 + 1 + 1 faces in the root, one in "a/b" and one in "deeper" make 7 files.
    EXPECT_EQ(ExportAll(root, base, ExistingFiles::Replace), 7u);
    // A number is appended only where a texture has several faces. The slash in "a/b" becomes an
    // underscore, so it yields one directory and not two, and ".." cannot lead out of the base.
    for (const char* f : {"wall_0", "wall_1", "wall_2", "rock", "_..", "a_b/in_side", "a_b/deeper/x"})
        EXPECT_TRUE(std::filesystem::is_regular_file(base + "/" + f)) << f;
    EXPECT_EQ(ReadBytes(base + "/wall_2")[0], 2);
    EXPECT_TRUE(messages().empty());
}

TEST(SafeFileName, KeepsNamesInsideTheirDirectory) {
    // Only the exact names "." and ".." get the underscore in front; "..." is an ordinary name and
    // stays. The single byte E9 comes out as its two-byte UTF-8 form, C3 A9.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"}, {".", "_."}, {"..", "_.."}, {"", "_"}, {"a/b", "a_b"},
        {"tab\there", "tab_here"}, {"caf\xE9", "caf\xC3\xA9"}, {"...", "..."},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(SafeFileName(in), out) << in;
}

}  // namespace
