#include "document/recovery_replay.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "codec/face_unpack.h"
#include "document/document.h"
#include "document/edit.h"
#include "document/recovery.h"
#include "document/archive_lock.h"
#include "document/recovery_prints.h"
#include "document/recovery_store.h"
#include "io/replace_file.h"
#include "list/face_memory.h"

namespace fs = std::filesystem;

namespace {

// The journal at `path`, locked by this editor: nobody else holds it (its editor has ended and
// no other editor is recovering it) and it is still the file at its path. Null otherwise.
std::shared_ptr<CHeldJournal> HoldJournal(const std::string& path) {
    const int fd = OpenStoreFile(path, O_RDONLY);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !StillAtPath(fd, path)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_shared<CHeldJournal>(fd, path);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// What became of the file the journal's edits started from, by the file's own identity (no load).
RecoveryFileState FileState(const SJournalHeader& header) {
    if (!header.hasBase) return Exists(header.archivePath) ? RecoveryFileState::Changed : RecoveryFileState::Same;
    SJournalBase now;
    if (!ArchiveFileIdentity(header.archivePath, now)) {
        return Exists(header.archivePath) ? RecoveryFileState::Changed : RecoveryFileState::Gone;
    }
    return now.sameBytes(header.base) ? RecoveryFileState::Same : RecoveryFileState::Changed;
}

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

// A face for the recovered tree: a copy of `from` (a face of the loaded file) with its pixels.
bool CopyFace(const SFace& from, SFace& to) {
    if (from.packed) {
        to.packed = AllocateFaceBytes(from.packedSize);
        std::memcpy(to.packed, from.packed, from.packedSize);
        to.packedSize = from.packedSize;
    }
    if (from.image) to.image = from.image->clone();
    return to.image || to.packed;
}

// A face made from a record the journal carries; false when its record does not decode.
bool FaceFromRecord(const SJournalRecord& r, SFace& to) {
    if (r.pixels) {
        auto image = std::make_unique<CImage>(r.width, r.height, r.channels);
        image->normalMap = r.normalMap;
        if (!r.bytes.empty()) std::memcpy(image->data, r.bytes.data(), r.bytes.size());
        to.image = image.release();
        return true;
    }
    std::unique_ptr<CImage> image;
    std::string detail;
    const FaceFailure failure = DecodeRecord(r.bytes.data(), uint32_t(r.bytes.size()), image, detail);
    if ((failure != FaceFailure::None && failure != FaceFailure::SectorFault) || !image) return false;
    to.packed = AllocateFaceBytes(r.bytes.size());
    std::memcpy(to.packed, r.bytes.data(), r.bytes.size());
    to.packedSize = uint32_t(r.bytes.size());
    to.image = image.release();
    return true;
}

struct SSources {
    const SJournalContents* journal = nullptr;
    std::vector<const SFace*> base;  // by record id, null where the file no longer has the face
    uint32_t missing = 0;
};

void BuildFolder(const SJournalFolder& from, CTexFolder& to, SSources& sources) {
    for (const SJournalTexture& jt : from.textures) {
        CTexture* t = to.textures.findOrCreate(jt.name);
        t->parent = &to;
        for (uint32_t id : jt.faces) {
            SFace face;
            bool made = false;
            if (id < sources.base.size()) {
                made = sources.base[id] && CopyFace(*sources.base[id], face);
            } else if (auto r = sources.journal->records.find(id); r != sources.journal->records.end()) {
                made = FaceFromRecord(*r->second, face);
            }
            if (!made || t->isFull() || !t->insertFace(t->faceCount, face)) {
                delete face.image;
                ReleaseFaceBytes(face.packed);
                ++sources.missing;
            }
        }
    }
    for (const SJournalFolder& jf : from.folders) BuildFolder(jf, *to.findOrCreate(jf.name), sources);
}

// A free name beside `path` for the recovered state of a file that changed: brick-recovered.plq.
std::string RecoveredName(const std::string& path) {
    const fs::path p(path);
    for (int n = 1;; ++n) {
        const std::string suffix = n == 1 ? "-recovered" : "-recovered" + std::to_string(n);
        fs::path candidate = p.parent_path() / (p.stem().string() + suffix + p.extension().string());
        std::error_code ec;
        if (!fs::exists(candidate, ec)) return candidate.string();
    }
}

// The open archive becomes `recovered`'s content in one step.
void ApplyRecovered(CDocument& document, CTexFolder& recovered, const std::string& content) {
    CEdit edit(document, "Recover unsaved changes");
    while (document.rootFolder.textures.count()) edit.deleteTexture(document.rootFolder, document.rootFolder.textures.at(0));
    while (document.rootFolder.count()) edit.deleteFolder(document.rootFolder, document.rootFolder.at(0));
    while (recovered.textures.count()) edit.addTexture(document.rootFolder, recovered.textures.detach(recovered.textures.at(0)));
    while (recovered.count()) edit.addFolder(document.rootFolder, recovered.SubfolderVector::detach(recovered.at(0)));
    edit.setContent(content);
    edit.commit();
}

}  // namespace

CHeldJournal::~CHeldJournal() {
    if (fd_ >= 0) ::close(fd_);
}

void CHeldJournal::remove() {
    if (fd_ >= 0 && StillAtPath(fd_, path_)) ::unlink(path_.c_str());
}

std::vector<SRecoveryOffer> FindRecoveryJournals(const std::string& directory) {
    std::vector<SRecoveryOffer> offers;
    if (!PrepareRecoveryStore(directory).empty()) return offers;
    bool removed = false;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(directory, ec)) {
        const std::string path = entry.path().string();
        const std::string extension = entry.path().extension().string();
        if (extension != JournalExtension && extension != JournalPartExtension) continue;
        const std::shared_ptr<CHeldJournal> held = HoldJournal(path);
        if (!held) continue;  // a running editor writes it, or another one found it first
        if (extension == JournalPartExtension) {
            // A journal whose editor ended before it had its header on disk: nothing to recover.
            held->remove();
            removed = true;
            continue;
        }
        SJournalSummary summary;
        if (!ReadJournalSummary(held->fd(), summary)) continue;  // damaged: left as it is
        // Save temporaries of an ended editor's save lie beside the archive its journal names.
        if (ArchiveHolder(directory, summary.header.archivePath) == 0)
            RemoveAbandonedReplaceTemporaries(fs::path(summary.header.archivePath).parent_path().string());
        if (summary.saved || summary.steps == 0) {
            held->remove();  // what it held is saved, or it held no step
            removed = true;
            continue;
        }
        SRecoveryOffer offer;
        offer.journalPath = path;
        offer.header = summary.header;
        offer.steps = summary.steps;
        offer.lastTime = summary.lastTime;
        offer.file = FileState(summary.header);
        offer.held = held;
        offers.push_back(std::move(offer));
    }
    // A journal that replaces another (its editor recovered that one and ended before removing
    // it) takes it along, once it holds a whole step of its own.
    for (SRecoveryOffer& o : offers) {
        if (o.header.replaces.empty() || !o.held) continue;
        const auto replaced = std::find_if(offers.begin(), offers.end(), [&](const SRecoveryOffer& r) {
            return r.held && FileName(r.journalPath) == o.header.replaces;
        });
        if (replaced == offers.end() || ReadJournalFd(o.held->fd()).steps == 0) continue;
        o.replaced.push_back(replaced->held);
        for (auto& more : replaced->replaced) o.replaced.push_back(more);
        replaced->held.reset();
    }
    offers.erase(std::remove_if(offers.begin(), offers.end(), [](const SRecoveryOffer& o) { return !o.held; }),
                 offers.end());
    if (removed) SyncDirectory(directory);
    std::sort(offers.begin(), offers.end(),
              [](const SRecoveryOffer& a, const SRecoveryOffer& b) { return a.lastTime < b.lastTime; });
    return offers;
}

std::string RecoveryQuestion(const SRecoveryOffer& offer) {
    char when[64] = "an unknown time";
    const time_t t = time_t(offer.lastTime);
    struct tm local {};
    if (localtime_r(&t, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    std::string found;
    if (offer.file == RecoveryFileState::Changed)
        found = " It changed on disk since it was last saved here; the recovered changes will open as a new archive.";
    else if (offer.file == RecoveryFileState::Gone)
        found = " It is no longer on disk where it was last saved here; the recovered changes will open as a new "
                "archive.";
    return offer.header.archivePath + " has unsaved changes from " + when + " (" + std::to_string(offer.steps) +
           (offer.steps == 1 ? " edit" : " edits") + ")." + found + " Recover them?";
}

void DiscardRecoveryJournal(const SRecoveryOffer& offer) {
    if (offer.held) offer.held->remove();
    for (const auto& r : offer.replaced) r->remove();
    SyncDirectory(fs::path(offer.journalPath).parent_path().string());
}

std::string SRecovered::summary() const {
    std::string text;
    if (lostSteps)
        text += "The recovery journal was damaged or cut: " + std::to_string(lostSteps) + " edit(s) after the first " +
                std::to_string(steps) + " could not be recovered.\n";
    if (missingFaces)
        text += std::to_string(missingFaces) + " face(s) could not be recovered: the archive file no longer holds them.\n";
    if (asNewArchive) {
        text += archivePath +
                (file == RecoveryFileState::Gone ? " is no longer on disk where it was last saved here"
                                                 : " changed on disk since it was last saved here") +
                ": the recovered changes are a new archive, untitled until saved. Use Save As.\n";
    }
    if (journalKept)
        text += "The recovered changes could not be written to a new recovery journal: the old one stays for the "
                "next start.\n";
    if (!text.empty()) text.pop_back();
    return text;
}

SRecovered RecoverJournal(CDocument& document, const std::string& journalPath) {
    SRecoveryOffer offer;
    offer.journalPath = journalPath;
    offer.held = HoldJournal(journalPath);
    if (!offer.held) {
        SRecovered result;
        result.problem = "the recovery journal " + journalPath + " cannot be read, or another editor holds it";
        return result;
    }
    return RecoverJournal(document, offer);
}

SRecovered RecoverJournal(CDocument& document, const SRecoveryOffer& offer) {
    SRecovered result;
    if (!offer.held) {
        result.problem = "the recovery journal " + offer.journalPath + " is not held by this editor";
        return result;
    }
    const SJournalContents journal = ReadJournalFd(offer.held->fd());
    if (!journal.readable) {
        result.problem = journal.problem;
        return result;
    }
    if (journal.steps == 0 || journal.saved) {
        result.problem = journal.saved ? "the recovery journal's edits were saved" : "the recovery journal holds no whole edit";
        return result;
    }
    RecoveryReached(document, "journal read");
    result.steps = journal.steps;
    result.lostSteps = journal.lostSteps;
    const SJournalHeader& header = journal.header;
    const std::string& path = header.archivePath;
    result.archivePath = path;

    // The archive file as it is now: the same file the journal started from, or the faces it
    // still holds. Only a regular file is opened (a FIFO at the path would never answer).
    SSources sources;
    sources.journal = &journal;
    bool sameFile = false;
    const bool regular = IsRegularFile(path);
    if (header.hasBase && regular) {
        document.archiveFileName = path;
        if (Reopen(document) == ReopenResult::Loading) result.loadMessages = FinishLoad(document);
        SJournalBase now;
        sameFile = document.archiveOpen && ArchiveIdentity(path, document.rootFolder, now) && now.sameFile(header.base);
        std::unordered_map<std::string, const SFace*> byPrint;
        std::vector<const SFace*> inOrder;
        ForEachFace(document.rootFolder, [&](SFace& face) {
            inOrder.push_back(&face);
            if (face.packed) byPrint.emplace(FacePrint(face), &face);
        });
        sources.base.assign(header.base.faceCount, nullptr);
        for (uint32_t id = 0; id < header.base.faceCount; ++id) {
            if (sameFile) {
                sources.base[id] = inOrder[id];
                continue;
            }
            const std::string print = header.base.prints.substr(size_t(id) * PrintSize, PrintSize);
            if (auto f = byPrint.find(print); f != byPrint.end()) sources.base[id] = f->second;
        }
    } else if (header.hasBase) {
        sources.base.assign(header.base.faceCount, nullptr);
    }

    CTexFolder recovered;
    BuildFolder(journal.last.root, recovered, sources);
    result.missingFaces = sources.missing;

    if (!sameFile) {
        const bool free = !header.hasBase && !Exists(path);
        result.file = header.hasBase && !Exists(path) ? RecoveryFileState::Gone : RecoveryFileState::Changed;
        const std::string name = free ? path : RecoveredName(path);
        NewArchive(document, name);
        // A new archive that was never saved is just that again, under its own name.
        result.asNewArchive = !free;
        if (free) result.file = RecoveryFileState::Same;
    }
    RecoveryReplaces(document, FileName(offer.journalPath));
    ApplyRecovered(document, recovered, journal.last.content);
    RecoveryReplaces(document, {});
    if (result.asNewArchive) RecoverySetUntitled(document, true);
    RecoveryReached(document, "state recovered");
    result.ok = true;

    // The old journal goes only once this editor's own journal holds what it held.
    if (RecoveryEnabled(document)) {
        FlushRecovery(document);
        if (RecoveryStateOnDisk(document)) {
            RecoveryReached(document, "journal flushed");
            DiscardRecoveryJournal(offer);
            RecoveryReached(document, "old journal removed");
            result.journalRemoved = true;
        } else {
            result.journalKept = true;
        }
    }
    return result;
}
