// A killed editor loses nothing its journal had on disk: a child process makes random edits of
// every kind with the journal on, is killed (SIGKILL) at a random moment after it was told that a
// chosen step is on disk, and this process recovers the journal. What Save then writes must be,
// byte for byte, what a reference run of the same edits saved at the same step, and that step
// must not lie before the one the child was told was on disk.
//
// PELMORA_RECOVERY_KILLS sets the number of kills (50 by default).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "codec/face_pack.h"
#include "document/document.h"
#include "document/operations.h"
#include "document/random_edits.h"
#include "document/recovery.h"
#include "document/recovery_replay.h"
#include "support/journal_files.h"
#include "support/temp_dir.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t Edits = 60;
constexpr uint32_t Done = 0xFFFFFFFF;

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Kills() {
    if (const char* n = std::getenv("PELMORA_RECOVERY_KILLS"); n && std::atoi(n) > 0) return uint32_t(std::atoi(n));
    return 50;
}

// The archive the edits start from in `document`: a new one, or a saved archive opened again.
void Start(CDocument& document, const std::string& archive, bool fromFile) {
    document.archiveFileName = archive;
    if (!fromFile) {
        NewArchive(document, archive);
        return;
    }
    ASSERT_EQ(Reopen(document), ReopenResult::Loading);
    FinishLoad(document);
}

// Where journals and saved archives go: a kill leaves the page cache as it was, so files in memory
// test what a kill can do while sparing the shared disk a sync per step and per save.
std::string Store(const TempDir& dir, const std::string& name) {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec)) return "/dev/shm/pelmora-" + std::to_string(::getpid()) + "-" + name;
    return dir.file(name);
}

// The reference run: after each edit, the journal's step count and the bytes Save writes.
struct SReference {
    std::vector<uint32_t> steps;  // [0] before any edit
    std::vector<std::vector<uint8_t>> saved;
};

SReference Reference(const TempDir& dir, const std::string& archive, bool fromFile, uint32_t seed) {
    SReference ref;
    CDocument document;
    Start(document, archive, fromFile);
    const std::string store = Store(dir, "reference");
    EnableRecovery(document, {store, std::chrono::milliseconds(0), {}, {}, {}});
    const std::string out = Store(dir, "reference.plq");
    auto save = [&] {
        EXPECT_TRUE(WriteArchiveFile(out, document.rootFolder, document.contentText, document.compressionMode).saved);
        ref.steps.push_back(RecoveryStepsRecorded(document));
        ref.saved.push_back(ReadAll(out));
    };
    save();
    CRandomEdits edits(document, seed);
    for (uint32_t i = 0; i < Edits; ++i) {
        edits.next();
        save();
    }
    DisableRecovery(document);
    fs::remove_all(store);
    return ref;
}

// The child: edits with the journal on, telling the parent each step that reached the disk.
[[noreturn]] void Child(int out, const std::string& store, const std::string& archive, bool fromFile, uint32_t seed) {
    CDocument document;
    Start(document, archive, fromFile);
    EnableRecovery(document, {store, std::chrono::milliseconds(3), [out](uint32_t step) {
                        if (::write(out, &step, sizeof step) != sizeof step) _exit(3);
                    },
                    {}, {}});
    CRandomEdits edits(document, seed);
    std::mt19937 pause(seed);
    for (uint32_t i = 0; i < Edits; ++i) {
        edits.next();
        std::this_thread::sleep_for(std::chrono::microseconds(pause() % 1500));
    }
    FlushRecovery(document);
    const uint32_t done = Done;
    if (::write(out, &done, sizeof done) != sizeof done) _exit(3);
    for (;;) ::pause();  // waits for the kill
}

TEST(RecoveryKillTest, AKilledEditorsStepsOnDiskComeBackByteForByte) {
    TempDir dir;
    const uint32_t kills = Kills();
    std::mt19937 random(20261217);
    for (uint32_t kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const uint32_t seed = 1000 + kill;
        const bool fromFile = kill % 2 == 1;
        const std::string archive = AbsoluteArchivePath(dir.file("archive" + std::to_string(kill) + ".plq"));
        if (fromFile) {
            // A saved archive to start from, made by other edits.
            CDocument base;
            NewArchive(base, archive);
            CRandomEdits build(base, seed + 50000);
            for (int i = 0; i < 15; ++i) build.next();
            // An archive holds a texture at least, or it cannot be opened again.
            CTexture source;
            PackFace(*source.appendFace(new CImage(8, 8, 3)), base.compressionMode);
            ASSERT_NE(AppendFaces(base, base.rootFolder, "base", source), nullptr);
            ASSERT_TRUE(SaveArchive(base).saved);
        }
        const SReference ref = Reference(dir, archive, fromFile, seed);

        const std::string store = Store(dir, "store" + std::to_string(kill));
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            Child(pipeFds[1], store, archive, fromFile, seed);
        }
        ::close(pipeFds[1]);

        // The kill comes a random moment after the target step was on disk (or once all are).
        const uint32_t target = 1 + random() % 30;
        std::vector<uint32_t> told;
        uint32_t step = 0;
        while (::read(pipeFds[0], &step, sizeof step) == sizeof step) {
            if (step == Done) break;
            told.push_back(step);
            if (step >= target) break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipeFds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;

        // The earliest edit that each step the child was told of could have come from.
        size_t earliest = 0;
        for (uint32_t s : told) {
            size_t i = earliest;
            while (i < ref.steps.size() && !(ref.steps[i] == s && (i == 0 || ref.steps[i - 1] != s))) ++i;
            ASSERT_LT(i, ref.steps.size()) << "step " << s << " never made by the reference run";
            earliest = i;
        }

        // A journal killed before it had its name (a ".part" file) holds nothing to recover.
        const std::vector<std::string> journals = JournalFilesIn(store);
        ASSERT_LE(journals.size(), 1u);
        uint32_t recoveredSteps = 0;
        std::vector<uint8_t> recovered;
        CDocument document;
        if (journals.empty()) {
            // Killed at the saved state: nothing to recover, the archive is its file.
            Start(document, archive, fromFile);
        } else {
            const SRecovered r = RecoverJournal(document, journals[0]);
            ASSERT_TRUE(r.ok) << r.problem;
            EXPECT_EQ(r.missingFaces, 0u);
            recoveredSteps = r.steps;
        }
        const std::string out = Store(dir, "recovered.plq");
        ASSERT_TRUE(WriteArchiveFile(out, document.rootFolder, document.contentText, document.compressionMode).saved);
        recovered = ReadAll(out);

        bool matched = false;
        for (size_t i = earliest; i < ref.steps.size() && !matched; ++i)
            matched = ref.steps[i] == recoveredSteps && ref.saved[i] == recovered;
        EXPECT_TRUE(matched) << "recovered " << recoveredSteps << " steps; told of " << told.size()
                             << " flushes, the last " << (told.empty() ? 0 : told.back());
        fs::remove_all(store);
    }
    fs::remove(Store(dir, "reference.plq"));
    fs::remove(Store(dir, "recovered.plq"));
}

}  // namespace
