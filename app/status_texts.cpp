/*
 * Builds the status-bar sentences from the model's counts and sizes. Folder and multi-texture
 * texts are summed in an STotals, while the texts for one texture or one face also read the packed
 * header for its method or checksum. A face may lack its pixels or its packed record, so these
 * pointers are tested before they are followed.
 */
#include "app/status_texts.h"

#include <algorithm>
#include <cstdio>

#include "codec/compression_texts.h"
#include "codec/face_pack.h"
#include "model/folder.h"
#include "model/texture.h"

namespace {

struct STotals {
    uint64_t textures = 0, faces = 0, packed = 0, unpacked = 0;

    void add(const CTexture& t) {
        ++textures;
        faces += t.faceCount;
        for (uint32_t i = 0; i < t.faceCount; ++i) {
            packed += t.faces[i].packedSize;
            // A face without pixels still counts as a face and with its packed size; it only adds
            // nothing here.
            if (t.faces[i].image) unpacked += t.faces[i].image->byteSize();
        }
    }
    // Calls itself for the subfolders, so the totals cover the whole tree below the folder.
    void add(const CTexFolder& folder) {
        for (uint32_t i = 0; i < folder.textures.count(); ++i) add(*folder.textures.at(i));
        for (uint32_t i = 0; i < folder.count(); ++i) add(*folder.at(i));
    }
};

// Only exactly one takes the singular; zero reads as "0 faces".
std::string Counted(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The method of a packed record, named as the Compression menu names the settings.
std::string MethodText(const SFace& face) {
    // The size test comes before the header is read, since a shorter record has no complete
    // header.
    if (!face.packed || face.packedSize < FaceHeaderSize) return "not packed";
    const char* name = MethodName(SFaceHeader::read(face.packed).method());
    return name ? name : "unknown method";
}

std::string SideText(uint64_t w, uint64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

}  // namespace

std::string SizeText(uint64_t bytes) {
    if (bytes < 1024) return Counted(bytes, "byte", "bytes");
    static const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
    double value = double(bytes) / 1024.0;
    size_t unit = 0;
    // Stops at the last unit, so larger values stay in TiB. For 1572864 bytes the value starts at
    // 1536 KiB, is divided once more and reads "1.5 MiB".
    while (value >= 1024.0 && unit + 1 < std::size(units)) {
        value /= 1024.0;
        ++unit;
    }
    // Room enough for the largest input: 2^64 bytes are 16777216.0 TiB, 14 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::string FolderStatus(const CTexFolder& folder) {
    STotals totals;
    totals.add(folder);
    // The root folder has no name of its own; the tree calls it "root".
    return (folder.name.empty() ? std::string("root") : folder.name) + ": " + Counted(totals.textures, "texture", "textures") + ", " +
           Counted(totals.faces, "face", "faces") + ", " + SizeText(totals.packed) + " packed, " +
           SizeText(totals.unpacked) + " unpacked";
}

std::string TextureStatus(const CTexture& t) {
    // Must come before the first face is read, as the loop below compares every face with it.
    if (t.faceCount == 0) return t.name + ": no faces";
    const SFace& first = t.faces[0];
    bool sameSize = true, sameChannels = true, sameMethod = true;
    uint64_t packed = 0, payload = 0, raw = 0;
    for (uint32_t i = 0; i < t.faceCount; ++i) {
        const SFace& f = t.faces[i];
        packed += f.packedSize;
        // The payload is the record without its header; the test keeps the unsigned subtraction
        // from wrapping on a short record.
        payload += f.packedSize > FaceHeaderSize ? f.packedSize - FaceHeaderSize : 0;
        if (f.image) raw += f.image->byteSize();
        // A single missing image already clears the flag. That is what allows the text below to
        // follow first.image whenever the flag is still set.
        if (!f.image || !first.image || f.image->width != first.image->width || f.image->height != first.image->height)
            sameSize = false;
        if (!f.image || !first.image || f.image->channels != first.image->channels) sameChannels = false;
        // Compares the texts, so faces that are all without a record agree on "not packed".
        if (MethodText(f) != MethodText(first)) sameMethod = false;
    }
    std::string text = t.name + ": " + Counted(t.faceCount, "face", "faces") + ", ";
    text += sameSize ? SideText(first.image->width, first.image->height) : "mixed sizes";
    text += ", ";
    text += sameChannels ? Counted(first.image->channels, "channel", "channels") : "mixed channels";
    text += ", " + (sameMethod ? MethodText(first) : "mixed methods");
    text += ", " + SizeText(packed) + " packed";
    // The ratio as the list computes it for one face: the payload against the raw pixels.
    if (raw) text += ", ratio " + RatioText(FaceRatio(raw, payload));
    return text;
}

std::string FaceStatus(const CTexture& t, uint32_t i) {
    std::string text = t.name + " face " + std::to_string(i) + ": ";
    // An index past the end, or any index in a texture without faces, ends here before the array
    // is read.
    if (i >= t.faceCount) return text + "none";
    const SFace& f = t.faces[i];
    if (f.image) {
        text += SideText(f.image->width, f.image->height) + " x " + std::to_string(f.image->channels);
        if (f.image->normalMap) text += ", normal map";
    } else {
        text += "no pixels";
    }
    text += ", " + MethodText(f);
    text += ", " + std::to_string(f.packedSize) + " / " + std::to_string(f.image ? f.image->byteSize() : 0) + " bytes";
    // The checksum is read from the header, so it is left out when the record is too short to hold
    // one.
    if (f.packed && f.packedSize >= FaceHeaderSize) {
        char crc[16];
        std::snprintf(crc, sizeof crc, "%08X", SFaceHeader::read(f.packed).crc);
        text += std::string(", CRC ") + crc;
    }
    return text;
}

std::string TexturesStatus(const std::vector<const CTexture*>& textures) {
    STotals totals;
    for (const CTexture* t : textures) totals.add(*t);
    return Counted(totals.textures, "texture", "textures") + " selected: " + Counted(totals.faces, "face", "faces") +
           ", " + SizeText(totals.packed) + " packed";
}

std::string FacesStatus(const CTexture& t, const std::vector<uint32_t>& faces) {
    uint64_t packed = 0;
    for (uint32_t i : faces)
        if (i < t.faceCount) packed += t.faces[i].packedSize;
    // The count is of the rows passed in; an index past the last face is still counted but adds no
    // bytes.
    return Counted(faces.size(), "face", "faces") + " selected: " + SizeText(packed) + " packed";
}

std::string ImportSummary(int imported, const std::vector<SSkippedFile>& skipped) {
    std::string text = std::to_string(imported) + " imported";
    if (skipped.empty()) return text;
    text += ", " + std::to_string(skipped.size()) + " skipped: ";
    // With five files skipped, three are named and " and 2 more" follows; with three or fewer the
    // tail is left out.
    const size_t named = std::min<size_t>(skipped.size(), 3);
    for (size_t i = 0; i < named; ++i) {
        if (i) text += ", ";
        text += skipped[i].name + " (" + skipped[i].reason + ")";
    }
    if (skipped.size() > named) text += " and " + std::to_string(skipped.size() - named) + " more";
    return text;
}
