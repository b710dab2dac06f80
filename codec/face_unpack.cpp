#include "codec/face_unpack.h"

#include <cstring>
#include <memory>

#include "codec/bz2.h"
#include "codec/face_pack.h"
#include "codec/sector.h"

namespace {

// A face with a Sector fault stays, with what the decoder produced.
bool Kept(FaceFailure f) { return f == FaceFailure::None || f == FaceFailure::SectorFault; }

// Every record the packer writes has 1 to 4 channels and at most 16 MiB of pixels; anything else
// is malformed and is never allocated.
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
        int result = 0;
        // This call's own code: another thread's failure may change the shared last code.
        if (!Bz2Decompress(payload, length, decoded.data, produced, result)) {
            detail = Bz2ErrorTextFor(result);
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
    // A faulty Sector stream leaves some pixels unpainted, and the face is kept: they must show
    // black rather than whatever the allocator's memory held before.
    if (h.method() == MethodSector) std::memset(decoded->data, 0, size_t(decoded->byteSize()));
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
