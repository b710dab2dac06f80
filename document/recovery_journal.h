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
//   4       1     kind: 1 header, 2 step
//   5       4     payload length n (u32 LE), at most MaxEntryPayload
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
// Then one step entry per change of the archive's present state (an edit, an undo, a redo):
//
//   u32 step number (1, 2, ...) | u64 time
//   u32 record count, then per record: u32 id | u8 form (0 packed record, 1 pixels)
//       form 0: string of the record's bytes
//       form 1: u32 width | u32 height | u8 channels | u8 normal map | string of the pixels
//   string content text
//   the root folder: u32 texture count, per texture: string name | u8 face count | u32 record id
//       per face; u32 subfolder count, per subfolder: string name and its folder, the same way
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

constexpr uint32_t JournalFormat = 1;
constexpr size_t JournalEntryHead = 13;
constexpr uint32_t MaxEntryPayload = 1u << 30;
constexpr size_t PrintSize = 20;  // see FacePrint

struct SJournalBase {
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    uint32_t edgeCrc = 0;
    uint32_t faceCount = 0;
    uint32_t printCrc = 0;
    std::string prints;  // faceCount prints of PrintSize bytes, in record id order
    // The same file: its size, time and edges, and the faces a load gives.
    bool sameFile(const SJournalBase& o) const {
        return size == o.size && modifiedNs == o.modifiedNs && edgeCrc == o.edgeCrc && faceCount == o.faceCount &&
               printCrc == o.printCrc;
    }
};

struct SJournalHeader {
    uint32_t pid = 0;
    uint64_t started = 0;
    std::string archivePath;
    bool hasBase = false;
    SJournalBase base;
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

std::vector<uint8_t> EncodeJournalHeader(const SJournalHeader& header);
std::vector<uint8_t> EncodeJournalStep(const SJournalStep& step);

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
};

SJournalContents ReadJournalBytes(const uint8_t* data, size_t size);
SJournalContents ReadJournalFile(const std::string& path);
// Only the header, for the start question (reads the file's first entry).
bool ReadJournalHeader(const std::string& path, SJournalHeader& header);
