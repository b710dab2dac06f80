// "View Content" and "Edit Content" of the Archive menu.
#include <QStatusBar>

#include "app/content_lines.h"
#include "app/content_window.h"
#include "app/main_window.h"
#include "app/text_codec.h"
#include "app/ui_services.h"
#include "document/document.h"
#include "document/operations.h"

void TForm1::ViewArchiveCaption1Click(bool fromMenu) {
    CDocument& document = doc();
    const QStringList lines = ContentToLines(ContentText(document.contentText));
    Form2->setLines(lines);
    Form2->setEditable(false);
    // Without content text the window opens only when the menu asked for it, so other callers show
    // no empty box.
    if (!lines.isEmpty() || fromMenu) Ui().modal(*Form2);
}

void TForm1::EditArchiveCaption1Click() {
    CDocument& document = doc();
    Form2->setLines(ContentToLines(ContentText(document.contentText)));
    Form2->setEditable(true);
    // Result 1 is OK; Abort or closing the window leaves the text as it was.
    if (Ui().modal(*Form2) != 1) return;
    // Reads the rows as wrapped; LinesToContent rejoins those that end in a space.
    SetContentText(document, ContentBytes(LinesToContent(Form2->displayLines())));
    StatusBar1->showMessage("Content updated", StatusMessageMs);
}
