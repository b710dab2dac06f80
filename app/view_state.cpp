/*
 * Holds the views' shared record and returns it to defaults.
 */
#include "app/view_state.h"

#include "imaging/normal_map.h"


SViewState viewState;

void ResetEditorState() {
    ResetNormalMapState();
    viewState = SViewState{};
}
