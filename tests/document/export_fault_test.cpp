// Every writer of a user's file on a disk that fills up, or refuses to sync, halfway: the files
// that were there stay byte for byte and no temporary is left. On a sound disk the same writer
// replaces exactly those files, so each case is known to aim at them.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>

#include "codec/face_pack.h"
#include "document/document.h"
#include "imaging/cube_layout.h"
#include "io/replace_file.h"
#include "io/tex_file.h"
#include "list/messages.h"
#include "pictures/bmp_writer.h"
#include "pictures/cube_pictures.h"
#include "pictures/dds_writer.h"
#include "pictures/picture_import.h"
#include "pictures/png_writer.h"
#include "support/faulty_disk.h"
#include "support/temp_dir.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes that no picture format compresses much, so every file is kilobytes long.
CImage* Pattern(uint32_t side, uint8_t channels, uint8_t seed) {
    auto* image = new CImage(side, side, channels);
    for (uint64_t i = 0; i < image->byteSize(); ++i) {
        // Counting from i + 1 matters: an input of 0 would come through the shifts and
        // multiplications as 0. The shifts bring high bits down, because just the low byte is
        // kept.
        uint32_t x = uint32_t(i + 1) * 0x9E3779B9u;
        x ^= x >> 15;
        x *= 0x2C1B3C6Du;
        x ^= x >> 12;
        // The noise in x depends on i alone, so two images of one size with different seeds differ
        // in every byte.
        image->data[i] = uint8_t(x ^ seed);
    }
    return image;
}

// A folder with a cube map "sky" and a two-face texture "wall" (with alpha), packed raw so that
// every file written is several kilobytes.
struct SArchiveFaces {
    CTexFolder root;
    CTexture* sky;
    CTexture* wall;
    SArchiveFaces() {
        sky = root.textures.findOrCreate("sky");
        // The image goes into its slot first and is packed there, so the face has both pixels and
        // a record. With mode None a 32 x 32 face of 3 channels carries 3072 bytes of pixels, well
        // above the largest fault budget of 1000.
        for (uint8_t i = 0; i < 6; ++i) PackFace(*sky->appendFace(Pattern(32, 3, uint8_t(i * 30))), CompressionMode::None);
        wall = root.textures.findOrCreate("wall");
        for (uint8_t i = 0; i < 2; ++i) PackFace(*wall->appendFace(Pattern(32, 4, uint8_t(i * 50))), CompressionMode::None);
    }
    // Borrowed pointers in slot order 0 to 5. The images stay with the sky texture, so the list
    // must not outlive this object.
    std::vector<const CImage*> cubeFaces() const {
        std::vector<const CImage*> faces;
        for (uint32_t i = 0; i < 6; ++i) faces.push_back(sky->faces[i].image);
        return faces;
    }
};

// One writer under test. A writer that reports a count is turned into a yes or no by comparing:
// ExportAll must give 8, six faces of sky plus two of wall.
struct SWriterCase {
    // Also the suffix of the generated test's name, so it has to be unique and made of letters,
    // digits or underscores.
    const char* name;
    std::vector<std::string> files;  // what the writer replaces, relative to the directory
    // Writes into `dir`; true when everything was written.
    std::function<bool(SArchiveFaces&, const std::string& dir)> write;
};

// A function-local static is built on the first call, so the list does not depend on the order in
// which global objects are initialised.
const std::vector<SWriterCase>& WriterCases() {
    static const std::vector<SWriterCase> cases = {
        {"DdsFace", {"f.dds"},
         [](SArchiveFaces& a, const std::string& dir) {
             std::string error;
             return SaveDds({a.wall->faces[0].image}, dir + "/f.dds", SDdsWriteOptions{}, error);
         }},
        {"DdsCubeMap", {"sky.dds"},
         [](SArchiveFaces& a, const std::string& dir) {
             std::string error;
             return SaveDds(a.cubeFaces(), dir + "/sky.dds", SDdsWriteOptions{}, error);
         }},
        {"Png", {"f.png"},
         [](SArchiveFaces& a, const std::string& dir) {
             std::string error;
             return SavePng(*a.wall->faces[1].image, dir + "/f.png", error);
         }},
        {"Bmp", {"f.bmp"},
         [](SArchiveFaces& a, const std::string& dir) { return SaveBmp(*a.sky->faces[0].image, dir + "/f.bmp"); }},
        {"BitmapWithAlphaCompanion", {"w.bmp", "w.alpha.bmp"},
         [](SArchiveFaces& a, const std::string& dir) {
             // One call, two files: the faces of wall have four channels, so the alpha goes into
             // the companion bitmap. Both old files must survive when either write fails.
             return ExportFaceToBitmaps(*a.wall->faces[0].image, dir + "/w.bmp");
         }},
        {"TexFile", {"w.tex"},
         [](SArchiveFaces& a, const std::string& dir) { return ExportFaceToTexFile(a.wall->faces[1], dir + "/w.tex"); }},
        {"CubeCross", {"sky.png"},
         [](SArchiveFaces& a, const std::string& dir) {
             std::string reason;
             return ExportCubePicture(*a.sky, CubeLayout::HorizontalCross, dir + "/sky.png", reason);
         }},
        {"CubeStrip", {"sky.png"},
         [](SArchiveFaces& a, const std::string& dir) {
             std::string reason;
             return ExportCubePicture(*a.sky, CubeLayout::HorizontalStrip, dir + "/sky.png", reason);
         }},
        {"CubeSixFiles",
         {"sky_posx.png", "sky_negx.png", "sky_posy.png", "sky_negy.png", "sky_posz.png", "sky_negz.png"},
         [](SArchiveFaces& a, const std::string& dir) {
             std::vector<std::string> paths;
             // The stems must come out as the names listed above, sky_posx and so on, or the
             // sound-disk test finds its three-byte files still there.
             for (const std::string& stem : CubeFaceStems(dir + "/sky")) paths.push_back(stem + ".png");
             std::string reason;
             return ExportCubeFaces(*a.sky, paths, reason);
         }},
        {"ExportAll",
         {"sky_0", "sky_1", "sky_2", "sky_3", "sky_4", "sky_5", "wall_0", "wall_1"},
         [](SArchiveFaces& a, const std::string& dir) { return ExportAll(a.root, dir, ExistingFiles::Replace) == 8; }},
        {"ArchiveSave", {"a.plq"},
         [](SArchiveFaces& a, const std::string& dir) { return WriteArchiveFile(dir + "/a.plq", a.root, "text").saved; }},
    };
    return cases;
}

bool HasTemporaries(const fs::path& dir) {
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.path().filename().string().rfind(ReplaceTemporaryPrefix, 0) == 0) return true;
    return false;
}

struct SDiskFault {
    const char* name;
    uint64_t budget;  // bytes the disk takes; ignored when only the sync fails
    int error;
    bool syncOnly;
};

// With budget 0 the first byte already fails. With 100 or 1000 the disk accepts some bytes first,
// so the writer has a partial file to clean up. A refused sync comes after all bytes were
// accepted.
const SDiskFault DiskFaults[] = {
    {"FullAtOnce", 0, ENOSPC, false},
    {"FullAfter100Bytes", 100, ENOSPC, false},
    {"SizeLimitAfter1000Bytes", 1000, EFBIG, false},
    {"SyncRefused", 0, EIO, true},
};

// The write fault is a static setting of CFile and would outlive a test, so TearDown clears it
// even when an assertion has ended the body early.
class ExportFaultTest : public ::testing::TestWithParam<SWriterCase> {
protected:
    void SetUp() override { ClearRecordedMessages(); }
    void TearDown() override {
        CFile::setWriteFault(nullptr);
        ClearRecordedMessages();
    }
};

TEST_P(ExportFaultTest, AFailedWriteLeavesTheOldFilesByteForByte) {
    const SWriterCase& c = GetParam();
    SArchiveFaces faces;
    for (const SDiskFault& fault : DiskFaults) {
        SCOPED_TRACE(fault.name);
        TempDir dir;
        std::vector<Bytes> old;
        for (size_t i = 0; i < c.files.size(); ++i) {
            // Length and fill differ per file: six files run from 37 bytes of 'a' to 42 bytes of
            // 'f'. Old files exchanged with one another would be noticed too.
            old.push_back(Bytes(37 + i, uint8_t('a' + i)));
            WriteBytes(dir.file(c.files[i]), old.back());
        }
        // Armed after the old files are in place, so that preparing them cannot use up the budget
        // or fail.
        if (fault.syncOnly)
            FailFlush(fault.error);
        else
            FailWritesAfter(fault.budget, fault.error);
        const bool written = c.write(faces, dir.path().string());
        CFile::setWriteFault(nullptr);
        EXPECT_FALSE(written);
        for (size_t i = 0; i < c.files.size(); ++i) EXPECT_EQ(ReadBytes(dir.file(c.files[i])), old[i]) << c.files[i];
        EXPECT_FALSE(HasTemporaries(dir.path()));
    }
}

TEST_P(ExportFaultTest, OnASoundDiskTheSameFilesAreReplaced) {
    const SWriterCase& c = GetParam();
    SArchiveFaces faces;
    TempDir dir;
    // Three bytes are enough: a file that was not replaced fails the size check below.
    for (const std::string& file : c.files) WriteBytes(dir.file(file), {'o', 'l', 'd'});
    ASSERT_TRUE(c.write(faces, dir.path().string()));
    // Each file is longer than the largest budget above, so every fault hits the first file.
    for (const std::string& file : c.files) EXPECT_GT(ReadBytes(dir.file(file)).size(), 1000u) << file;
    EXPECT_FALSE(HasTemporaries(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Writers, ExportFaultTest, ::testing::ValuesIn(WriterCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
