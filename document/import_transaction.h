#pragma once
// CImportTransaction: one import (pictures, a drop, texture files, a cube map, DDS files, another
// archive, plq add) as one transaction on a document. The command makes it before it puts
// anything into the archive and hands it each texture it puts into a folder, each folder it
// creates and the faces it appends to a texture that was there, right after each is in. commit()
// makes all of it one undoable step ("Import brick", "Import 3 textures").
//
// A transaction that ends without commit() (a cancel, memory running out, a reader's CException*,
// any exception at all) takes everything it was handed out of the archive again and frees it, and
// leaves no step: the archive is as it was before the import. The destructor throws nothing; it
// runs while the command's exception is on its way to the top.
//
// An addition that cannot be recorded (no memory for the record) takes its object out of the
// archive again before the exception goes on, so the archive never holds something the
// transaction does not know of.
#include <cstdint>
#include <functional>
#include <string>

#include "document/edit.h"
#include "document/operations.h"
#include "model/folder.h"

class CImportTransaction {
public:
    explicit CImportTransaction(CDocument& document);
    ~CImportTransaction() = default;  // an uncommitted CEdit takes its changes back
    CImportTransaction(const CImportTransaction&) = delete;
    CImportTransaction& operator=(const CImportTransaction&) = delete;

    // Texture `t`, which the command has just inserted into `folder`.
    void addTexture(CTexFolder& folder, CTexture* t);
    // Folder `f`, which the command has just inserted into `parent` (with whatever it holds).
    void addFolder(CTexFolder& parent, CTexFolder* f);
    // The faces of `t` from `first` on, which the command has just appended to it.
    void addFaces(CTexture& t, uint8_t first);

    // What the transaction holds so far, in the order it was handed (for the views to select).
    const SImported& imported() const { return imported_; }
    bool empty() const { return edit_.empty(); }

    // Makes what was handed one step, named by `describe` or else by ImportDescription. False
    // when nothing was imported (no step). Afterwards the transaction takes nothing back.
    bool commit(const std::string& describe = {});

private:
    void added();

    CEdit edit_;
    SImported imported_;
};

// A test hook: `hook` runs each time an import has handed something to its transaction, with the
// number handed so far in this transaction. What it throws goes on through the command exactly as
// a reader's exception at the next picture would; tests throw std::bad_alloc from it to see that
// the import is taken back whole. An empty function removes it.
void SetImportAdditionHook(std::function<void(uint32_t additions)> hook);
