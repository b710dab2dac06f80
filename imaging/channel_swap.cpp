#include "imaging/channel_swap.h"

#include <utility>
#include <vector>

#include "codec/crc32.h"
#include "codec/face_pack.h"
#include "codec/face_pack_pool.h"
#include "list/byte_reader.h"
#include "list/work_cancel.h"

namespace {

// Exchanges bytes a and b of `count` groups of `stride` bytes.
void swapInGroups(uint8_t* bytes, uint64_t count, uint32_t stride, uint32_t a, uint32_t b) {
    for (uint64_t i = 0; i < count; ++i, bytes += stride) std::swap(bytes[a], bytes[b]);
}

} // namespace

bool swapPackedChannels(uint8_t* record, uint32_t size, uint32_t a, uint32_t b) {
    if (!record || size < FaceHeaderSize) return false;
    const SFaceHeader header = SFaceHeader::read(record);
    const uint32_t bpp = header.bytesPerPixel;
    if (a >= bpp || b >= bpp) return false;
    uint8_t* payload = record + FaceHeaderSize;
    const uint32_t payloadSize = size - FaceHeaderSize;
    if (header.method() == MethodRaw) {
        const uint64_t raw = header.rawSize();
        if (raw > payloadSize) return false;
        swapInGroups(payload, raw / bpp, bpp, a, b);
    } else if (header.method() == MethodSector) {
        CByteReader reader(payload, payloadSize);
        uint32_t colours = 0;
        uint32_t paletteBytes = 0;
        if (!reader.u32le(colours) || !CheckedMultiply(colours, bpp, paletteBytes) || paletteBytes > reader.remaining())
            return false;
        swapInGroups(payload + 4, colours, bpp, a, b);
    } else {
        return false;
    }
    PutU32le(record, Crc32(record + 4, size - 4));
    return true;
}

namespace {

enum class SwapResult { NotSwapped, Swapped, NeedsPacking };

// Swaps the pixels and, where it can, the record in place; a record it cannot change (bzip2)
// is left for the caller to pack anew.
SwapResult swapWithoutPacking(SFace& f, uint32_t a, uint32_t b) {
    // Decision: faces with fewer than three channels (height maps, grey with alpha) are left
    // alone; the swap commands name colour channels such faces do not have.
    if (!f.image || f.image->channels < 3 || a >= f.image->channels || b >= f.image->channels)
        return SwapResult::NotSwapped;
    f.image->swapChannels(a, b);
    if (f.packed && !swapPackedChannels(f.packed, f.packedSize, a, b)) return SwapResult::NeedsPacking;
    return SwapResult::Swapped;
}

} // namespace

bool swapFaceChannels(CTexture& texture, uint32_t face, uint32_t a, uint32_t b, CompressionMode mode) {
    if (face >= texture.faceCount) return false;
    const SwapResult result = swapWithoutPacking(texture.faces[face], a, b);
    if (result == SwapResult::NeedsPacking) PackFace(texture.faces[face], mode);
    return result != SwapResult::NotSwapped;
}

uint32_t swapTextureChannels(CTexture& texture, uint32_t a, uint32_t b, CompressionMode mode) {
    uint32_t swapped = 0;
    std::vector<SFace*> repack;
    for (uint32_t i = 0; i < texture.faceCount; ++i) {
        ThrowIfWorkCancelled();
        const SwapResult result = swapWithoutPacking(texture.faces[i], a, b);
        if (result == SwapResult::NeedsPacking) repack.push_back(&texture.faces[i]);
        if (result != SwapResult::NotSwapped) ++swapped;
    }
    PackFaces(repack, mode);
    return swapped;
}
