// The history's bounds, its saved point and the modified flag, and edits taken back when a rule
// fails half-way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>

#include "codec/face_pack.h"
#include "document/document.h"
#include "document/edit.h"
#include "document/history.h"
#include "document/operations.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// The tests drive the document's commands on a fresh archive in a temporary directory, then read
// back step counts, descriptions, held bytes and the modified flag. Most of them follow one path:
// a command changes the tree and leaves a step, undo and redo move that step, and the tree must
// match the position reached. The step bound, the byte bound and the saved point are each checked
// through counts worked out beforehand. Two cases stand apart: one drives a bare step without a
// document, the other only asks why a file cannot be read as an archive.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override { NewArchive(document, dir.file("a.plq")); }

    // A texture of one packed face of side x side x 4 bytes that does not compress.
    CTexture* Texture(const std::string& name, uint32_t side) {
        auto* image = new CImage(side, side, 4);
        // The seed is fixed, so each run packs the same bytes. The top byte of the product is
        // taken because the low bits of such a generator repeat after a few rounds.
        uint32_t x = 12345;
        for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = uint8_t((x = x * 1103515245u + 12345u) >> 24);
        CTexture* t = document.rootFolder.textures.findOrCreate(name);
        t->parent = &document.rootFolder;
        EXPECT_TRUE(PackFace(*t->appendFace(image), CompressionMode::None));
        return t;
    }

    // Members are destroyed in reverse order, so the document goes before the directory that holds
    // its file.
    TempDir dir;
    CDocument document;
};

TEST_F(HistoryTest, OldestStepsGoFirstOnceTheStepBoundIsReached) {
    // The byte limit stays at its default, so that only the step bound can drop anything here.
    document.history.setLimits(5, CHistory::DefaultByteLimit);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(CreateFolder(document, document.rootFolder));
    EXPECT_EQ(document.history.undoCount(), 5u);
    // Undo returns false once no step is left, which ends the loop after the five kept steps.
    while (document.history.undo()) {
    }
    // The first three folders were made by steps that are gone: they stay.
    EXPECT_EQ(document.rootFolder.count(), 3u);
    // Eight folders were made and five taken back, so folder02, the third, is the last one left.
    EXPECT_NE(document.rootFolder.find("folder02"), nullptr);
    EXPECT_EQ(document.rootFolder.find("folder03"), nullptr);
}

TEST_F(HistoryTest, TheByteBoundDropsOldDeletionsButKeepsTheNewestStep) {
    // Each deleted texture keeps 64 KiB of pixels and 64 KiB of record in the history.
    for (const char* name : {"a", "b", "c", "d"}) Texture(name, 128);
    // 300 KiB holds two deletions of 128 KiB each (256 KiB) but not three (384 KiB), so deleting c
    // pushes out the step that deleted a.
    document.history.setLimits(CHistory::MaxSteps, 300 << 10);
    for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(DeleteTexture(document, document.rootFolder, *document.rootFolder.textures.find(name)));
    EXPECT_EQ(document.history.undoCount(), 2u);
    EXPECT_LE(document.history.heldBytes(), uint64_t(300) << 10);
    document.history.setLimits(CHistory::MaxSteps, 1024);  // smaller than any deletion
    ASSERT_TRUE(DeleteTexture(document, document.rootFolder, *document.rootFolder.textures.find("d")));
    // The step for d is far over 1024 bytes and still stays, because the bound spares the newest
    // step. The older deletions are gone.
    EXPECT_EQ(document.history.undoCount(), 1u);
    ASSERT_TRUE(document.history.undo());
    EXPECT_NE(document.rootFolder.textures.find("d"), nullptr);
}

TEST_F(HistoryTest, PixelCommandsKeepTheOldRecordNotItsPixels) {
    CTexture* t = Texture("a", 64);
    // Read before the command, which packs the face again and replaces this record.
    const uint32_t record = t->faces[0].packedSize;
    ASSERT_TRUE(ChangeFaces(document, "Swap", *t, [&] {
        std::swap(t->faces[0].image->data[0], t->faces[0].image->data[1]);
        PackFace(t->faces[0], CompressionMode::None);
    }));
    // The old record and a change's bookkeeping, no decoded copy of the 16 KiB of pixels.
    EXPECT_GE(document.history.heldBytes(), record);
    // The face has 64 x 64 x 4 = 16384 bytes of pixels. A step that also kept a decoded copy would
    // reach this sum and fail.
    EXPECT_LT(document.history.heldBytes(), record + t->faces[0].image->byteSize());
}

TEST_F(HistoryTest, TheModifiedFlagFollowsTheSavedPoint) {
    // A new archive counts as saved, so the first saved point lies before any step.
    EXPECT_FALSE(document.archiveModified);
    ASSERT_TRUE(CreateFolder(document, document.rootFolder));
    EXPECT_TRUE(document.archiveModified);
    ASSERT_TRUE(document.history.undo());
    EXPECT_FALSE(document.archiveModified);  // back at the saved state
    ASSERT_TRUE(document.history.redo());
    EXPECT_TRUE(document.archiveModified);

    // Saving moves the saved point behind the folder's step. The same undo that cleared the flag
    // above now sets it.
    ASSERT_TRUE(SaveArchive(document).saved);
    EXPECT_FALSE(document.archiveModified);
    ASSERT_TRUE(document.history.undo());
    EXPECT_TRUE(document.archiveModified);  // the file holds the folder, the archive does not
    ASSERT_TRUE(document.history.redo());
    EXPECT_FALSE(document.archiveModified);

    // A setting is no change of the archive.
    ASSERT_TRUE(SetCompressionMode(document, CompressionMode::Sector));
    EXPECT_FALSE(document.archiveModified);
    // The setting is a step like the others and can be undone, though it leaves the flag alone.
    EXPECT_EQ(document.history.undoDescription(), "Compression Sector");
    ASSERT_TRUE(document.history.undo());
    EXPECT_EQ(document.compressionMode, CompressionMode::BZ2);

    // Once the saved state can no longer be reached, the archive stays modified.
    ASSERT_TRUE(document.history.undo());
    // The undo before this left the saved state one redo ahead. A new step takes the place of what
    // could be redone, so no undo or redo leads back to it.
    ASSERT_TRUE(CreateFolder(document, document.rootFolder));
    ASSERT_TRUE(document.history.undo());
    EXPECT_TRUE(document.archiveModified);
}

TEST_F(HistoryTest, DescriptionsNameWhatEachStepDid) {
    CTexture* brick = Texture("brick", 8);
    Texture("wall", 8);
    ASSERT_TRUE(DeleteTexture(document, document.rootFolder, *brick));
    EXPECT_EQ(document.history.undoDescription(), "Delete brick");
    EXPECT_EQ(RenameTexture(document, document.rootFolder, *document.rootFolder.textures.find("wall"), "stone", 3).outcome, RenameOutcome::Renamed);
    EXPECT_EQ(document.history.undoDescription(), "Rename wall to stone");
    ASSERT_TRUE(document.history.undo());
    // The undone rename moves to the redo side, and the deletion before it becomes the next step
    // to undo.
    EXPECT_EQ(document.history.redoDescription(), "Rename wall to stone");
    EXPECT_EQ(document.history.undoDescription(), "Delete brick");
}

TEST_F(HistoryTest, RenamesFollowTheTreeAndListRules) {
    CTexture* t = Texture("brick", 8);
    Texture("wall", 8);
    struct SCase {
        const char* typed;
        size_t minimum;
        RenameOutcome outcome;
        const char* name;
        bool cut;
    };
    // The rows run in order on one texture, so each starts from the name the row before left. The
    // first four must leave it at brick; averyverylongname is then cut to its first eight
    // characters, averyver. A dropped backslash does not count as a cut, as the last row shows.
    // For a taken name the result carries the name that was asked for, not the texture's own.
    const SCase cases[] = {
        {"ab", 3, RenameOutcome::TooShort, "brick", false},
        {"a\\b\\", 3, RenameOutcome::TooShort, "brick", false},  // "\" is left out before counting
        {"wall", 3, RenameOutcome::Taken, "wall", false},
        {"brick", 3, RenameOutcome::Unchanged, "brick", false},
        {"averyverylongname", 3, RenameOutcome::Renamed, "averyver", true},
        {"x\\y", 0, RenameOutcome::Renamed, "xy", false},
    };
    for (const SCase& c : cases) {
        const SRenameResult r = RenameTexture(document, document.rootFolder, *t, c.typed, c.minimum);
        EXPECT_EQ(r.outcome, c.outcome) << c.typed;
        EXPECT_EQ(r.name, c.name) << c.typed;
        EXPECT_EQ(r.cut, c.cut) << c.typed;
    }
    EXPECT_EQ(t->name, "xy");
    // The list must find the same object under its new name, so the name and the lookup may not
    // drift apart.
    EXPECT_EQ(document.rootFolder.textures.find("xy"), t);
}

TEST_F(HistoryTest, AnEditThatFailsHalfWayIsTakenBack) {
    CTexture* t = Texture("a", 8);
    // A copy of the bytes, since the command replaces the record this pointer leads to.
    const std::vector<uint8_t> record(t->faces[0].packed, t->faces[0].packed + t->faces[0].packedSize);
    EXPECT_THROW(ChangeFaces(document, "Rotate", *t,
                             [&] {
                                 // The pixels, the record and the number of faces have all changed
                                 // by the time the exception leaves, so taking back only one of
                                 // them would show below.
                                 t->faces[0].image->data[0] ^= 0xFF;
                                 PackFace(t->faces[0], CompressionMode::None);
                                 t->appendFace(new CImage(8, 8, 1));
                                 throw std::runtime_error("refused");
                             }),
                 std::runtime_error);
    // One face must be left before its record can be compared, so this stops the test where the
    // others go on.
    ASSERT_EQ(t->faceCount, 1);
    EXPECT_EQ(std::vector<uint8_t>(t->faces[0].packed, t->faces[0].packed + t->faces[0].packedSize), record);
    EXPECT_FALSE(document.history.canUndo());
    EXPECT_FALSE(document.archiveModified);

    {
        // The edit's destructor takes both changes back at the closing brace. The deleted texture
        // has to return as the same object, which is why t can still be compared afterwards.
        CEdit edit(document, "Move");
        edit.addFolder(document.rootFolder, new CTexFolder);
        edit.deleteTexture(document.rootFolder, t);
    }  // never committed
    EXPECT_EQ(document.rootFolder.count(), 0u);
    EXPECT_EQ(document.rootFolder.textures.find("a"), t);
}

// A change whose measure cannot be taken once it has moved (counting allocates, and memory has run
// out): the step has moved all the same and says so.
class CUnmeasurable : public CChange {
public:
    // Stands for the state of the change, and decides whether heldBytes answers or throws.
    bool made = true;
    void redo() override { made = true; }
    void undo() override { made = false; }
    uint64_t heldBytes() const override {
        if (!made) throw std::bad_alloc();
        return 1;
    }
};

TEST_F(HistoryTest, AStepThatMovedIsNotReportedFailedWhenItsMeasureFails) {
    SHistoryStep step;
    auto change = std::make_unique<CUnmeasurable>();
    // Taken before the pointer is moved into the step, which owns the change from then on.
    CUnmeasurable& c = *change;
    step.changes.push_back(std::move(change));
    // Measured while the change is made, the one state in which heldBytes answers. After the undo
    // it throws, and the step must swallow that.
    step.measure();
    const uint64_t measured = step.heldBytes;
    EXPECT_NO_THROW(step.undo());
    EXPECT_FALSE(c.made);
    EXPECT_EQ(step.heldBytes, measured);  // the last measure stays
    EXPECT_NO_THROW(step.redo());
    EXPECT_TRUE(c.made);
}

TEST_F(HistoryTest, AFolderNeverMovesIntoItself) {
    CTexFolder* abc = CreateFolder(document, document.rootFolder);
    CTexFolder* inner = CreateFolder(document, *abc);
    abc->textures.findOrCreate("brick");
    const size_t steps = document.history.undoCount();
    EXPECT_FALSE(MoveFolder(document, document.rootFolder, abc, *abc));
    // inner lies inside abc, so this move would make abc its own descendant and cut both off from
    // the root. The check has to look further than the folder itself.
    EXPECT_FALSE(MoveFolder(document, document.rootFolder, abc, *inner));
    EXPECT_EQ(document.history.undoCount(), steps);
    EXPECT_EQ(document.rootFolder.find(abc->name), abc);
    EXPECT_EQ(abc->find(inner->name), inner);
    EXPECT_EQ(abc->textures.count(), 1u);
}

TEST(ArchiveFileProblem, TellsWhyAFileIsNoArchive) {
    TempDir dir;
    {
        // The block ends the document before its file is read back as the pattern for the broken
        // ones.
        CDocument document;
        NewArchive(document, dir.file("good.plq"));
        CTexture* t = document.rootFolder.textures.findOrCreate("t");
        PackFace(*t->appendFace(new CImage(8, 8, 3)), CompressionMode::None);
        ASSERT_TRUE(SaveArchive(document).saved);
    }
    const std::vector<uint8_t> good = ReadBytes(dir.file("good.plq"));

    WriteBytes(dir.file("empty.plq"), {});
    WriteBytes(dir.file("picture.plq"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13});
    WriteBytes(dir.file("short.plq"), {'R', 'I', 'F'});
    // Only the last five bytes are missing, so the file is still known as an archive and is
    // reported as damaged rather than as something else.
    WriteBytes(dir.file("truncated.plq"), std::vector<uint8_t>(good.begin(), good.end() - 5));
    std::filesystem::create_directory(dir.file("folder.plq"));
    struct SCase {
        const char* file;
        std::string problem;
        bool damaged;
    };
    const SCase cases[] = {
        {"good.plq", "", false},
        {"missing.plq", "no such file", false},
        {"folder.plq", "is a directory", false},
        {"empty.plq", "empty file", false},
        {"picture.plq", "not an archive", false},
        {"short.plq", "not an archive", false},
        {"truncated.plq", "damaged (the tree reaches past the end of the file)", true},
    };
    for (const SCase& c : cases) {
        // Starts as the opposite of what is expected, so a call that leaves the flag unset fails
        // in every row.
        bool damaged = !c.damaged;
        EXPECT_EQ(ArchiveFileProblem(dir.file(c.file), &damaged), c.problem) << c.file;
        EXPECT_EQ(damaged, c.damaged) << c.file;
    }
    if (::geteuid() != 0) {  // root reads everything
        WriteBytes(dir.file("locked.plq"), good);
        // Access is taken away only after the bytes are written, since the file could not be
        // opened for writing afterwards.
        std::filesystem::permissions(dir.file("locked.plq"), std::filesystem::perms::none);
        EXPECT_EQ(ArchiveFileProblem(dir.file("locked.plq")), "permission denied");
    }
}

}  // namespace
