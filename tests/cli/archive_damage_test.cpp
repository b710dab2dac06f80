// Damaged archives: every prefix of a small archive holding faces of all three methods, and
// single-bit flips in every header bit and in sampled payload bits. Opening never crashes (the
// sanitizer build runs these too); the load keeps exactly the faces whose records are whole and
// sound, and plq verify names exactly the ones it cannot read.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

#include "cli/plq.h"
#include "codec/face_pack.h"
#include "document/document.h"
#include "io/load_queue.h"
#include "list/messages.h"
#include "support/riff_bytes.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

CImage* Pattern(uint32_t side, uint8_t channels, uint8_t seed) {
    auto* image = new CImage(side, side, channels);
    for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = uint8_t((i / 11) % 3 * 70 + seed);
    return image;
}

// Where a face chunk of the archive lies: its 8-byte header, then its data.
struct SFaceChunk {
    size_t header;
    size_t data;
    size_t size;
};

// The archive's layout, read here independently of the reader under test: every chunk header,
// and every face chunk.
struct SLayout {
    std::vector<std::pair<size_t, size_t>> structure;  // [from, to) of chunk headers and small data
    std::vector<SFaceChunk> faces;
};

void Scan(const Bytes& b, size_t from, size_t to, SLayout& layout) {
    for (size_t at = from; at + 8 <= to;) {
        const std::string id(b.begin() + long(at), b.begin() + long(at) + 4);
        const size_t size = U32At(b, at + 4);
        if (id == "FACE") {
            layout.faces.push_back({at, at + 8, size});
            layout.structure.emplace_back(at, at + 8);
        } else if (id == "LIST") {
            layout.structure.emplace_back(at, at + 8);
            Scan(b, at + 8, at + 8 + size, layout);
        } else {
            layout.structure.emplace_back(at, at + 8 + size);  // VERS, CONT, "ID  ", FLDR
        }
        at += 8 + size + (size & 1);
    }
}

class ArchiveDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageSink([](const SMessage&) {});
        // Two textures in the root and one in a subfolder; raw, Sector and bzip2 faces of one to
        // four channels, one of them a normal map.
        CTexFolder root;
        struct SFaceSpec {
            const char* folder;
            const char* texture;
            uint32_t side;
            uint8_t channels;
            CompressionMode mode;
        };
        const SFaceSpec specs[] = {
            {"", "raw", 4, 4, CompressionMode::None},       {"", "raw", 2, 1, CompressionMode::None},
            {"", "sector", 64, 3, CompressionMode::Sector}, {"sub", "bz", 8, 2, CompressionMode::BZ2},
            {"sub", "bz", 16, 3, CompressionMode::BZ2},     {"sub", "mixed", 64, 1, CompressionMode::Sector},
        };
        uint8_t seed = 1;
        for (const SFaceSpec& s : specs) {
            CTexFolder* folder = *s.folder ? root.findOrCreate(s.folder) : &root;
            CTexture* t = folder->textures.findOrCreate(s.texture);
            SFace* face = t->appendFace(Pattern(s.side, s.channels, seed++));
            face->image->normalMap = s.channels == 3 && s.mode == CompressionMode::BZ2;
            ASSERT_TRUE(PackFace(*face, s.mode));
            ASSERT_EQ(face->packed[7] & MethodMask, s.mode == CompressionMode::None     ? MethodRaw
                                                    : s.mode == CompressionMode::Sector ? MethodSector
                                                                                        : MethodBz2);
        }
        path = dir.file("small.plq");
        ASSERT_TRUE(WriteArchiveFile(path, root, "text").saved);
        archive = ReadBytes(path);
        Scan(archive, 8, archive.size(), layout);
        ASSERT_EQ(layout.faces.size(), 6u);
    }
    void TearDown() override {
        SetMessageSink({});
    }

    Bytes Record(const SFaceChunk& c, const Bytes& from) const {
        return Bytes(from.begin() + long(c.data), from.begin() + long(c.data + c.size));
    }

    // Opens `bytes` as the editor does and returns every record the load kept, in file order.
    std::vector<Bytes> Load(const Bytes& bytes, uint32_t& crcFailures) {
        WriteBytes(path, bytes);
        CDocument document;
        document.archiveFileName = path;
        std::vector<Bytes> kept;
        crcFailures = 0;
        if (Reopen(document) != ReopenResult::Loading) return kept;
        // The textures in file order, as the queue holds them until the load has ended.
        std::vector<const CTexture*> inFileOrder;
        for (uint32_t i = 0; i < document.loadState.loadQueue.count(); ++i) inFileOrder.push_back(document.loadState.loadQueue.at(i)->texture);
        FinishLoad(document);
        crcFailures = document.loadState.crcFailures;
        for (const CTexture* texture : inFileOrder) {
            const CTexture& t = *texture;
            for (uint32_t f = 0; f < t.faceCount; ++f) {
                const SFace& face = t.faces[f];
                EXPECT_NE(face.image, nullptr);
                kept.emplace_back(face.packed, face.packed + face.packedSize);
            }
        }
        return kept;
    }

    // plq verify's failure lines.
    std::vector<std::string> Verify(int& status) {
        std::ostringstream out, err;
        status = RunPlq({"verify", path}, out, err);
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);)
            if (line.find(" faces, ") == std::string::npos) lines.push_back(line);
        return lines;
    }

    TempDir dir;
    std::string path;
    Bytes archive;
    SLayout layout;
};

TEST_F(ArchiveDamageTest, EveryPrefixKeepsExactlyTheWholeFaces) {
    for (size_t length = 0; length <= archive.size(); ++length) {
        const Bytes prefix(archive.begin(), archive.begin() + long(length));
        std::vector<Bytes> whole;
        size_t cut = 0;  // face chunks whose header is there but not all their data
        for (const SFaceChunk& c : layout.faces) {
            if (c.data + c.size <= length)
                whole.push_back(Record(c, archive));
            else if (c.data <= length)
                ++cut;
        }
        uint32_t crcFailures = 0;
        ASSERT_EQ(Load(prefix, crcFailures), whole) << "prefix of " << length << " bytes";
        EXPECT_EQ(crcFailures, 0u) << length;

        int status = -1;
        const std::vector<std::string> failures = Verify(status);
        if (whole.empty() && cut == 0) continue;  // nothing to open: verify refuses the file
        // A file cut short is damaged as a whole, even where no face chunk was cut.
        EXPECT_EQ(status, cut || length < archive.size() ? 1 : 0) << length;
        ASSERT_EQ(failures.size(), cut) << length;
        for (const std::string& line : failures)
            EXPECT_NE(line.find("face chunk cannot be read"), std::string::npos) << length << ": " << line;
    }
}

TEST_F(ArchiveDamageTest, AFlippedBitInARecordDropsThatFaceAlone) {
    std::mt19937 draw(20261215);
    for (size_t k = 0; k < layout.faces.size(); ++k) {
        const SFaceChunk& c = layout.faces[k];
        // Every bit of the record header, and 24 sampled bits of the payload.
        std::vector<size_t> bits;
        for (size_t bit = 0; bit < FaceHeaderSize * 8; ++bit) bits.push_back(c.data * 8 + bit);
        for (int i = 0; i < 24 && c.size > FaceHeaderSize; ++i)
            bits.push_back((c.data + FaceHeaderSize) * 8 + draw() % ((c.size - FaceHeaderSize) * 8));
        for (size_t bit : bits) {
            Bytes damaged = archive;
            damaged[bit / 8] ^= uint8_t(1u << (bit % 8));
            std::vector<Bytes> expected;
            for (size_t j = 0; j < layout.faces.size(); ++j)
                if (j != k) expected.push_back(Record(layout.faces[j], archive));
            uint32_t crcFailures = 0;
            ASSERT_EQ(Load(damaged, crcFailures), expected) << "face " << k << ", bit " << bit;
            EXPECT_EQ(crcFailures, 1u) << bit;
            int status = -1;
            const std::vector<std::string> failures = Verify(status);
            EXPECT_EQ(status, 1) << bit;
            ASSERT_EQ(failures.size(), 1u) << bit;
            EXPECT_NE(failures[0].find("crc mismatch"), std::string::npos) << failures[0];
        }
    }
}

TEST_F(ArchiveDamageTest, AFlippedBitInAChunkHeaderNeverMakesUpAFace) {
    std::set<Bytes> originals;
    for (const SFaceChunk& c : layout.faces) originals.insert(Record(c, archive));
    std::vector<std::pair<size_t, size_t>> ranges = layout.structure;
    ranges.emplace_back(0, 8);  // the root's own header
    const size_t versionData = 8 + 8;  // "VERS" is the root's first chunk
    size_t flips = 0;
    for (const auto& [from, to] : ranges) {
        for (size_t bit = from * 8; bit < to * 8; ++bit, ++flips) {
            Bytes damaged = archive;
            damaged[bit / 8] ^= uint8_t(1u << (bit % 8));
            uint32_t crcFailures = 0;
            const std::vector<Bytes> kept = Load(damaged, crcFailures);
            EXPECT_LE(kept.size() + crcFailures, layout.faces.size()) << "bit " << bit;
            // A changed version number reads the faces in the older format, as it must; any other
            // damage keeps only records the file really holds.
            if (bit / 8 < versionData || bit / 8 >= versionData + 4) {
                for (const Bytes& record : kept) EXPECT_TRUE(originals.count(record)) << "bit " << bit;
            }
            int status = -1;
            const std::vector<std::string> failures = Verify(status);
            EXPECT_LE(failures.size(), layout.faces.size()) << "bit " << bit;
        }
    }
    EXPECT_GT(flips, 8u * 80);
}

}  // namespace
