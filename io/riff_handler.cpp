#include "io/riff_handler.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "list/byte_reader.h"

namespace {
constexpr uint32_t IdRiff = RiffId("RIFF");
constexpr uint32_t IdList = RiffId("LIST");

bool FormTypeByte(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == ' '; }

uint32_t Saturate32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v); }
}  // namespace

bool CRiffFile::create(const std::string& name) {
    close();
    if (!CFile::create(name, DirectHandle)) return false;
    if (!append("RIFF", 4) || !appendFill(0, 4)) {
        const int error = errorNumber;
        close();
        errorNumber = error;
        return false;
    }
    return start();
}

bool CRiffFile::open(const std::string& name) {
    close();
    if (!CFile::open(name, DirectHandle)) return false;
    start();
    return true;
}

void CRiffFile::close() {
    CFile::close();
    depth = 0;
    current = SChunk{};
    formTypePresent = false;
    formTypeId = 0;
}

bool CRiffFile::readSmall(uint64_t position, void* buffer, uint32_t count) const {
    if (count > SmallRead || position >= size()) return read(uint32_t(position), buffer, count);
    const bool inWindow = windowChangeCount == changeCount && position >= windowStart &&
                          position + count <= windowStart + windowBytes;
    if (!inWindow) {
        windowChangeCount = changeCount;
        windowStart = position;
        windowBytes = 0;
        const uint32_t want = uint32_t(std::min<uint64_t>(WindowSize, size() - position));
        if (readExact(uint32_t(position), window, want)) windowBytes = want;
        // Past the end of the file, or a file cut short since it was opened: the direct read
        // answers, as it would without the window.
        if (position + count > windowStart + windowBytes) return read(uint32_t(position), buffer, count);
    }
    std::memcpy(buffer, window + (position - windowStart), count);
    return true;
}

bool CRiffFile::readHeader(uint64_t position, SChunk& into) const {
    uint8_t header[8];
    if (position + 8 > size() || !readSmall(position, header, 8)) return false;
    into.id = GetU32le(header);
    into.dataSize = GetU32le(header + 4);
    return true;
}

bool CRiffFile::start() {
    depth = 0;
    current = SChunk{};
    formTypePresent = false;
    formTypeId = 0;
    if (!isOpen()) return false;
    // No check that this is a RIFF file: any content is walked with its first 8 bytes taken as
    // the root's header.
    readHeader(0, current);
    current.dataPosition = 8;
    current.index = 0;
    uint8_t form[8];
    if (current.id == IdRiff && current.dataSize >= 8 && size() >= 16 && read(8, form, 8) &&
        std::all_of(form + 4, form + 8, FormTypeByte)) {
        formTypePresent = true;
        formTypeId = GetU32le(form);
        current.dataSize -= 4;
        current.dataPosition = 12;
    }
    path[0] = current;
    depth = 1;
    readHeader(current.dataPosition, current);
    current.dataPosition += 8;
    current.index = 0;
    return true;
}

uint64_t CRiffFile::listEnd() const {
    // A list ends where the first of the lists around it ends: a nested list whose size field
    // reaches past its parent's end would otherwise walk its parent's later chunks too, and
    // nested lists that each did so would walk the same chunks over and over, exponentially often.
    uint64_t end = size();
    for (uint32_t level = 0; level < depth; ++level)
        end = std::min<uint64_t>(end, uint64_t(path[level].dataPosition) + path[level].dataSize);
    return end;
}

bool CRiffFile::first() {
    if (!isOpen() || depth == 0) return false;
    const SChunk& list = path[depth - 1];
    // An empty list, or one too short to hold a chunk header (or cut off by the file's end).
    if (list.dataSize == 0 || uint64_t(list.dataPosition) + 8 > listEnd()) return false;
    SChunk next;
    if (!readHeader(list.dataPosition, next)) return false;
    next.dataPosition = list.dataPosition + 8;
    next.index = 0;
    current = next;
    return true;
}

bool CRiffFile::nextChunk() {
    if (!isOpen() || depth == 0) return false;
    // Positions in 64 bits: a size field near 4 GiB must not wrap around to the file's start.
    const uint64_t n = uint64_t(current.dataPosition) + current.dataSize + (current.dataSize & 1);
    if (n + 8 > listEnd()) return false;
    SChunk next;
    if (!readHeader(n, next)) return false;
    next.dataPosition = uint32_t(n + 8);
    next.index = current.index + 1;
    current = next;
    return true;
}

bool CRiffFile::enter() {
    if (depth == 0 || (current.id != IdList && current.id != IdRiff)) return false;
    // Decision: lists nested deeper than MaxDepth are not entered; the walk goes on beside them.
    if (depth >= MaxDepth) return false;
    path[depth++] = current;
    // The header read here may lie beyond the list (an empty list, or one just written); then
    // the previous values stay and the reader's first() reports the list as empty.
    readHeader(current.dataPosition, current);
    current.dataPosition = Saturate32(uint64_t(current.dataPosition) + 8);
    current.index = 0;
    return true;
}

bool CRiffFile::dropBack() {
    if (depth <= 1) return false;
    current = path[--depth];
    return true;
}

bool CRiffFile::findChunk(uint32_t id) {
    const SChunk saved = current;
    if (first()) {
        do {
            if (current.id == id) return true;
        } while (nextChunk());
    }
    current = saved;
    return false;
}

uint32_t CRiffFile::readableSize() const {
    if (current.dataPosition >= size()) return 0;
    return std::min(current.dataSize, size() - current.dataPosition);
}

uint32_t CRiffFile::get(void* buffer) {
    readSmall(current.dataPosition, buffer, current.dataSize);
    return current.dataSize;
}

uint32_t CRiffFile::get(void* buffer, uint32_t max) {
    readSmall(current.dataPosition, buffer, std::min(current.dataSize, max));
    return current.dataSize;
}

// The size field of a list lies 8 bytes before its data, except for a root with a form type,
// whose header is at 0 and whose size counts the four form-type bytes too.
bool CRiffFile::writeListHeader(uint32_t level) {
    const SChunk& list = path[level];
    const bool formRoot = level == 0 && formTypePresent;
    uint8_t header[8];
    PutU32le(header, list.id);
    PutU32le(header + 4, formRoot ? list.dataSize + 4 : list.dataSize);
    return write(formRoot ? 0 : list.dataPosition - 8, header, 8);
}

bool CRiffFile::addChunk(uint32_t id, const void* data, uint32_t dataSize) {
    if (!isOpen() || depth == 0) return false;
    const uint64_t total = 8 + uint64_t(dataSize) + (dataSize & 1);
    const SChunk& list = path[depth - 1];
    const uint64_t position = uint64_t(list.dataPosition) + list.dataSize + (list.dataSize & 1);
    // The entered list must end inside the file (it ends at the file's end while writing); a
    // size field claiming more would have the chunk land elsewhere than the sizes say.
    if (position > size()) return false;
    for (uint32_t level = 0; level < depth; ++level)
        if (path[level].dataSize + total + (level == 0 && formTypePresent ? 4 : 0) > 0xFFFFFFFFu) return false;

    std::vector<uint8_t> block(size_t(total), 0);
    PutU32le(block.data(), id);
    PutU32le(block.data() + 4, dataSize);
    if (dataSize != 0 && data != nullptr) std::memcpy(block.data() + 8, data, dataSize);
    if (!insertBytes(uint32_t(position), block.data(), uint32_t(total))) return false;

    bool headersWritten = true;
    for (uint32_t level = 0; level < depth; ++level) {
        path[level].dataSize += uint32_t(total);
        headersWritten = writeListHeader(level) && headersWritten;
    }
    if (!headersWritten) return false;
    current = SChunk{id, dataSize, uint32_t(position + 8), -1};
    return true;
}
