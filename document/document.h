#pragma once
// An open archive: its state and the File commands' work, without any window. The editor asks
// its questions and shows its messages around these calls; `plq` calls them directly.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/folder.h"
#include "io/file.h"
#include "io/archive_format.h"
#include "io/riff_handler.h"
#include "io/load_queue.h"
#include "codec/face_pack.h"
#include "document/archive_import.h"
#include "document/archive_lock.h"
#include "document/history.h"
#include "document/parallel_unpack.h"

// One open archive and everything that belongs to it: its tree, the file it comes from, its
// content text, its history, its compression setting, its load and the second archive an import
// reads. The operations, the load, the save, the exports and the journal take it as an argument;
// the editor holds one, plq makes one per command, and a test makes as many as it needs side by
// side. Nothing of an archive lives anywhere else.
struct SRecoveryRecorder;

class CDocument {
public:
    CDocument();
    ~CDocument();
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    std::string archiveFileName;
    bool archiveOpen = false;
    bool archiveModified = false;  // kept by the history: "not at the saved step"
    std::string contentText;
    uint32_t archiveVersion = 0;
    bool showContentAfterLoad = false;
    // Faces of the open archive that its load dropped, and whether the user has agreed to save
    // without them.
    uint32_t lostFaces = 0;
    bool lostFacesAccepted = false;
    std::vector<SLostFace> lostFaceList;  // which, by texture (the views mark those textures)

    CompressionMode compressionMode = CompressionMode::BZ2;  // never stored in the archive
    // Opened although another running editor has the archive open: Save refuses, Save As (a file
    // of its own) ends it, and this document does not take the archive's lock.
    bool readOnly = false;
    // Tells other editors that this one has the archive open (KeepArchiveLock decides when).
    CArchiveLock archiveLock;

    CTexFolder rootFolder;  // the archive's top level; its name stays empty
    CHistory history;
    SLoadState loadState;
    SImportState importState;
    CRiffFile chunkFile;  // the archive's chunk file while its tree is read or written
    CFile faceFile;       // the archive opened a second time, read by the background load

    // The recovery journal's knowledge of this document, while recovery is enabled for it
    // (document/recovery.h).
    std::shared_ptr<SRecoveryRecorder> recorder;
};

// The window caption while an archive is named.
std::string ArchiveCaption(const CDocument& document);

// New: names the archive, empties the tree and the content text. Nothing is written until Save.
void NewArchive(CDocument& document, const std::string& fileName);

enum class ReopenResult {
    Loading,              // the tree is read; faces are queued and the load has started
    NoArchive,            // the file could not be opened, or holds no texture
    VersionNotSupported,  // version 260 or above: "cannot open archive. version not supported."
};
constexpr const char* VersionNotSupportedText = "cannot open archive. version not supported.";

// Reopen: discards the tree without asking and reads `document.archiveFileName` again, telling
// `found` (when given) of each face as the tree walk queues it.
ReopenResult Reopen(CDocument& document, const FaceFound& found = {});

// Reopen, and when its load has started, the faces' unpacking on every usable core (the editor's
// open: the workers decode while the window installs what they finished).
struct SReopening {
    ReopenResult result = ReopenResult::NoArchive;
    std::unique_ptr<CParallelUnpack> unpack;  // set when result is Loading
};
SReopening ReopenUnpacking(CDocument& document);

// One step of the background load: unpacks the next queued texture, or finishes the load.
struct SLoadStep {
    bool finished = false;   // the load ended in this step (faceFile closed, loadingFaces false)
    std::string label;       // the progress label: the texture just unpacked
    int percent = 0;         // the progress gauge
    bool showContent = false;           // run "View Content" now (an open, not an import)
    std::vector<std::string> messages;  // summary message boxes, in order, caption "message"
    bool mergeImport = false;           // the load belonged to an import: merge it now
};
// Starts a load of the filled queue from the open `faceFile`; nothing when the queue is empty.
// Destroys the queued entries (the queue owns them) and returns the slot array to two slots.
void EmptyLoadQueue(CDocument& document);
// The archive version of the "VERS" chunk of the open `chunkFile`; 0 when it has none of 4 bytes.
uint32_t ReadVersionChunk(CRiffFile& chunkFile);
void StartLoad(CDocument& document, bool importPending);
SLoadStep LoadStep(CDocument& document);
// Stops the load of an opened archive that has not ended (its unpacking workers must have been
// stopped first): the queue is emptied and the archive closes as if it could not be opened. The
// half-loaded tree is left in rootFolder for the caller to release.
void CancelLoad(CDocument& document);
// Runs the whole load at once (for `plq` and tests), unpacking on every usable core. Returns the
// summary messages.
std::vector<std::string> FinishLoad(CDocument& document);

struct SSaveResult {
    bool saved = false;
    bool cancelled = false;  // the user stopped it: the old file is as it was, no temporary file left
    std::string error;  // why not, for the user
};
// Save: writes the whole archive to a temporary file beside the target, flushes it and renames it
// over the target, so a failed or cancelled save leaves the old file as it was. Clears `archiveModified` only
// on success.
SSaveResult SaveArchive(CDocument& document);
// Save As: writes the archive to `path`; only a save that succeeded renames the document.
SSaveResult SaveArchiveAs(CDocument& document, const std::string& path);
// The end-of-load message for faces whose data does not match their CRC, after their number.
constexpr const char* CrcFailureText =
    "face(s) could not be loaded: CRC mismatch (the stored data does not match its checksum; the file is damaged)";
// The question asked before the first save of an archive whose load dropped faces; empty when
// there is nothing to ask.
std::string LostFacesQuestion(const CDocument& document);

// Why the file at `path` cannot be opened as an archive ("no such file", "is a directory",
// "permission denied", "empty file", "not an archive", "damaged (...)"); empty when it can.
// `damaged` tells the last apart: such a file can still be read as far as it goes.
std::string ArchiveFileProblem(const std::string& path, bool* damaged = nullptr);

// The faces that `t` lost at the load of the open archive ("1 (crc mismatch), 3 (...)"); empty
// when none.
std::string LostFacesOfTexture(const CDocument& document, const CTexture& t);

// The faces a load dropped, one line each ("stone/brick: face 2 (crc mismatch)"), at most
// `maxLines` of them and then "and N more".
std::string LostFaceLines(const std::vector<SLostFace>& lost, const CTexFolder& root, size_t maxLines = 20);

// Writes the tree and content to `path` the same safe way, without touching the document state.
// Faces without a record are packed with `packMissingWith` first.
SSaveResult WriteArchiveFile(const std::string& path, CTexFolder& root, const std::string& contentText,
                             CompressionMode packMissingWith = CompressionMode::BZ2);
