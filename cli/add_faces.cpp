/*
 * Turns pictures and texture files into textures or faces of an open archive, and refuses by
 * throwing PlqError. AddFacesInto first checks the files, the target path and the face limit
 * against the opened document, then reads the files one by one into a texture that stands outside
 * the archive. Picture faces stay unpacked until they are packed together, and only then is the
 * target folder looked up or made and the gathered faces appended. The save comes last, so an
 * error before it leaves the archive file as it was. ImportPictureAs also serves the plain add,
 * which passes a real folder instead of a scratch one.
 */
#include "cli/add_faces.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <tuple>

#include "cli/progress.h"
#include "cli/session.h"
#include "document/document.h"
#include "codec/face_pack_pool.h"
#include "document/operations.h"
#include "io/tex_file.h"
#include "model/latin1.h"
#include "pictures/import_walk.h"
#include "pictures/picture_import.h"

namespace fs = std::filesystem;

std::pair<uint32_t, uint32_t> ParseSize(const std::string& text) {
    unsigned w = 0, h = 0;
    char x = 0, extra = 0;
    // Exactly three conversions must succeed: a fourth means trailing text, as in 256x128y. v & (v
    // - 1) is zero for a power of two: 128 & 127 is 0, while 96 & 95 is 64, so 96 is refused.
    if (std::sscanf(text.c_str(), "%u%c%u%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 64 ||
        h < 64 || w > 32768 || h > 32768 || (w & (w - 1)) || (h & (h - 1)))
        throw PlqError("invalid --size " + text + ": give WxH with powers of two from 64 up, e.g. 256x128");
    return {w, h};
}

CTexture* ImportPictureAs(const std::string& file, const std::string& name, CTexFolder& folder, const std::string& size) {
    std::unique_ptr<CImage> picture;
    std::vector<std::unique_ptr<CImage>> further;  // the other faces of a DDS cube map
    try {
        picture.reset(LoadPrimaryPicture(file, &further));
    } catch (CException* raw) {
        // The exception is thrown by pointer, so the catcher must delete it; the unique_ptr does
        // so even though the next statement throws.
        std::unique_ptr<CException> e(raw);
        throw PlqError(file + ": " + PictureExceptionText(*e) + "; nothing was saved");
    }
    if (!picture) throw PlqError("not added: " + file + " (nothing was saved)");
    uint32_t w, h;
    ProposedTextureSize(picture->width, picture->height, w, h);
    if (!size.empty()) std::tie(w, h) = ParseSize(size);
    // The width and height were read above because release() empties `picture`.
    CTexture* t = ImportPictureUnpacked(picture.release(), file, w, h, name, folder, std::move(further));
    if (!t) throw PlqError("not added: " + file + " (nothing was saved)");
    return t;
}

namespace {

struct STexturePath {
    std::string folder;  // typed, "/"-joined
    std::string name;    // stored (Latin-1)
};

STexturePath SplitTexturePath(const std::string& typed) {
    const size_t slash = typed.rfind('/');
    const std::string last = slash == std::string::npos ? typed : typed.substr(slash + 1);
    // Splitting at the last slash turns walls/old/brick into folder walls/old and name brick;
    // walls/ leaves no name and is refused.
    if (last.empty())
        throw PlqError("--into names a texture: its folders and name joined by /, e.g. walls/brick (not \"" + typed +
                       "\")");
    return {slash == std::string::npos ? std::string() : typed.substr(0, slash), CheckedName(last)};
}

// The one face of `file` (a picture, or else a texture file), outside the archive. Pictures
// leave their face unpacked.
SFace ReadFace(const std::string& file, const std::string& size, CompressionMode mode) {
    CTexFolder scratch;  // holds the file's texture until its face is taken out
    CTexture* t = IsPictureFileName(file) ? ImportPictureAs(file, "face", scratch, size) : ReadTexFile(file, scratch, mode);
    if (!t || t->faceCount != 1) throw PlqError("not added: " + file + " (nothing was saved)");
    // takeFace moves the face out before `scratch` is destroyed along with its texture.
    return t->takeFace(0);
}

}  // namespace

void AddFacesInto(const std::string& archive, const std::vector<std::string>& files, const std::string& into,
                  const std::string& size, SPlqRun& io) {
    CDocument& document = io.document;
    std::error_code ec;
    // With the error_code overload a path that cannot be queried counts as no directory, so it is
    // left to the reader to refuse.
    for (const std::string& file : files)
        if (fs::is_directory(file, ec)) throw PlqError("--into takes pictures and texture files, not the directory " + file);
    const STexturePath target = SplitTexturePath(into);
    OpenArchive(archive, io);
    // The bound is checked before anything is read or made.
    const CTexFolder* existingFolder = FindFolder(document, Utf8ToLatin1(target.folder));
    const CTexture* existing = existingFolder ? existingFolder->textures.find(target.name) : nullptr;
    // A missing folder or texture counts as 0 faces. With 250 present and 6 files the sum is 256,
    // past the limit of 255.
    const uint64_t had = existing ? existing->faceCount : 0;
    if (had + files.size() > CTexture::MaxFaces)
        throw PlqError(into + " would hold " + std::to_string(had + files.size()) + " faces (" + std::to_string(had) +
                       " and " + std::to_string(files.size()) + " added), but a texture holds at most " +
                       std::to_string(CTexture::MaxFaces) + "; nothing was saved");

    CTexture gathered;  // the new faces, in order, until the operation takes them
    std::vector<SFace*> unpacked;
    CProgress progress(io.err, io.showProgress(), files.size());
    for (const std::string& file : files) {
        progress.step(file);
        gathered.insertFace(gathered.faceCount, ReadFace(file, size, document.compressionMode));
        SFace& face = gathered.faces[gathered.faceCount - 1u];
        // The pointers refer to faces inside `gathered`, which must therefore stay in place until
        // PackFaces has run.
        if (!face.packed) unpacked.push_back(&face);
    }
    progress.finish();
    // The pictures' faces are packed together, on every core.
    for (bool packed : PackFaces(unpacked, document.compressionMode))
        if (!packed) throw PlqError("a picture could not be packed (nothing was saved)");

    CTexFolder& folder = FolderAt(document, target.folder, true);
    const CTexture* t = AppendFaces(document, folder, target.name, gathered);
    if (!t) throw PlqError("cannot add the faces to " + into + " (nothing was saved)");
    SaveArchiveOrThrow(document);
    const std::string path = Latin1ToUtf8(TexturePath(document.rootFolder, *t));
    // New faces go behind the old ones, so `had` is the index of the first: with 3 present, two
    // files print as :3 and :4.
    for (size_t i = 0; i < files.size(); ++i) io.out << files[i] << " -> " << path << ":" << had + i << "\n";
}
