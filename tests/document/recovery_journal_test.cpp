// The recovery journal: what it records brings the archive back byte for byte, it is cut at a
// save, it never applies to another file, a damaged or cut journal gives the whole steps before
// the damage, and a journal that cannot be written is said once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "document/document.h"
#include "document/history.h"
#include "document/operations.h"
#include "document/random_edits.h"
#include "document/recovery.h"
#include "document/recovery_journal.h"
#include "document/recovery_replay.h"
#include "list/byte_reader.h"
#include "support/journal_files.h"
#include "support/temp_dir.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector and no error, so a missing file shows up in
// the caller's comparison.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RecoveryJournalTest : public ::testing::Test {
protected:
    void SetUp() override { Enable(document); }
    void TearDown() override { DisableRecovery(document); }
    std::string store() const { return dir.file("store"); }
    void Enable(CDocument& editor) { EnableRecovery(editor, {store(), std::chrono::milliseconds(0), {}, {}, {}}); }

    // The archive of `from` (the fixture's document when not given) as Save writes it now.
    std::vector<uint8_t> Saved(CDocument& from) {
        // Each call writes to a new name, so the archives of earlier steps stay as they are.
        // WriteArchiveFile is used and not SaveArchive, because a real save would cut the journal
        // under test.
        const std::string path = dir.file("saved" + std::to_string(saves++) + ".plq");
        EXPECT_TRUE(WriteArchiveFile(path, from.rootFolder, from.contentText, from.compressionMode).saved);
        return ReadAll(path);
    }
    std::vector<uint8_t> Saved() { return Saved(document); }

    std::vector<std::string> Journals() const { return testsupport::JournalFilesIn(store()); }

    // Edits until the journal holds `steps` steps, with the archive Save writes after each.
    std::vector<std::vector<uint8_t>> EditSteps(CDocument& editor, uint32_t seed, uint32_t steps) {
        // Entry n is the archive after n recorded steps. Entry 0 stands for the saved state and
        // stays empty, so callers must not compare with it. The journal must hold no steps at the
        // call, or the size check in the loop fails.
        std::vector<std::vector<uint8_t>> after(1);
        CRandomEdits edits(editor, seed);
        // The loop counts recorded steps and not edits: an edit that records nothing adds no
        // entry, and one that returns to the saved state starts the count again. After three
        // steps, such an undo shrinks the list from four entries to one.
        while (RecoveryStepsRecorded(editor) < steps) {
            const uint32_t before = RecoveryStepsRecorded(editor);
            const std::string edit = edits.next();
            if (RecoveryStepsRecorded(editor) == 0) after.resize(1);  // back at the saved state: cut
            else if (RecoveryStepsRecorded(editor) != before) after.push_back(Saved(editor));
            // Each edit is one step at most, so every step's state is known.
            EXPECT_EQ(after.size(), RecoveryStepsRecorded(editor) + 1) << edit;
        }
        return after;
    }
    std::vector<std::vector<uint8_t>> EditSteps(uint32_t seed, uint32_t steps) { return EditSteps(document, seed, steps); }

    // Stops the journal of `editor` (the fixture's document when not given) as a kill would
    // leave it, and names its file.
    std::string Abandon(CDocument& editor) {
        // The flush brings the recorded steps into the file before the journal is switched off.
        // Switching it off leaves the file in the store, unlike DiscardRecovery, which removes it.
        FlushRecovery(editor);
        DisableRecovery(editor);
        const std::vector<std::string> journals = Journals();
        EXPECT_EQ(journals.size(), 1u);
        // The size check above does not stop the test, so an empty store gives an empty path here
        // and not a read past the end.
        return journals.empty() ? std::string() : journals[0];
    }
    std::string Abandon() { return Abandon(document); }

    TempDir dir;
    int saves = 0;
    // Declared after the temporary directory, so the document is destroyed while its files still
    // have their directory.
    CDocument document;
};

TEST_F(RecoveryJournalTest, ANewArchiveComesBackByteForByteAsItWasNamed) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        CDocument editor;
        Enable(editor);
        NewArchive(editor, dir.file("new" + std::to_string(seed) + ".plq"));
        // The last entry is the archive after step 30, the state the recovery has to reach.
        const std::vector<uint8_t> expected = EditSteps(editor, seed, 30).back();
        const std::string journal = Abandon(editor);

        CDocument recovered;
        const SRecovered r = RecoverJournal(recovered, journal);
        ASSERT_TRUE(r.ok) << r.problem;
        EXPECT_EQ(r.steps, 30u);
        EXPECT_EQ(r.lostSteps, 0u);
        EXPECT_FALSE(r.asNewArchive);
        EXPECT_EQ(recovered.archiveFileName, AbsoluteArchivePath(dir.file("new" + std::to_string(seed) + ".plq")));
        EXPECT_TRUE(recovered.archiveModified);
        EXPECT_EQ(Saved(recovered), expected);
        // One step brings the archive back as it was before the recovery: empty.
        ASSERT_TRUE(recovered.history.undo());
        EXPECT_EQ(recovered.rootFolder.count() + recovered.rootFolder.textures.count(), 0u);
        // The rounds share one store and Abandon expects exactly one journal in it, so this one
        // has to go before the next seed.
        fs::remove(journal);
    }
}

TEST_F(RecoveryJournalTest, EditsOfASavedArchiveApplyToItsFileAndSavingCutsTheJournal) {
    const std::string path = dir.file("base.plq");
    NewArchive(document, path);
    EditSteps(7, 25);
    ASSERT_EQ(Journals().size(), 1u);
    ASSERT_TRUE(SaveArchive(document).saved);
    FlushRecovery(document);
    EXPECT_TRUE(Journals().empty());
    const std::vector<uint8_t> base = ReadAll(path);

    // Opened again, as the editor opens it, and edited.
    document.archiveFileName = path;
    ASSERT_EQ(Reopen(document), ReopenResult::Loading);
    FinishLoad(document);
    // These 20 steps are recorded against the file just saved. The 25 before the save are in that
    // file and no longer in the journal.
    const std::vector<uint8_t> expected = EditSteps(8, 20).back();
    const std::string journal = Abandon();

    CDocument recovered;
    const SRecovered r = RecoverJournal(recovered, journal);
    ASSERT_TRUE(r.ok) << r.problem;
    EXPECT_FALSE(r.asNewArchive);
    EXPECT_EQ(r.missingFaces, 0u);
    EXPECT_EQ(recovered.archiveFileName, AbsoluteArchivePath(path));
    EXPECT_EQ(Saved(recovered), expected);
    // A single undo takes back all 20 recovered steps and gives the state of the base file. The
    // file itself is compared as well, since a recovery must change the document and leave the
    // disk alone.
    ASSERT_TRUE(recovered.history.undo());
    EXPECT_EQ(Saved(recovered), base);
    EXPECT_EQ(ReadAll(path), base);
}

TEST_F(RecoveryJournalTest, AJournalNeverAppliesToAFileThatChanged) {
    const std::string path = dir.file("base.plq");
    NewArchive(document, path);
    EditSteps(11, 15);
    ASSERT_TRUE(SaveArchive(document).saved);
    const std::vector<uint8_t> expected = EditSteps(12, 1).back();  // one edit over the saved file
    const std::string journal = Abandon();

    struct SCase {
        const char* name;
        bool sameBytes;  // the file keeps its bytes, only its time changes
    };
    // The order matters: the touched case needs the original bytes, which the rewritten case
    // destroys. Both recover from the same journal file, so the first recovery must leave it in
    // place.
    for (const SCase& c : {SCase{"touched", true}, SCase{"rewritten", false}}) {
        SCOPED_TRACE(c.name);
        if (c.sameBytes) {
            // Moving the time back by an hour makes it differ from the recorded one for certain,
            // which a write within the clock's resolution might not.
            fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
        } else {
            // Another editor writes another archive to the path.
            CDocument other;
            // This document has no journal switched on, so its edits and its save do not touch the
            // store.
            NewArchive(other, path);
            ASSERT_NE(AddEmptyTexture(other, other.rootFolder, "other"), nullptr);
            ASSERT_TRUE(SaveArchive(other).saved);
        }
        const std::vector<uint8_t> changed = ReadAll(path);
        CDocument recovered;
        const SRecovered r = RecoverJournal(recovered, journal);
        ASSERT_TRUE(r.ok) << r.problem;
        EXPECT_TRUE(r.asNewArchive);
        // The recovered archive gets another name, so saving it does not overwrite what the other
        // editor wrote.
        EXPECT_NE(recovered.archiveFileName, path);
        EXPECT_NE(r.summary().find("Save As"), std::string::npos);
        EXPECT_EQ(ReadAll(path), changed);
        if (c.sameBytes) {
            // Every face is still in the file: found by its print, the state comes back whole.
            EXPECT_EQ(r.missingFaces, 0u);
            EXPECT_EQ(Saved(recovered), expected);
        } else {
            // The new file holds one empty texture, so faces the journal had left to the old file
            // can no longer be found.
            EXPECT_GT(r.missingFaces, 0u);
            EXPECT_NE(r.summary().find("face(s) could not be recovered"), std::string::npos);
        }
    }
}

// Where each entry of a journal starts, and where the file ends.
std::vector<size_t> EntryStarts(const std::vector<uint8_t>& bytes) {
    // Walks the entries by their lengths: a head of JournalEntryHead bytes, with the payload
    // length as a little-endian number at byte 5, then the payload. The lengths are used
    // unchecked, so pass it undamaged journals.
    std::vector<size_t> starts;
    size_t pos = 0;
    while (pos + JournalEntryHead <= bytes.size()) {
        starts.push_back(pos);
        pos += JournalEntryHead + GetU32le(bytes.data() + pos + 5);
    }
    // The file's end closes the list, so entry i always runs from starts[i] to starts[i + 1].
    // Entry 0 is the header and entry n is step n.
    starts.push_back(bytes.size());
    return starts;
}

TEST_F(RecoveryJournalTest, ADamagedOrCutJournalGivesTheWholeStepsBeforeTheDamage) {
    NewArchive(document, dir.file("a.plq"));
    const auto after = EditSteps(21, 6);
    const std::string journal = Abandon();
    const std::vector<uint8_t> whole = ReadAll(journal);
    const std::vector<size_t> starts = EntryStarts(whole);
    ASSERT_EQ(starts.size(), 8u);  // header, 6 steps, end

    struct SCase {
        const char* name;
        size_t keep;       // bytes kept
        size_t flip;       // byte inverted (SIZE_MAX: none)
        uint32_t steps;    // whole steps recovered
        // Steps the reader can tell were there but cannot give back.
        uint32_t lost;
    };
    // Step 6 runs from starts[6] to the end at starts[7], so their mean falls inside it.
    const size_t midLast = (starts[6] + starts[7]) / 2;
    // Reading stops at the first bad entry, and the whole steps behind it are lost too: damage in
    // step 3 of 6 leaves 2 and loses 4. A cut exactly between two steps leaves no trace of the
    // missing one, so it counts 0 lost.
    const SCase cases[] = {
        {"cut inside the last step", midLast, SIZE_MAX, 5, 1},
        {"cut inside the head of the last step", starts[6] + 5, SIZE_MAX, 5, 1},
        {"cut after a whole step", starts[6], SIZE_MAX, 5, 0},
        {"payload of step 3 damaged", whole.size(), starts[3] + JournalEntryHead + 2, 2, 4},
        {"length of step 5 damaged", whole.size(), starts[5] + 6, 4, 2},
        {"crc of step 1 damaged", whole.size(), starts[1] + 10, 0, 6},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + std::ptrdiff_t(c.keep));
        if (c.flip != SIZE_MAX) bytes[c.flip] ^= 0xFF;
        const std::string damaged = dir.file("damaged.journal");
        WriteBytes(damaged, bytes);
        // The bytes are read directly first, so a wrong count shows up in the reader before the
        // replay into a document is involved.
        const SJournalContents contents = ReadJournalBytes(bytes.data(), bytes.size());
        ASSERT_TRUE(contents.readable);
        EXPECT_EQ(contents.steps, c.steps);
        EXPECT_EQ(contents.lostSteps, c.lost);
        CDocument recovered;
        const SRecovered r = RecoverJournal(recovered, damaged);
        // The header alone is readable, but with no whole step there is nothing to recover, so the
        // recovery reports failure and the checks below do not apply.
        if (c.steps == 0) {
            EXPECT_FALSE(r.ok);
            continue;
        }
        ASSERT_TRUE(r.ok) << r.problem;
        EXPECT_EQ(r.lostSteps, c.lost);
        if (c.lost) {
            EXPECT_NE(r.summary().find(std::to_string(c.lost) + " edit(s)"), std::string::npos);
        }
        EXPECT_EQ(Saved(recovered), after[c.steps]);
    }
}

TEST_F(RecoveryJournalTest, EveryCutOfAJournalReadsAsFarAsItsWholeSteps) {
    NewArchive(document, dir.file("a.plq"));
    EditSteps(5, 4);
    const std::vector<uint8_t> whole = ReadAll(Abandon());
    const std::vector<size_t> starts = EntryStarts(whole);
    // Both ends are included: 0 is an empty file, and the full size is the undamaged journal.
    for (size_t keep = 0; keep <= whole.size(); ++keep) {
        const SJournalContents c = ReadJournalBytes(whole.data(), keep);
        // The journal becomes readable at the byte that completes its header, which is where step
        // 1 starts.
        ASSERT_EQ(c.readable, keep >= starts[1]) << keep;
        // Step n ends where entry n + 1 starts, hence the offset of 2 for the next step. With keep
        // equal to starts[3], starts[2] and starts[3] are passed and starts[4] is not, which gives
        // 2 whole steps.
        uint32_t wholeSteps = 0;
        while (wholeSteps + 2 < starts.size() && starts[wholeSteps + 2] <= keep) ++wholeSteps;
        ASSERT_EQ(c.steps, c.readable ? wholeSteps : 0u) << keep;
    }
}

// The fuzz seeds were written from the byte layout in recovery_journal.h alone, not by the writer.
TEST(RecoveryJournalLayout, JournalsWrittenFromTheDocumentedLayoutRead) {
    const std::string seeds = std::string(PELMORA_TEST_SOURCE) + "/../fuzz/corpus/recovery_journal/";
    const std::vector<uint8_t> whole = ReadAll(seeds + "new_archive.journal");
    SJournalContents c = ReadJournalBytes(whole.data(), whole.size());
    ASSERT_TRUE(c.readable) << c.problem;
    EXPECT_FALSE(c.header.hasBase);
    EXPECT_EQ(c.header.archivePath, "/tmp/a.plq");
    EXPECT_EQ(c.steps, 2u);
    EXPECT_EQ(c.lostSteps, 0u);
    EXPECT_EQ(c.last.content, "content");
    ASSERT_EQ(c.last.root.textures.size(), 1u);
    EXPECT_EQ(c.last.root.textures[0].name, "brick");
    // A texture names its faces by record number, and the numbers 0 and 1 are looked up in the
    // records below.
    EXPECT_EQ(c.last.root.textures[0].faces, (std::vector<uint32_t>{0, 1}));
    ASSERT_EQ(c.last.root.folders.size(), 1u);
    EXPECT_EQ(c.last.root.folders[0].name, "sub");
    ASSERT_EQ(c.records.size(), 2u);
    EXPECT_TRUE(c.records.at(1)->pixels);
    EXPECT_EQ(c.records.at(0)->bytes.size(), 12u);

    const std::vector<uint8_t> cut = ReadAll(seeds + "saved_archive_cut.journal");
    c = ReadJournalBytes(cut.data(), cut.size());
    ASSERT_TRUE(c.readable) << c.problem;
    EXPECT_TRUE(c.header.hasBase);
    EXPECT_EQ(c.header.base.faceCount, 1u);
    EXPECT_EQ(c.steps, 1u);
    // The second step was begun but not completed in this file, so it is counted as lost and the
    // first one still reads.
    EXPECT_EQ(c.lostSteps, 1u);
}

TEST_F(RecoveryJournalTest, OnlyJournalsNoRunningEditorWritesAreOffered) {
    NewArchive(document, dir.file("a.plq"));
    EditSteps(3, 3);
    FlushRecovery(document);
    EXPECT_TRUE(FindRecoveryJournals(store()).empty());  // this editor still writes it
    // Abandon switches the journal off, which ends this editor's hold on it, so the same file is
    // now offered.
    const std::string journal = Abandon();
    const std::vector<SRecoveryOffer> offers = FindRecoveryJournals(store());
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].journalPath, journal);
    EXPECT_EQ(offers[0].steps, 3u);
    const std::string question = RecoveryQuestion(offers[0]);
    // Searching backwards from position 0 can match at the start alone, so this tests the
    // beginning of the question. The text between the two checked parts is left out of the
    // comparison.
    EXPECT_EQ(question.rfind(AbsoluteArchivePath(dir.file("a.plq")) + " has unsaved changes from ", 0), 0u);
    EXPECT_NE(question.find("(3 edits). Recover them?"), std::string::npos);
}

TEST_F(RecoveryJournalTest, DiscardingAndUndoingToTheSavedStateRemoveTheJournal) {
    NewArchive(document, dir.file("a.plq"));
    ASSERT_NE(CreateFolder(document, document.rootFolder), nullptr);
    FlushRecovery(document);
    EXPECT_EQ(Journals().size(), 1u);
    // The folder was the one edit, so undoing it returns to the saved state and leaves nothing to
    // recover. The redo below moves away from that state and has to bring a journal back.
    ASSERT_TRUE(document.history.undo());
    FlushRecovery(document);
    EXPECT_TRUE(Journals().empty());
    ASSERT_TRUE(document.history.redo());
    FlushRecovery(document);
    EXPECT_EQ(Journals().size(), 1u);
    // The document still has its unsaved folder here, so the journal goes because of the discard
    // and not because the edits were undone.
    DiscardRecovery(document);
    FlushRecovery(document);
    EXPECT_TRUE(Journals().empty());
}

TEST_F(RecoveryJournalTest, AJournalThatCannotBeWrittenIsSaidOnceAndEditingGoesOn) {
    // SetUp has already switched the journal on with a working store, so it is switched off before
    // the one that cannot work is set.
    DisableRecovery(document);
    // A plain file stands where the store's parent directory would be, so the directory cannot be
    // created. Unlike missing permissions, this also fails for a privileged user.
    WriteBytes(dir.file("blocker"), {1});
    EnableRecovery(document, {dir.file("blocker") + "/store", std::chrono::milliseconds(0), {}, {}, {}});
    NewArchive(document, dir.file("a.plq"));
    ASSERT_NE(CreateFolder(document, document.rootFolder), nullptr);
    FlushRecovery(document);
    EXPECT_NE(RecoveryTakeProblem(document).find("cannot write the recovery journal"), std::string::npos);
    // Taking the problem clears it, so the second call gives an empty text. The next edit meets
    // the same blocked store and must not raise the message again.
    EXPECT_EQ(RecoveryTakeProblem(document), "");
    ASSERT_NE(CreateFolder(document, document.rootFolder), nullptr);
    FlushRecovery(document);
    EXPECT_EQ(RecoveryTakeProblem(document), "");
    EXPECT_EQ(document.rootFolder.count(), 2u);
}

}  // namespace
