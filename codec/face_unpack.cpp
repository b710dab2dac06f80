#include "codec/face_unpack.h"

#include <cstring>
#include <memory>

#include "codec/bz2.h"
#include "codec/face_pack.h"
#include "codec/sector.h"

namespace {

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

FaceFailure DecodeRecord(const uint8_t* record, uint32_t size, std::unique_ptr<CImage>& image, std::string& detail) {
    if (size < FaceHeaderSize) {
        detail = "record shorter than its header";
        return FaceFailure::Malformed;
    }
    const SFaceHeader h = SFaceHeader::read(record);
    if (!PlausibleHeader(h)) {
        detail = "impossible face shape";
        return FaceFailure::Malformed;
    }
    auto decoded = std::make_unique<CImage>(h.width(), h.height(), h.bytesPerPixel);
    decoded->normalMap = h.normal();
    const uint8_t* payload = record + FaceHeaderSize;
    const uint32_t length = size - FaceHeaderSize;
    const uint64_t raw = decoded->byteSize();
    switch (h.method()) {
    case MethodRaw:
        if (length < raw) {
            detail = "raw payload shorter than the pixels";
            return FaceFailure::Malformed;
        }
        std::memcpy(decoded->data, payload, raw);
        break;
    case MethodSector:
        if (!DecompressSector(*decoded, payload, length)) {
            image = std::move(decoded);
            return FaceFailure::SectorFault;
        }
        break;
    case MethodBz2: {
        uint32_t produced = uint32_t(raw);
        if (!Bz2Decompress(payload, length, decoded->data, produced)) {
            detail = Bz2ErrorText();
            return FaceFailure::Decompression;
        }
        if (produced != raw) {
            detail = "bzip2 data shorter than the pixels";
            return FaceFailure::Malformed;
        }
        break;
    }
    default:
        detail = "unknown method " + std::to_string(h.method());
        return FaceFailure::Malformed;
    }
    image = std::move(decoded);
    return FaceFailure::None;
}
