#include "document/recovery_replay.h"

#include <fcntl.h>
#include <sys/file.h>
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
#include "document/recovery_prints.h"
#include "list/face_memory.h"

namespace fs = std::filesystem;

namespace {

// Nobody holds the journal's lock: its editor has ended.
bool Abandoned(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);  // releases the lock again
    return free;
}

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
void ApplyRecovered(CTexFolder& recovered, const std::string& content) {
    CEdit edit("Recover unsaved changes");
    while (rootFolder.textures.count()) edit.deleteTexture(rootFolder, rootFolder.textures.at(0));
    while (rootFolder.count()) edit.deleteFolder(rootFolder, rootFolder.at(0));
    while (recovered.textures.count()) edit.addTexture(rootFolder, recovered.textures.detach(recovered.textures.at(0)));
    while (recovered.count()) edit.addFolder(rootFolder, recovered.SubfolderVector::detach(recovered.at(0)));
    edit.setContent(content);
    edit.commit();
}

}  // namespace

std::vector<SRecoveryOffer> FindRecoveryJournals(const std::string& directory) {
    std::vector<SRecoveryOffer> offers;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(directory, ec)) {
        if (entry.path().extension() != ".journal" || !entry.is_regular_file(ec)) continue;
        const std::string path = entry.path().string();
        if (!Abandoned(path)) continue;
        const SJournalContents c = ReadJournalFile(path);
        if (!c.readable || c.steps == 0) continue;
        offers.push_back({path, c.header, c.steps, c.lastTime});
    }
    std::sort(offers.begin(), offers.end(),
              [](const SRecoveryOffer& a, const SRecoveryOffer& b) { return a.lastTime < b.lastTime; });
    return offers;
}

std::string RecoveryQuestion(const SRecoveryOffer& offer) {
    char when[64] = "an unknown time";
    const time_t t = time_t(offer.lastTime);
    struct tm local {};
    if (localtime_r(&t, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    return offer.header.archivePath + " has unsaved changes from " + when + " (" + std::to_string(offer.steps) +
           (offer.steps == 1 ? " edit" : " edits") + "). Recover them?";
}

std::string SRecovered::summary() const {
    std::string text;
    if (lostSteps)
        text += "The recovery journal was damaged or cut: " + std::to_string(lostSteps) + " edit(s) after the first " +
                std::to_string(steps) + " could not be recovered.\n";
    if (missingFaces)
        text += std::to_string(missingFaces) + " face(s) could not be recovered: the archive file no longer holds them.\n";
    if (asNewArchive) text += "The archive file changed since: the recovered changes are a new archive. Use Save As.\n";
    if (!text.empty()) text.pop_back();
    return text;
}

SRecovered RecoverJournal(const std::string& journalPath) {
    SRecovered result;
    const SJournalContents journal = ReadJournalFile(journalPath);
    if (!journal.readable) {
        result.problem = journal.problem;
        return result;
    }
    if (journal.steps == 0) {
        result.problem = "the recovery journal holds no whole edit";
        return result;
    }
    result.steps = journal.steps;
    result.lostSteps = journal.lostSteps;
    const SJournalHeader& header = journal.header;
    const std::string& path = header.archivePath;

    // The archive file as it is now: the same file the journal started from, or the faces it
    // still holds.
    ResetProgramState();
    SSources sources;
    sources.journal = &journal;
    bool sameFile = false;
    std::error_code ec;
    if (header.hasBase && fs::exists(path, ec)) {
        document.archiveFileName = path;
        if (Reopen() == ReopenResult::Loading) result.loadMessages = FinishLoad();
        SJournalBase now;
        sameFile = document.archiveOpen && ArchiveIdentity(path, rootFolder, now) && now.sameFile(header.base);
        std::unordered_map<std::string, const SFace*> byPrint;
        std::vector<const SFace*> inOrder;
        ForEachFace(rootFolder, [&](SFace& face) {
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
        result.asNewArchive = true;
        const bool free = !header.hasBase && !fs::exists(path, ec);
        const std::string name = free ? path : RecoveredName(path);
        ResetProgramState();
        NewArchive(name);
        // A new archive that was never saved is just that again, under its own name.
        result.asNewArchive = !free;
    }
    ApplyRecovered(recovered, journal.last.content);
    result.ok = true;
    return result;
}
