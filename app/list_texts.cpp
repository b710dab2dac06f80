/*
 * Builds the seven cell texts of a list row, for one face or for a whole texture. Both kinds take
 * their sizes from the same helpers, which count a missing image as zero bytes and leave the face
 * header out of the packed size. A texture's row sums over its faces, then averages dimensions and
 * ratio, while the packed size stays a total.
 */
#include "app/list_texts.h"

#include <cstdio>

#include "model/texture.h"
#include "codec/compression_texts.h"
#include "codec/face_pack.h"

namespace {

uint64_t RawSize(const SFace& f) { return f.image ? f.image->byteSize() : 0; }
// A record no longer than its header counts as 0 instead of wrapping round in the unsigned result.
uint64_t PayloadSize(const SFace& f) { return f.packedSize > FaceHeaderSize ? f.packedSize - FaceHeaderSize : 0; }

std::string Dimension(uint64_t w, uint64_t h, uint64_t c) {
    return std::to_string(w) + "*" + std::to_string(h) + "*" + std::to_string(c);
}

// A face whose record is shorter than its header shows no crc rather than bytes it does not have.
std::string CrcText(const SFace& f) {
    if (!f.packed || f.packedSize < FaceHeaderSize) return {};
    // Eight hex digits and the closing null.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", SFaceHeader::read(f.packed).crc);
    return text;
}

}  // namespace

SRowTexts FaceRowTexts(const CTexture& t, uint32_t i) {
    const SFace& f = t.faces[i];
    SRowTexts row;
    // Faces of "wall" show as "wall_0", "wall_1"; a single face keeps the plain name.
    row[0] = t.faceCount > 1 ? t.name + "_" + std::to_string(i) : t.name;
    row[1] = f.image && f.image->normalMap ? "Yes" : "No";
    row[2] = f.image ? Dimension(f.image->width, f.image->height, f.image->channels) : Dimension(0, 0, 0);
    // A face without pixels has no ratio; it shows 0%.
    const uint64_t raw = RawSize(f);
    row[3] = RatioText(raw ? FaceRatio(raw, PayloadSize(f)) : 0);
    row[4] = "this";
    row[5] = std::to_string(PayloadSize(f));
    row[6] = CrcText(f);
    return row;
}

SRowTexts TextureRowTexts(const CTexture& t) {
    uint64_t widths = 0, heights = 0, channels = 0, normals = 0, payload = 0;
    int64_t ratios = 0;
    for (uint32_t i = 0; i < t.faceCount; ++i) {
        const SFace& f = t.faces[i];
        if (f.image) {
            widths += f.image->width;
            heights += f.image->height;
            channels += f.image->channels;
            normals += f.image->normalMap ? 1 : 0;
        }
        payload += PayloadSize(f);
        const uint64_t raw = RawSize(f);
        ratios += raw ? FaceRatio(raw, PayloadSize(f)) : 10000;
    }
    if (t.faceCount) {
        // Whole-number division: widths 64, 64 and 32 give 53. A face without an image adds 0 yet
        // still counts in the divisor.
        widths /= t.faceCount;
        heights /= t.faceCount;
        channels /= t.faceCount;
        ratios /= t.faceCount;
    }
    SRowTexts row;
    row[0] = t.name;
    // A mix shows the count itself: 2 of 6 faces give "2". A texture without faces shows "No".
    row[1] = normals == 0 ? "No" : normals == t.faceCount ? "Yes" : std::to_string(normals);
    row[2] = Dimension(widths, heights, channels);
    row[3] = RatioText(ratios);
    row[4] = std::to_string(t.faceCount);
    row[5] = std::to_string(payload);
    row[6] = "";
    return row;
}
