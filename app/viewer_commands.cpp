// The main window's side of the texture viewer: showing and hiding it, the light mode, and
// keeping it clear of textures that commands destroyed.
#include <QAction>
#include <QTreeWidget>

#include "app/main_window.h"
#include "document/document.h"
#include "app/texture_viewer.h"
#include "app/views.h"
#include "model/folder.h"

void TForm1::connectViewer() {
    Form6->facesSwapped = [this] { RefreshList(); };
    Form6->closed = [this] {
        ViewTexture1->setChecked(false);
        ViewTexture2->setChecked(false);
    };
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { TreeView1DblClick(); });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });
}

void TForm1::ViewTexture1Click() {
    Form6->setVisible(!Form6->isVisible());
    ViewTexture1->setChecked(Form6->isVisible());
    ViewTexture2->setChecked(Form6->isVisible());
}

void TForm1::ListView1DblClick() {
    Form6->show();
    ViewTexture1->setChecked(true);
    ViewTexture2->setChecked(true);
}

void TForm1::PickNormalLight1Click() {
    Form6->SetLightMode(!Form6->lightMode);
    PickNormalLight1->setChecked(Form6->lightMode);
}

void TForm1::ViewerTexturesChanged(bool treeReplaced) { Form6->TexturesChanged(doc().rootFolder, treeReplaced); }
