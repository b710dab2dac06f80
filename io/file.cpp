#include "io/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <atomic>
#include <memory>

// Mapped onto POSIX descriptors: pread/pwrite at absolute positions (no shared file offset, so
// several CFile objects on one file never disturb each other) and ftruncate for length changes.
// Files are opened without locks, so other handles may read and write them at the same time.

namespace {
bool validName(const std::string& name) {
    return !name.empty() && name.size() <= CFile::MaxNameLength;
}

std::atomic<CFile::WriteFault> installedFault{nullptr};
}  // namespace

std::string WriteErrorText(int errorNumber) {
    switch (errorNumber) {
        case ENOSPC: return "the disk is full";
        case EFBIG: return "the file would exceed the size limit";
        case 0: return "writing failed";
        default: return std::strerror(errorNumber);
    }
}

void CFile::setWriteFault(WriteFault fault) { installedFault.store(fault); }
CFile::WriteFault CFile::writeFault() { return installedFault.load(); }

CFile::~CFile() { close(); }

void CFile::close() {
    ++changeCount;
    if (opened) ::close(handle);
    handle = -1;
    opened = false;
    writable = false;
    length = 0;
    errorNumber = 0;
}

bool CFile::openExisting(const std::string& name, uint8_t mode_) {
    fileName = name;
    mode = mode_;
    if (::access(name.c_str(), R_OK) != 0) return false;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // A file without any write permission bit counts as read-only even for a user (such as root)
    // whom the system would let write it: that is what the file's owner asked for.
    writable = ::access(name.c_str(), W_OK) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    handle = ::open(name.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (handle < 0 && writable) {
        writable = false;
        handle = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (handle < 0) {
        writable = false;
        return false;
    }
    if (::fstat(handle, &st) != 0) {
        ::close(handle);
        handle = -1;
        writable = false;
        return false;
    }
    // Lengths are 32-bit; a bigger file is seen through its first 4 GiB - 1 bytes.
    length = st.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    opened = true;
    return true;
}

bool CFile::open(const std::string& name, uint8_t mode_) {
    close();
    if (!validName(name)) return false;
    return openExisting(name, mode_);
}

bool CFile::create(const std::string& name, uint8_t mode_) {
    close();
    if (!validName(name)) return false;
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        errorNumber = errno;
        return false;
    }
    ::close(fd);
    return openExisting(name, mode_);
}

namespace {
// Reads up to count bytes at position; returns how many arrived before the end of the file or an
// error.
size_t ReadAt(int handle, uint32_t position, void* buffer, uint32_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t got = ::pread(handle, out + done, count - done, off_t(position) + off_t(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += size_t(got);
    }
    return done;
}
}  // namespace

bool CFile::read(uint32_t position, void* buffer, uint32_t count) const {
    if (handle < 0 || count == 0) return false;
    return ReadAt(handle, position, buffer, count) > 0;
}

bool CFile::readExact(uint32_t position, void* buffer, uint32_t count) const {
    if (handle < 0 || count == 0) return false;
    return ReadAt(handle, position, buffer, count) == count;
}

uint8_t* CFile::readAlloc(uint32_t position, uint32_t count) const {
    if (count == 0) return nullptr;
    auto* buffer = new uint8_t[count]();
    read(position, buffer, count);
    return buffer;
}

bool CFile::writeAll(uint64_t position, const void* data, size_t count) {
    ++changeCount;
    const auto* in = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < count) {
        size_t chunk = count - done;
        if (WriteFault fault = installedFault.load()) {
            if (int error = fault(position + done, chunk)) {
                errorNumber = error;
                return false;
            }
        }
        ssize_t put = ::pwrite(handle, in + done, chunk, off_t(position + done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            errorNumber = errno;
            return false;
        }
        // A write that makes no progress without an error would loop forever; the disk is full.
        if (put == 0) {
            errorNumber = ENOSPC;
            return false;
        }
        done += size_t(put);
    }
    return true;
}

void CFile::cutBackToLength() {
    ++changeCount;
    // Best effort: the failure being reported is the one that matters.
    [[maybe_unused]] int ignored = ::ftruncate(handle, off_t(length));
}

bool CFile::write(uint32_t position, const void* data, uint32_t count) {
    if (!writable || handle < 0) return false;
    return writeAll(position, data, count);
}

bool CFile::fillBytes(uint32_t position, uint8_t value, uint32_t count) {
    if (!writable || handle < 0) return false;
    // One block at a time rather than one byte per system call; the bytes written are the same.
    constexpr uint32_t Block = 64 * 1024;
    uint8_t block[Block];
    std::memset(block, value, sizeof block);
    for (uint32_t done = 0; done < count;) {
        uint32_t n = count - done < Block ? count - done : Block;
        if (!write(position + done, block, n)) return false;
        done += n;
    }
    return true;
}

bool CFile::setSize(uint32_t n) {
    if (!writable || handle < 0) return false;
    if (n == length) return true;
    ++changeCount;
    if (::ftruncate(handle, off_t(n)) != 0) {
        errorNumber = errno;
        return false;
    }
    length = n;
    return true;
}

// Growing the file by writing its new bytes (rather than by ftruncate first, which only makes a
// hole and succeeds on a full disk) lets the disk refuse them here, where the caller hears of it.
bool CFile::insertBytes(uint32_t position, const void* data, uint32_t count) {
    if (!writable || handle < 0) return false;
    if (position >= length) return append(data, count);
    if (uint64_t(length) + count > 0xFFFFFFFFull) return false;
    if (count == 0) return true;
    const uint32_t tailLength = length - position;
    std::unique_ptr<uint8_t[]> tail(new uint8_t[tailLength]);
    if (!readExact(position, tail.get(), tailLength)) {
        errorNumber = EIO;
        return false;
    }
    if (!writeAll(uint64_t(position) + count, tail.get(), tailLength)) {
        cutBackToLength();
        return false;
    }
    length += count;
    return writeAll(position, data, count);
}

bool CFile::append(const void* data, uint32_t count) {
    if (!writable || handle < 0) return false;
    if (uint64_t(length) + count > 0xFFFFFFFFull) return false;
    if (count == 0) return true;
    if (!writeAll(length, data, count)) {
        cutBackToLength();
        return false;
    }
    length += count;
    return true;
}

bool CFile::appendFill(uint8_t value, uint32_t count) {
    if (!writable || handle < 0) return false;
    if (uint64_t(length) + count > 0xFFFFFFFFull) return false;
    const uint32_t old = length;
    constexpr uint32_t Block = 64 * 1024;
    uint8_t block[Block];
    std::memset(block, value, sizeof block);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = count - done < Block ? count - done : Block;
        if (!writeAll(uint64_t(old) + done, block, n)) {
            cutBackToLength();
            return false;
        }
        done += n;
    }
    length = old + count;
    return true;
}

bool CFile::flush() {
    if (handle < 0) return false;
    if (!writable) return true;
    if (WriteFault fault = installedFault.load()) {
        size_t none = 0;
        if (int error = fault(length, none)) {
            errorNumber = error;
            return false;
        }
    }
    if (::fsync(handle) == 0) return true;
    errorNumber = errno;
    return false;
}
