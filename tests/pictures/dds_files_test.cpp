// Many DDS files as one job: each file is written as EncodeDds makes it, a file that cannot be
// made is named without stopping the others, and a cancel leaves no new file, no temporary file
// and the files that were there as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "list/work_cancel.h"
#include "pictures/dds_bytes.h"
#include "pictures/dds_files.h"
#include "pictures/dds_writer.h"
#include "support/temp_dir.h"

using pictures::Bytes;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<CImage> Pattern(uint32_t side, uint8_t channels, uint8_t seed) {
    auto image = std::make_unique<CImage>(side, side, channels);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            for (uint8_t c = 0; c < channels; ++c) image->setChannel(x, y, c, uint8_t(x * 3 + y * 5 + c * 40 + seed));
    return image;
}

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(DdsFiles, WritesEveryFileAsEncodeDdsMakesIt) {
    testsupport::TempDir dir;
    const auto a = Pattern(64, 3, 1), b = Pattern(32, 4, 2);
    std::vector<const CImage*> cube(6, a.get());
    const std::vector<SDdsFileJob> files = {
        {{a.get()}, dir.file("a.dds")},
        {cube, dir.file("cube.dds")},
        {{b.get()}, dir.file("b.dds")},
        {{nullptr}, dir.file("lost.dds")},
        {{b.get()}, dir.file("no such directory/b.dds")},
    };
    std::vector<std::pair<size_t, size_t>> runs;
    // Runs of about 4000 pixels: a, then the cube, then the rest.
    const std::vector<std::string> errors =
        SaveDdsFiles(files, SDdsWriteOptions{}, [&](size_t first, size_t end) { runs.emplace_back(first, end); }, 4000);
    EXPECT_EQ(errors, (std::vector<std::string>{"", "", "", "a face could not be loaded",
                                                 "no directory " + dir.file("no such directory")}));
    EXPECT_EQ(runs, (std::vector<std::pair<size_t, size_t>>{{0, 1}, {1, 2}, {2, 5}}));
    for (size_t i = 0; i < 3; ++i) {
        Bytes expected;
        std::string error;
        ASSERT_TRUE(EncodeDds(files[i].faces, SDdsWriteOptions{}, expected, error)) << error;
        EXPECT_EQ(pictures::FileBytes(files[i].path), expected) << files[i].path;
    }
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"a.dds", "b.dds", "cube.dds"}));
}

// Cancelled in its second run, after the first run's file was made: no file of the job is left,
// and a file that was at one of its paths keeps its bytes.
TEST(DdsFiles, ACancelLeavesNoNewFileAndTheOldOnesAsTheyWere) {
    testsupport::TempDir dir;
    const auto face = Pattern(64, 4, 7);
    const Bytes old = {'o', 'l', 'd'};
    testsupport::WriteBytes(dir.file("b.dds"), old);
    const std::vector<SDdsFileJob> files = {
        {{face.get()}, dir.file("a.dds")}, {{face.get()}, dir.file("b.dds")}, {{face.get()}, dir.file("c.dds")}};
    CCancelToken job;
    const CCancelScope scope(&job);
    size_t runs = 0;
    EXPECT_THROW(SaveDdsFiles(files, SDdsWriteOptions{},
                              [&](size_t, size_t) {
                                  if (++runs == 3) job.request();
                              },
                              1),
                 CWorkCancelled);
    EXPECT_EQ(runs, 3u);
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"b.dds"}));
    EXPECT_EQ(pictures::FileBytes(dir.file("b.dds")), old);
}
