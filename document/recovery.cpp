#include "document/recovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "document/document.h"
#include "document/history.h"
#include "document/recovery_prints.h"
#include "document/recovery_writer.h"

namespace fs = std::filesystem;

namespace {

struct SRecorder {
    std::string directory;
    std::unique_ptr<CRecoveryWriter> writer;
    bool wanted = false;        // enabled, even when there is no store to write to
    std::string problem;        // why there is no writer, said once
    bool problemTaken = false;
    std::function<void(const char*)> reached;
    std::string replaces;       // the journal the next one replaces
    bool untitled = false;      // a recovered archive that has no file of its own yet

    // The state the archive file holds, which the journal's steps start from.
    bool baseKnown = false;
    bool hasBase = false;
    SJournalBase base;
    std::string archivePath;
    std::unordered_map<std::string, uint32_t> known;  // print -> record id
    uint32_t nextId = 0;

    // The journal file being written for it.
    bool journalOpen = false;
    uint32_t steps = 0;
};

SRecorder recorder;

uint64_t Now() { return uint64_t(std::time(nullptr)); }

// The records of the base file alone are known again: a new journal carries the rest anew.
void ForgetJournalRecords() {
    for (auto i = recorder.known.begin(); i != recorder.known.end();)
        i = i->second >= recorder.base.faceCount ? recorder.known.erase(i) : std::next(i);
    recorder.nextId = recorder.base.faceCount;
}

void EndJournal(bool removeIt) {
    if (recorder.journalOpen || removeIt) {
        if (removeIt) recorder.writer->remove();
        else recorder.writer->close();
    }
    recorder.journalOpen = false;
    recorder.steps = 0;
    ForgetJournalRecords();
}

// The file a save has just written, as the journal records it.
bool SavedIdentity(const std::string& path, SJournalSaved& saved) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    saved.path = AbsoluteArchivePath(path);
    saved.size = uint64_t(st.st_size);
    saved.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    saved.device = uint64_t(st.st_dev);
    saved.inode = uint64_t(st.st_ino);
    return true;
}

// The archive was saved: the journal records the save before it goes (the writer has it on disk
// when this returns), so that no kill from here on offers the saved edits again.
void EndJournalSaved() {
    SJournalSaved saved;
    if (recorder.journalOpen && SavedIdentity(document.archiveFileName, saved)) recorder.writer->saved(saved);
    else recorder.writer->remove();
    recorder.journalOpen = false;
    recorder.steps = 0;
    ForgetJournalRecords();
}

// The tree and content as they are now, with what the journal has not carried yet.
void TakeFolder(CTexFolder& folder, SJournalFolder& out, SJournalStep& step) {
    out.name = folder.name;
    for (uint32_t i = 0; i < folder.textures.count(); ++i) {
        CTexture& t = *folder.textures.at(i);
        SJournalTexture& jt = out.textures.emplace_back();
        jt.name = t.name;
        for (uint32_t f = 0; f < t.faceCount; ++f) {
            const SFace& face = t.faces[f];
            auto [it, added] = recorder.known.try_emplace(FacePrint(face), recorder.nextId);
            if (added) {
                ++recorder.nextId;
                auto r = std::make_shared<SJournalRecord>();
                r->id = it->second;
                if (face.packed) {
                    r->bytes.assign(face.packed, face.packed + face.packedSize);
                } else if (face.image) {
                    r->pixels = true;
                    r->width = face.image->width;
                    r->height = face.image->height;
                    r->channels = face.image->channels;
                    r->normalMap = face.image->normalMap;
                    r->bytes.assign(face.image->data, face.image->data + face.image->byteSize());
                }
                step.records.push_back(std::move(r));
            }
            jt.faces.push_back(it->second);
        }
    }
    for (uint32_t i = 0; i < folder.count(); ++i) TakeFolder(*folder.at(i), out.folders.emplace_back(), step);
}

void Establish(bool fromFile) {
    EndJournal(false);
    recorder.known.clear();
    recorder.archivePath = AbsoluteArchivePath(document.archiveFileName);
    recorder.hasBase = fromFile && ArchiveIdentity(recorder.archivePath, rootFolder, recorder.base);
    if (!recorder.hasBase) recorder.base = SJournalBase{};
    uint32_t id = 0;
    if (recorder.hasBase)
        ForEachFace(rootFolder, [&](SFace& face) {
            recorder.known.try_emplace(FacePrint(face), id);
            ++id;
        });
    recorder.nextId = id;
    recorder.baseKnown = true;
}

void OnStep() {
    if (!recorder.baseKnown || !document.archiveOpen) return;
    if (history.atSavedPoint()) {
        // Back at the saved state: nothing is left to recover.
        if (recorder.journalOpen) EndJournal(true);
        return;
    }
    if (!recorder.journalOpen) {
        SJournalHeader header;
        header.pid = uint32_t(::getpid());
        header.started = Now();
        header.archivePath = recorder.archivePath;
        header.hasBase = recorder.hasBase;
        header.base = recorder.base;
        header.replaces = recorder.replaces;
        recorder.replaces.clear();
        recorder.writer->begin(recorder.directory, header);
        recorder.journalOpen = true;
    }
    SJournalStep step;
    step.number = ++recorder.steps;
    step.time = Now();
    step.content = document.contentText;
    TakeFolder(rootFolder, step.root, step);
    recorder.writer->step(std::move(step));
}

void OnHistory(CHistory::Event e) {
    switch (e) {
        case CHistory::Event::Reset:
            EndJournal(false);
            recorder.baseKnown = false;
            recorder.untitled = false;
            break;
        case CHistory::Event::Saved:
            recorder.untitled = false;
            if (!document.archiveOpen) break;
            EndJournalSaved();
            Establish(true);
            break;
        case CHistory::Event::Step:
            OnStep();
            break;
        case CHistory::Event::SettingStep:
            break;  // the archive is as it was
    }
}

}  // namespace

std::string AbsoluteArchivePath(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

void EnableRecovery(SRecoveryOptions options) {
    DisableRecovery();
    recorder.wanted = true;
    recorder.reached = options.reached;
    recorder.directory = options.directory.empty() ? RecoveryDirectory() : options.directory;
    if (std::string problem = PrepareRecoveryStore(recorder.directory); !problem.empty()) {
        // No journal at all: no shared or foreign directory stands in for the user's own.
        recorder.problem = recorder.directory.empty() ? problem : "cannot write the recovery journal: " + problem;
        return;
    }
    recorder.writer = std::make_unique<CRecoveryWriter>(
        options.interval, SRecoveryWriterHooks{std::move(options.flushed), std::move(options.sync), options.reached});
    history.setRecorder(OnHistory);
    // An archive already open counts from its present state.
    if (document.archiveOpen) Establish(fs::exists(document.archiveFileName));
}

void DisableRecovery() {
    history.setRecorder({});
    if (recorder.writer) {
        EndJournal(false);
        recorder.writer.reset();
    }
    recorder = SRecorder{};
}

bool RecoveryEnabled() { return recorder.writer != nullptr; }

const std::string& RecoveryStoreDirectory() { return recorder.directory; }

void RecoveryBaseLoaded() {
    if (recorder.writer && document.archiveOpen) Establish(true);
}

void RecoveryNewArchive() {
    if (recorder.writer && document.archiveOpen) Establish(false);
}

void DiscardRecovery() {
    if (recorder.writer) EndJournal(true);
}

std::string RecoveryTakeProblem() {
    if (recorder.writer) return recorder.writer->takeProblem();
    if (recorder.problem.empty() || recorder.problemTaken) return {};
    recorder.problemTaken = true;
    return recorder.problem;
}

bool RecoveryUnprotected() {
    if (!recorder.wanted || !document.archiveOpen || history.atSavedPoint()) return false;
    return !recorder.writer || recorder.writer->unprotected();
}

bool RecoveryStateOnDisk() {
    return recorder.writer && recorder.journalOpen && !recorder.writer->unprotected() &&
           recorder.writer->flushedStep() >= recorder.steps && !recorder.writer->path().empty();
}

void RecoveryReplaces(const std::string& journalName) { recorder.replaces = journalName; }

std::string RecoveryJournalFile() { return recorder.writer ? recorder.writer->path() : std::string(); }

void RecoveryReached(const char* moment) {
    if (recorder.reached) recorder.reached(moment);
}

void RecoverySetUntitled(bool untitled) { recorder.untitled = untitled; }

bool RecoveredUntitled() { return recorder.untitled && document.archiveOpen; }

uint32_t RecoveryStepsRecorded() { return recorder.steps; }

uint32_t RecoveryFlushedStep() { return recorder.writer ? recorder.writer->flushedStep() : 0; }

void FlushRecovery() {
    if (recorder.writer) recorder.writer->drain();
}
