#include "app/view_state.h"

#include "document/document.h"

SViewState viewState;

void ResetEditorState() {
    ResetProgramState();
    viewState = SViewState{};
}
