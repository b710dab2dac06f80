// "Create NormalMap" and "Create HeightMap": the normal-map editor chooses the parameters and
// fills the result store; the results become new faces of the texture (one face was selected)
// or of a new texture beside it (a whole texture was selected).
#include "app/main_window.h"
#include "app/normal_map_editor.h"
#include "app/ui_services.h"
#include "document/document.h"
#include "document/operations.h"
#include "imaging/height_field.h"
#include "imaging/normal_map.h"
#include "imaging/normal_map_store.h"
#include "model/folder.h"

void TForm1::CreateNormalMap1Click() { CreateDerivedMaps(true); }

void TForm1::CreateHeightMap1Click() { CreateDerivedMaps(false); }

void TForm1::CreateDerivedMaps(bool normalMode) {
    CDocument& document = doc();
    const TSelection s = GetSelection();
    if (!s.valid || s.kind == TSelectionKind::Folder || !s.texture || !s.folder || s.texture->faceCount == 0) return;
    const bool wholeTexture = s.kind == TSelectionKind::Texture;
    if (!wholeTexture && s.index >= s.texture->faceCount) return;

    SNormalMapParameters& p = normalMapParameters;
    p.editFace = wholeTexture ? SNormalMapParameters::AllFaces : uint16_t(s.index);
    p.editTexture = s.texture;
    p.light = SFloat3{1.0f, 1.0f, 1.0f};
    p.normalMode = normalMode;
    const int result = Ui().modal(*Form4);
    // The parameters name the texture only while the window is open.
    p.editTexture = nullptr;
    if (result != 1) return;

    StoreDerivedMaps(document, *s.folder, *s.texture, wholeTexture, normalMode, normalMapOutput);
    RefreshTree();
    RefreshList();
    ViewerTexturesChanged();
}
