/*
 * Writes faces to disk in the formats of a fixed table, which pairs a format's name with a file
 * extension and a writer function. A caller looks the format up by name and calls its writer with
 * a texture, a face and a path. Both DDS routes, one face or a whole cube map, share one function
 * and read the same process-wide options, which must be set before writing starts.
 */
#include "cli/face_writers.h"

#include "pictures/picture_import.h"
#include "pictures/png_writer.h"
#include "io/replace_file.h"
#include "io/tex_file.h"
#include "list/messages.h"

namespace {

bool WriteTex(const CTexture&, const SFace& face, const std::string& path) { return ExportFaceToTexFile(face, path); }

bool WriteRaw(const CTexture&, const SFace& face, const std::string& path) {
    const CImage* image = face.image;
    // A face without an image skips the write and is reported like a failed one; this counts on a
    // fresh SReplaceResult being not ok.
    SReplaceResult written;
    if (image) written = ReplaceFileBytes(path, image->data, image->byteSize());
    if (!written.ok)
        ShowMessage("message", "unable to create file: \"" + path + "\"" + (written.reason.empty() ? "" : " (" + written.reason + ")"));
    return written.ok;
}

// As the editor's bitmap export: NAME.bmp, and NAME.alpha.bmp (grey) when the face has alpha.
bool WriteBmp(const CTexture&, const SFace& face, const std::string& path) {
    return face.image && ExportFaceToBitmaps(*face.image, path);
}

bool WritePng(const CTexture&, const SFace& face, const std::string& path) {
    std::string error;
    if (face.image && SavePng(*face.image, path, error)) return true;
    ShowMessage("message", "Unable to save PNG (" + error + "): " + path);
    return false;
}

bool WriteDds(const std::vector<const CImage*>& faces, const std::string& path) {
    std::string error;
    // Checked before SaveDds is called, so one missing image stops the whole cube map.
    for (const CImage* face : faces)
        if (!face) error = "a face could not be loaded";
    if (error.empty() && SaveDds(faces, path, DdsExtractOptions(), error)) return true;
    ShowMessage("message", "Unable to save DDS (" + error + "): " + path);
    return false;
}

bool WriteDdsFace(const CTexture&, const SFace& face, const std::string& path) { return WriteDds({face.image}, path); }

}  // namespace

SDdsWriteOptions& DdsExtractOptions() {
    // One object for the whole process, returned by reference so that callers can change it.
    static SDdsWriteOptions options;
    return options;
}

bool WriteDdsCube(const CTexture& texture, const std::string& path) {
    std::vector<const CImage*> faces;
    for (uint32_t f = 0; f < texture.faceCount; ++f) faces.push_back(texture.faces[f].image);
    return WriteDds(faces, path);
}

const std::vector<SFaceFormat>& FaceFormats() {
    static const std::vector<SFaceFormat> formats = {
        {"tex", "", WriteTex}, {"raw", "", WriteRaw}, {"bmp", ".bmp", WriteBmp}, {"png", ".png", WritePng},
        {"dds", ".dds", WriteDdsFace}};
    return formats;
}

const SFaceFormat* FindFaceFormat(const std::string& name) {
    for (const SFaceFormat& f : FaceFormats())
        if (name == f.name) return &f;
    return nullptr;
}
