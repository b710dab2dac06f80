#pragma once
// What the main window's views stand for: the list state, the resolved selection and the label
// editing flag. Views hold no pointers into the model; these records are resolved afresh.
#include <cstdint>
#include <string>

class CTexFolder;
class CTexture;

struct SListSelection {
    std::string path;               // node path of `folder`
    CTexFolder* folder = nullptr;   // the listed folder, or the folder of the listed texture
    CTexture* texture = nullptr;    // the texture whose faces are listed
    bool showsFaces = false;
    bool fromTree = false;          // the user last worked in the tree
    bool valid = false;
};

enum class TSelectionKind { Face = 0, Texture = 1, Folder = 2 };

struct TSelection {
    std::string path;
    CTexFolder* folder = nullptr;
    CTexFolder* subfolder = nullptr;
    CTexture* texture = nullptr;
    bool valid = false;
    uint32_t index = 0;
    TSelectionKind kind = TSelectionKind::Face;
};

struct SViewState {
    SListSelection listSelection;
    bool editingLabel = false;
};

extern SViewState viewState;

// Everything the program keeps between commands back to its start: the core's document, tree,
// load and settings, and the views' records.
void ResetEditorState();
