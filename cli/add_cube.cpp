/*
 * Turns one or six pictures into a single six-face texture and saves the archive. AddCubeMap
 * checks the arguments and loads the faces before it opens the archive, then settles folder and
 * name, imports, packs and commits. Saving comes last, so each failure before it throws PlqError
 * with the archive file not yet written by this function.
 */
#include "cli/add_cube.h"

#include <memory>

#include "cli/add_faces.h"
#include "cli/session.h"
#include "codec/face_pack_pool.h"
#include "document/document.h"
#include "document/import_transaction.h"
#include "document/operations.h"
#include "model/latin1.h"
#include "model/names.h"
#include "pictures/cube_pictures.h"

namespace {

// --name, else the file names without their direction word, else "cube".
std::string CubeName(const std::vector<std::string>& files, const SCubeAddOptions& options) {
    if (!options.name.empty()) return CheckedName(options.name);
    return CubeTextureName(files[0]);
}

// Returns `name` itself when the folder does not have it yet. A taken name throws unless `rename`
// is set, and then the first free variant is used, or an error thrown if there is none.
std::string FreeName(const std::string& name, CTexFolder& folder, bool rename) {
    const auto taken = [&](const std::string& n) { return folder.textures.find(n) != nullptr; };
    if (!taken(name)) return name;
    if (!rename)
        throw PlqError("a texture named " + Latin1ToUtf8(name) +
                       " exists already (give --rename for the next free name, or a free one with --name); "
                       "nothing was saved");
    const auto free = FirstFreeName(name, taken);
    if (!free) throw PlqError("no free name for " + Latin1ToUtf8(name) + "; nothing was saved");
    return *free;
}

}  // namespace

void AddCubeMap(const std::string& archive, const std::vector<std::string>& files, const SCubeAddOptions& options,
                SPlqRun& io) {
    CDocument& document = io.document;
    if (files.size() != 1 && files.size() != 6)
        throw PlqError("--cube takes one picture (a cross or a strip) or six named by their directions, not " +
                       std::to_string(files.size()));
    // 0 stands for no size given; it is replaced by a proposal from the first face's width once
    // the pictures are loaded.
    uint32_t side = 0;
    if (!options.size.empty()) {
        const auto [w, h] = ParseSize(options.size);
        if (w != h) throw PlqError("the faces of a cube map are square: --size " + options.size + " is not");
        side = w;
    }
    std::string reason;
    std::vector<std::unique_ptr<CImage>> faces = LoadCubeFaces(files, reason);
    if (faces.empty()) throw PlqError("not a cube map: " + reason + "; nothing was saved");
    if (side == 0) side = ProposedCubeSide(faces[0]->width);

    OpenArchive(archive, io);
    CTexFolder& folder = FolderAt(document, options.folder, true);
    const std::string name = FreeName(CubeName(files, options), folder, options.rename);
    CImportTransaction transaction(io.document);
    CTexture* t = ImportCubeUnpacked(faces, side, name, folder, reason);
    if (!t) throw PlqError("not added: " + reason + " (nothing was saved)");
    transaction.addTexture(folder, t);
    std::vector<SFace*> unpacked;
    // These point into the texture's own faces, so the face list must not change until packing is
    // done.
    for (uint32_t i = 0; i < t->faceCount; ++i) unpacked.push_back(&t->faces[i]);
    // PackFaces reports one result per face, and a single failure stops the import before the
    // commit.
    for (bool packed : PackFaces(unpacked, document.compressionMode))
        if (!packed) throw PlqError("a face could not be packed (nothing was saved)");
    transaction.commit();
    SaveArchiveOrThrow(document);
    // With six files only the first is named, followed by dots.
    io.out << (files.size() == 1 ? files[0] : files[0] + " ...") << " -> " << Latin1ToUtf8(TexturePath(document.rootFolder, *t))
           << " (cube map, 6 faces of " << side << " x " << side << ")\n";
}
