#pragma once
// CRiffFile: a file of RIFF chunks, read one list level at a time and written by appending.
//
// Chunk on disk (little-endian):
//   offset 0         4 bytes  identifier, e.g. "VERS", in reading order
//   offset 4         u32      size of the data (without this header and the pad byte)
//   offset 8         size     data
//   offset 8 + size  0 or 1   pad byte 0 when size is odd
// The file starts with a root chunk "RIFF" whose data is a sequence of chunks; "LIST" chunks
// hold further chunks. Files written here have no form type after "RIFF" nor a list type after
// "LIST"; a root form type (four bytes A-Z, 0-9 or space at offset 12, i.e. where the first
// chunk's size would stand) is recognised on open and skipped.
//
// Reading: `first`/`nextChunk` walk the entered list, `enter` descends into the current list
// and `dropBack` climbs out, leaving that list current. A walk never steps beyond the declared
// size of the entered list, nor of any list around it, nor beyond the end of the file, so it
// always ends, sees each chunk of the file at most once and never reads outside the file,
// whatever the size fields say.
// Writing: `addChunk` appends at the end of the entered list and rewrites the size of that list
// and of every list around it, so the file is complete after each chunk. A nested list takes
// addChunk("LIST", nullptr, 0), enter(), its chunks, dropBack().
#include <cstdint>
#include <string>

#include "io/file.h"

// Four identifier bytes as one number (first byte lowest), e.g. RiffId("VERS").
constexpr uint32_t RiffId(const char* id) {
    return uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 | uint32_t(uint8_t(id[2])) << 16 |
           uint32_t(uint8_t(id[3])) << 24;
}

struct SChunk {
    uint32_t id = 0;            // the four identifier bytes as read
    uint32_t dataSize = 0;      // size of the data
    uint32_t dataPosition = 0;  // absolute position of the first data byte
    int32_t index = 0;          // position within its list while reading; -1 for a chunk just written
};

class CRiffFile : public CFile {
public:
    // Lists entered at once, the root included.
    static constexpr uint32_t MaxDepth = 256;

    // Creates (or truncates) the file with an empty root, ready for addChunk.
    bool create(const std::string& name);
    // Opens an existing file read-write (read-only when it cannot be written) and makes the first
    // chunk of the root current. True whenever the file could be opened, whatever it holds.
    bool open(const std::string& name);
    void close();

    bool first();
    bool nextChunk();
    // Descends into the current chunk when it is "LIST" or "RIFF". False when it is not, and
    // when MaxDepth lists are entered already (deeper nesting is not followed).
    bool enter();
    bool dropBack();
    // Searches the entered list from its first chunk; on failure the current chunk stays.
    bool findChunk(uint32_t id);
    bool findChunk(const char* id) { return findChunk(RiffId(id)); }

    bool is(uint32_t id) const { return current.id == id; }
    bool is(const char* id) const { return is(RiffId(id)); }
    SChunk currentChunk() const { return current; }
    uint32_t currentSize() const { return current.dataSize; }
    uint32_t currentPosition() const { return current.dataPosition; }
    // Bytes of the current chunk's data that the file really holds: its size, cut at the end of
    // the file. Readers size their buffers by this rather than by the size field.
    uint32_t readableSize() const;

    // Reads the current chunk's whole data (buffer must hold currentSize() bytes) or at most
    // max bytes of it. Both return the chunk's full size; read failures are not reported.
    uint32_t get(void* buffer);
    uint32_t get(void* buffer, uint32_t max);

    bool addChunk(uint32_t id, const void* data, uint32_t size);
    bool addChunk(const char* id, const void* data, uint32_t size) { return addChunk(RiffId(id), data, size); }

    bool hasFormType() const { return formTypePresent; }
    uint32_t formType() const { return formTypeId; }
    uint32_t listDepth() const { return depth; }

private:
    // Small reads of a walk (chunk headers, names, identifiers) are served from a window of the
    // file read at once: walking an archive's tree reads a few bytes from each of thousands of
    // chunks, and a system call for each of them cost most of the time of opening one. Any
    // change through this object (its change count) retires the window.
    static constexpr uint32_t WindowSize = 8192;
    static constexpr uint32_t SmallRead = 512;
    bool readSmall(uint64_t position, void* buffer, uint32_t count) const;

    bool start();
    // Reads the 8-byte header at position into id and dataSize when the file holds it there;
    // otherwise leaves them as they were.
    bool readHeader(uint64_t position, SChunk& into) const;
    // End of the entered list's data, cut at the end of every list around it and of the file.
    uint64_t listEnd() const;
    bool writeListHeader(uint32_t level);

    SChunk path[MaxDepth];
    uint32_t depth = 0;  // records on path; 1 while the root's own chunks are current
    SChunk current;
    bool formTypePresent = false;
    uint32_t formTypeId = 0;

    mutable uint8_t window[WindowSize];
    mutable uint64_t windowStart = 0;
    mutable uint32_t windowBytes = 0;  // bytes of the window read from the file
    mutable uint64_t windowChangeCount = ~uint64_t(0);
};
