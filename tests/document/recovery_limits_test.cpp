// Writer and reader of the recovery journal share one table of limits: a step larger than one
// entry is split and recovers, a piece no entry can take is never written (the journal falls
// behind and says so until the next save), a failed sync is reported, and the reader refuses
// crafted journals (counts that promise more than the bytes, faces no archive can hold) and
// files that are no regular files without waiting on them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "codec/crc32.h"
#include "codec/face_pack.h"
#include "document/document.h"
#include "document/history.h"
#include "document/operations.h"
#include "document/recovery.h"
#include "document/recovery_journal.h"
#include "document/recovery_replay.h"
#include "list/byte_reader.h"
#include "support/journal_files.h"
#include "support/temp_dir.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// A texture of `faces` faces of `side` x `side` noise (4 channels) added to `document`: records
// that bzip2 cannot shrink, about side * side * 4 bytes each.
CTexture* AddNoise(CDocument& document, const std::string& name, uint32_t faces, uint32_t side, uint32_t seed) {
    CTexture source;
    uint32_t state = seed;
    for (uint32_t f = 0; f < faces; ++f) {
        auto* image = new CImage(side, side, 4);
        for (uint64_t i = 0; i < image->byteSize(); ++i) {
            state = state * 1664525u + 1013904223u;
            image->data[i] = uint8_t(state >> 24);
        }
        PackFace(*source.appendFace(image), CompressionMode::BZ2);
    }
    return AppendFaces(document, document.rootFolder, name, source);
}

// The kinds of the entries of a journal, in order.
std::vector<uint8_t> EntryKinds(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> kinds;
    size_t pos = 0;
    while (pos + JournalEntryHead <= bytes.size()) {
        kinds.push_back(bytes[pos + 4]);
        pos += JournalEntryHead + GetU32le(bytes.data() + pos + 5);
    }
    return kinds;
}

class RecoveryLimitsTest : public ::testing::Test {
protected:
    void TearDown() override { DisableRecovery(document); }
    std::string store() const { return dir.file("store"); }
    void Enable(std::function<int(int)> sync = {}) {
        EnableRecovery(document, {store(), std::chrono::milliseconds(0), {}, std::move(sync), {}});
    }
    // The archive of `from` (the fixture's document when not given) as Save writes it now.
    std::vector<uint8_t> Saved(CDocument& from) {
        const std::string out = dir.file("out.plq");
        EXPECT_TRUE(WriteArchiveFile(out, from.rootFolder, from.contentText, from.compressionMode).saved);
        return ReadBytes(out);
    }
    std::vector<uint8_t> Saved() { return Saved(document); }
    std::string Abandon() {
        FlushRecovery(document);
        DisableRecovery(document);
        const std::vector<std::string> journals = JournalFilesIn(store());
        EXPECT_EQ(journals.size(), 1u);
        return journals.empty() ? std::string() : journals[0];
    }
    TempDir dir;
    CDocument document;
};

TEST_F(RecoveryLimitsTest, AStepLargerThanOneEntryIsSplitAndComesBackByteForByte) {
    SJournalLimits small;
    small.entryPayload = 16 << 10;
    CJournalLimitsScope scope(small);
    Enable();
    NewArchive(document, dir.file("a.plq"));
    ASSERT_NE(CreateFolder(document, document.rootFolder), nullptr);
    ASSERT_NE(AddNoise(document, "noise", 7, 32, 1), nullptr);  // 7 records of about 4 KiB in one step
    const std::vector<uint8_t> expected = Saved();
    EXPECT_FALSE(RecoveryUnprotected(document));
    EXPECT_EQ(RecoveryTakeProblem(document), "");
    const std::string journal = Abandon();

    const std::vector<uint8_t> bytes = ReadBytes(journal);
    const std::vector<uint8_t> kinds = EntryKinds(bytes);
    EXPECT_GE(std::count(kinds.begin(), kinds.end(), uint8_t(3)), 2) << "the records went into records entries";
    size_t pos = 0;
    while (pos + JournalEntryHead <= bytes.size()) {
        const uint32_t length = GetU32le(bytes.data() + pos + 5);
        EXPECT_LE(length, small.entryPayload);
        pos += JournalEntryHead + length;
    }

    CDocument recovered;
    const SRecovered r = RecoverJournal(recovered, journal);
    ASSERT_TRUE(r.ok) << r.problem;
    EXPECT_EQ(r.steps, 2u);
    EXPECT_EQ(r.lostSteps, 0u);
    EXPECT_EQ(Saved(recovered), expected);
}

TEST_F(RecoveryLimitsTest, ARecordNoEntryTakesIsNeverWrittenAndTheJournalFallsBehindUntilSaved) {
    SJournalLimits small;
    small.entryPayload = 2 << 10;
    CJournalLimitsScope scope(small);
    Enable();
    const std::string path = dir.file("a.plq");
    NewArchive(document, path);
    ASSERT_NE(CreateFolder(document, document.rootFolder), nullptr);
    ASSERT_NE(AddNoise(document, "big", 1, 32, 2), nullptr);  // one record of about 4 KiB
    ASSERT_NE(CreateFolder(document, document.rootFolder), nullptr);
    FlushRecovery(document);
    const std::string problem = RecoveryTakeProblem(document);
    EXPECT_NE(problem.find("falls behind"), std::string::npos) << problem;
    EXPECT_NE(problem.find("unprotected until saved"), std::string::npos) << problem;
    EXPECT_TRUE(RecoveryUnprotected(document));
    EXPECT_EQ(RecoveryFlushedStep(document), 1u);

    // What was written reads whole under the same limits: the first step, nothing refused.
    const std::vector<std::string> journals = JournalFilesIn(store());
    ASSERT_EQ(journals.size(), 1u);
    const SJournalContents c = ReadJournalFile(journals[0]);
    EXPECT_EQ(c.steps, 1u);
    EXPECT_EQ(c.lostSteps, 0u);

    ASSERT_TRUE(SaveArchive(document).saved);
    EXPECT_FALSE(RecoveryUnprotected(document));
    FlushRecovery(document);
    EXPECT_TRUE(JournalFilesIn(store()).empty());
    // The next journal is written again.
    ASSERT_NE(CreateFolder(document, document.rootFolder), nullptr);
    FlushRecovery(document);
    EXPECT_FALSE(RecoveryUnprotected(document));
    EXPECT_EQ(RecoveryFlushedStep(document), 1u);
}

TEST_F(RecoveryLimitsTest, AFailedSyncIsReportedAndNoStepIsClaimedOnDisk) {
    int syncs = 0;
    // The header's sync succeeds; every later one fails as a full or failing disk makes it.
    Enable([&syncs](int) {
        if (syncs++ == 0) return 0;
        errno = EIO;
        return -1;
    });
    NewArchive(document, dir.file("a.plq"));
    ASSERT_NE(CreateFolder(document, document.rootFolder), nullptr);
    FlushRecovery(document);
    EXPECT_GE(syncs, 2);
    const std::string problem = RecoveryTakeProblem(document);
    EXPECT_NE(problem.find("cannot write the recovery journal (sync)"), std::string::npos) << problem;
    EXPECT_EQ(RecoveryFlushedStep(document), 0u);
    EXPECT_TRUE(RecoveryUnprotected(document));
    EXPECT_FALSE(RecoveryStateOnDisk(document));
}

// A journal of a valid header followed by the given step payloads, each a whole entry.
std::vector<uint8_t> Crafted(const std::vector<std::vector<uint8_t>>& steps) {
    SJournalHeader header;
    header.archivePath = "/nonexistent/a.plq";
    std::vector<uint8_t> bytes;
    std::string problem;
    EXPECT_TRUE(EncodeJournalHeader(header, bytes, problem));
    for (const auto& payload : steps) {
        uint8_t head[JournalEntryHead] = {'P', 'J', 'E', '1', 2};
        PutU32le(head + 5, uint32_t(payload.size()));
        PutU32le(head + 9, Crc32(payload.data(), payload.size()));
        bytes.insert(bytes.end(), head, head + JournalEntryHead);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
    }
    return bytes;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    PutU32le(b, v);
    out.insert(out.end(), b, b + 4);
}

// A step's head: number 1, time 0, then `records` records follow.
std::vector<uint8_t> StepHead(uint32_t records) {
    std::vector<uint8_t> p;
    Put32(p, 1);
    Put32(p, 0);
    Put32(p, 0);
    Put32(p, records);
    return p;
}

std::vector<uint8_t> PixelRecord(uint32_t width, uint32_t height, uint8_t channels, uint32_t bytes) {
    std::vector<uint8_t> p;
    Put32(p, 5);
    p.push_back(1);
    Put32(p, width);
    Put32(p, height);
    p.push_back(channels);
    p.push_back(0);
    Put32(p, bytes);
    p.resize(p.size() + bytes);
    return p;
}

TEST(RecoveryJournalBounds, CraftedJournalsAreRefusedWithoutTrustingTheirCounts) {
    constexpr size_t Big = 4 << 20;
    struct SCase {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t steps;
    };
    std::vector<SCase> cases;
    {
        // Each folder level promises 2^32 - 1 textures of nothing, 256 levels deep.
        std::vector<uint8_t> p = StepHead(0);
        Put32(p, 0);  // empty content
        for (int level = 0; level < 256; ++level) {
            Put32(p, 0);           // no texture
            Put32(p, 0xFFFFFFFF);  // subfolders promised
            Put32(p, 0);           // the first one's name
        }
        p.resize(Big, 0);
        cases.push_back({"folder counts at every level", Crafted({p}), 0});
    }
    {
        // Every texture costs 5 bytes; 4 MiB of them, one short of what the count says.
        std::vector<uint8_t> p = StepHead(0);
        Put32(p, 0);
        Put32(p, uint32_t(Big / 5 + 1));
        p.resize(Big, 0);
        cases.push_back({"a texture count one beyond its bytes", Crafted({p}), 0});
    }
    {
        // Heads all through the file, each claiming the rest of it.
        std::vector<uint8_t> bytes = Crafted({});
        const size_t header = bytes.size();
        bytes.resize(Big, 0);
        for (size_t pos = header; pos + JournalEntryHead <= Big; pos += JournalEntryHead) {
            std::memcpy(bytes.data() + pos, "PJE1\x02", 5);
            PutU32le(bytes.data() + pos + 5, uint32_t(Big - pos - JournalEntryHead));
        }
        cases.push_back({"heads claiming the rest of the file", bytes, 0});
    }
    for (const auto& [name, width, height, channels] :
         {std::tuple{"a face of width 0", 0u, 4u, uint8_t(3)}, std::tuple{"a face of no channel", 4u, 4u, uint8_t(0)},
          std::tuple{"a face of 5 channels", 4u, 4u, uint8_t(5)},
          std::tuple{"a face wider than any", (1u << 24) + 1, 1u, uint8_t(1)}}) {
        std::vector<uint8_t> p = StepHead(1);
        const std::vector<uint8_t> record = PixelRecord(width, height, channels, width * height * channels);
        p.insert(p.end(), record.begin(), record.end());
        Put32(p, 0);
        Put32(p, 0);
        Put32(p, 0);
        cases.push_back({name, Crafted({p}), 0});
    }
    {
        // The control: a whole step of one 4 x 4 face.
        std::vector<uint8_t> p = StepHead(1);
        const std::vector<uint8_t> record = PixelRecord(4, 4, 3, 48);
        p.insert(p.end(), record.begin(), record.end());
        Put32(p, 0);
        Put32(p, 0);
        Put32(p, 0);
        cases.push_back({"a whole step", Crafted({p}), 1});
    }
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SJournalContents contents = ReadJournalBytes(c.bytes.data(), c.bytes.size());
        EXPECT_TRUE(contents.readable);
        EXPECT_EQ(contents.steps, c.steps);
        // Steps lost past damage are counted by their heads, unchecked: at least the damaged one.
        if (c.steps) {
            EXPECT_EQ(contents.lostSteps, 0u);
        } else {
            EXPECT_GE(contents.lostSteps, 1u);
        }
    }
}

TEST_F(RecoveryLimitsTest, WhatIsNoRegularFileIsNeverWaitedOn) {
    // A FIFO where a journal would be, and a FIFO where the journal's archive was.
    Enable();
    const std::string path = AbsoluteArchivePath(dir.file("a.plq"));
    NewArchive(document, path);
    ASSERT_NE(AddNoise(document, "t", 1, 4, 3), nullptr);
    ASSERT_TRUE(SaveArchive(document).saved);
    ASSERT_NE(CreateFolder(document, document.rootFolder), nullptr);
    const std::string journal = Abandon();
    ASSERT_EQ(::mkfifo((store() + "/0000000000000000-1-0000000000000000.journal").c_str(), 0600), 0);
    ASSERT_TRUE(fs::remove(path));
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);

    const std::vector<SRecoveryOffer> offers = FindRecoveryJournals(store());
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].journalPath, journal);
    EXPECT_EQ(offers[0].file, RecoveryFileState::Changed);
    EXPECT_NE(RecoveryQuestion(offers[0]).find("It changed on disk since it was last saved here; the recovered "
                                               "changes will open as a new archive. Recover them?"),
              std::string::npos)
        << RecoveryQuestion(offers[0]);
    CDocument recovered;
    const SRecovered r = RecoverJournal(recovered, offers[0]);
    ASSERT_TRUE(r.ok) << r.problem;
    EXPECT_TRUE(r.asNewArchive);
    EXPECT_NE(recovered.archiveFileName, path);
    EXPECT_TRUE(RecoveredUntitled(recovered));
}

}  // namespace
