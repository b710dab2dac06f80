#include "document/edit.h"

#include "document/work_runner.h"

#include <cstring>
#include <memory>
#include <utility>

#include "document/document.h"
#include "document/face_restore.h"
#include "list/face_memory.h"
#include "list/messages.h"
#include "list/work_cancel.h"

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
    ReleaseFaceBytes(f.packed);
    f = SFace{};
}

// A face kept only by the history keeps its record, not its pixels, when it has one.
void KeepRecordOnly(SFace& f) {
    if (f.packed && f.image) {
        delete f.image;
        f.image = nullptr;
    }
}

// Where textures and folders live in a folder, so that one set of changes serves both.
template <class Element>
struct SKind;

template <>
struct SKind<CTexture> {
    static CNamed<CVector<CTexture> >& in(CTexFolder& f) { return f.textures; }
    static void placed(CTexture* t, CTexFolder& f) { t->parent = &f; }
    static uint64_t bytes(const CTexture& t) { return TextureBytes(t); }
    static SStepFocus focus(CTexFolder& holder, CTexture* t) { return {&holder, t}; }
};

template <>
struct SKind<CTexFolder> {
    static CTexFolder::SubfolderVector& in(CTexFolder& f) { return f; }
    static void placed(CTexFolder*, CTexFolder&) {}
    static uint64_t bytes(const CTexFolder& f) { return FolderBytes(f); }
    static SStepFocus focus(CTexFolder&, CTexFolder* f) { return {f}; }
};

// A texture or folder added to `holder`; outside the archive (undone) it is held here.
template <class Element>
class CAdded : public CChange {
public:
    CAdded(CTexFolder& holder, Element* x, bool addedNow) : holder_(holder), x_(x), inArchive_(!addedNow) {}
    ~CAdded() override {
        if (!inArchive_) delete x_;
    }
    void redo() override {
        SKind<Element>::in(holder_).insert(x_);
        SKind<Element>::placed(x_, holder_);
        inArchive_ = true;
    }
    void undo() override {
        SKind<Element>::in(holder_).detach(x_);
        inArchive_ = false;
    }
    uint64_t heldBytes() const override { return inArchive_ ? 0 : SKind<Element>::bytes(*x_); }
    // The object where it is, or the folder that held it once it is gone.
    SStepFocus focus() const override { return inArchive_ ? SKind<Element>::focus(holder_, x_) : SStepFocus{&holder_}; }

private:
    CTexFolder& holder_;
    Element* x_;
    bool inArchive_;
};

// A deletion is an addition the other way round: the object is held here while it is done.
template <class Element>
class CDeleted : public CAdded<Element> {
public:
    CDeleted(CTexFolder& holder, Element* x) : CAdded<Element>(holder, x, false) {}
    void redo() override { CAdded<Element>::undo(); }
    void undo() override { CAdded<Element>::redo(); }
};

// A move between folders under a new name; a rename is a move within one folder.
template <class Element>
class CMoved : public CChange {
public:
    CMoved(CTexFolder& from, Element* x, CTexFolder& to, std::string name)
        : from_(from), to_(to), x_(x), oldName_(x->name), newName_(std::move(name)) {}
    void redo() override {
        move(from_, to_, newName_);
        done_ = true;
    }
    void undo() override {
        move(to_, from_, oldName_);
        done_ = false;
    }
    uint64_t heldBytes() const override { return oldName_.size() + newName_.size(); }
    SStepFocus focus() const override { return SKind<Element>::focus(done_ ? to_ : from_, x_); }

private:
    void move(CTexFolder& a, CTexFolder& b, const std::string& name) {
        // Out of its vector before the rename, so no vector holds it under a name it is not sorted by.
        SKind<Element>::in(a).detach(x_);
        x_->name = name;
        SKind<Element>::in(b).insert(x_);
        SKind<Element>::placed(x_, b);
    }
    CTexFolder& from_;
    CTexFolder& to_;
    Element* x_;
    std::string oldName_, newName_;
    bool done_ = true;  // made when it is recorded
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
    SStepFocus focus() const override { return {t_.parent, &t_, inArchive_ ? int(index_) : -1}; }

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
        done_ = true;
    }
    void undo() override {
        from_.insertFace(index_, to_.takeFace(target_));
        done_ = false;
    }
    SStepFocus focus() const override {
        return done_ ? SStepFocus{to_.parent, &to_, target_} : SStepFocus{from_.parent, &from_, index_};
    }

private:
    CTexture& from_;
    CTexture& to_;
    uint8_t index_, target_ = 0;
    bool done_ = false;
};

class CFacesSwapped : public CChange {
public:
    CFacesSwapped(CTexture& t, uint8_t a, uint8_t b) : t_(t), a_(a), b_(b) {}
    void redo() override { t_.swapFaces(a_, b_); }
    void undo() override { t_.swapFaces(a_, b_); }
    SStepFocus focus() const override { return {t_.parent, &t_, a_}; }

private:
    CTexture& t_;
    uint8_t a_, b_;
};

// The face in the archive and the one held here trade places at every undo and redo. The face
// that comes back is decoded from its record before anything moves, so a record that does not
// decode leaves the archive as it was. The face that leaves keeps its pixels until the whole step
// has settled: a step that fails further on trades back without decoding anything.
class CFaceReplaced : public CChange {
public:
    CFaceReplaced(CTexture& t, uint8_t index, const SFace& old) : t_(t), index_(index), held_(old) { KeepRecordOnly(held_); }
    ~CFaceReplaced() override { ReleaseFace(held_); }
    void redo() override { trade(); }
    void undo() override { trade(); }
    void settle() override { KeepRecordOnly(held_); }
    uint64_t heldBytes() const override { return FaceBytes(held_); }
    SStepFocus focus() const override { return {t_.parent, &t_}; }

private:
    void trade() {
        std::unique_ptr<CImage> pixels;
        if (!held_.image && held_.packed) pixels = RestoredPixels(held_, t_, index_);
        std::swap(t_.faces[index_], held_);
        if (pixels) t_.faces[index_].image = pixels.release();
    }
    CTexture& t_;
    uint8_t index_;
    SFace held_;
};

class CContentChanged : public CChange {
public:
    CContentChanged(std::string& content, std::string text) : content_(content), other_(std::move(text)) {}
    void redo() override { std::swap(content_, other_); }
    void undo() override { std::swap(content_, other_); }
    uint64_t heldBytes() const override { return other_.size(); }

private:
    std::string& content_;
    std::string other_;
};

class CCompressionChanged : public CChange {
public:
    CCompressionChanged(CompressionMode& setting, CompressionMode mode) : setting_(setting), other_(mode) {}
    void redo() override { std::swap(setting_, other_); }
    void undo() override { std::swap(setting_, other_); }

private:
    CompressionMode& setting_;
    CompressionMode other_;
};

}  // namespace

CEdit::CEdit(CDocument& document, std::string description) : document_(document) {
    step_.description = std::move(description);
}

CEdit::~CEdit() {
    if (committed_ || step_.changes.empty()) return;
    // Taking back may fail (a face's record that does not decode, memory running out); no
    // exception may leave a destructor. The step then stays made, as SHistoryStep::undo leaves
    // it, and goes to the history, so that the archive holds nothing the history does not know
    // of and the archive counts as modified.
    try {
        step_.undo();
        return;
    } catch (const std::exception& e) {
        ShowMessage("message", step_.description + " could not be taken back: " + e.what() +
                                   ". It stays done and can be undone from the Edit menu.");
    } catch (...) {
        ShowMessage("message", step_.description + " could not be taken back. It stays done and can be undone from the Edit menu.");
    }
    try {
        document_.history.push(std::move(step_));
    } catch (...) {
        // Nothing more can be done here; the changes stay made without a step.
    }
}

bool CEdit::commit() {
    committed_ = true;
    if (step_.changes.empty()) return false;
    document_.history.push(std::move(step_));
    step_ = SHistoryStep{};
    return true;
}

void CEdit::made(std::unique_ptr<CChange> change) { step_.changes.push_back(std::move(change)); }

template <class Change, class... Args>
void CEdit::make(Args&&... args) {
    auto change = std::make_unique<Change>(std::forward<Args>(args)...);
    change->redo();
    made(std::move(change));
}

void CEdit::addTexture(CTexFolder& folder, CTexture* t) {
    make<CAdded<CTexture>>(folder, t, true);
}

void CEdit::adoptTexture(CTexFolder& folder, CTexture* t) {
    try {
        made(std::make_unique<CAdded<CTexture>>(folder, t, false));
    } catch (...) {
        // Not recorded (no memory for the record): the texture leaves the archive again, which
        // then holds nothing the edit does not know of.
        folder.textures.detach(t);
        delete t;
        throw;
    }
}

void CEdit::deleteTexture(CTexFolder& folder, CTexture* t) {
    make<CDeleted<CTexture>>(folder, t);
}

void CEdit::moveTexture(CTexFolder& from, CTexture* t, CTexFolder& to, const std::string& name) {
    make<CMoved<CTexture>>(from, t, to, name);
}

void CEdit::addFolder(CTexFolder& parent, CTexFolder* f) {
    make<CAdded<CTexFolder>>(parent, f, true);
}

void CEdit::adoptFolder(CTexFolder& parent, CTexFolder* f) {
    try {
        made(std::make_unique<CAdded<CTexFolder>>(parent, f, false));
    } catch (...) {
        SKind<CTexFolder>::in(parent).detach(f);  // as adoptTexture
        delete f;
        throw;
    }
}

void CEdit::deleteFolder(CTexFolder& parent, CTexFolder* f) {
    make<CDeleted<CTexFolder>>(parent, f);
}

void CEdit::moveFolder(CTexFolder& from, CTexFolder* f, CTexFolder& to, const std::string& name) {
    make<CMoved<CTexFolder>>(from, f, to, name);
}

void CEdit::addFace(CTexture& t, const SFace& face) {
    make<CFaceAdded>(t, t.faceCount, true, face);
}

void CEdit::adoptFaces(CTexture& t, uint8_t first) {
    uint32_t i = first;
    try {
        for (; i < t.faceCount; ++i) made(std::make_unique<CFaceAdded>(t, uint8_t(i), false));
    } catch (...) {
        // The faces not recorded leave the texture again, as adoptTexture.
        while (t.faceCount > i) t.removeFace(uint8_t(t.faceCount - 1));
        throw;
    }
}

void CEdit::deleteFace(CTexture& t, uint8_t index) {
    make<CFaceDeleted>(t, index);
}

void CEdit::moveFace(CTexture& from, uint8_t index, CTexture& to) {
    make<CFaceMoved>(from, index, to);
}

void CEdit::swapFaces(CTexture& t, uint8_t a, uint8_t b) {
    make<CFacesSwapped>(t, a, b);
}

namespace {

// A copy of what a face holds, to compare with and to bring back: its record, or its pixels
// when it has none.
SFace CopyOfFace(const SFace& face) {
    SFace copy;
    if (face.packed) {
        copy.packed = AllocateFaceBytes(face.packedSize);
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
    // Copying the records, the command's work and comparing afterwards all take time on large
    // faces: together they are the long work of the step.
    RunWork(step_.description, WorkCancel::Offered, [&] { changeFacesInPlace(textures, work); });
}

void CEdit::changeFacesInPlace(const std::vector<CTexture*>& textures, const std::function<void()>& work) {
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
        // A cancel asked for while the last face was being made still takes the whole command back.
        ThrowIfWorkCancelled();
    } catch (...) {
        // Back to the faces as they were: appended ones go, changed ones return to their copies.
        for (SBefore& b : before) {
            CTexture& t = *b.texture;
            while (t.faceCount > b.faceCount) t.removeFace(uint8_t(t.faceCount - 1));
            for (uint32_t i = 0; i < b.faceCount && i < t.faceCount; ++i) {
                if (SameFace(b.copies[i], t.faces[i])) continue;
                std::unique_ptr<CImage> pixels;
                if (!b.copies[i].image && b.copies[i].packed) {
                    try {
                        pixels = RestoredPixels(b.copies[i], t, i);
                    } catch (...) {
                        // Better the face as the command left it than a face without pixels. It
                        // becomes a change of this edit, which the destructor tries to take back
                        // once more; failing that, the edit stays a step (with its message), so
                        // the archive never keeps a change the history does not know of.
                        keepChangedFace(t, uint8_t(i), b.copies[i]);
                        continue;
                    }
                }
                ReleaseFace(t.faces[i]);
                std::swap(t.faces[i], b.copies[i]);
                if (pixels) t.faces[i].image = pixels.release();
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

void CEdit::keepChangedFace(CTexture& t, uint8_t index, SFace& old) noexcept {
    try {
        auto change = std::make_unique<CFaceReplaced>(t, index, old);
        old = SFace{};  // the change holds the old record from here on
        made(std::move(change));
    } catch (...) {
        // Not even the record of the change fits in memory: the face stays as the command left
        // it without a step, as nothing else can be done on the way out.
    }
}

void CEdit::setContent(const std::string& text) {
    if (text == document_.contentText) return;
    make<CContentChanged>(document_.contentText, text);
}

void CEdit::setCompression(CompressionMode mode) {
    if (mode == document_.compressionMode) return;
    make<CCompressionChanged>(document_.compressionMode, mode);
}
