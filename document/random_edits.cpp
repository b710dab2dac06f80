/*
 * Drives a document through a stream of random edits, each one drawn, applied through the
 * document's operations and named by a short label. A pick lists the folders afresh, chooses one
 * of them or one of their textures, and hands the result to an operation. All draws come from one
 * generator, so adding, dropping or moving a draw changes the edits that follow for the same seed.
 * A kind whose target is missing or unsuitable does nothing but still returns its label.
 */
#include "document/random_edits.h"

#include <vector>

#include "codec/face_pack.h"
#include "document/document.h"
#include "document/history.h"
#include "document/operations.h"
#include "imaging/channel_swap.h"
#include "imaging/face_transforms.h"

namespace {

// Both pointers are borrowed from the document's tree, so a list of places is good only until an
// edit changes the folders. A null parent marks the root, which callers must not rename or delete.
struct SPlace {
    CTexFolder* parent;
    CTexFolder* folder;
};

std::vector<SPlace> Folders(CDocument& document) {
    std::vector<SPlace> all;
    WalkFolders(document.rootFolder, [&](CTexFolder& f, const std::vector<CTexFolder*>& trail) {
        // The trail is read as ending with the folder itself: trail A, B gives A as B's parent,
        // trail A alone gives the root, and an empty trail is the root, with none.
        CTexFolder* parent = trail.size() >= 2 ? trail[trail.size() - 2] : trail.empty() ? nullptr : &document.rootFolder;
        all.push_back({parent, &f});
        return WalkStep::Continue;
    });
    return all;
}

}  // namespace

std::string CRandomEdits::newName() {
    // Few letters: names collide often enough to exercise the taken-name rules.
    std::string name = "t";
    const uint32_t length = 1 + below(3);
    // One to three letters from a to d allow 4 + 16 + 64 = 84 names in all.
    for (uint32_t i = 0; i < length; ++i) name += char('a' + below(4));
    return name;
}

CImage* CRandomEdits::newImage() {
    auto* image = new CImage(side_, side_, below(2) ? 4 : 3);
    // Flat runs that compress and noise that does not, so that every method gets chosen.
    const uint8_t flat = uint8_t(random_());
    const bool noisy = below(2);
    // The flat form rises by one every 16 bytes and wraps at 256: with flat 250, bytes 0 to 15
    // hold 250 and byte 96 holds 0.
    for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = noisy ? uint8_t(random_()) : uint8_t(flat + i / 16);
    return image;
}

CTexFolder* CRandomEdits::anyFolder(CTexFolder** parent) {
    const std::vector<SPlace> all = Folders(document_);
    const SPlace& p = all[below(uint32_t(all.size()))];
    if (parent) *parent = p.parent;
    return p.folder;
}

// Every texture is equally likely, however they are spread over the folders. With no textures the
// result is null and `holder` keeps its old value.
CTexture* CRandomEdits::anyTexture(CTexFolder** holder) {
    std::vector<std::pair<CTexFolder*, CTexture*>> all;
    for (const SPlace& p : Folders(document_))
        for (uint32_t i = 0; i < p.folder->textures.count(); ++i) all.push_back({p.folder, p.folder->textures.at(i)});
    if (all.empty()) return nullptr;
    const auto& pick = all[below(uint32_t(all.size()))];
    if (holder) *holder = pick.first;
    return pick.second;
}

std::string CRandomEdits::next() {
    CDocument& document = document_;
    CTexFolder* holder = nullptr;
    switch (below(17)) {
        case 0: {
            // A new texture, or faces appended to the one of that name, in one step.
            CTexture source;
            const uint32_t faces = 1 + below(2);
            for (uint32_t i = 0; i < faces; ++i) PackFace(*source.appendFace(newImage()), document.compressionMode);
            AppendFaces(document, *anyFolder(), newName(), source);
            return "add texture";
        }
        case 1:
            // The full check comes first, so no image is allocated for a texture that cannot take
            // it.
            if (CTexture* t = anyTexture(); t && !t->isFull())
                ChangeFaces(document, "Add face", *t, [&] { PackFace(*t->appendFace(newImage()), document.compressionMode); });
            return "add face";
        case 2:
            if (CTexture* t = anyTexture(&holder)) RenameTexture(document, *holder, *t, newName(), 1);
            return "rename texture";
        case 3: {
            CTexFolder* parent = nullptr;
            CTexFolder* f = anyFolder(&parent);
            if (parent) RenameFolder(document, *parent, *f, "f" + newName(), 1);
            return "rename folder";
        }
        case 4:
            CreateFolder(document, *anyFolder());
            return "create folder";
        case 5:
            if (CTexture* t = anyTexture(&holder)) MoveTexture(document, *holder, t, *anyFolder());
            return "move texture";
        case 6:
            if (CTexture* t = anyTexture(&holder)) DeleteTexture(document, *holder, *t);
            return "delete texture";
        case 7:
            if (CTexture* t = anyTexture(); t && t->faceCount) DeleteFace(document, *t, below(t->faceCount));
            return "delete face";
        case 8: {
            CTexFolder* parent = nullptr;
            CTexFolder* f = anyFolder(&parent);
            // Even a folder that could go is deleted only one time in three.
            if (parent && below(3) == 0) DeleteFolder(document, *parent, *f);
            return "delete folder";
        }
        case 9:
            if (CTexture* t = anyTexture(); t && t->faceCount) {
                const uint32_t face = below(t->faceCount);
                const bool clockwise = below(2);
                ChangeFaces(document, "Rotate", *t, [&] { rotateFace(*t, face, clockwise, document.compressionMode); });
            }
            return "rotate";
        case 10:
            if (CTexture* t = anyTexture(); t && t->faceCount) {
                const uint32_t face = below(t->faceCount);
                // The target size is fixed, 16 and 8 for the default side, whatever the face
                // measures now.
                ChangeFaces(document, "Resize", *t, [&] { resizeFace(*t, face, side_ * 2, side_, document.compressionMode); });
            }
            return "resize";
        case 11:
            if (CTexture* t = anyTexture(); t && t->faceCount) {
                const uint32_t face = below(t->faceCount);
                ChangeFaces(document, "Swap Red <-> Blue", *t, [&] { swapFaceChannels(*t, face, 0, 2, document.compressionMode); });
            }
            return "swap channels";
        case 12:
            // The setting changes before the texture is recompressed, and changes even when there
            // is no texture.
            SetCompressionMode(document, CompressionMode(below(4)));
            if (CTexture* t = anyTexture()) Recompress(document, *t);
            return "recompress";
        case 13:
            SetContentText(document, "content " + std::to_string(random_()));
            return "content";
        case 14:
            // The two indices are drawn separately and may be equal.
            if (CTexture* t = anyTexture(); t && t->faceCount > 1) SwapFaces(document, *t, below(t->faceCount), below(t->faceCount));
            return "swap faces";
        case 15:
            // The second pick may land on the same texture, which must not be merged into itself.
            if (CTexture* t = anyTexture(&holder)) {
                if (CTexture* u = anyTexture(); u && u != t) MergeTexture(document, *holder, t, *u);
            }
            return "merge";
        default:
            // Only a draw of 16 gets here; 1 and 2 undo, 0 redoes, so undo is twice as likely.
            if (below(3)) document.history.undo();
            else document.history.redo();
            return "undo or redo";
    }
}
