#include "document/edit.h"

#include <cstring>
#include <memory>
#include <utility>

#include "codec/face_unpack.h"
#include "document/document.h"

namespace {

uint64_t FaceBytes(const SFace& f) { return f.packedSize + (f.image ? f.image->byteSize() : 0); }

uint64_t TextureBytes(const CTexture& t) {
    uint64_t bytes = sizeof(CTexture);
    for (uint32_t i = 0; i < t.faceCount; ++i) bytes += FaceBytes(t.faces[i]);
    return bytes;
}

uint64_t FolderBytes(const CTexFolder& start) {
    uint64_t bytes = 0;
    WalkFolders(start, [&](const CTexFolder& f, const std::vector<const CTexFolder*>&) {
        bytes += sizeof(CTexFolder);
        for (uint32_t i = 0; i < f.textures.count(); ++i) bytes += TextureBytes(*f.textures.at(i));
        return WalkStep::Continue;
    });
    return bytes;
}

void ReleaseFace(SFace& f) {
    delete f.image;
    delete[] f.packed;
    f = SFace{};
}

// A face kept only by the history keeps its record, not its pixels, when it has one.
void KeepRecordOnly(SFace& f) {
    if (f.packed && f.image) {
        delete f.image;
        f.image = nullptr;
    }
}

// A face back in the archive gets its pixels from its record again. Decoding a record it was
// unpacked from gives the same pixels.
void RestorePixels(SFace& f) {
    if (f.image || !f.packed) return;
    std::unique_ptr<CImage> image;
    std::string detail;
    DecodeRecord(f.packed, f.packedSize, image, detail);
    f.image = image.release();
}

// A change that holds an object while it is outside the archive: `Holds` says in which state.
class CTextureAdded : public CChange {
public:
    CTextureAdded(CTexFolder& folder, CTexture* t, bool addedNow) : folder_(folder), t_(t), inArchive_(!addedNow) {}
    ~CTextureAdded() override {
        if (!inArchive_) delete t_;
    }
    void redo() override {
        folder_.textures.insert(t_);
        t_->parent = &folder_;
        inArchive_ = true;
    }
    void undo() override {
        folder_.textures.detach(t_);
        inArchive_ = false;
    }
    uint64_t heldBytes() const override { return inArchive_ ? 0 : TextureBytes(*t_); }

protected:
    CTexFolder& folder_;
    CTexture* t_;
    bool inArchive_;
};

class CTextureDeleted : public CTextureAdded {
public:
    CTextureDeleted(CTexFolder& folder, CTexture* t) : CTextureAdded(folder, t, false) {}
    void redo() override { CTextureAdded::undo(); }
    void undo() override { CTextureAdded::redo(); }
};

class CTextureMoved : public CChange {
public:
    CTextureMoved(CTexFolder& from, CTexture* t, CTexFolder& to, std::string name)
        : from_(from), to_(to), t_(t), oldName_(t->name), newName_(std::move(name)) {}
    void redo() override { move(from_, to_, newName_); }
    void undo() override { move(to_, from_, oldName_); }
    uint64_t heldBytes() const override { return oldName_.size() + newName_.size(); }

private:
    void move(CTexFolder& a, CTexFolder& b, const std::string& name) {
        // Out of its vector before the rename, so no vector holds it under a name it is not sorted by.
        a.textures.detach(t_);
        t_->name = name;
        b.textures.insert(t_);
        t_->parent = &b;
    }
    CTexFolder& from_;
    CTexFolder& to_;
    CTexture* t_;
    std::string oldName_, newName_;
};

class CFolderAdded : public CChange {
public:
    CFolderAdded(CTexFolder& parent, CTexFolder* f, bool addedNow) : parent_(parent), f_(f), inArchive_(!addedNow) {}
    ~CFolderAdded() override {
        if (!inArchive_) delete f_;
    }
    void redo() override {
        static_cast<CTexFolder::SubfolderVector&>(parent_).insert(f_);
        inArchive_ = true;
    }
    void undo() override {
        static_cast<CTexFolder::SubfolderVector&>(parent_).detach(f_);
        inArchive_ = false;
    }
    uint64_t heldBytes() const override { return inArchive_ ? 0 : FolderBytes(*f_); }

protected:
    CTexFolder& parent_;
    CTexFolder* f_;
    bool inArchive_;
};

class CFolderDeleted : public CFolderAdded {
public:
    CFolderDeleted(CTexFolder& parent, CTexFolder* f) : CFolderAdded(parent, f, false) {}
    void redo() override { CFolderAdded::undo(); }
    void undo() override { CFolderAdded::redo(); }
};

class CFolderMoved : public CChange {
public:
    CFolderMoved(CTexFolder& from, CTexFolder* f, CTexFolder& to, std::string name)
        : from_(from), to_(to), f_(f), oldName_(f->name), newName_(std::move(name)) {}
    void redo() override { move(from_, to_, newName_); }
    void undo() override { move(to_, from_, oldName_); }
    uint64_t heldBytes() const override { return oldName_.size() + newName_.size(); }

private:
    void move(CTexFolder& a, CTexFolder& b, const std::string& name) {
        static_cast<CTexFolder::SubfolderVector&>(a).detach(f_);
        f_->name = name;
        static_cast<CTexFolder::SubfolderVector&>(b).insert(f_);
    }
    CTexFolder& from_;
    CTexFolder& to_;
    CTexFolder* f_;
    std::string oldName_, newName_;
};

class CFaceAdded : public CChange {
public:
    CFaceAdded(CTexture& t, uint8_t index, bool addedNow, const SFace& face = {})
        : t_(t), index_(index), held_(face), inArchive_(!addedNow) {}
    ~CFaceAdded() override {
        if (!inArchive_) ReleaseFace(held_);
    }
    void redo() override {
        t_.insertFace(index_, held_);
        held_ = SFace{};
        inArchive_ = true;
    }
    void undo() override {
        held_ = t_.takeFace(index_);
        inArchive_ = false;
    }
    uint64_t heldBytes() const override { return inArchive_ ? 0 : FaceBytes(held_); }

protected:
    CTexture& t_;
    uint8_t index_;
    SFace held_;
    bool inArchive_;
};

class CFaceDeleted : public CFaceAdded {
public:
    CFaceDeleted(CTexture& t, uint8_t index) : CFaceAdded(t, index, false) {}
    void redo() override { CFaceAdded::undo(); }
    void undo() override { CFaceAdded::redo(); }
};

class CFaceMoved : public CChange {
public:
    CFaceMoved(CTexture& from, uint8_t index, CTexture& to) : from_(from), to_(to), index_(index) {}
    // The face goes to the end of `to`, counted once it has left `from` (which may be `to`).
    void redo() override {
        const SFace face = from_.takeFace(index_);
        target_ = to_.faceCount;
        to_.insertFace(target_, face);
    }
    void undo() override { from_.insertFace(index_, to_.takeFace(target_)); }

private:
    CTexture& from_;
    CTexture& to_;
    uint8_t index_, target_ = 0;
};

class CFacesSwapped : public CChange {
public:
    CFacesSwapped(CTexture& t, uint8_t a, uint8_t b) : t_(t), a_(a), b_(b) {}
    void redo() override { t_.swapFaces(a_, b_); }
    void undo() override { t_.swapFaces(a_, b_); }

private:
    CTexture& t_;
    uint8_t a_, b_;
};

// The face in the archive and the one held here trade places at every undo and redo.
class CFaceReplaced : public CChange {
public:
    CFaceReplaced(CTexture& t, uint8_t index, const SFace& old) : t_(t), index_(index), held_(old) { KeepRecordOnly(held_); }
    ~CFaceReplaced() override { ReleaseFace(held_); }
    void redo() override { trade(); }
    void undo() override { trade(); }
    uint64_t heldBytes() const override { return FaceBytes(held_); }

private:
    void trade() {
        std::swap(t_.faces[index_], held_);
        RestorePixels(t_.faces[index_]);
        KeepRecordOnly(held_);
    }
    CTexture& t_;
    uint8_t index_;
    SFace held_;
};

class CContentChanged : public CChange {
public:
    explicit CContentChanged(std::string text) : other_(std::move(text)) {}
    void redo() override { std::swap(document.contentText, other_); }
    void undo() override { std::swap(document.contentText, other_); }
    uint64_t heldBytes() const override { return other_.size(); }

private:
    std::string other_;
};

class CCompressionChanged : public CChange {
public:
    explicit CCompressionChanged(CompressionMode mode) : other_(mode) {}
    void redo() override { std::swap(compressionMode, other_); }
    void undo() override { std::swap(compressionMode, other_); }

private:
    CompressionMode other_;
};

}  // namespace

CEdit::CEdit(std::string description) { step_.description = std::move(description); }

CEdit::~CEdit() {
    if (!committed_) step_.undo();
}

bool CEdit::commit() {
    committed_ = true;
    if (step_.changes.empty()) return false;
    history.push(std::move(step_));
    step_ = SHistoryStep{};
    return true;
}

void CEdit::made(std::unique_ptr<CChange> change) { step_.changes.push_back(std::move(change)); }

void CEdit::addTexture(CTexFolder& folder, CTexture* t) {
    auto c = std::make_unique<CTextureAdded>(folder, t, true);
    c->redo();
    made(std::move(c));
}

void CEdit::adoptTexture(CTexFolder& folder, CTexture* t) { made(std::make_unique<CTextureAdded>(folder, t, false)); }

void CEdit::deleteTexture(CTexFolder& folder, CTexture* t) {
    auto c = std::make_unique<CTextureDeleted>(folder, t);
    c->redo();
    made(std::move(c));
}

void CEdit::moveTexture(CTexFolder& from, CTexture* t, CTexFolder& to, const std::string& name) {
    auto c = std::make_unique<CTextureMoved>(from, t, to, name);
    c->redo();
    made(std::move(c));
}

void CEdit::addFolder(CTexFolder& parent, CTexFolder* f) {
    auto c = std::make_unique<CFolderAdded>(parent, f, true);
    c->redo();
    made(std::move(c));
}

void CEdit::adoptFolder(CTexFolder& parent, CTexFolder* f) { made(std::make_unique<CFolderAdded>(parent, f, false)); }

void CEdit::deleteFolder(CTexFolder& parent, CTexFolder* f) {
    auto c = std::make_unique<CFolderDeleted>(parent, f);
    c->redo();
    made(std::move(c));
}

void CEdit::moveFolder(CTexFolder& from, CTexFolder* f, CTexFolder& to, const std::string& name) {
    auto c = std::make_unique<CFolderMoved>(from, f, to, name);
    c->redo();
    made(std::move(c));
}

void CEdit::addFace(CTexture& t, const SFace& face) {
    auto c = std::make_unique<CFaceAdded>(t, t.faceCount, true, face);
    c->redo();
    made(std::move(c));
}

void CEdit::adoptFaces(CTexture& t, uint8_t first) {
    for (uint32_t i = first; i < t.faceCount; ++i) made(std::make_unique<CFaceAdded>(t, uint8_t(i), false));
}

void CEdit::deleteFace(CTexture& t, uint8_t index) {
    auto c = std::make_unique<CFaceDeleted>(t, index);
    c->redo();
    made(std::move(c));
}

void CEdit::moveFace(CTexture& from, uint8_t index, CTexture& to) {
    auto c = std::make_unique<CFaceMoved>(from, index, to);
    c->redo();
    made(std::move(c));
}

void CEdit::swapFaces(CTexture& t, uint8_t a, uint8_t b) {
    auto c = std::make_unique<CFacesSwapped>(t, a, b);
    c->redo();
    made(std::move(c));
}

namespace {

// A copy of what a face holds, to compare with and to bring back: its record, or its pixels
// when it has none.
SFace CopyOfFace(const SFace& face) {
    SFace copy;
    if (face.packed) {
        copy.packed = new uint8_t[face.packedSize];
        std::memcpy(copy.packed, face.packed, face.packedSize);
        copy.packedSize = face.packedSize;
    } else if (face.image) {
        copy.image = face.image->clone();
    }
    return copy;
}

bool SameFace(const SFace& copy, const SFace& face) {
    if (copy.packed || face.packed)
        return copy.packed && face.packed && copy.packedSize == face.packedSize &&
               std::memcmp(copy.packed, face.packed, face.packedSize) == 0;
    if (!copy.image || !face.image) return copy.image == face.image;
    const CImage& a = *copy.image;
    const CImage& b = *face.image;
    return a.width == b.width && a.height == b.height && a.channels == b.channels && a.normalMap == b.normalMap &&
           std::memcmp(a.data, b.data, a.byteSize()) == 0;
}

}  // namespace

void CEdit::changeFaces(CTexture& t, const std::function<void()>& work) { changeFaces(std::vector<CTexture*>{&t}, work); }

void CEdit::changeFaces(const std::vector<CTexture*>& textures, const std::function<void()>& work) {
    struct SBefore {
        CTexture* texture;
        uint8_t faceCount;
        std::vector<SFace> copies;
    };
    std::vector<SBefore> before;
    for (CTexture* t : textures) {
        SBefore b{t, t->faceCount, {}};
        for (uint32_t i = 0; i < t->faceCount; ++i) b.copies.push_back(CopyOfFace(t->faces[i]));
        before.push_back(std::move(b));
    }
    try {
        work();
    } catch (...) {
        // Back to the faces as they were: appended ones go, changed ones return to their copies.
        for (SBefore& b : before) {
            CTexture& t = *b.texture;
            while (t.faceCount > b.faceCount) t.removeFace(uint8_t(t.faceCount - 1));
            for (uint32_t i = 0; i < b.faceCount && i < t.faceCount; ++i) {
                if (SameFace(b.copies[i], t.faces[i])) continue;
                ReleaseFace(t.faces[i]);
                std::swap(t.faces[i], b.copies[i]);
                RestorePixels(t.faces[i]);
            }
            for (SFace& c : b.copies) ReleaseFace(c);
        }
        throw;
    }
    for (SBefore& b : before) {
        CTexture& t = *b.texture;
        for (uint32_t i = 0; i < b.faceCount; ++i) {
            if (i < t.faceCount && !SameFace(b.copies[i], t.faces[i]))
                made(std::make_unique<CFaceReplaced>(t, uint8_t(i), b.copies[i]));
            else
                ReleaseFace(b.copies[i]);
        }
        if (t.faceCount > b.faceCount) adoptFaces(t, b.faceCount);
    }
}

void CEdit::setContent(const std::string& text) {
    if (text == document.contentText) return;
    auto c = std::make_unique<CContentChanged>(text);
    c->redo();
    made(std::move(c));
}

void CEdit::setCompression(CompressionMode mode) {
    if (mode == compressionMode) return;
    auto c = std::make_unique<CCompressionChanged>(mode);
    c->redo();
    made(std::move(c));
}
