#pragma once
// CEdit: one operation on a document while it is being made. Each member makes one small
// change at once and records how to take it back; commit() hands the whole to its history as one
// undoable step. An edit that is not committed (a rule refused half-way, an exception) is taken
// back when it is destroyed, so the archive never keeps half an operation.
//
// Objects are never copied: a deleted texture, folder or face stays alive in the history, and a
// face whose pixels a command changes leaves its old packed record there (not its pixels; they
// are decoded again from the record when the change is undone).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codec/face_pack.h"
#include "document/history.h"
#include "model/folder.h"

class CDocument;

class CEdit {
public:
    CEdit(CDocument& document, std::string description);
    ~CEdit();
    CEdit(const CEdit&) = delete;
    CEdit& operator=(const CEdit&) = delete;

    bool empty() const { return step_.changes.empty(); }
    void setDescription(std::string description) { step_.description = std::move(description); }
    // Hands the changes to the history as one step; nothing when there are none. True when a
    // step was added.
    bool commit();

    // Textures. A texture added is owned by the archive from then on; its name must be free.
    void addTexture(CTexFolder& folder, CTexture* t);
    // Records a texture that an import has already put into `folder`. When it cannot be recorded
    // (memory), the texture leaves the folder and is freed before the exception goes on.
    void adoptTexture(CTexFolder& folder, CTexture* t);
    void deleteTexture(CTexFolder& folder, CTexture* t);
    // Moves t from `from` to `to` (which may be `from`: a rename) under `name`, which must be free.
    void moveTexture(CTexFolder& from, CTexture* t, CTexFolder& to, const std::string& name);

    // Folders, the same way.
    void addFolder(CTexFolder& parent, CTexFolder* f);
    // Records a folder that an import has already put into `parent`; the same on failure.
    void adoptFolder(CTexFolder& parent, CTexFolder* f);
    void deleteFolder(CTexFolder& parent, CTexFolder* f);
    void moveFolder(CTexFolder& from, CTexFolder* f, CTexFolder& to, const std::string& name);

    // Faces. A face added is owned by the texture from then on; the texture must not be full.
    void addFace(CTexture& t, const SFace& face);
    // Records faces an import or a command has already appended to t, from `first` on; on
    // failure the faces not recorded leave t again.
    void adoptFaces(CTexture& t, uint8_t first);
    void deleteFace(CTexture& t, uint8_t index);
    // Moves face `index` of `from` to the end of `to`.
    void moveFace(CTexture& from, uint8_t index, CTexture& to);
    void swapFaces(CTexture& t, uint8_t a, uint8_t b);
    // Runs `work`, which may change the pixels of t's faces in place (packing each changed face
    // anew) and append faces. The old records of the faces it changed stay in the history; faces
    // whose records come out the same are no change.
    void changeFaces(CTexture& t, const std::function<void()>& work);
    void changeFaces(const std::vector<CTexture*>& textures, const std::function<void()>& work);

    // The archive's content text and the program's compression setting.
    void setContent(const std::string& text);
    void setCompression(CompressionMode mode);
    // The step changes a setting, not the archive: it does not make the archive modified.
    void settingOnly() { step_.changesArchive = false; }

private:
    void changeFacesInPlace(const std::vector<CTexture*>& textures, const std::function<void()>& work);
    // Records face `index` of t, changed by a command that failed, as replacing `old` (taken).
    void keepChangedFace(CTexture& t, uint8_t index, SFace& old) noexcept;
    void made(std::unique_ptr<CChange> change);  // records a change that has been made
    template <class Change, class... Args>
    void make(Args&&... args);  // makes a change and records it

    CDocument& document_;
    SHistoryStep step_;
    bool committed_ = false;
};
