#include "document/recovery.h"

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
        recorder.writer->begin(RecoveryJournalPath(recorder.directory, recorder.archivePath), header);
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
            break;
        case CHistory::Event::Saved:
            if (!document.archiveOpen) break;
            EndJournal(true);
            Establish(true);
            break;
        case CHistory::Event::Step:
            OnStep();
            break;
        case CHistory::Event::SettingStep:
            break;  // the archive is as it was
    }
}

uint64_t PathHash(const std::string& s) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string HashName(const std::string& archivePath) {
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(PathHash(archivePath)));
    return name;
}

}  // namespace

std::string RecoveryDirectory() {
    std::string state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) state = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) state = std::string(home) + "/.local/state";
    else state = "/tmp";
    return state + "/pelmora/recovery";
}

std::string RecoveryJournalPath(const std::string& directory, const std::string& archivePath) {
    return directory + "/" + HashName(archivePath) + "-" + std::to_string(::getpid()) + ".journal";
}

std::string RecoveryLockPath(const std::string& directory, const std::string& archivePath) {
    return directory + "/" + HashName(archivePath) + ".lock";
}

std::string AbsoluteArchivePath(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

void EnableRecovery(SRecoveryOptions options) {
    DisableRecovery();
    recorder.directory = options.directory.empty() ? RecoveryDirectory() : options.directory;
    recorder.writer = std::make_unique<CRecoveryWriter>(options.interval, std::move(options.flushed));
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

std::string RecoveryTakeProblem() { return recorder.writer ? recorder.writer->takeProblem() : std::string(); }

uint32_t RecoveryStepsRecorded() { return recorder.steps; }

uint32_t RecoveryFlushedStep() { return recorder.writer ? recorder.writer->flushedStep() : 0; }

void FlushRecovery() {
    if (recorder.writer) recorder.writer->drain();
}
