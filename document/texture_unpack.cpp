/*
 * Turns the face chunks recorded for a texture into decoded images, keeping the packed record
 * beside each one. The archive version picks the path: a current record is checked and decoded as
 * read, an older one is first rebuilt as a current record. Both paths fill the slot only after
 * decoding has succeeded, so a failed face leaves it untouched. UnpackTexture runs this for each
 * recorded face and sorts the outcomes into the texture and the load state.
 */
#include "document/texture_unpack.h"

#include <cstring>
#include <memory>

#include "codec/crc32.h"
#include "codec/face_pack.h"
#include "list/face_memory.h"

namespace {

// A face with a Sector fault stays, with what the decoder produced.
bool Kept(FaceFailure f) { return f == FaceFailure::None || f == FaceFailure::SectorFault; }

// Adds in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and pass as
// inside the file.
bool ChunkInsideFile(const CFile& file, uint32_t offset, uint32_t size) {
    return uint64_t(offset) + size <= file.size();
}

}  // namespace

FaceFailure UnpackCurrentFace(const CFile& file, uint32_t offset, uint32_t size, SFace& slot, std::string& detail) {
    if (!ChunkInsideFile(file, offset, size) || size == 0) return FaceFailure::Unreadable;
    // Owns the bytes until the slot takes them over, so each early return gives them back through
    // ReleaseFaceBytes.
    std::unique_ptr<uint8_t[], void (*)(uint8_t*)> record(AllocateFaceBytes(size), ReleaseFaceBytes);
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
    // Must come before the read below, which puts the payload into the fixed scratch buffer.
    if (payloadLength > PayloadCapacity) {
        detail = "payload larger than 16 MiB";
        return FaceFailure::Malformed;
    }
    uint8_t old[3];
    if (!file.readExact(offset, old, 3)) return FaceFailure::Unreadable;
    uint8_t* const packBuffer = RecordScratch();
    // The payload lands behind the room left for the header, so the record is built in place.
    if (payloadLength && !file.readExact(offset + 3, packBuffer + FaceHeaderSize, payloadLength))
        return FaceFailure::Unreadable;
    SFaceHeader h;
    // The older format has a single exponent, so its faces are square.
    h.widthLog2 = h.heightLog2 = old[0];
    h.bytesPerPixel = old[1];
    h.flags = uint8_t(old[2] | (norm ? NormalMapFlag : 0));
    if (old[2] > MethodMask) {
        detail = "unknown method " + std::to_string(old[2]);
        return FaceFailure::Malformed;
    }
    // Written twice: the CRC covers the header from byte 4 on and the payload, so those bytes must
    // be in place before it is computed; the second write stores it.
    h.write(packBuffer);
    h.crc = Crc32(packBuffer + 4, 4 + payloadLength);
    h.write(packBuffer);
    const uint32_t recordSize = FaceHeaderSize + payloadLength;
    std::unique_ptr<CImage> image;
    const FaceFailure f = DecodeRecord(packBuffer, recordSize, image, detail);
    if (!Kept(f)) return f;
    // The slot needs its own copy, as the scratch buffer is reused for later faces.
    auto* record = AllocateFaceBytes(recordSize);
    std::memcpy(record, packBuffer, recordSize);
    slot.image = image.release();
    slot.packed = record;
    slot.packedSize = recordSize;
    return f;
}

}  // namespace

FaceFailure UnpackRecordedFace(const SResource& entry, uint32_t index, const CFile& file, uint32_t archiveVersion,
                               SFace& slot, std::string& detail) {
    if (index >= entry.faceCount) return FaceFailure::Unreadable;
    return archiveVersion > 258
               ? UnpackCurrentFace(file, entry.chunkOffset[index], entry.chunkSize[index], slot, detail)
               : UnpackOlder(file, entry.chunkOffset[index], entry.chunkSize[index], entry.normFlag[index] != 0, slot,
                             detail);
}

void UnpackTexture(SResource& entry, const CFile& file, uint32_t archiveVersion, SLoadState& loadState,
                   std::vector<SFaceReport>* reports) {
    CTexture& t = *entry.texture;
    while (t.faceCount) t.removeFace(uint8_t(t.faceCount - 1));
    for (uint32_t i = 0; i < entry.faceCount; ++i) {
        SFace slot;
        std::string detail;
        const FaceFailure f = UnpackRecordedFace(entry, i, file, archiveVersion, slot, detail);
        if (f == FaceFailure::CrcMismatch) ++loadState.crcFailures;
        if (f == FaceFailure::Decompression) loadState.lastDecompressionError = detail;
        if (f == FaceFailure::Malformed) ++loadState.malformedFaces;
        // Inserting at faceCount appends. If face 1 of 0, 1, 2 is lost, recorded face 2 becomes
        // face 1 of the texture, while lostFaces and reports keep the recorded index.
        if (Kept(f))
            t.insertFace(t.faceCount, slot);
        else
            loadState.lostFaces.push_back({&t, i, int(f)});
        if (reports) reports->push_back({i, f, detail});
    }
}
