#pragma once
// The recovery journal: what the history's steps made of the open archive since it was last
// saved, written away as the steps happen so that a killed editor loses nothing. This file holds
// the journal's contents as values and their encoding; recovery_writer.h writes them on a thread
// of its own, recovery_replay.h turns a journal back into an archive.
//
// A journal is a sequence of entries, each readable on its own:
//
//   offset  size  field
//   0       4     magic "PJE1"
//   4       1     kind: 1 header, 2 step, 3 records, 4 saved, 5 replaces
//   5       4     payload length n (u32 LE), at most the entry limit (recovery_limits.h)
//   9       4     CRC-32 of the payload
//   13      n     payload
//
// Strings are a u32 LE length and that many bytes. The first entry is the header:
//
//   u32 format (1) | u32 pid of the writing editor | u64 start time (seconds since 1970)
//   string absolute archive path | u8 has base file (0 for an archive never saved)
//   if it has one: u64 size | i64 modification time (ns) | u32 CRC-32 of the file's first and
//                  last 64 KiB | u32 number of faces the base holds | u32 CRC-32 of their prints
//                  string of their prints, PrintSize bytes each (zeros for a face without record)
//
// A journal written by an editor that recovered another journal names it next, in a replaces
// entry: string the replaced journal's file name (without directory).
//
// Then one step entry per change of the archive's present state (an edit, an undo, a redo):
//
//   u32 step number (1, 2, ...) | u64 time
//   u32 record count, then per record: u32 id | u8 form (0 packed record, 1 pixels)
//       form 0: string of the record's bytes
//       form 1: u32 width | u32 height | u8 channels (1 to 4) | u8 normal map | string of the
//               pixels (width x height x channels bytes; neither side 0)
//   string content text
//   the root folder: u32 texture count, per texture: string name | u8 face count | u32 record id
//       per face; u32 subfolder count, per subfolder: string name and its folder, the same way
//
// A step whose records make it larger than one entry carries none itself: records entries
// before it carry them (u32 record count, then the records as in a step), as many as they need.
// They count only once the step entry after them is whole.
//
// A save ends the journal with a saved entry: u64 size | i64 modification time (ns) | u64 device |
// u64 inode | string path of the file saved. Nothing after it is to be recovered.
//
// Record ids below the header's face count name the base file's faces in the order a walk of
// its tree meets them (WalkFolders, textures in order, faces in order); higher ids name records
// carried by the journal itself, each written once, in the step that first needed it. Every step
// holds the whole tree, so the last whole step alone gives the archive's state.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/recovery_limits.h"

constexpr uint32_t JournalFormat = 1;
constexpr size_t JournalEntryHead = 13;
constexpr size_t PrintSize = 20;  // see FacePrint

struct SJournalBase {
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    uint32_t edgeCrc = 0;
    uint32_t faceCount = 0;
    uint32_t printCrc = 0;
    std::string prints;  // faceCount prints of PrintSize bytes, in record id order
    // The same bytes: size, time and edges.
    bool sameBytes(const SJournalBase& o) const {
        return size == o.size && modifiedNs == o.modifiedNs && edgeCrc == o.edgeCrc;
    }
    // The same file: its size, time and edges, and the faces a load gives.
    bool sameFile(const SJournalBase& o) const {
        return sameBytes(o) && faceCount == o.faceCount && printCrc == o.printCrc;
    }
};

struct SJournalHeader {
    uint32_t pid = 0;
    uint64_t started = 0;
    std::string archivePath;
    bool hasBase = false;
    SJournalBase base;
    std::string replaces;  // the file name of the journal this one replaces; empty when none
};

// A record the journal carries: a packed record, or the pixels of a face that has none yet.
struct SJournalRecord {
    uint32_t id = 0;
    bool pixels = false;
    uint32_t width = 0, height = 0;
    uint8_t channels = 0;
    bool normalMap = false;
    std::vector<uint8_t> bytes;
};

struct SJournalTexture {
    std::string name;
    std::vector<uint32_t> faces;  // record ids
};

struct SJournalFolder {
    std::string name;
    std::vector<SJournalTexture> textures;
    std::vector<SJournalFolder> folders;
};

struct SJournalStep {
    uint32_t number = 0;
    uint64_t time = 0;
    std::vector<std::shared_ptr<const SJournalRecord>> records;  // those first needed here
    std::string content;
    SJournalFolder root;
};

// The file a save wrote, as the journal records it before it is cut.
struct SJournalSaved {
    std::string path;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    uint64_t device = 0, inode = 0;
};

// The header entry, with the replaces entry after it when the header names one; false (with
// `problem` set) when it is larger than the reader takes.
bool EncodeJournalHeader(const SJournalHeader& header, std::vector<uint8_t>& out, std::string& problem);
// The step's entries (records entries first when it needs them) appended to `out`; false, with
// `problem` set and `out` as it was, when a piece of it fits no entry the reader takes.
bool EncodeJournalStep(const SJournalStep& step, std::vector<uint8_t>& out, std::string& problem);
std::vector<uint8_t> EncodeJournalSaved(const SJournalSaved& saved);

// What a journal file holds, read as far as its entries are whole and undamaged.
struct SJournalContents {
    bool readable = false;  // the file could be read and starts with a whole header
    std::string problem;    // why not
    SJournalHeader header;
    uint32_t steps = 0;          // whole steps read
    uint64_t lastTime = 0;       // time of the last whole step
    SJournalStep last;           // the last whole step (its records are in `records`)
    std::map<uint32_t, std::shared_ptr<const SJournalRecord>> records;  // every record of the whole steps
    uint32_t lostSteps = 0;  // the damaged or cut step and the whole ones found beyond it
    bool saved = false;      // the journal ends with a save: nothing to recover
    SJournalSaved savedFile;
};

SJournalContents ReadJournalBytes(const uint8_t* data, size_t size);
// Reads the journal open as `fd` (a regular file) from its start, in one pass.
SJournalContents ReadJournalFd(int fd);
SJournalContents ReadJournalFile(const std::string& path);

// What the start question needs, from the header and the heads of the other entries (the
// records are not read, nor checked: recovery reads them).
struct SJournalSummary {
    SJournalHeader header;
    uint32_t steps = 0;      // step entries whose head is whole
    uint64_t lastTime = 0;   // the time of the last of them
    bool saved = false;      // the journal ends with a whole saved entry
};
bool ReadJournalSummary(int fd, SJournalSummary& summary);
// Only the header (the first entry, and the replaces entry after it).
bool ReadJournalHeader(int fd, SJournalHeader& header);
