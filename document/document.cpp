/*
 * Runs the life of one open archive: naming a new one, reading and loading an existing one, saving
 * it, and explaining files or faces that cannot be read. Opening has two stages: the tree walk
 * fills the load queue through chunkFile, then LoadStep takes the queued textures one by one and
 * reads their faces through faceFile. loadState ties the stages together, and its importPending
 * decides whether the end of a load updates the open archive or asks for a merge. Saving packs
 * what has no record yet, then writes a temporary file that replaces the target. Document state
 * changes only after a successful save.
 */
#include "document/document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "codec/face_pack.h"
#include "io/load_queue.h"
#include "document/parallel_unpack.h"
#include "document/texture_unpack.h"
#include "document/archive_import.h"
#include "imaging/normal_map.h"
#include "io/archive_format.h"
#include "io/replace_file.h"
#include "list/byte_reader.h"
#include "list/face_memory.h"
#include "document/history.h"
#include "document/recovery.h"
#include "document/work_runner.h"
#include "list/work_cancel.h"
#include "codec/face_unpack.h"
#include <map>

namespace fs = std::filesystem;

// archiveModified is declared before history, so it is already initialised when the history
// receives it.
CDocument::CDocument() : history(archiveModified) {}

// Members are destroyed in reverse order of declaration: recorder goes before history, and
// importState before loadState. Detaching the recorder and emptying the queue here keeps the
// history from outliving its recorder link, and queue entries from outliving the import tree they
// may point into.
CDocument::~CDocument() {
    history.setRecorder({});
    // The queue owns its entries, which point into the trees; they go first.
    EmptyLoadQueue(*this);
}

void EmptyLoadQueue(CDocument& document) {
    CVector<SResource>& queue = document.loadState.loadQueue;
    while (queue.count()) queue.removeAt(queue.count() - 1);
    queue.clear();
}

// The faces of the archive that was open, and the history's copies of them, are dropped, and
// their memory given back to the system.
void DropArchiveFaces(CDocument& document) {
    document.history.reset();
    document.rootFolder.clear();
    // Comes last because only memory freed by the two steps above can be given back.
    ReleaseUnusedFaceMemory();
}

std::string ArchiveCaption(const CDocument& document) { return "Pelmora (" + document.archiveFileName + ")"; }

void NewArchive(CDocument& document, const std::string& fileName) {
    document.archiveFileName = fileName;
    document.archiveOpen = true;
    DropArchiveFaces(document);
    document.contentText.clear();
    document.lostFaces = 0;
    document.lostFacesAccepted = false;
    document.lostFaceList.clear();
    // Marks the empty tree as the saved step, so a new archive does not count as modified although
    // no file has been written.
    document.history.markSaved();
    RecoveryNewArchive(document);
    KeepArchiveLock(document);
}

// Assembles the number byte by byte, lowest first, so the result does not depend on the host's
// byte order: 04 01 00 00 gives 4 + 256 = 260. A missing chunk or one of another size gives 0,
// which passes the version check in ReadTreeAndQueue.
uint32_t ReadVersionChunk(CRiffFile& chunkFile) {
    uint32_t version = 0;
    if (chunkFile.findChunk("VERS") && chunkFile.currentChunk().dataSize == 4) {
        uint8_t b[4] = {};
        chunkFile.get(b, 4);
        version = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    return version;
}

namespace {

std::string ReadContent(CRiffFile& chunkFile) {
    if (!chunkFile.findChunk("CONT")) return {};
    // The declared size is untrusted: read no more than the file holds.
    std::string text(chunkFile.readableSize(), '\0');
    if (!text.empty()) chunkFile.get(text.data(), uint32_t(text.size()));
    // The text ends at its first zero byte: "abc\0xyz" becomes "abc". As the buffer starts out
    // zeroed, a read that fills only part of it is cut where the data stopped.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

}  // namespace

namespace {

// Empties the tree and the lost-face records before trying the file, so a file that cannot be
// opened leaves an empty archive and not the previous one. Success leaves the load started but no
// face unpacked yet; that is up to LoadStep, FinishLoad or the parallel unpacker.
ReopenResult ReadTreeAndQueue(CDocument& document, const FaceFound& found) {
    DropArchiveFaces(document);
    document.lostFaces = 0;
    document.lostFacesAccepted = false;
    document.lostFaceList.clear();
    document.archiveOpen = document.chunkFile.open(document.archiveFileName);
    document.contentText.clear();
    if (!document.archiveOpen) return ReopenResult::NoArchive;

    document.archiveVersion = ReadVersionChunk(document.chunkFile);
    // Checked before any folder is read, so a refused archive puts nothing in the tree or the
    // queue. archiveVersion keeps the refused number.
    if (document.archiveVersion >= FirstUnsupportedArchiveVersion) {
        document.archiveOpen = false;
        document.chunkFile.close();
        return ReopenResult::VersionNotSupported;
    }
    document.contentText = ReadContent(document.chunkFile);

    EmptyLoadQueue(document);
    // The searches for VERS and CONT have moved the position in the chunk file; the folder walk
    // has to start again from the first chunk.
    document.chunkFile.first();
    ReadFolder(document.chunkFile, document.rootFolder, document.archiveVersion, document.loadState.loadQueue, found);
    document.chunkFile.close();

    // An archive without textures counts as no archive, and its file is then not opened a second
    // time. Otherwise faceFile must be open before StartLoad, since unpacking reads from it.
    if (document.loadState.loadQueue.count() == 0 || !document.faceFile.open(document.archiveFileName)) {
        document.archiveOpen = false;
        return ReopenResult::NoArchive;
    }
    StartLoad(document, false);
    return ReopenResult::Loading;
}

}  // namespace

// The lock is settled after every outcome, failures included, because archiveOpen may have changed
// either way.
ReopenResult Reopen(CDocument& document, const FaceFound& found) {
    const ReopenResult result = ReadTreeAndQueue(document, found);
    KeepArchiveLock(document);
    return result;
}

// The unpacker works on this document's loadState and faceFile, so it has to be stopped before the
// document is destroyed or its load cancelled.
SReopening ReopenUnpacking(CDocument& document) {
    SReopening reopening;
    reopening.result = Reopen(document);
    if (reopening.result == ReopenResult::Loading)
        reopening.unpack =
            std::make_unique<CParallelUnpack>(document.loadState, document.faceFile, document.archiveVersion, UsableCores());
    return reopening;
}

// Clears the failure counts of the previous load, so the closing messages speak of this one alone.
// With an empty queue it returns before touching anything, and loadingFaces keeps its value.
void StartLoad(CDocument& document, bool importPending) {
    if (document.loadState.loadQueue.count() == 0) return;
    document.loadState.loadIndex = 0;
    document.loadState.loadingFaces = true;
    document.loadState.lastDecompressionError.clear();
    document.loadState.crcFailures = 0;
    document.loadState.malformedFaces = 0;
    document.loadState.lostFaces.clear();
    document.loadState.importPending = importPending;
}

SLoadStep LoadStep(CDocument& document) {
    SLoadStep step;
    if (!document.loadState.loadingFaces) return step;
    const uint32_t total = document.loadState.loadQueue.count();
    // Past the last entry, at() yields null and the load is finished below, so n textures take n +
    // 1 calls. With three textures the calls report 33, 66 and 100 percent, and the fourth sets
    // finished.
    if (SResource* entry = document.loadState.loadQueue.at(document.loadState.loadIndex++)) {
        UnpackTexture(*entry, document.faceFile, document.archiveVersion, document.loadState);
        step.label = entry->texture->name;
        step.percent = int(double(document.loadState.loadIndex) / double(total) * 100.0);
        return step;
    }
    document.faceFile.close();
    document.loadState.loadingFaces = false;
    // Every texture holds its faces now; where they lay in the file is not needed any more.
    EmptyLoadQueue(document);
    document.loadState.loadIndex = 0;
    step.finished = true;
    step.percent = 100;
    // The request is used up by the first load that is not an import; an import leaves it
    // standing.
    if (document.showContentAfterLoad && !document.loadState.importPending) {
        document.showContentAfterLoad = false;
        step.showContent = true;
    }
    if (!document.loadState.lastDecompressionError.empty())
        step.messages.push_back("One or more faces could not me decompressed: " + document.loadState.lastDecompressionError);
    if (document.loadState.crcFailures)
        step.messages.push_back(std::to_string(document.loadState.crcFailures) + " " + CrcFailureText);
    if (document.loadState.malformedFaces)
        step.messages.push_back(std::to_string(document.loadState.malformedFaces) +
                                " face(s) failed to load: malformed face record");
    // The list of faces is appended to the last summary message, so it appears once even when
    // several kinds of failure occurred.
    if (!document.loadState.lostFaces.empty() && !step.messages.empty()) {
        // Lost faces refer to textures by pointer, so their paths can only be found in the tree
        // this load filled.
        const CTexFolder& root = document.loadState.importPending ? document.importState.importRoot : document.rootFolder;
        step.messages.back() += "\n" + LostFaceLines(document.loadState.lostFaces, root);
    }
    // An import must not overwrite the lost-face records of the open archive, nor give the
    // recovery a new base.
    if (!document.loadState.importPending) {
        document.lostFaces = uint32_t(document.loadState.lostFaces.size());
        document.lostFaceList = document.loadState.lostFaces;
        RecoveryBaseLoaded(document);
    }
    step.mergeImport = document.loadState.importPending;
    return step;
}

void CancelLoad(CDocument& document) {
    if (!document.loadState.loadingFaces) return;
    document.faceFile.close();
    EmptyLoadQueue(document);
    document.loadState.loadIndex = 0;
    document.loadState.loadingFaces = false;
    document.loadState.importPending = false;
    document.loadState.lostFaces.clear();
    // Set before KeepArchiveLock below, so that the lock is decided for an archive that is no
    // longer open.
    document.archiveOpen = false;
    document.contentText.clear();
    document.history.reset();
    KeepArchiveLock(document);
}

std::vector<std::string> FinishLoad(CDocument& document) {
    // A load that has not begun unpacks on every usable core; the textures are still installed
    // in queue order, so the tree and the counted failures are those of the one-step load.
    if (document.loadState.loadingFaces && document.loadState.loadIndex == 0 && document.loadState.loadQueue.count() > 1) {
        const uint32_t total = document.loadState.loadQueue.count();
        CParallelUnpack unpack(document.loadState, document.faceFile, document.archiveVersion, UsableCores());
        for (uint32_t i = 0; i < total; ++i) {
            // Waits for texture i even if later ones are done already; installing strictly by
            // index is what keeps the queue order.
            unpack.wait(i);
            unpack.install(i);
        }
        unpack.stop();  // joins the workers before LoadStep reads what they counted
        // Puts the index past the last entry, so the first LoadStep below goes straight to closing
        // the file and building the messages instead of unpacking the textures again.
        document.loadState.loadIndex = total;
    }
    for (;;) {
        SLoadStep step = LoadStep(document);
        if (step.finished) return step.messages;
        // Without a load in progress LoadStep returns an unfinished step each time; this return
        // keeps the loop from running forever.
        if (!document.loadState.loadingFaces) return {};
    }
}

namespace {

// Packs every face that has no record yet; false when one cannot be packed.
bool PackMissingFaces(CTexFolder& start, CompressionMode mode) {
    // Faces that already have a record keep it, so the mode affects only those without one. A face
    // still without a record after the attempt stops the walk, which makes the result false.
    return WalkFolders(start, [mode](CTexFolder& folder, const std::vector<CTexFolder*>&) {
        for (uint32_t i = 0; i < folder.textures.count(); ++i) {
            CTexture& t = *folder.textures.at(i);
            for (uint32_t f = 0; f < t.faceCount; ++f) {
                SFace& face = t.faces[f];
                if (!face.packed && face.image) {
                    // Asked before each face, so a cancel takes effect between two faces. The
                    // exception passes through the walk to WriteArchiveFile.
                    ThrowIfWorkCancelled();
                    PackFace(face, mode);
                }
                if (!face.packed) return WalkStep::Stop;
            }
        }
        return WalkStep::Continue;
    });
}

// Reads errno at the moment of the call, so call it before anything else that may set errno.
std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

// Runs the cheap checks first, then packs, measures and writes. Packing changes the tree itself:
// records made before a cancel or a later failure stay, and the next attempt does not pack those
// faces again.
SSaveResult WriteArchiveFile(const std::string& path, CTexFolder& root, const std::string& contentText,
                             CompressionMode packMissingWith) {
    SSaveResult result;
    if (path.empty() || path.size() > CFile::MaxNameLength) {
        result.error = "cannot save: the file name must have 1 to 153 characters";
        return result;
    }
    // Refused before the faces are packed, which may take long.
    if (const std::string problem = ReplaceProblem(path); !problem.empty()) {
        result.error = "cannot save: " + problem;
        return result;
    }
    bool packed = false;
    try {
        packed = PackMissingFaces(root, packMissingWith);
    } catch (const CWorkCancelled&) {
        result.cancelled = true;
        result.error = "Saving cancelled";
        return result;
    }
    if (!packed) {
        result.error = "cannot save: a face is too large to pack (more than 16 MiB of pixels)";
        return result;
    }
    // Measured after packing, when the faces have their records. The limit also guarantees that
    // the content length fits the 32-bit chunk size it is cast to below.
    if (ArchiveFileSize(root, contentText.size()) > 0xFFFFFFFFull) {
        result.error = "cannot save: the archive would be larger than 4 GiB";
        return result;
    }
    // The chunk file writes the temporary by its name; the replacement syncs and renames it.
    int chunkError = 0;
    SReplaceResult replaced;
    CRiffFile chunkFile;
    try {
        replaced = ReplaceFile(path, [&](CFileSink& temporary) {
            bool ok = chunkFile.create(temporary.path());
            if (ok) {
                uint8_t version[4];
                PutU32le(version, CurrentArchiveVersion);
                // The chain stops at the first chunk that fails, and a failed flush counts as a
                // failed write too.
                ok = chunkFile.addChunk("VERS", version, 4) &&
                     chunkFile.addChunk("CONT", contentText.data(), uint32_t(contentText.size())) &&
                     WriteFolder(chunkFile, root) && chunkFile.flush();
            }
            // Taken before the close, so that the error of the write is the one kept for the
            // message. The close in turn comes before ReplaceFile renames the temporary.
            chunkError = chunkFile.lastError();
            chunkFile.close();
            return ok;
        });
    } catch (const CWorkCancelled&) {
        // A cancelled save leaves the old file as it was and nothing of the new one.
        chunkFile.close();
        result.cancelled = true;
        result.error = "Saving cancelled";
        return result;
    }
    if (!replaced.ok) {
        // A reason from the replacement comes first; the chunk file's error explains the failure
        // only when there is none.
        const std::string reason = !replaced.reason.empty() ? replaced.reason : WriteErrorText(chunkError);
        result.error = "cannot save " + path + ": " + reason;
        return result;
    }
    // ReplaceFile has synced the file and its directory: the new name is on disk before the save
    // is reported (and the journal cut after it).
    result.saved = true;
    return result;
}

// The saved file holds what the tree holds: faces lost at the load are no longer missing from
// it, and the next save has nothing to ask about them.
static void SavedWithoutLostFaces(CDocument& document) {
    document.history.markSaved();
    document.lostFaces = 0;
    document.lostFacesAccepted = false;
    document.lostFaceList.clear();
}

// The result is filled in by the work itself. Unless it says saved, the modified mark and the
// lost-face records stay, so the same question and the same save can be repeated.
SSaveResult SaveArchive(CDocument& document) {
    SSaveResult result;
    RunWork("Saving", WorkCancel::Offered, [&] {
        result = WriteArchiveFile(document.archiveFileName, document.rootFolder, document.contentText, document.compressionMode);
    });
    if (result.saved) SavedWithoutLostFaces(document);
    return result;
}

SSaveResult SaveArchiveAs(CDocument& document, const std::string& path) {
    SSaveResult result;
    RunWork("Saving", WorkCancel::Offered, [&] { result = WriteArchiveFile(path, document.rootFolder, document.contentText, document.compressionMode); });
    if (result.saved) {
        document.archiveFileName = path;
        // The new name and the cleared readOnly must both be in place before KeepArchiveLock,
        // which can then settle the lock for the new file.
        document.readOnly = false;  // a file of its own
        SavedWithoutLostFaces(document);
        KeepArchiveLock(document);
    }
    return result;
}

// Only reads the agreement; the caller sets lostFacesAccepted. A successful save or a new load
// resets it together with the count.
std::string LostFacesQuestion(const CDocument& document) {
    if (document.lostFaces == 0 || document.lostFacesAccepted) return {};
    return std::to_string(document.lostFaces) + " face(s) of " + document.archiveFileName +
           " could not be loaded and will be missing from the saved archive. Save anyway?";
}

// Compares textures by address, so `t` must be the object in the open tree and not a copy of it.
std::string LostFacesOfTexture(const CDocument& document, const CTexture& t) {
    std::string text;
    for (const SLostFace& lost : document.lostFaceList)
        if (lost.texture == &t)
            text += (text.empty() ? "" : ", ") + std::to_string(lost.face) + " (" +
                    FaceFailureText(FaceFailure(lost.failure)) + ")";
    return text;
}

std::string LostFaceLines(const std::vector<SLostFace>& lost, const CTexFolder& root, size_t maxLines) {
    // One walk records the path of each texture, so the lost faces need only a lookup each. The
    // lost pointers serve as keys and are not followed; one that is not in the tree is printed as
    // "?".
    std::map<const CTexture*, std::string> paths;
    WalkFolders(root, [&](const CTexFolder& folder, const std::vector<const CTexFolder*>& trail) {
        std::string prefix;
        for (const CTexFolder* step : trail) prefix += step->name + "/";
        for (uint32_t i = 0; i < folder.textures.count(); ++i) {
            const CTexture* t = folder.textures.at(i);
            paths.emplace(t, prefix + t->name);
        }
        return WalkStep::Continue;
    });
    std::string text;
    for (size_t i = 0; i < lost.size() && i < maxLines; ++i) {
        const auto found = paths.find(lost[i].texture);
        if (i) text += "\n";
        text += (found != paths.end() ? found->second : std::string("?")) + ": face " + std::to_string(lost[i].face) +
                " (" + FaceFailureText(FaceFailure(lost[i].failure)) + ")";
    }
    // With 25 lost faces and a maximum of 20, the text has 20 lines followed by "and 5 more".
    if (lost.size() > maxLines) text += "\nand " + std::to_string(lost.size() - maxLines) + " more";
    return text;
}

std::string ArchiveFileProblem(const std::string& path, bool* damaged) {
    if (damaged) *damaged = false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "no such file";
        if (errno == EACCES) return "permission denied";
        return ErrnoText();
    }
    if (S_ISDIR(st.st_mode)) return "is a directory";
    // Tested before the open, because opening a pipe for reading could block until something
    // writes to it.
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES ? std::string("permission denied") : ErrnoText();
    uint8_t head[8] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    // Tested before the header, since an empty file would otherwise be reported as not an archive.
    if (st.st_size == 0) return "empty file";
    // The cast keeps the comparison signed: a failed read returns -1, which as an unsigned number
    // would pass for a full header.
    if (got < ssize_t(sizeof head) || std::memcmp(head, "RIFF", 4) != 0) return "not an archive";
    const uint64_t declared = uint64_t(head[4]) | uint64_t(head[5]) << 8 | uint64_t(head[6]) << 16 |
                              uint64_t(head[7]) << 24;
    // The declared size leaves out the 8 header bytes. A declared 1000 needs 1008 bytes: a file of
    // 900 is damaged, while one of 1100 passes, as bytes after the tree are accepted. The 64-bit
    // sum cannot wrap.
    if (8 + declared > uint64_t(st.st_size)) {
        if (damaged) *damaged = true;
        return "damaged (the tree reaches past the end of the file)";
    }
    return {};
}
