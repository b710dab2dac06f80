// The list's "Thumbnails" (View menu): each texture's first face, or each face of a listed
// texture, as a 64-pixel icon. Rows ask for their pictures a few at a time between events, the
// workers draw them, and each icon appears when its picture is ready.
#include <QAction>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QTimer>

#include "app/main_window.h"
#include "app/settings.h"
#include "app/thumbnails.h"
#include "app/views.h"
#include "model/folder.h"

namespace {
const char* const ThumbnailsKey = "view/thumbnails";
// Longest stretch of asking per turn of the event loop, so scrolling never waits.
constexpr qint64 AskBudgetMs = 8;
}  // namespace

void TForm1::createThumbnails() {
    thumbnails = new CThumbnailMaker(this);
    thumbnails->ready = [this](int row, const QImage& picture) { ShowThumbnail(row, picture); };
    ThumbnailTimer = new QTimer(this);
    ThumbnailTimer->setSingleShot(true);
    ThumbnailTimer->setInterval(0);
    connect(ThumbnailTimer, &QTimer::timeout, this, &TForm1::AskForThumbnails);
    Thumbnails1->setChecked(OpenSettings()->value(ThumbnailsKey, false).toBool());
    ShowThumbnailSize();
}

void TForm1::ShowThumbnailSize() {
    const bool on = Thumbnails1->isChecked();
    ListView1->setIconSize(on ? QSize(CThumbnailMaker::Side, CThumbnailMaker::Side) : QSize());
    // The name column makes room for the picture beside the name.
    QHeaderView* header = ListView1->header();
    if (on) header->resizeSection(0, std::max(header->sectionSize(0), CThumbnailMaker::Side + 100));
}

void TForm1::Thumbnails1Click() {
    OpenSettings()->setValue(ThumbnailsKey, Thumbnails1->isChecked());
    ShowThumbnailSize();
    QueueThumbnails();
}

void TForm1::QueueThumbnails() {
    if (!thumbnails) return;
    thumbnails->cancelRequests();
    thumbnailRows.clear();
    pendingThumbnails.clear();
    const int n = ListView1->topLevelItemCount();
    if (!Thumbnails1->isChecked()) {
        for (int i = 0; i < n; ++i)
            if (!ListView1->topLevelItem(i)->icon(0).isNull()) ListView1->topLevelItem(i)->setIcon(0, QIcon());
        return;
    }
    thumbnailRows.assign(size_t(n), nullptr);
    for (int i = 0; i < n; ++i) {
        const int model = ModelRow(*ListView1, i);
        if (model < 0 || model >= n) continue;
        thumbnailRows[size_t(model)] = ListView1->topLevelItem(i);
        pendingThumbnails.push_back(model);
    }
    ThumbnailTimer->start();
}

void TForm1::AskForThumbnails() {
    // The model belongs to a long command's work until it ends.
    if (busy()) {
        ThumbnailTimer->start(50);
        return;
    }
    ThumbnailTimer->setInterval(0);
    const SListSelection& ls = viewState.listSelection;
    QElapsedTimer clock;
    clock.start();
    while (!pendingThumbnails.empty() && clock.elapsed() < AskBudgetMs) {
        const int row = pendingThumbnails.front();
        pendingThumbnails.pop_front();
        const CTexture* texture = nullptr;
        uint32_t face = 0;
        if (ls.showsFaces) {
            texture = ls.texture;
            face = uint32_t(row);
        } else if (ls.folder && uint32_t(row) < ls.folder->textures.count()) {
            texture = ls.folder->textures.at(uint32_t(row));
        }
        if (texture && face < texture->faceCount) thumbnails->request(row, texture->faces[face]);
    }
    if (!pendingThumbnails.empty()) ThumbnailTimer->start();
}

void TForm1::ShowThumbnail(int row, const QImage& picture) {
    if (row < 0 || size_t(row) >= thumbnailRows.size() || !thumbnailRows[size_t(row)]) return;
    thumbnailRows[size_t(row)]->setIcon(0, QIcon(QPixmap::fromImage(picture)));
}
