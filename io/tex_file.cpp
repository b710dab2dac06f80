/*
 * Moves single faces between disk files and the textures of a folder. ReadTexFile builds a
 * one-face texture, lets the version byte choose between raw pixels and a packed record, and
 * inserts the texture in the folder only once its face is complete. Writing goes the other way
 * through WriteTexRecord, which puts a face's packed record behind a version byte. ExportAll first
 * collects faces and wanted names in two lists of the same order, has PlanExport settle the paths,
 * then writes face by face, going on after a failure.
 */
#include "io/tex_file.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "model/latin1.h"
#include "model/names.h"
#include "codec/bz2.h"
#include "codec/face_pack.h"
#include "codec/face_unpack.h"
#include "codec/sector.h"
#include "io/file.h"
#include "io/replace_file.h"
#include "io/export_plan.h"
#include "list/byte_reader.h"
#include "list/messages.h"

namespace fs = std::filesystem;

namespace {

void Message(const std::string& text) { ShowMessage("message", text); }

// Version 0/1: raw pixels. False (with the message) when refused.
bool ReadRawTex(const CFile& file, uint8_t version, const std::string& path, SFace& face, CompressionMode mode) {
    uint8_t dims[8];
    if (!file.read(1, dims, 8)) return false;
    const uint32_t w = GetU32le(dims), h = GetU32le(dims + 4);
    const uint8_t channels = version == 0 ? 3 : 4;
    const uint64_t raw = uint64_t(w) * h * channels;
    // The 9 is the version byte plus the two 4-byte sides: a 64x64 picture of version 0 needs 64 *
    // 64 * 3 + 9 = 12297 bytes.
    if (uint64_t(file.size()) < raw + 9) {
        Message("file-size mismatch: " + path);
        return false;
    }
    // A record can only describe power-of-two sides, and its payload holds at most 16 MiB; such
    // pictures are refused rather than silently stored with another shape.
    if (w == 0 || h == 0 || (w & (w - 1)) || (h & (h - 1))) {
        // A power of two has a single bit set, so 64 & 63 is 0, while 96 & 95 leaves 64 and ends
        // here.
        Message("texture sides are not powers of two (" + std::to_string(w) + "x" + std::to_string(h) + "): " + path);
        return false;
    }
    if (raw > PayloadCapacity) {
        Message("texture too large (more than 16 MiB of pixels): " + path);
        return false;
    }
    face.image->allocate(w, h, channels);
    if (!file.read(9, face.image->data, uint32_t(raw))) return false;
    // Raw files bring no record, yet WriteTexRecord can only write a packed one, so the face is
    // packed on reading.
    return PackFace(face, mode);
}

// Version 2: one packed record. False (with the message) when refused.
bool ReadPackedTex(const CFile& file, const std::string& path, SFace& face) {
    const uint32_t length = file.size();
    // ReadTexFile has turned away files of 8 bytes or less, so this unsigned subtraction cannot
    // wrap.
    if (length - 9 >= PayloadCapacity) {
        Message("file-size mismatch: " + path);
        return false;
    }
    const uint32_t recordSize = length - 1;
    uint8_t* const packBuffer = RecordScratch();
    if (!file.read(1, packBuffer, recordSize)) return false;
    // Checked before decoding, so that a damaged record is reported as such and does not reach the
    // decoder.
    if (!RecordCrcMatches(packBuffer, recordSize)) {
        Message("crc failed: " + path);
        return false;
    }
    std::unique_ptr<CImage> image;
    std::string detail;
    switch (DecodeRecord(packBuffer, recordSize, image, detail)) {
    case FaceFailure::None:
    case FaceFailure::SectorFault:  // the decoder told the user; the face keeps what it decoded
        break;
    case FaceFailure::Decompression:
        Message("decompression_error: " + detail + " in " + path);
        return false;
    default:
        Message("malformed face record (" + detail + "): " + path);
        return false;
    }
    // The face arrives with the empty image ReadTexFile gave it; that one is freed before the
    // decoded image takes its place.
    delete face.image;
    face.image = image.release();
    // The face gets a copy of its own, not the scratch buffer. The bytes are those of the file, so
    // nothing is packed again.
    auto* record = new uint8_t[recordSize];
    std::memcpy(record, packBuffer, recordSize);
    face.setPacked(record, recordSize);
    return true;
}

bool WriteTexRecord(const SFace& face, const std::string& path) {
    SReplaceResult written;
    if (face.packed)
        written = ReplaceFile(path, [&](CFileSink& file) {
            // The file is one byte longer than the record, which is why ReadPackedTex reads from
            // offset 1 and takes length - 1 bytes.
            const uint8_t version = 2;
            return file.write(&version, 1) && file.write(face.packed, face.packedSize);
        });
    if (!written.ok)
        Message("unable to create file: \"" + path + "\"" + (written.reason.empty() ? "" : " (" + written.reason + ")"));
    return written.ok;
}

// The faces below `root` in Export All's order, each with the file it wants: subfolders become
// subdirectories.
void CollectExportAll(const CTexFolder& root, std::vector<const SFace*>& faces, std::vector<SExportItem>& items) {
    WalkFolders(root, [&](const CTexFolder& folder, const std::vector<const CTexFolder*>& trail) {
        std::string dir;
        // SafeFileName replaces any "/" inside a folder's name, so each step adds exactly one
        // directory level.
        for (const CTexFolder* step : trail) dir += SafeFileName(step->name) + "/";
        for (uint32_t i = 0; i < folder.textures.count(); ++i) {
            const CTexture& t = *folder.textures.at(i);
            for (uint32_t f = 0; f < t.faceCount; ++f) {
                // Both lists grow together: ExportAll uses one index for the face and its planned
                // path. The pointers hold only while the folders stay unchanged.
                faces.push_back(&t.faces[f]);
                items.push_back({dir + ExportFileName(t, f), {""}});
            }
        }
        return WalkStep::Continue;
    });
}

}  // namespace

bool LooksLikeTexFile(const std::string& path) {
    CFile file;
    uint8_t version = 0xFF;
    if (!file.open(path) || file.size() <= 8 || !file.read(0, &version, 1)) return false;
    if (version == 0 || version == 1) {
        uint8_t dims[8];
        if (!file.read(1, dims, 8)) return false;
        const uint64_t w = GetU32le(dims), h = GetU32le(dims + 4);
        // Zero needs its own test, since 0 & (0 - 1) is 0 and would pass for a power of two.
        const bool powersOfTwo = w && h && !(w & (w - 1)) && !(h & (h - 1));
        return powersOfTwo && uint64_t(file.size()) >= w * h * (version == 0 ? 3 : 4) + 9;
    }
    // The size is above 8 here, so taking 9 away cannot wrap.
    if (version != 2 || file.size() - 9 >= PayloadCapacity) return false;
    std::vector<uint8_t> record(file.size() - 1);
    return file.read(1, record.data(), uint32_t(record.size())) &&
           RecordCrcMatches(record.data(), uint32_t(record.size()));
}

CTexture* ReadTexFile(const std::string& path, CTexFolder& folder, CompressionMode mode) {
    CFile file;
    if (!file.open(path) || file.size() <= 8) return nullptr;
    const auto name = FirstFreeName(TextureNameFromPath(path),
                                    [&](const std::string& n) { return folder.textures.find(n) != nullptr; });
    if (!name) {
        Message("no free texture name for " + path);
        return nullptr;
    }
    // Owned here until the read succeeds, so every refusal below frees the texture and its face,
    // and the folder stays as it was.
    auto texture = std::make_unique<CTexture>();
    texture->name = *name;
    SFace& face = *texture->appendFace(new CImage());

    // No known version, so a read that leaves it unset ends in the version message below.
    uint8_t version = 0xFF;
    file.read(0, &version, 1);
    bool ok = false;
    if (version == 0 || version == 1)
        ok = ReadRawTex(file, version, path, face, mode);
    else if (version == 2)
        ok = ReadPackedTex(file, path, face);
    else
        Message("unexpected tex-file-version: " + std::to_string(version) + " of " + path);
    if (!ok) return nullptr;
    CTexture* stored = texture.release();
    folder.textures.insert(stored);
    return stored;
}

bool ExportFaceToTexFile(const SFace& face, const std::string& path) { return WriteTexRecord(face, path); }

std::string SafeFileName(const std::string& name) {
    std::string bytes = name;
    // Done on the Latin-1 bytes, where each character is one byte. Without the cast, a signed char
    // such as 0xE9 would be negative, count as below 0x20 and turn into "_".
    for (char& c : bytes)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '/') c = '_';
    std::string out = Latin1ToUtf8(bytes);
    if (out.empty() || out == "." || out == "..") out.insert(out.begin(), '_');
    return out;
}

std::string ExportFileName(const CTexture& texture, uint32_t face) {
    std::string name = SafeFileName(texture.name);
    // Faces count from 0: a two-face texture "door" gives "door_0" and "door_1", a one-face
    // texture just "door".
    if (texture.faceCount > 1) {
        name += '_';
        name += std::to_string(face);
    }
    return name;
}

SExportPlan PlanExportAll(const CTexFolder& root, const std::string& baseDir, ExistingFiles existing) {
    std::vector<const SFace*> faces;
    std::vector<SExportItem> items;
    // The same collecting and planning as in ExportAll, which makes its own plan again and does
    // not take this one.
    CollectExportAll(root, faces, items);
    return PlanExport(baseDir, items, existing);
}

uint32_t ExportAll(const CTexFolder& root, const std::string& baseDir, ExistingFiles existing, SExportPlan* followed) {
    std::error_code ec;
    fs::create_directories(baseDir, ec);
    if (ec || !fs::is_directory(baseDir)) {
        Message("unable to create directory");
        return 0;
    }
    std::vector<const SFace*> faces;
    std::vector<SExportItem> items;
    CollectExportAll(root, faces, items);
    // Planned once for the whole export, before the first file is written.
    const SExportPlan plan = PlanExport(baseDir, items, existing);
    uint32_t written = 0;
    std::string failedDirectory;
    for (size_t i = 0; i < faces.size(); ++i) {
        const fs::path path = plan.path(i, "");
        // A subfolder whose directory cannot be made is left out with everything below it.
        const std::string dir = path.parent_path().string();
        // The added "/" limits the match to whole directory names: after "out/a" fails, "out/a/b"
        // is skipped but "out/ab" is not.
        if (!failedDirectory.empty() && (dir == failedDirectory || dir.rfind(failedDirectory + "/", 0) == 0)) continue;
        fs::create_directories(dir, ec);
        if (ec) {
            Message("unable to create directory");
            failedDirectory = dir;
            continue;
        }
        // A face that fails has had its message and is not counted; the loop goes on with the
        // next.
        written += WriteTexRecord(*faces[i], path.string()) ? 1 : 0;
    }
    // Left untouched when the base directory could not be made.
    if (followed) *followed = plan;
    return written;
}
