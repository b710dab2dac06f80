#include "app/view_state.h"

#include "archive/document.h"

SViewState viewState;

void ResetEditorState() {
    ResetProgramState();
    viewState = SViewState{};
}
