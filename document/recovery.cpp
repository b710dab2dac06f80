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

// What the journal of one document knows; the document holds it while recovery is enabled.
struct SRecoveryRecorder {
    std::string directory;
    std::unique_ptr<CRecoveryWriter> writer;
    bool wanted = false;        // enabled, even when there is no store to write to
    std::string problem;        // why there is no writer, said once
    bool problemTaken = false;
    std::function<void(const char*)> reached;
    SRecoveryOptions options;   // as enabled, for a document that takes this one's place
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

    // A document that ends with an unsaved journal leaves it for the next start.
    ~SRecoveryRecorder() {
        if (writer && journalOpen) writer->close();
    }
};

namespace {

uint64_t Now() { return uint64_t(std::time(nullptr)); }

// The records of the base file alone are known again: a new journal carries the rest anew.
void ForgetJournalRecords(SRecoveryRecorder& recorder) {
    for (auto i = recorder.known.begin(); i != recorder.known.end();)
        i = i->second >= recorder.base.faceCount ? recorder.known.erase(i) : std::next(i);
    recorder.nextId = recorder.base.faceCount;
}

void EndJournal(SRecoveryRecorder& recorder, bool removeIt) {
    if (recorder.journalOpen || removeIt) {
        if (removeIt) recorder.writer->remove();
        else recorder.writer->close();
    }
    recorder.journalOpen = false;
    recorder.steps = 0;
    ForgetJournalRecords(recorder);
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
void EndJournalSaved(CDocument& document) {
    SRecoveryRecorder& recorder = *document.recorder;
    SJournalSaved saved;
    if (recorder.journalOpen && SavedIdentity(document.archiveFileName, saved)) recorder.writer->saved(saved);
    else recorder.writer->remove();
    recorder.journalOpen = false;
    recorder.steps = 0;
    ForgetJournalRecords(recorder);
}

// The tree and content as they are now, with what the journal has not carried yet.
void TakeFolder(SRecoveryRecorder& recorder, CTexFolder& folder, SJournalFolder& out, SJournalStep& step) {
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
    for (uint32_t i = 0; i < folder.count(); ++i) TakeFolder(recorder, *folder.at(i), out.folders.emplace_back(), step);
}

void Establish(CDocument& document, bool fromFile) {
    SRecoveryRecorder& recorder = *document.recorder;
    EndJournal(recorder, false);
    recorder.known.clear();
    recorder.archivePath = AbsoluteArchivePath(document.archiveFileName);
    recorder.hasBase = fromFile && ArchiveIdentity(recorder.archivePath, document.rootFolder, recorder.base);
    if (!recorder.hasBase) recorder.base = SJournalBase{};
    uint32_t id = 0;
    if (recorder.hasBase)
        ForEachFace(document.rootFolder, [&](SFace& face) {
            recorder.known.try_emplace(FacePrint(face), id);
            ++id;
        });
    recorder.nextId = id;
    recorder.baseKnown = true;
}

void OnStep(CDocument& document) {
    SRecoveryRecorder& recorder = *document.recorder;
    if (!recorder.baseKnown || !document.archiveOpen) return;
    if (document.history.atSavedPoint()) {
        // Back at the saved state: nothing is left to recover.
        if (recorder.journalOpen) EndJournal(recorder, true);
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
    TakeFolder(recorder, document.rootFolder, step.root, step);
    recorder.writer->step(std::move(step));
}

void OnHistory(CDocument& document, CHistory::Event e) {
    SRecoveryRecorder& recorder = *document.recorder;
    switch (e) {
        case CHistory::Event::Reset:
            EndJournal(recorder, false);
            recorder.baseKnown = false;
            recorder.untitled = false;
            break;
        case CHistory::Event::Saved:
            recorder.untitled = false;
            if (!document.archiveOpen) break;
            EndJournalSaved(document);
            Establish(document, true);
            break;
        case CHistory::Event::Step:
            OnStep(document);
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

void EnableRecovery(CDocument& document, SRecoveryOptions options) {
    DisableRecovery(document);
    document.recorder = std::make_shared<SRecoveryRecorder>();
    SRecoveryRecorder& recorder = *document.recorder;
    recorder.options = options;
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
    document.history.setRecorder([&document](CHistory::Event e) { OnHistory(document, e); });
    // An archive already open counts from its present state.
    if (document.archiveOpen) Establish(document, fs::exists(document.archiveFileName));
}

void DisableRecovery(CDocument& document) {
    document.history.setRecorder({});
    if (!document.recorder) return;
    SRecoveryRecorder& recorder = *document.recorder;
    if (recorder.writer) {
        EndJournal(recorder, false);
        recorder.writer.reset();
    }
    document.recorder.reset();
}

void KeepArchiveLock(CDocument& document) {
    if (!document.archiveOpen || document.readOnly) {
        document.archiveLock.release();
        return;
    }
    if (!RecoveryEnabled(document)) return;
    pid_t holder = 0;
    // Another editor holding it already (the user opened anyway): this one goes without.
    document.archiveLock.take(RecoveryStoreDirectory(document), document.archiveFileName, holder);
}

void EnableRecoveryLike(CDocument& document, const CDocument& model) {
    if (model.recorder && model.recorder->wanted) EnableRecovery(document, model.recorder->options);
}

bool RecoveryEnabled(const CDocument& document) { return document.recorder && document.recorder->writer != nullptr; }

std::string RecoveryStoreDirectory(const CDocument& document) {
    return document.recorder ? document.recorder->directory : std::string();
}

void RecoveryBaseLoaded(CDocument& document) {
    if (RecoveryEnabled(document) && document.archiveOpen) Establish(document, true);
}

void RecoveryNewArchive(CDocument& document) {
    if (RecoveryEnabled(document) && document.archiveOpen) Establish(document, false);
}

void DiscardRecovery(CDocument& document) {
    if (RecoveryEnabled(document)) EndJournal(*document.recorder, true);
}

std::string RecoveryTakeProblem(CDocument& document) {
    if (!document.recorder) return {};
    SRecoveryRecorder& recorder = *document.recorder;
    if (recorder.writer) return recorder.writer->takeProblem();
    if (recorder.problem.empty() || recorder.problemTaken) return {};
    recorder.problemTaken = true;
    return recorder.problem;
}

bool RecoveryUnprotected(const CDocument& document) {
    if (!document.recorder) return false;
    const SRecoveryRecorder& recorder = *document.recorder;
    if (!recorder.wanted || !document.archiveOpen || document.history.atSavedPoint()) return false;
    return !recorder.writer || recorder.writer->unprotected();
}

bool RecoveryStateOnDisk(const CDocument& document) {
    if (!document.recorder) return false;
    const SRecoveryRecorder& recorder = *document.recorder;
    return recorder.writer && recorder.journalOpen && !recorder.writer->unprotected() &&
           recorder.writer->flushedStep() >= recorder.steps && !recorder.writer->path().empty();
}

void RecoveryReplaces(CDocument& document, const std::string& journalName) {
    if (document.recorder) document.recorder->replaces = journalName;
}

std::string RecoveryJournalFile(const CDocument& document) {
    return RecoveryEnabled(document) ? document.recorder->writer->path() : std::string();
}

void RecoveryReached(const CDocument& document, const char* moment) {
    if (document.recorder && document.recorder->reached) document.recorder->reached(moment);
}

void RecoverySetUntitled(CDocument& document, bool untitled) {
    // With recovery off the mark needs a recorder too: one that writes nothing holds it.
    if (!document.recorder) {
        if (!untitled) return;
        document.recorder = std::make_shared<SRecoveryRecorder>();
    }
    document.recorder->untitled = untitled;
}

bool RecoveredUntitled(const CDocument& document) {
    return document.recorder && document.recorder->untitled && document.archiveOpen;
}

uint32_t RecoveryStepsRecorded(const CDocument& document) { return document.recorder ? document.recorder->steps : 0; }

uint32_t RecoveryFlushedStep(const CDocument& document) {
    return RecoveryEnabled(document) ? document.recorder->writer->flushedStep() : 0;
}

void FlushRecovery(CDocument& document) {
    if (RecoveryEnabled(document)) document.recorder->writer->drain();
}
