// A cancelled long command: the work stops at its next face, the operation takes back what it
// had changed and leaves no step, and the archive is byte for byte as before. A cancelled save
// keeps the old file and leaves no temporary file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "codec/face_pack.h"
#include "codec/face_pack_pool.h"
#include "document/document.h"
#include "document/history.h"
#include "document/operations.h"
#include "document/work_runner.h"
#include "imaging/face_transforms.h"
#include "imaging/normal_map.h"
#include "list/work_cancel.h"
#include "codec/worker_pool.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

class WorkCancelTest : public ::testing::Test {
protected:
    void SetUp() override {
        NewArchive(document, dir.file("a.plq"));
        stone = document.rootFolder.findOrCreate("stone");
        brick = stone->textures.findOrCreate("brick");
        brick->parent = stone;
        for (uint8_t seed = 1; seed <= 3; ++seed) {
            auto* image = new CImage(64, 64, 3);
            for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = uint8_t(i * seed + i / 64);
            EXPECT_TRUE(PackFace(*brick->appendFace(image), CompressionMode::BZ2));
        }
        const SSaveResult saved = SaveArchive(document);
        ASSERT_TRUE(saved.saved) << saved.error;
        // The user's cancel, as the window asks for it: once the work has begun, or never.
        SetWorkRunner([this](const std::string&, WorkCancel cancel, const std::function<void()>& work) {
            CModelBusyScope busy;
            CCancelToken token;  // each job its own
            const CCancelScope scope(&token);
            job = &token;
            struct SEnd {
                CCancelToken*& job;
                ~SEnd() { job = nullptr; }
            } end{job};
            if (cancelAtStart && cancel == WorkCancel::Offered) token.request();
            work();
        });
    }
    void TearDown() override { SetWorkRunner({}); }
    // The user's cancel of the job that runs now, from inside its work.
    void CancelThisJob() { job->request(); }
    CCancelToken* job = nullptr;
    std::vector<uint8_t> ArchiveBytes() {
        const std::string now = dir.file("now.plq");
        EXPECT_TRUE(WriteArchiveFile(now, document.rootFolder, document.contentText, document.compressionMode).saved);
        std::vector<uint8_t> bytes = ReadBytes(now);
        std::filesystem::remove(now);
        return bytes;
    }
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    CDocument document;
    CTexFolder* stone = nullptr;
    CTexture* brick = nullptr;
    bool cancelAtStart = false;
};

}  // namespace

TEST_F(WorkCancelTest, ACancelAnywhereInTheWorkTakesTheWholeCommandBack) {
    struct SCase {
        const char* when;
        bool atStart;
        std::function<void()> run;
    };
    const CompressionMode mode = document.compressionMode;
    const std::vector<SCase> cases = {
        {"Recompress, before the first face", true, [&] { Recompress(document, *brick); }},
        {"Rotate, before the first face", true,
         [&] { ChangeFaces(document, "Rotate", *brick, [&] { rotateTextureFaces(*brick, true, mode); }); }},
        {"between faces: the first is turned and packed", false,
         [&] {
             ChangeFaces(document, "Rotate", *brick, [&] {
                 rotateFace(*brick, 0, true, mode);
                 CancelThisJob();
                 rotateFace(*brick, 1, true, mode);
                 PackFaces({&brick->faces[1]}, mode);
             });
         }},
        {"after the last face", false,
         [&] {
             ChangeFaces(document, "Rotate", *brick, [&] {
                 rotateTextureFaces(*brick, true, mode);
                 CancelThisJob();
             });
         }},
        {"a face appended", false,
         [&] {
             ChangeFaces(document, "Append", *brick, [&] {
                 brick->appendFace(new CImage(64, 64, 3));
                 CancelThisJob();
                 PackFaces({&brick->faces[3]}, mode);
             });
         }},
        {"a derived texture made for the results", true,
         [&] {
             SOutput& output = *new SOutput;  // large: not on the stack
             std::unique_ptr<SOutput> owner(&output);
             output.images[0].allocate(64, 64, 3);
             output.count = 1;
             StoreDerivedMaps(document, *stone, *brick, true, true, output);
         }},
    };
    const std::vector<uint8_t> before = ArchiveBytes();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.when);
        cancelAtStart = c.atStart;
        EXPECT_THROW(c.run(), CWorkCancelled);
        EXPECT_EQ(document.history.undoCount(), 0u);
        EXPECT_FALSE(document.archiveModified);
        EXPECT_EQ(brick->faceCount, 3u);
        EXPECT_EQ(stone->textures.count(), 1u);
        for (uint32_t f = 0; f < brick->faceCount; ++f) EXPECT_NE(brick->faces[f].image, nullptr) << "face " << f;
        EXPECT_TRUE(ArchiveBytes() == before);
    }
    // Without a cancel the same work is one step.
    cancelAtStart = false;
    EXPECT_TRUE(ChangeFaces(document, "Rotate", *brick, [&] { rotateTextureFaces(*brick, true, mode); }));
    EXPECT_EQ(document.history.undoCount(), 1u);
    EXPECT_FALSE(ArchiveBytes() == before);
}

TEST_F(WorkCancelTest, ACancelledSaveKeepsTheOldFileAndNoTemporaryFile) {
    const std::vector<uint8_t> saved = ReadBytes(document.archiveFileName);
    ASSERT_TRUE(DeleteFace(document, *brick, 2));
    ASSERT_TRUE(document.archiveModified);
    const std::vector<std::string> files = Files();
    cancelAtStart = true;
    // Every face has its record: the save stops while it writes the temporary file.
    SSaveResult result = SaveArchive(document);
    EXPECT_FALSE(result.saved);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(ReadBytes(document.archiveFileName) == saved);
    EXPECT_EQ(Files(), files);
    EXPECT_TRUE(document.archiveModified);
    // Save As to a new name: nothing is made, the document keeps its name.
    const std::string old = document.archiveFileName;
    result = SaveArchiveAs(document, dir.file("b.plq"));
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(document.archiveFileName, old);
    EXPECT_EQ(Files(), files);
    // The next save goes through.
    cancelAtStart = false;
    result = SaveArchive(document);
    EXPECT_TRUE(result.saved) << result.error;
    EXPECT_FALSE(result.cancelled);
    EXPECT_FALSE(document.archiveModified);
}

TEST(WorkCancel, AJobsCancelReachesItsOwnWorkAndItsWorkersOnly) {
    CCancelToken mine, other;
    other.request();
    {
        const CCancelScope scope(&mine);
        EXPECT_NO_THROW(ThrowIfWorkCancelled());  // another job's cancel is not this one's
        bool ran = false;
        EXPECT_NO_THROW(RunWork("in place", WorkCancel::Offered, [&] {
            ThrowIfWorkCancelled();
            ran = true;
        }));
        EXPECT_TRUE(ran);
        mine.request();
        std::atomic<uint32_t> stopped{0};
        RunWorkers(3, [&](uint32_t) {
            try {
                ThrowIfWorkCancelled();
            } catch (const CWorkCancelled&) {
                ++stopped;
            }
        });
        EXPECT_EQ(stopped.load(), 3u);  // the workers answer to the job that started them
        EXPECT_THROW(RunWork("in place", WorkCancel::Offered, [] { ThrowIfWorkCancelled(); }), CWorkCancelled);
    }
    EXPECT_NO_THROW(ThrowIfWorkCancelled());  // outside any job nothing cancels
}
