#include "document/recovery_journal.h"

#include <cstring>
#include <fstream>

#include "codec/crc32.h"
#include "list/byte_reader.h"

namespace {

constexpr uint8_t Magic[4] = {'P', 'J', 'E', '1'};
constexpr uint8_t KindHeader = 1;
constexpr uint8_t KindStep = 2;
// Deeper folder trees than this are no archive the editor made; the reader refuses them rather
// than recursing without bound.
constexpr int MaxFolderDepth = 256;

class COut {
public:
    void u8(uint8_t v) { bytes.push_back(v); }
    void u32(uint32_t v) {
        uint8_t b[4];
        PutU32le(b, v);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void u64(uint64_t v) {
        u32(uint32_t(v));
        u32(uint32_t(v >> 32));
    }
    void raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void str(const std::string& s) {
        u32(uint32_t(s.size()));
        raw(s.data(), s.size());
    }
    void blob(const std::vector<uint8_t>& v) {
        u32(uint32_t(v.size()));
        raw(v.data(), v.size());
    }
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Entry(uint8_t kind, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out(JournalEntryHead + payload.size());
    std::memcpy(out.data(), Magic, 4);
    out[4] = kind;
    PutU32le(out.data() + 5, uint32_t(payload.size()));
    std::memcpy(out.data() + JournalEntryHead, payload.data(), payload.size());
    PutU32le(out.data() + 9, Crc32(payload.data(), payload.size()));
    return out;
}

void EncodeFolder(COut& out, const SJournalFolder& folder) {
    out.u32(uint32_t(folder.textures.size()));
    for (const SJournalTexture& t : folder.textures) {
        out.str(t.name);
        out.u8(uint8_t(t.faces.size()));
        for (uint32_t id : t.faces) out.u32(id);
    }
    out.u32(uint32_t(folder.folders.size()));
    for (const SJournalFolder& f : folder.folders) {
        out.str(f.name);
        EncodeFolder(out, f);
    }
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

bool Blob(CByteReader& in, std::vector<uint8_t>& v) {
    uint32_t n = 0;
    if (!in.u32le(n)) return false;
    const uint8_t* p = in.take(n);
    if (!p) return false;
    v.assign(p, p + n);
    return true;
}

bool DecodeFolder(CByteReader& in, SJournalFolder& folder, int depth) {
    if (depth > MaxFolderDepth) return false;
    uint32_t textures = 0;
    if (!in.u32le(textures)) return false;
    // Each texture takes at least 5 bytes: a count that promises more is damage.
    if (textures > in.remaining() / 5) return false;
    folder.textures.resize(textures);
    for (SJournalTexture& t : folder.textures) {
        uint8_t faces = 0;
        if (!Str(in, t.name) || !in.u8(faces) || faces > in.remaining() / 4) return false;
        t.faces.resize(faces);
        for (uint32_t& id : t.faces)
            if (!in.u32le(id)) return false;
    }
    uint32_t folders = 0;
    if (!in.u32le(folders) || folders > in.remaining() / 8) return false;
    folder.folders.resize(folders);
    for (SJournalFolder& f : folder.folders)
        if (!Str(in, f.name) || !DecodeFolder(in, f, depth + 1)) return false;
    return true;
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

bool DecodeStep(CByteReader& in, SJournalStep& s) {
    uint32_t records = 0;
    if (!in.u32le(s.number) || !U64(in, s.time) || !in.u32le(records)) return false;
    if (records > in.remaining() / 9) return false;
    for (uint32_t i = 0; i < records; ++i) {
        auto r = std::make_shared<SJournalRecord>();
        uint8_t form = 0;
        if (!in.u32le(r->id) || !in.u8(form) || form > 1) return false;
        r->pixels = form == 1;
        if (r->pixels) {
            uint8_t normal = 0;
            if (!in.u32le(r->width) || !in.u32le(r->height) || !in.u8(r->channels) || !in.u8(normal)) return false;
            r->normalMap = normal != 0;
        }
        if (!Blob(in, r->bytes)) return false;
        if (r->pixels && uint64_t(r->width) * r->height * r->channels != r->bytes.size()) return false;
        s.records.push_back(std::move(r));
    }
    return Str(in, s.content) && DecodeFolder(in, s.root, 0) && in.atEnd();
}

// The entry at `pos`: its kind and payload, or false when it is not whole and undamaged.
bool EntryAt(const uint8_t* data, size_t size, size_t pos, uint8_t& kind, CByteReader& payload, size_t& next) {
    CByteReader in(data, size);
    if (!in.seek(pos)) return false;
    const uint8_t* head = in.take(JournalEntryHead);
    if (!head || std::memcmp(head, Magic, 4) != 0) return false;
    kind = head[4];
    const uint32_t length = GetU32le(head + 5);
    if (length > MaxEntryPayload) return false;
    const uint8_t* body = in.take(length);
    if (!body) return false;
    // A torn length field spans other bytes, whose CRC does not match; a damaged kind byte names
    // an entry the reader does not expect there.
    if (Crc32(body, length) != GetU32le(head + 9)) return false;
    payload = CByteReader(body, length);
    next = in.position();
    return true;
}

// Whole step entries that lie anywhere after `from`, found by their magic.
uint32_t WholeStepsFrom(const uint8_t* data, size_t size, size_t from) {
    uint32_t count = 0;
    for (size_t pos = from; pos + JournalEntryHead <= size; ++pos) {
        if (std::memcmp(data + pos, Magic, 4) != 0) continue;
        uint8_t kind = 0;
        size_t next = 0;
        CByteReader payload(nullptr, 0);
        if (EntryAt(data, size, pos, kind, payload, next) && kind == KindStep) {
            ++count;
            pos = next - 1;
        }
    }
    return count;
}

}  // namespace

std::vector<uint8_t> EncodeJournalHeader(const SJournalHeader& h) {
    COut out;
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
    return Entry(KindHeader, out.bytes);
}

std::vector<uint8_t> EncodeJournalStep(const SJournalStep& s) {
    COut out;
    out.u32(s.number);
    out.u64(s.time);
    out.u32(uint32_t(s.records.size()));
    for (const auto& r : s.records) {
        out.u32(r->id);
        out.u8(r->pixels ? 1 : 0);
        if (r->pixels) {
            out.u32(r->width);
            out.u32(r->height);
            out.u8(r->channels);
            out.u8(r->normalMap ? 1 : 0);
        }
        out.blob(r->bytes);
    }
    out.str(s.content);
    EncodeFolder(out, s.root);
    return Entry(KindStep, out.bytes);
}

SJournalContents ReadJournalBytes(const uint8_t* data, size_t size) {
    SJournalContents c;
    uint8_t kind = 0;
    size_t pos = 0;
    CByteReader payload(nullptr, 0);
    if (!EntryAt(data, size, 0, kind, payload, pos) || kind != KindHeader || !DecodeHeader(payload, c.header)) {
        c.problem = "not a recovery journal, or its header is damaged";
        return c;
    }
    c.readable = true;
    while (pos < size) {
        size_t next = 0;
        SJournalStep step;
        if (!EntryAt(data, size, pos, kind, payload, next) || kind != KindStep || !DecodeStep(payload, step) ||
            step.number != c.steps + 1) {
            c.lostSteps = 1 + WholeStepsFrom(data, size, pos + 1);
            break;
        }
        for (const auto& r : step.records) c.records[r->id] = r;
        step.records.clear();
        c.last = std::move(step);
        c.lastTime = c.last.time;
        c.steps = c.last.number;
        pos = next;
    }
    return c;
}

SJournalContents ReadJournalFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SJournalContents c;
        c.problem = "cannot read " + path;
        return c;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadJournalBytes(bytes.data(), bytes.size());
}

bool ReadJournalHeader(const std::string& path, SJournalHeader& header) {
    std::ifstream in(path, std::ios::binary);
    uint8_t head[JournalEntryHead];
    if (!in.read(reinterpret_cast<char*>(head), JournalEntryHead)) return false;
    const uint32_t length = GetU32le(head + 5);
    if (length > (1u << 20)) return false;  // a header is a path and a few numbers
    std::vector<uint8_t> bytes(head, head + JournalEntryHead);
    bytes.resize(JournalEntryHead + length);
    if (!in.read(reinterpret_cast<char*>(bytes.data() + JournalEntryHead), length)) return false;
    uint8_t kind = 0;
    size_t next = 0;
    CByteReader payload(nullptr, 0);
    return EntryAt(bytes.data(), bytes.size(), 0, kind, payload, next) && kind == KindHeader &&
           DecodeHeader(payload, header);
}
