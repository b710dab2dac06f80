/*
 * Runs the face checker and the editor's load over the same records in a file on disk and holds
 * both to the same verdict. PackedRecord makes valid records through PackFace; Cases damages some
 * of them and pairs each record with the failure it must give. The first test lays the records end
 * to end and finds each again by offset and size, while the second shortens the file after it was
 * opened. A damaged record stops at its checksum, so cases aimed at later checks get a new CRC.
 */
#include "io/face_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec/crc32.h"
#include "codec/face_pack.h"
#include "document/texture_unpack.h"
#include "list/byte_reader.h"
#include "support/temp_dir.h"

namespace {

std::vector<uint8_t> PackedRecord(uint32_t side, uint8_t channels, CompressionMode mode, uint32_t seed, uint32_t colours) {
    auto image = std::make_unique<CImage>(side, side, channels);
    std::mt19937 rng(seed);
    std::vector<uint8_t> palette(size_t(colours) * channels);
    for (auto& b : palette) b = uint8_t(rng());
    // Runs of seven pixels share a palette entry: pixels 0 to 6 take entry 0, 7 to 13 entry 1, and
    // with 9 colours pixel 63 is back at entry 0. The modulo needs colours above 0.
    for (uint32_t i = 0; i < side * side; ++i)
        for (uint32_t c = 0; c < channels; ++c) image->data[size_t(i) * channels + c] = palette[(i / 7 % colours) * channels + c];
    SFace face;
    face.image = image.get();
    EXPECT_TRUE(PackFace(face, mode));
    std::vector<uint8_t> record(face.packed, face.packed + face.packedSize);
    // The record was copied out above, so the face's own buffer can go. The image belongs to the
    // unique_ptr and the face just borrowed it, hence the reset to null.
    face.setPacked(nullptr, 0);
    face.image = nullptr;
    return record;
}

struct SCase {
    const char* name;
    std::vector<uint8_t> record;
    FaceFailure expected;
};

std::vector<SCase> Cases() {
    std::vector<SCase> cases;
    cases.push_back({"raw", PackedRecord(64, 3, CompressionMode::None, 1, 50), FaceFailure::None});
    cases.push_back({"sector", PackedRecord(128, 4, CompressionMode::Sector, 2, 20), FaceFailure::None});
    cases.push_back({"bzip2", PackedRecord(64, 1, CompressionMode::BZ2, 3, 9), FaceFailure::None});
    std::vector<uint8_t> flipped = PackedRecord(64, 3, CompressionMode::BZ2, 4, 30);
    // One bit changes while the stored CRC stays as it was; a CRC detects any single-bit change.
    flipped[flipped.size() / 2] ^= 0x10;
    cases.push_back({"payload byte changed", flipped, FaceFailure::CrcMismatch});
    std::vector<uint8_t> shortRaw = PackedRecord(64, 2, CompressionMode::None, 5, 4);
    shortRaw.erase(shortRaw.end() - 10, shortRaw.end());
    // The first four bytes hold the CRC of everything behind them, hence the + 4 and - 4. With the
    // sum right again, the missing ten bytes have to be noticed by the length.
    PutU32le(shortRaw.data(), Crc32(shortRaw.data() + 4, shortRaw.size() - 4));
    cases.push_back({"raw payload cut, crc recomputed", shortRaw, FaceFailure::Malformed});
    std::vector<uint8_t> badBz2 = PackedRecord(64, 3, CompressionMode::BZ2, 6, 30);
    badBz2[FaceHeaderSize + 20] ^= 0xFF;
    PutU32le(badBz2.data(), Crc32(badBz2.data() + 4, badBz2.size() - 4));
    cases.push_back({"bzip2 stream damaged, crc recomputed", badBz2, FaceFailure::Decompression});
    cases.push_back({"shorter than a header", {1, 2, 3}, FaceFailure::Malformed});
    return cases;
}

}  // namespace

// The checker reports what the editor's load reports for the same record, whatever the order
// and sizes of the records it has seen before (its buffers are reused).
TEST(FaceChecker, AgreesWithTheLoadOnEveryRecord) {
    testsupport::TempDir dir;
    const std::string path = dir.file("records.bin");
    const std::vector<SCase> cases = Cases();
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> offsets;
    for (const SCase& c : cases) {
        // Taken before the append: a record starts where the bytes so far end, the first one at 0.
        offsets.push_back(uint32_t(bytes.size()));
        bytes.insert(bytes.end(), c.record.begin(), c.record.end());
    }
    testsupport::WriteBytes(path, bytes);
    CFile file;
    ASSERT_TRUE(file.open(path));
    CFaceChecker checker;
    // Round 0 goes forwards and round 1 backwards, so the three-byte record comes last once and
    // then first.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < cases.size(); ++i) {
            const size_t k = round == 0 ? i : cases.size() - 1 - i;
            std::string detail, loadDetail;
            const uint32_t size = uint32_t(cases[k].record.size());
            EXPECT_EQ(checker.check(file, offsets[k], size, detail), cases[k].expected) << cases[k].name;
            SFace slot;
            EXPECT_EQ(UnpackCurrentFace(file, offsets[k], size, slot, loadDetail), cases[k].expected) << cases[k].name;
            EXPECT_EQ(detail, loadDetail) << cases[k].name;
            // The loaded image and record are this test's to free. Deleting the null image of a
            // failed load does nothing.
            delete slot.image;
            slot.image = nullptr;
            slot.setPacked(nullptr, 0);
        }
}

// The archive file is cut by someone else after its tree was read: faces beyond the new end are
// unreadable, for the checker and for the load alike, and nothing is read past the end.
TEST(FaceChecker, AFileCutAfterOpeningGivesUnreadableFaces) {
    testsupport::TempDir dir;
    const std::string path = dir.file("cut.bin");
    const std::vector<uint8_t> first = PackedRecord(64, 3, CompressionMode::None, 7, 40);
    const std::vector<uint8_t> second = PackedRecord(64, 3, CompressionMode::None, 8, 40);
    std::vector<uint8_t> bytes = first;
    bytes.insert(bytes.end(), second.begin(), second.end());
    testsupport::WriteBytes(path, bytes);
    CFile file;
    ASSERT_TRUE(file.open(path));
    // Half of the second record is left, so a read at its offset finds some bytes but fewer than
    // it asks for.
    std::filesystem::resize_file(path, first.size() + second.size() / 2);  // size() still says the old length

    CFaceChecker checker;
    std::string detail;
    EXPECT_EQ(checker.check(file, 0, uint32_t(first.size()), detail), FaceFailure::None);
    EXPECT_EQ(checker.check(file, uint32_t(first.size()), uint32_t(second.size()), detail), FaceFailure::Unreadable);
    SFace slot;
    EXPECT_EQ(UnpackCurrentFace(file, uint32_t(first.size()), uint32_t(second.size()), slot, detail),
              FaceFailure::Unreadable);
    EXPECT_EQ(slot.image, nullptr);
    EXPECT_EQ(checker.check(file, uint32_t(bytes.size()) - 4, 8, detail), FaceFailure::Unreadable);  // past the old end
}
