#pragma once
// CFile: random-access file. Every read and write names its absolute position; the object keeps
// no file position of its own and does no buffering. Positions and lengths are 32-bit.
// Plain writes never change `length`: callers grow the file with setSize, append or insertBytes
// before writing beyond its end.
// Every writing operation succeeds only when all its bytes reached the file; on failure
// `lastError()` holds the system's error number (ENOSPC on a full disk, EFBIG beyond the
// file-size limit), so a caller can tell the user why.
#include <cstdint>
#include <string>

// What a failed write's error number means to a user: "the disk is full", "the file would exceed
// the size limit", otherwise the system's own text.
std::string WriteErrorText(int errorNumber);

class CFile {
public:
    static constexpr uint8_t DirectHandle = 3;
    static constexpr size_t MaxNameLength = 153;

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    bool open(const std::string& name, uint8_t mode = DirectHandle);
    bool create(const std::string& name, uint8_t mode = DirectHandle);
    void close();
    bool isOpen() const { return opened; }
    bool isWritable() const { return writable; }
    uint32_t size() const { return length; }
    const std::string& name() const { return fileName; }

    // True when at least one byte was read (a short read still counts).
    bool read(uint32_t position, void* buffer, uint32_t count) const;
    // True only when all count bytes were read: a file that has become shorter than `length`
    // (cut by another handle) fails here instead of leaving part of the buffer unread.
    bool readExact(uint32_t position, void* buffer, uint32_t count) const;
    // New array of count bytes (caller owns it, delete[]); null for count 0. Bytes that could not
    // be read are left zero.
    uint8_t* readAlloc(uint32_t position, uint32_t count) const;
    // True only when all count bytes were written.
    bool write(uint32_t position, const void* data, uint32_t count);
    bool fillBytes(uint32_t position, uint8_t value, uint32_t count);
    bool setSize(uint32_t n);
    bool insertBytes(uint32_t position, const void* data, uint32_t count);
    bool append(const void* data, uint32_t count);
    bool appendFill(uint8_t value, uint32_t count);
    // Forces written bytes to the disk (used before a finished save replaces the old file).
    bool flush();
    // The error number of the last failed operation; 0 when none failed since open or create.
    int lastError() const { return errorNumber; }

    // Test seam: when set, every system write consults it first. It may lower count to let only
    // part of the write through (a short write), or return an error number to fail the write with,
    // as the system would on a full disk. `flush` consults it too, with count 0.
    using WriteFault = int (*)(uint64_t position, size_t& count);
    static void setWriteFault(WriteFault fault);
    // The fault installed, or null; ReplaceFile's writes (io/replace_file.h) consult it too.
    static WriteFault writeFault();

protected:
    int handle = -1;
    bool writable = false;
    bool opened = false;
    uint32_t length = 0;
    uint8_t mode = DirectHandle;
    std::string fileName;
    int errorNumber = 0;
    // Counts opens, closes and every change this object makes to the file, so that a subclass
    // keeping bytes it read can tell when they may be stale.
    uint64_t changeCount = 0;

private:
    bool openExisting(const std::string& name, uint8_t mode);
    // Writes all bytes at position (the file grows when position + count passes its end); false
    // with errorNumber set otherwise. `length` is left to the caller.
    bool writeAll(uint64_t position, const void* data, size_t count);
    // Puts the file's length on disk back to `length` after a failed growth, so a failed append
    // leaves neither a partial tail nor a length that disagrees with the object.
    void cutBackToLength();
};
