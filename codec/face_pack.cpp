#include "codec/face_pack.h"

#include <sys/mman.h>

#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <system_error>
#include <thread>

#include "codec/bz2.h"
#include "codec/crc32.h"
#include "codec/sector.h"
#include "list/byte_reader.h"
#include "list/face_memory.h"

namespace {

// A buffer mapped at a thread's first use and unmapped when the thread ends: like the static
// buffers of a one-thread program, its pages cost nothing until they are written, and it is no
// allocation of the heap's (which the readers' limits on copies of untrusted sizes count).
class CThreadBuffer {
public:
    explicit CThreadBuffer(size_t size) : size_(size) {}
    ~CThreadBuffer() {
        if (bytes_) ::munmap(bytes_, size_);
    }
    CThreadBuffer(const CThreadBuffer&) = delete;
    CThreadBuffer& operator=(const CThreadBuffer&) = delete;
    uint8_t* get() {
        if (!bytes_) {
            void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) throw std::bad_alloc();
            bytes_ = static_cast<uint8_t*>(p);
        }
        return bytes_;
    }

private:
    size_t size_;
    uint8_t* bytes_ = nullptr;
};

thread_local CThreadBuffer threadRecord(FaceHeaderSize + PayloadCapacity);
// Auto's Sector trial. Its bzip2 trial writes straight into the payload area of the record
// buffer, which serves as that trial's scratch buffer: when bzip2 wins, nothing needs copying.
thread_local CThreadBuffer threadSectorTrial(PayloadCapacity);

constexpr uint32_t Failed = 0xFFFFFFFFu;

bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Sector trial that never throws: it runs on its own thread in Auto mode, where an escaping
// exception (an allocation failure on a huge face) would end the program.
uint32_t TrySector(const CImage& image, uint8_t* destination) {
    try {
        return CompressSector(image, destination, PayloadCapacity, true, 2);
    } catch (const std::exception&) {
        return Failed;
    }
}

uint32_t TryBz2(const CImage& image, uint32_t rawSize, uint8_t* destination) {
    uint32_t length = PayloadCapacity;
    return Bz2Compress(image.data, rawSize, destination, length);
}

// Runs both Auto trials, on two threads when asked to and one can be started (they write
// separate buffers, read the same pixels and share nothing else), otherwise one after the other.
void RunAutoTrials(const CImage& image, uint32_t rawSize, const SPackBuffers& buffers, bool parallelTrials,
                   uint32_t& sectorSize, uint32_t& bz2Size) {
    uint8_t* bz2Out = buffers.record + FaceHeaderSize;
    sectorSize = Failed;
    if (parallelTrials) {
        try {
            std::thread sectorThread([&] { sectorSize = TrySector(image, buffers.sectorTrial); });
            bz2Size = TryBz2(image, rawSize, bz2Out);
            sectorThread.join();
            return;
        } catch (const std::system_error&) {
            // No thread available: fall through to the sequential trials.
        }
    }
    sectorSize = TrySector(image, buffers.sectorTrial);
    bz2Size = TryBz2(image, rawSize, bz2Out);
}

// Fills the payload area of buffers.record and returns {method, payload length}.
void PackPayload(const CImage& image, uint32_t rawSize, CompressionMode mode, const SPackBuffers& buffers,
                 bool parallelTrials, uint8_t& method, uint32_t& length) {
    uint8_t* payload = buffers.record + FaceHeaderSize;
    method = MethodRaw;
    length = rawSize;
    switch (mode) {
        case CompressionMode::None:
            break;
        case CompressionMode::Sector: {
            const uint32_t s = TrySector(image, payload);
            if (s != Failed && s < rawSize) {
                method = MethodSector;
                length = s;
            }
            break;
        }
        case CompressionMode::BZ2: {
            // Kept even when larger than the raw bytes; only a library failure stores raw.
            const uint32_t b = TryBz2(image, rawSize, payload);
            if (b != Failed) {
                method = MethodBz2;
                length = b;
            }
            break;
        }
        case CompressionMode::Auto: {
            uint32_t s = Failed, b = Failed;
            RunAutoTrials(image, rawSize, buffers, parallelTrials, s, b);
            method = ChooseAutoMethod(rawSize, s, b);
            if (method == MethodSector) {
                length = s;
                std::memcpy(payload, buffers.sectorTrial, s);
            } else if (method == MethodBz2) {
                length = b;  // already in place
            }
            break;
        }
    }
    if (method == MethodRaw) std::memcpy(payload, image.data, rawSize);
}

}  // namespace

SFaceHeader SFaceHeader::read(const uint8_t* bytes) {
    SFaceHeader h;
    h.crc = GetU32le(bytes);
    h.widthLog2 = bytes[4];
    h.heightLog2 = bytes[5];
    h.bytesPerPixel = bytes[6];
    h.flags = bytes[7];
    return h;
}

void SFaceHeader::write(uint8_t* bytes) const {
    PutU32le(bytes, crc);
    bytes[4] = widthLog2;
    bytes[5] = heightLog2;
    bytes[6] = bytesPerPixel;
    bytes[7] = flags;
}

uint64_t SFaceHeader::rawSize() const {
    const uint64_t w = width(), h = height();
    uint64_t pixels = 0, bytes = 0;
    if (!CheckedMultiply(w, h, pixels) || !CheckedMultiply(pixels, uint64_t(bytesPerPixel), bytes))
        return std::numeric_limits<uint64_t>::max();
    return bytes;
}

uint8_t SideLog2(uint32_t side) {
    uint8_t e = 0;
    while (e < 32 && (uint64_t(1) << e) < side) ++e;
    return e;
}

uint8_t ChooseAutoMethod(uint32_t rawSize, uint32_t sectorSize, uint32_t bz2Size) {
    uint8_t method = MethodRaw;
    uint32_t best = rawSize;
    // Strict comparisons: a tie keeps the earlier candidate, and a failed trial (0xFFFFFFFF) is
    // never smaller than anything.
    if (sectorSize < best) {
        method = MethodSector;
        best = sectorSize;
    }
    if (bz2Size < best) method = MethodBz2;
    return method;
}

bool RecordCrcMatches(const uint8_t* record, uint32_t size) {
    if (record == nullptr || size < FaceHeaderSize) return false;
    return GetU32le(record) == Crc32(record + 4, size - 4);
}

bool Packable(const CImage* image) {
    if (image == nullptr || image->data == nullptr) return false;
    if (image->channels < 1 || image->channels > 4) return false;
    if (!IsPowerOfTwo(image->width) || !IsPowerOfTwo(image->height)) return false;
    // Decision for faces above the payload capacity: refused in every mode, so that raw storage
    // (the fallback of every method) always fits and no buffer is ever overrun.
    return image->byteSize() <= PayloadCapacity;
}

uint8_t* RecordScratch() { return threadRecord.get(); }

bool PackFace(SFace& face, CompressionMode mode) {
    return PackFace(face, mode, SPackBuffers{RecordScratch(), threadSectorTrial.get()}, true);
}

bool PackFace(SFace& face, CompressionMode mode, const SPackBuffers& buffers, bool parallelTrials) {
    const CImage* image = face.image;
    face.setPacked(nullptr, 0);
    if (!Packable(image)) return false;
    const uint32_t rawSize = uint32_t(image->byteSize());
    uint8_t* recordBuffer = buffers.record;

    uint8_t method = MethodRaw;
    uint32_t length = 0;
    PackPayload(*image, rawSize, mode, buffers, parallelTrials, method, length);

    SFaceHeader header;
    header.widthLog2 = SideLog2(image->width);
    header.heightLog2 = SideLog2(image->height);
    header.bytesPerPixel = image->channels;
    header.setMethod(method, image->normalMap);
    header.write(recordBuffer);
    header.crc = Crc32(recordBuffer + 4, 4 + size_t(length));
    header.write(recordBuffer);

    const uint32_t recordSize = FaceHeaderSize + length;
    auto* record = AllocateFaceBytes(recordSize);
    std::memcpy(record, recordBuffer, recordSize);
    face.setPacked(record, recordSize);
    return true;
}
