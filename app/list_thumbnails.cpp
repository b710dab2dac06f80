// The list's "Thumbnails" (View menu): each texture's first face, or each face of a listed
// texture, as a 64-pixel icon. Every row gets an icon of that size at once (a blank one while its
// picture is drawn, the dashed tile for a texture without faces), so the rows are as high as
// they stay and the names never move when pictures arrive. Rows ask for their pictures between
// events, the rows in view first, and only as many at a time as keep the workers busy: a row
// scrolled away before its turn waits behind the ones that came into view.
#include <QAction>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QTimer>
#include <utility>

#include "app/main_window.h"
#include "app/node_icons.h"
#include "app/settings.h"
#include "app/thumbnails.h"
#include "app/views.h"
#include "model/folder.h"

namespace {
const char* const ThumbnailsKey = "view/thumbnails";
// Longest stretch of asking per turn of the event loop, so scrolling never waits.
constexpr qint64 AskBudgetMs = 8;
// The key (ThumbnailKey) of the face whose picture a row shows or waits for.
constexpr int ThumbnailKeyRole = 0x0130;
constexpr int Side = CThumbnailMaker::Side;

const QIcon& WaitingIcon() {
    static const QIcon icon = [] {
        QPixmap blank(Side, Side);
        blank.fill(Qt::transparent);
        return QIcon(blank);
    }();
    return icon;
}

const QIcon& NoFacesIcon() {
    static const QIcon icon(EmptyTexturePixmap(Side));
    return icon;
}

bool Shows(const QTreeWidgetItem* row, const QIcon& icon) { return row->icon(0).cacheKey() == icon.cacheKey(); }

void SetRowIcon(QTreeWidgetItem* row, const QIcon& icon, const QByteArray& key) {
    if (!Shows(row, icon)) row->setIcon(0, icon);
    if (row->data(0, ThumbnailKeyRole).toByteArray() != key) row->setData(0, ThumbnailKeyRole, key);
    // The row is the thumbnail's height, without the style's margin around an icon; without
    // thumbnails the style decides again.
    const QVariant height = icon.isNull() ? QVariant() : QVariant(QSize(-1, Side));
    if (row->data(0, Qt::SizeHintRole) != height) row->setData(0, Qt::SizeHintRole, height);
}

// The face a list row's thumbnail shows: the texture's first face, or the listed face.
const SFace* ThumbnailFace(const SListSelection& ls, int row) {
    const CTexture* texture = nullptr;
    uint32_t face = 0;
    if (ls.showsFaces) {
        texture = ls.texture;
        face = uint32_t(row);
    } else if (ls.folder && uint32_t(row) < ls.folder->textures.count()) {
        texture = ls.folder->textures.at(uint32_t(row));
    }
    return texture && face < texture->faceCount ? &texture->faces[face] : nullptr;
}

// The list rows (in display order) from the first to the last one in view; none when first > last.
std::pair<int, int> RowsInView(const QTreeWidget& list) {
    const QRect area = list.viewport()->rect();
    const QModelIndex top = list.indexAt(QPoint(0, area.top()));
    if (!top.isValid()) return {0, -1};
    const QModelIndex bottom = list.indexAt(QPoint(0, area.bottom()));
    return {top.row(), bottom.isValid() ? bottom.row() : list.topLevelItemCount() - 1};
}

}  // namespace

void TForm1::createThumbnails() {
    thumbnails = new CThumbnailMaker(this);
    thumbnails->ready = [this](int row, const QImage& picture) { ShowThumbnail(row, picture); };
    ThumbnailTimer = new QTimer(this);
    ThumbnailTimer->setSingleShot(true);
    ThumbnailTimer->setInterval(0);
    connect(ThumbnailTimer, &QTimer::timeout, this, &TForm1::AskForThumbnails);
    // A worker done makes room for the next request.
    thumbnails->workerFree = [this] {
        if (!pendingThumbnails.empty() && !ThumbnailTimer->isActive()) ThumbnailTimer->start();
    };
    Thumbnails1->setChecked(OpenSettings()->value(ThumbnailsKey, false).toBool());
    ShowThumbnailSize();
}

void TForm1::ShowThumbnailSize() {
    const bool on = Thumbnails1->isChecked();
    ListView1->setIconSize(on ? QSize(Side, Side) : QSize());
    // The name column makes room for the picture beside the name.
    QHeaderView* header = ListView1->header();
    if (on) header->resizeSection(0, std::max(header->sectionSize(0), Side + 100));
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
    thumbnailDue.clear();
    pendingThumbnails.clear();
    const int n = ListView1->topLevelItemCount();
    if (!Thumbnails1->isChecked()) {
        for (int i = 0; i < n; ++i) SetRowIcon(ListView1->topLevelItem(i), QIcon(), {});
        return;
    }
    thumbnailRows.assign(size_t(n), nullptr);
    thumbnailDue.assign(size_t(n), false);
    const SListSelection& ls = viewState.listSelection;
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* row = ListView1->topLevelItem(i);
        const int model = ModelRow(*ListView1, i);
        if (model < 0 || model >= n) continue;
        thumbnailRows[size_t(model)] = row;
        const SFace* face = ThumbnailFace(ls, model);
        if (!face || !HasThumbnailPixels(*face)) {
            SetRowIcon(row, NoFacesIcon(), {});
            continue;
        }
        // A row that shows this face's picture already keeps it: a refresh does not blink.
        const QByteArray key = ThumbnailKey(*face);
        if (!key.isEmpty() && row->data(0, ThumbnailKeyRole).toByteArray() == key && !Shows(row, WaitingIcon()))
            continue;
        SetRowIcon(row, WaitingIcon(), key);
        thumbnailDue[size_t(model)] = true;
        pendingThumbnails.push_back(model);
    }
    if (!pendingThumbnails.empty()) ThumbnailTimer->start();
}

void TForm1::AskForThumbnails() {
    // The model belongs to a long command's work until it ends.
    if (busy()) {
        ThumbnailTimer->start(50);
        return;
    }
    ThumbnailTimer->setInterval(0);
    QElapsedTimer clock;
    clock.start();
    const auto more = [&] { return thumbnails->hasRoom() && clock.elapsed() < AskBudgetMs; };
    const auto ask = [this](int row) {
        if (row < 0 || size_t(row) >= thumbnailDue.size() || !thumbnailDue[size_t(row)]) return;
        thumbnailDue[size_t(row)] = false;
        const SFace* face = ThumbnailFace(viewState.listSelection, row);
        if (!face || thumbnails->request(row, *face) == CThumbnailMaker::Asked::NothingToDraw)
            SetRowIcon(thumbnailRows[size_t(row)], NoFacesIcon(), {});
    };
    // The rows in view first, from the top; then the others in list order.
    const auto [first, last] = RowsInView(*ListView1);
    for (int i = first; i <= last && more(); ++i)
        if (!ListView1->topLevelItem(i)->isHidden()) ask(ModelRow(*ListView1, i));
    while (!pendingThumbnails.empty() && more()) {
        ask(pendingThumbnails.front());
        pendingThumbnails.pop_front();
    }
    // Without room, the next worker to finish starts the next turn.
    if (!pendingThumbnails.empty() && thumbnails->hasRoom()) ThumbnailTimer->start();
}

void TForm1::ShowThumbnail(int row, const QImage& picture) {
    if (row < 0 || size_t(row) >= thumbnailRows.size() || !thumbnailRows[size_t(row)]) return;
    thumbnailRows[size_t(row)]->setIcon(0, QIcon(QPixmap::fromImage(picture)));
}
