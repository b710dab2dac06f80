#include "document/recovery_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "codec/crc32.h"
#include "list/byte_reader.h"

namespace {

constexpr uint8_t Magic[4] = {'P', 'J', 'E', '1'};
constexpr uint8_t KindHeader = 1;
constexpr uint8_t KindStep = 2;
constexpr uint8_t KindRecords = 3;
constexpr uint8_t KindSaved = 4;
constexpr uint8_t KindReplaces = 5;
// A replaces or saved entry holds a name or a path and a few numbers.
constexpr uint32_t MaxSmallEntry = 64 << 10;

// The largest payload an entry's 32-bit length field and the limits allow.
uint64_t EntryLimit() { return std::min<uint64_t>(JournalLimits().entryPayload, 0xFFFFFFFFu); }
uint64_t HeaderLimit() { return std::min<uint64_t>(JournalLimits().headerPayload, EntryLimit()); }

// Appends little-endian values to a byte vector.
class COut {
public:
    explicit COut(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    void u8(uint8_t v) { bytes_.push_back(v); }
    void u32(uint32_t v) {
        uint8_t b[4];
        PutU32le(b, v);
        bytes_.insert(bytes_.end(), b, b + 4);
    }
    void u64(uint64_t v) {
        u32(uint32_t(v));
        u32(uint32_t(v >> 32));
    }
    void raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
    }
    void str(const std::string& s) {
        u32(uint32_t(s.size()));
        raw(s.data(), s.size());
    }
    void blob(const std::vector<uint8_t>& v) {
        u32(uint32_t(v.size()));
        raw(v.data(), v.size());
    }

private:
    std::vector<uint8_t>& bytes_;
};

// An entry appended to `out`: its head, then the payload the caller writes, then its length and
// CRC filled in by end().
class CEntry {
public:
    CEntry(std::vector<uint8_t>& out, uint8_t kind) : out_(out), start_(out.size()) {
        out_.insert(out_.end(), Magic, Magic + 4);
        out_.push_back(kind);
        out_.resize(out_.size() + 8);
    }
    size_t payloadSize() const { return out_.size() - start_ - JournalEntryHead; }
    void end() {
        uint8_t* head = out_.data() + start_;
        const uint8_t* payload = head + JournalEntryHead;
        PutU32le(head + 5, uint32_t(payloadSize()));
        PutU32le(head + 9, Crc32(payload, payloadSize()));
    }

private:
    std::vector<uint8_t>& out_;
    size_t start_;
};

uint64_t RecordSize(const SJournalRecord& r) { return 4 + 1 + (r.pixels ? 10 : 0) + 4 + uint64_t(r.bytes.size()); }

void EncodeRecord(COut& out, const SJournalRecord& r) {
    out.u32(r.id);
    out.u8(r.pixels ? 1 : 0);
    if (r.pixels) {
        out.u32(r.width);
        out.u32(r.height);
        out.u8(r.channels);
        out.u8(r.normalMap ? 1 : 0);
    }
    out.blob(r.bytes);
}

// False when the tree is deeper than the reader takes.
bool EncodeFolder(COut& out, const SJournalFolder& folder, uint32_t depth) {
    if (depth > JournalLimits().folderDepth) return false;
    out.u32(uint32_t(folder.textures.size()));
    for (const SJournalTexture& t : folder.textures) {
        out.str(t.name);
        out.u8(uint8_t(t.faces.size()));
        for (uint32_t id : t.faces) out.u32(id);
    }
    out.u32(uint32_t(folder.folders.size()));
    for (const SJournalFolder& f : folder.folders) {
        out.str(f.name);
        if (!EncodeFolder(out, f, depth + 1)) return false;
    }
    return true;
}

bool U64(CByteReader& in, uint64_t& v) {
    uint32_t lo = 0, hi = 0;
    if (!in.u32le(lo) || !in.u32le(hi)) return false;
    v = uint64_t(lo) | (uint64_t(hi) << 32);
    return true;
}

bool Str(CByteReader& in, std::string& s) {
    uint32_t n = 0;
    if (!in.u32le(n)) return false;
    const uint8_t* p = in.take(n);
    if (!p) return false;
    s.assign(reinterpret_cast<const char*>(p), n);
    return true;
}

// Walks a folder's bytes without keeping anything: a tree is only built once its bytes are
// known to be there, whole, so no count sizes anything it does not hold.
bool SkimFolder(CByteReader& in, uint32_t depth) {
    if (depth > JournalLimits().folderDepth) return false;
    uint32_t textures = 0, folders = 0, length = 0;
    if (!in.u32le(textures)) return false;
    for (uint32_t i = 0; i < textures; ++i) {
        uint8_t faces = 0;
        if (!in.u32le(length) || !in.skip(length) || !in.u8(faces) || !in.skip(size_t(faces) * 4)) return false;
    }
    if (!in.u32le(folders)) return false;
    for (uint32_t i = 0; i < folders; ++i)
        if (!in.u32le(length) || !in.skip(length) || !SkimFolder(in, depth + 1)) return false;
    return true;
}

// Builds a tree that SkimFolder has walked: every count is backed by its bytes, so the vectors
// are sized once, exactly.
void DecodeFolder(CByteReader& in, SJournalFolder& folder) {
    uint32_t textures = 0, folders = 0;
    in.u32le(textures);
    folder.textures.resize(textures);
    for (SJournalTexture& t : folder.textures) {
        uint8_t faces = 0;
        Str(in, t.name);
        in.u8(faces);
        t.faces.resize(faces);
        for (uint32_t& id : t.faces) in.u32le(id);
    }
    in.u32le(folders);
    folder.folders.resize(folders);
    for (SJournalFolder& f : folder.folders) {
        Str(in, f.name);
        DecodeFolder(in, f);
    }
}

bool DecodeHeader(CByteReader& in, SJournalHeader& h) {
    uint32_t format = 0;
    uint8_t hasBase = 0;
    if (!in.u32le(format) || format != JournalFormat) return false;
    if (!in.u32le(h.pid) || !U64(in, h.started) || !Str(in, h.archivePath) || !in.u8(hasBase)) return false;
    h.hasBase = hasBase != 0;
    if (h.hasBase) {
        uint64_t modified = 0;
        if (!U64(in, h.base.size) || !U64(in, modified) || !in.u32le(h.base.edgeCrc) ||
            !in.u32le(h.base.faceCount) || !in.u32le(h.base.printCrc) || !Str(in, h.base.prints) ||
            h.base.prints.size() != size_t(h.base.faceCount) * PrintSize)
            return false;
        h.base.modifiedNs = int64_t(modified);
    }
    return in.atEnd();
}

// A face given as pixels has sides and channels a face can have, and exactly their bytes.
bool PixelShapeValid(const SJournalRecord& r, uint64_t bytes) {
    const SJournalLimits& limits = JournalLimits();
    if (r.width == 0 || r.height == 0 || r.width > limits.pixelSide || r.height > limits.pixelSide) return false;
    if (r.channels == 0 || r.channels > limits.pixelChannels) return false;
    return uint64_t(r.width) * r.height * r.channels == bytes;  // < 2^51: no overflow
}

// Reads `count` records, keeping them in `out` when it is given (a first pass without it checks
// that they are all there before anything is allocated for them).
bool ReadRecords(CByteReader& in, uint32_t count, std::vector<std::shared_ptr<const SJournalRecord>>* out) {
    for (uint32_t i = 0; i < count; ++i) {
        SJournalRecord r;
        uint8_t form = 0;
        uint32_t length = 0;
        if (!in.u32le(r.id) || !in.u8(form) || form > 1) return false;
        r.pixels = form == 1;
        if (r.pixels) {
            uint8_t normal = 0;
            if (!in.u32le(r.width) || !in.u32le(r.height) || !in.u8(r.channels) || !in.u8(normal)) return false;
            r.normalMap = normal != 0;
        }
        const uint8_t* bytes = in.u32le(length) ? in.take(length) : nullptr;
        if (!bytes || (r.pixels && !PixelShapeValid(r, length))) return false;
        if (out) {
            r.bytes.assign(bytes, bytes + length);
            out->push_back(std::make_shared<const SJournalRecord>(std::move(r)));
        }
    }
    return true;
}

bool DecodeRecords(CByteReader& in, uint32_t count, std::vector<std::shared_ptr<const SJournalRecord>>& records) {
    CByteReader check = in;
    if (!ReadRecords(check, count, nullptr)) return false;
    records.reserve(records.size() + count);
    return ReadRecords(in, count, &records);
}

// A step with its records and content; its tree is checked and left in `tree` to be built when
// the step turns out to be the last whole one.
bool DecodeStep(CByteReader& in, SJournalStep& s, CByteReader& tree) {
    uint32_t records = 0;
    if (!in.u32le(s.number) || !U64(in, s.time) || !in.u32le(records)) return false;
    if (!DecodeRecords(in, records, s.records) || !Str(in, s.content)) return false;
    tree = CByteReader(in.current(), in.remaining());
    return SkimFolder(in, 0) && in.atEnd();
}

bool DecodeSaved(CByteReader& in, SJournalSaved& s) {
    uint64_t modified = 0;
    if (!U64(in, s.size) || !U64(in, modified) || !U64(in, s.device) || !U64(in, s.inode) || !Str(in, s.path))
        return false;
    s.modifiedNs = int64_t(modified);
    return in.atEnd();
}

struct SEntry {
    uint8_t kind = 0;
    const uint8_t* body = nullptr;
    uint32_t length = 0;
    size_t next = 0;
    CByteReader payload() const { return CByteReader(body, length); }
};

// The entry at `pos`, or false when it is not whole and undamaged.
bool EntryAt(const uint8_t* data, size_t size, size_t pos, uint64_t limit, SEntry& e) {
    if (pos > size || size - pos < JournalEntryHead) return false;
    const uint8_t* head = data + pos;
    if (std::memcmp(head, Magic, 4) != 0) return false;
    e.kind = head[4];
    e.length = GetU32le(head + 5);
    if (e.length > limit || e.length > size - pos - JournalEntryHead) return false;
    e.body = head + JournalEntryHead;
    // A torn length field spans other bytes, whose CRC does not match; a damaged kind byte names
    // an entry the reader does not expect there.
    if (Crc32(e.body, e.length) != GetU32le(head + 9)) return false;
    e.next = pos + JournalEntryHead + e.length;
    return true;
}

// Step entries whose heads lie after `from` and whose lengths fit in the bytes, in one pass: a
// head that fits is skipped whole, anything else one byte at a time. Their CRCs are not checked
// (this only counts what a damage cost).
uint32_t StepHeadsFrom(const uint8_t* data, size_t size, size_t from) {
    const uint64_t limit = EntryLimit();
    uint32_t count = 0;
    size_t pos = from;
    while (pos < size && size - pos >= JournalEntryHead) {
        const void* found = std::memchr(data + pos, Magic[0], size - pos - JournalEntryHead + 1);
        if (!found) break;
        pos = size_t(static_cast<const uint8_t*>(found) - data);
        const uint8_t kind = data[pos + 4];
        const uint32_t length = GetU32le(data + pos + 5);
        if (std::memcmp(data + pos, Magic, 4) == 0 && kind >= KindHeader && kind <= KindReplaces &&
            length <= limit && length <= size - pos - JournalEntryHead) {
            if (kind == KindStep) ++count;
            pos += JournalEntryHead + length;
        } else {
            ++pos;
        }
    }
    return count;
}

// The steps lost at damage found at `pos` (`pending`: records entries before it await their step).
uint32_t LostFrom(const uint8_t* data, size_t size, size_t pos, bool pending) {
    const uint32_t heads = StepHeadsFrom(data, size, pos + 1);
    int kind = -1;
    if (size - pos >= 5 && std::memcmp(data + pos, Magic, 4) == 0) kind = data[pos + 4];
    if (kind == KindRecords) return heads ? heads : 1;  // its step follows, or was never written
    if (kind == KindSaved || kind == KindReplaces) return heads + (pending ? 1 : 0);
    return heads + 1;  // the damaged step itself
}

// Reads `n` bytes at `offset` of `fd` into `out`; false when the file holds fewer.
bool ReadAt(int fd, uint64_t offset, size_t n, uint8_t* out) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, out + done, n - done, off_t(offset + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

// The entry at `offset` of `fd`, read whole when its kind is `kind` and its payload at most
// `limit` bytes; its payload in `payload` and the offset after it in `next`.
bool ReadSmallEntry(int fd, uint64_t fileSize, uint64_t offset, uint8_t kind, uint64_t limit,
                    std::vector<uint8_t>& payload, uint64_t& next) {
    uint8_t head[JournalEntryHead];
    if (offset > fileSize || fileSize - offset < JournalEntryHead || !ReadAt(fd, offset, JournalEntryHead, head))
        return false;
    const uint32_t length = GetU32le(head + 5);
    if (std::memcmp(head, Magic, 4) != 0 || head[4] != kind || length > limit ||
        length > fileSize - offset - JournalEntryHead)
        return false;
    payload.resize(length);
    if (!ReadAt(fd, offset + JournalEntryHead, length, payload.data())) return false;
    if (Crc32(payload.data(), length) != GetU32le(head + 9)) return false;
    next = offset + JournalEntryHead + length;
    return true;
}

bool FileSize(int fd, uint64_t& size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = uint64_t(st.st_size);
    return true;
}

// The header and replaces entries; `next` is where the entries after them start.
bool ReadHeaderEntries(int fd, uint64_t fileSize, SJournalHeader& header, uint64_t& next) {
    std::vector<uint8_t> payload;
    if (!ReadSmallEntry(fd, fileSize, 0, KindHeader, HeaderLimit(), payload, next)) return false;
    CByteReader in(payload.data(), payload.size());
    if (!DecodeHeader(in, header)) return false;
    uint64_t after = 0;
    if (ReadSmallEntry(fd, fileSize, next, KindReplaces, MaxSmallEntry, payload, after)) {
        CByteReader r(payload.data(), payload.size());
        if (Str(r, header.replaces) && r.atEnd()) next = after;
        else header.replaces.clear();
    }
    return true;
}

}  // namespace

bool EncodeJournalHeader(const SJournalHeader& h, std::vector<uint8_t>& bytes, std::string& problem) {
    const size_t start = bytes.size();
    CEntry entry(bytes, KindHeader);
    COut out(bytes);
    out.u32(JournalFormat);
    out.u32(h.pid);
    out.u64(h.started);
    out.str(h.archivePath);
    out.u8(h.hasBase ? 1 : 0);
    if (h.hasBase) {
        out.u64(h.base.size);
        out.u64(uint64_t(h.base.modifiedNs));
        out.u32(h.base.edgeCrc);
        out.u32(h.base.faceCount);
        out.u32(h.base.printCrc);
        out.str(h.base.prints);
    }
    if (entry.payloadSize() > HeaderLimit()) {
        bytes.resize(start);
        problem = "the archive has more faces than the recovery journal takes";
        return false;
    }
    entry.end();
    if (!h.replaces.empty()) {
        CEntry replaces(bytes, KindReplaces);
        COut(bytes).str(h.replaces);
        replaces.end();
    }
    return true;
}

bool EncodeJournalStep(const SJournalStep& s, std::vector<uint8_t>& bytes, std::string& problem) {
    const size_t start = bytes.size();
    const uint64_t limit = EntryLimit();
    auto refuse = [&](const std::string& why) {
        bytes.resize(start);
        problem = why;
        return false;
    };
    // The content and the tree, which every step carries.
    std::vector<uint8_t> tail;
    COut tailOut(tail);
    tailOut.str(s.content);
    if (!EncodeFolder(tailOut, s.root, 0)) return refuse("the archive's folders are nested deeper than the recovery journal takes");
    uint64_t recordBytes = 0;
    for (const auto& r : s.records) recordBytes += RecordSize(*r);
    const uint64_t head = 4 + 8 + 4;
    const bool inline_ = head + recordBytes + tail.size() <= limit;
    if (!inline_) {
        // Records entries first, each as full as the limit allows.
        size_t next = 0;
        while (next < s.records.size()) {
            if (4 + RecordSize(*s.records[next]) > limit)
                return refuse("a face record of " + std::to_string(s.records[next]->bytes.size()) +
                              " bytes is larger than the recovery journal takes");
            CEntry entry(bytes, KindRecords);
            COut out(bytes);
            uint64_t used = 4;
            size_t end = next;
            while (end < s.records.size() && used + RecordSize(*s.records[end]) <= limit)
                used += RecordSize(*s.records[end++]);
            out.u32(uint32_t(end - next));
            for (; next < end; ++next) EncodeRecord(out, *s.records[next]);
            entry.end();
        }
        if (head + tail.size() > limit) return refuse("the archive's tree is larger than the recovery journal takes");
    }
    CEntry entry(bytes, KindStep);
    COut out(bytes);
    out.u32(s.number);
    out.u64(s.time);
    out.u32(inline_ ? uint32_t(s.records.size()) : 0);
    if (inline_)
        for (const auto& r : s.records) EncodeRecord(out, *r);
    out.raw(tail.data(), tail.size());
    entry.end();
    return true;
}

std::vector<uint8_t> EncodeJournalSaved(const SJournalSaved& saved) {
    std::vector<uint8_t> bytes;
    CEntry entry(bytes, KindSaved);
    COut out(bytes);
    out.u64(saved.size);
    out.u64(uint64_t(saved.modifiedNs));
    out.u64(saved.device);
    out.u64(saved.inode);
    out.str(saved.path);
    entry.end();
    return bytes;
}

SJournalContents ReadJournalBytes(const uint8_t* data, size_t size) {
    SJournalContents c;
    SEntry e;
    if (!EntryAt(data, size, 0, HeaderLimit(), e) || e.kind != KindHeader) {
        c.problem = "not a recovery journal, or its header is damaged";
        return c;
    }
    CByteReader header = e.payload();
    if (!DecodeHeader(header, c.header)) {
        c.problem = "not a recovery journal, or its header is damaged";
        return c;
    }
    c.readable = true;
    size_t pos = e.next;
    if (EntryAt(data, size, pos, MaxSmallEntry, e) && e.kind == KindReplaces) {
        CByteReader in = e.payload();
        if (Str(in, c.header.replaces) && in.atEnd()) pos = e.next;
        else c.header.replaces.clear();
    }
    const uint64_t limit = EntryLimit();
    std::vector<std::shared_ptr<const SJournalRecord>> pending;  // records entries awaiting their step
    CByteReader lastTree(nullptr, 0);
    // The last whole step's tree is built once, at the end.
    auto finish = [&] {
        if (c.steps) DecodeFolder(lastTree, c.last.root);
    };
    while (pos < size) {
        bool whole = EntryAt(data, size, pos, limit, e);
        if (whole) {
            CByteReader in = e.payload();
            if (e.kind == KindRecords) {
                uint32_t count = 0;
                whole = in.u32le(count) && DecodeRecords(in, count, pending) && in.atEnd();
            } else if (e.kind == KindStep) {
                SJournalStep step;
                CByteReader tree(nullptr, 0);
                whole = DecodeStep(in, step, tree) && step.number == c.steps + 1;
                if (whole) {
                    lastTree = tree;
                    for (const auto& r : pending) c.records[r->id] = r;
                    for (const auto& r : step.records) c.records[r->id] = r;
                    pending.clear();
                    step.records.clear();
                    c.last = std::move(step);
                    c.lastTime = c.last.time;
                    c.steps = c.last.number;
                    c.saved = false;
                }
            } else if (e.kind == KindSaved) {
                whole = pending.empty() && DecodeSaved(in, c.savedFile);
                c.saved = whole;
            } else {
                whole = false;
            }
        }
        if (!whole) {
            c.lostSteps = LostFrom(data, size, pos, !pending.empty());
            finish();
            return c;
        }
        pos = e.next;
    }
    if (!pending.empty()) c.lostSteps = 1;  // cut after the records of a step, before the step
    finish();
    return c;
}

SJournalContents ReadJournalFd(int fd) {
    SJournalContents c;
    uint64_t size = 0;
    if (!FileSize(fd, size)) {
        c.problem = "the recovery journal is no regular file";
        return c;
    }
    // Read once, in pieces: the buffer grows with what was read, never with what the size said.
    std::vector<uint8_t> bytes;
    constexpr size_t Piece = 8 << 20;
    for (;;) {
        const size_t have = bytes.size();
        const uint64_t left = size > have ? size - have : 0;
        const size_t want = size_t(std::clamp<uint64_t>(left + 1, 4096, Piece));
        bytes.resize(have + want);
        ssize_t got = 0;
        do got = ::pread(fd, bytes.data() + have, want, off_t(have));
        while (got < 0 && errno == EINTR);
        if (got <= 0) {
            bytes.resize(have);
            if (got < 0) {
                c.problem = std::string("cannot read the recovery journal: ") + std::strerror(errno);
                return c;
            }
            break;
        }
        bytes.resize(have + size_t(got));
    }
    return ReadJournalBytes(bytes.data(), bytes.size());
}

SJournalContents ReadJournalFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SJournalContents c;
        c.problem = "cannot read " + path + ": " + std::strerror(errno);
        return c;
    }
    SJournalContents c = ReadJournalFd(fd);
    ::close(fd);
    return c;
}

bool ReadJournalHeader(int fd, SJournalHeader& header) {
    uint64_t size = 0, next = 0;
    return FileSize(fd, size) && ReadHeaderEntries(fd, size, header, next);
}

bool ReadJournalSummary(int fd, SJournalSummary& summary) {
    summary = SJournalSummary{};
    uint64_t size = 0, pos = 0;
    if (!FileSize(fd, size) || !ReadHeaderEntries(fd, size, summary.header, pos)) return false;
    const uint64_t limit = EntryLimit();
    uint8_t head[JournalEntryHead + 12];
    while (size - pos >= JournalEntryHead && ReadAt(fd, pos, JournalEntryHead, head)) {
        const uint32_t length = GetU32le(head + 5);
        if (std::memcmp(head, Magic, 4) != 0 || length > limit || length > size - pos - JournalEntryHead) break;
        if (head[4] == KindStep) {
            if (length < 12 || !ReadAt(fd, pos + JournalEntryHead, 12, head + JournalEntryHead)) break;
            ++summary.steps;
            summary.lastTime = uint64_t(GetU32le(head + JournalEntryHead + 4)) |
                               uint64_t(GetU32le(head + JournalEntryHead + 8)) << 32;
            summary.saved = false;
        } else if (head[4] == KindSaved) {
            std::vector<uint8_t> payload;
            uint64_t next = 0;
            SJournalSaved saved;
            if (!ReadSmallEntry(fd, size, pos, KindSaved, MaxSmallEntry, payload, next)) break;
            CByteReader in(payload.data(), payload.size());
            summary.saved = DecodeSaved(in, saved);
        } else if (head[4] != KindRecords) {
            break;
        }
        pos += JournalEntryHead + length;
    }
    return true;
}
