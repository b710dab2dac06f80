#include <cstring>
#include <memory>

#include "codec/bz2.h"
#include "codec/crc32.h"
#include "codec/face_pack.h"
#include "codec/load_queue.h"
#include "codec/sector.h"

SLoadState loadState;

namespace {

// Every record the packer writes has 1 to 4 channels and at most 16 MiB of pixels; anything else
// is malformed and is never allocated.
// A face with a Sector fault stays, with what the decoder produced.
bool Kept(FaceFailure f) { return f == FaceFailure::None || f == FaceFailure::SectorFault; }

bool PlausibleHeader(const SFaceHeader& h) {
    const uint64_t raw = h.rawSize();
    return h.bytesPerPixel >= 1 && h.bytesPerPixel <= 4 && raw != 0 && raw <= PayloadCapacity;
}

}  // namespace

const char* FaceFailureText(FaceFailure f) {
    switch (f) {
    case FaceFailure::None: return "ok";
    case FaceFailure::Unreadable: return "face chunk cannot be read";
    case FaceFailure::CrcMismatch: return "crc mismatch";
    case FaceFailure::Malformed: return "malformed face record";
    case FaceFailure::Decompression: return "decompression failed";
    case FaceFailure::SectorFault: return "sector stream fault";
    }
    return "unknown";
}

namespace {

// A CImage over memory it does not own (the caller's reused buffer): the buffer is not released
// with it.
class CImageOver : public CImage {
public:
    CImageOver(uint8_t* pixels, const SFaceHeader& h) {
        data = pixels;
        width = h.width();
        height = h.height();
        channels = h.bytesPerPixel;
        normalMap = h.normal();
    }
    ~CImageOver() override { data = nullptr; }
};

FaceFailure CheckHeader(const uint8_t* record, uint32_t size, SFaceHeader& h, std::string& detail) {
    if (size < FaceHeaderSize) {
        detail = "record shorter than its header";
        return FaceFailure::Malformed;
    }
    h = SFaceHeader::read(record);
    if (!PlausibleHeader(h)) {
        detail = "impossible face shape";
        return FaceFailure::Malformed;
    }
    return FaceFailure::None;
}

// Decodes the payload into `decoded`, already shaped by the header.
FaceFailure DecodePayload(const SFaceHeader& h, const uint8_t* payload, uint32_t length, CImage& decoded,
                          std::string& detail) {
    const uint64_t raw = decoded.byteSize();
    switch (h.method()) {
    case MethodRaw:
        if (length < raw) {
            detail = "raw payload shorter than the pixels";
            return FaceFailure::Malformed;
        }
        std::memcpy(decoded.data, payload, raw);
        return FaceFailure::None;
    case MethodSector:
        return DecompressSector(decoded, payload, length) ? FaceFailure::None : FaceFailure::SectorFault;
    case MethodBz2: {
        uint32_t produced = uint32_t(raw);
        if (!Bz2Decompress(payload, length, decoded.data, produced)) {
            detail = Bz2ErrorText();
            return FaceFailure::Decompression;
        }
        if (produced != raw) {
            detail = "bzip2 data shorter than the pixels";
            return FaceFailure::Malformed;
        }
        return FaceFailure::None;
    }
    default:
        detail = "unknown method " + std::to_string(h.method());
        return FaceFailure::Malformed;
    }
}

}  // namespace

FaceFailure DecodeRecord(const uint8_t* record, uint32_t size, std::unique_ptr<CImage>& image, std::string& detail) {
    SFaceHeader h;
    if (const FaceFailure f = CheckHeader(record, size, h, detail); f != FaceFailure::None) return f;
    auto decoded = std::make_unique<CImage>(h.width(), h.height(), h.bytesPerPixel);
    decoded->normalMap = h.normal();
    const FaceFailure f = DecodePayload(h, record + FaceHeaderSize, size - FaceHeaderSize, *decoded, detail);
    if (Kept(f)) image = std::move(decoded);
    return f;
}

FaceFailure DecodeRecordInto(const uint8_t* record, uint32_t size, uint8_t* pixels, uint64_t capacity,
                             std::string& detail) {
    SFaceHeader h;
    if (const FaceFailure f = CheckHeader(record, size, h, detail); f != FaceFailure::None) return f;
    if (h.rawSize() > capacity) {
        detail = "impossible face shape";
        return FaceFailure::Malformed;
    }
    CImageOver decoded(pixels, h);
    return DecodePayload(h, record + FaceHeaderSize, size - FaceHeaderSize, decoded, detail);
}

namespace {

bool ChunkInsideFile(const CFile& file, uint32_t offset, uint32_t size) {
    return uint64_t(offset) + size <= file.size();
}

}  // namespace

FaceFailure UnpackCurrentFace(const CFile& file, uint32_t offset, uint32_t size, SFace& slot, std::string& detail) {
    if (!ChunkInsideFile(file, offset, size) || size == 0) return FaceFailure::Unreadable;
    std::unique_ptr<uint8_t[]> record(new uint8_t[size]);
    if (!file.readExact(offset, record.get(), size)) return FaceFailure::Unreadable;
    if (size >= FaceHeaderSize && !RecordCrcMatches(record.get(), size)) return FaceFailure::CrcMismatch;
    std::unique_ptr<CImage> image;
    const FaceFailure f = DecodeRecord(record.get(), size, image, detail);
    if (!Kept(f)) return f;
    slot.image = image.release();
    slot.packed = record.release();
    slot.packedSize = size;
    return f;
}

namespace {

// Older face format: side exponent, bytes per pixel, method, then the payload; no CRC. The face
// is converted into a current record (with its CRC) so that it is saved in the current format.
FaceFailure UnpackOlder(const CFile& file, uint32_t offset, uint32_t size, bool norm, SFace& slot,
                        std::string& detail) {
    if (!ChunkInsideFile(file, offset, size) || size < 3) return FaceFailure::Unreadable;
    const uint32_t payloadLength = size - 3;
    if (payloadLength > PayloadCapacity) {
        detail = "payload larger than 16 MiB";
        return FaceFailure::Malformed;
    }
    uint8_t old[3];
    if (!file.readExact(offset, old, 3)) return FaceFailure::Unreadable;
    if (payloadLength && !file.readExact(offset + 3, packBuffer + FaceHeaderSize, payloadLength))
        return FaceFailure::Unreadable;
    SFaceHeader h;
    h.widthLog2 = h.heightLog2 = old[0];
    h.bytesPerPixel = old[1];
    h.flags = uint8_t(old[2] | (norm ? NormalMapFlag : 0));
    if (old[2] > MethodMask) {
        detail = "unknown method " + std::to_string(old[2]);
        return FaceFailure::Malformed;
    }
    h.write(packBuffer);
    h.crc = Crc32(packBuffer + 4, 4 + payloadLength);
    h.write(packBuffer);
    const uint32_t recordSize = FaceHeaderSize + payloadLength;
    std::unique_ptr<CImage> image;
    const FaceFailure f = DecodeRecord(packBuffer, recordSize, image, detail);
    if (!Kept(f)) return f;
    auto* record = new uint8_t[recordSize];
    std::memcpy(record, packBuffer, recordSize);
    slot.image = image.release();
    slot.packed = record;
    slot.packedSize = recordSize;
    return f;
}

}  // namespace

void UnpackTexture(SResource& entry, const CFile& file, uint32_t archiveVersion, std::vector<SFaceReport>* reports) {
    CTexture& t = *entry.texture;
    while (t.faceCount) t.removeFace(uint8_t(t.faceCount - 1));
    for (uint32_t i = 0; i < entry.faceCount; ++i) {
        SFace& slot = t.faces[t.faceCount];
        slot = SFace{};
        std::string detail;
        const FaceFailure f =
            archiveVersion > 258
                ? UnpackCurrentFace(file, entry.chunkOffset[i], entry.chunkSize[i], slot, detail)
                : UnpackOlder(file, entry.chunkOffset[i], entry.chunkSize[i], entry.normFlag[i] != 0, slot, detail);
        if (f == FaceFailure::CrcMismatch) ++loadState.crcFailures;
        if (f == FaceFailure::Decompression) loadState.lastDecompressionError = detail;
        if (f == FaceFailure::Malformed) ++loadState.malformedFaces;
        if (Kept(f)) ++t.faceCount;
        if (reports) reports->push_back({i, f, detail});
    }
}
