#include "app/texture_viewer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/screen_image.h"
#include "app/standard_keys.h"
#include "app/text_codec.h"
#include "document/document.h"
#include "document/operations.h"
#include "model/folder.h"

TForm6::TForm6(std::function<CDocument&()> document, QWidget* parent) : QDialog(parent), documentOf(std::move(document)) {
    setObjectName("Form6");
    setWindowTitle("ImageView");
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName("ScrollBox");
    // No frame: at 1:1 the window's inside is the picture, as before zooming existed.
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->viewport()->installEventFilter(this);
    TexView = new CZoomView;
    TexView->setObjectName("TexView");
    TexView->setVisible(false);
    ScrollBox->setWidget(TexView);
    // The handlers work in picture positions.
    TexView->mouseDown = [this](int x, int y) {
        const QPoint p = PictureAtView({x, y});
        TexViewMouseDown(p.x(), p.y());
    };
    TexView->mouseMove = [this](int x, int y) {
        const QPoint p = PictureAtView({x, y});
        TexViewMouseMove(p.x(), p.y());
    };
    TexView->mouseUp = [this](int x, int y) {
        const QPoint p = PictureAtView({x, y});
        TexViewMouseUp(p.x(), p.y());
    };
    Output = new QLabel(this);
    Output->setObjectName("Output");
    Output->setVisible(false);
    Note = new QLabel(ScrollBox->viewport());
    Note->setObjectName("Note");
    Note->setAlignment(Qt::AlignCenter);
    Note->setWordWrap(true);
    Note->setVisible(false);
    CreateZoomActions();
    resize(120, 60);
}

void TForm6::CreateZoomActions() {
    // The zoom keys work while the viewer is the active window: Qt's standard ZoomIn and ZoomOut,
    // Ctrl+= (the plus key unshifted on most layouts) besides Ctrl++, Ctrl+0 to fit and Ctrl+1
    // for one pixel per pixel.
    auto zoomAction = [this](const char* text, const QList<QKeySequence>& keys, void (TForm6::*zoom)()) {
        auto* action = new QAction(text, this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, zoom);
        addAction(action);
        return action;
    };
    ZoomIn1 = zoomAction("Zoom In",
                         StandardKeys(QKeySequence::ZoomIn, {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}),
                         &TForm6::ZoomInKey);
    ZoomOut1 = zoomAction("Zoom Out", StandardKeys(QKeySequence::ZoomOut, {QKeySequence(Qt::CTRL | Qt::Key_Minus)}),
                          &TForm6::ZoomOutKey);
    ZoomFit1 = zoomAction("Zoom to Fit", {QKeySequence(Qt::CTRL | Qt::Key_0)}, &TForm6::ZoomToFit);
    ZoomActual1 = zoomAction("Actual Size", {QKeySequence(Qt::CTRL | Qt::Key_1)}, &TForm6::ZoomActualSize);
}

QPoint TForm6::PictureAtView(QPoint view) const {
    return QPoint(int(PictureAt(view.x(), zoom)), int(PictureAt(view.y(), zoom)));
}

void TForm6::ShowTexture(CTexture* texture, int face) {
    // A hidden viewer only remembers what to show: copying and rendering large faces would hold
    // up every selection in the main window for a picture nobody sees.
    if (!isVisible()) {
        deferredTexture = texture;
        deferredFace = face;
        return;
    }
    deferredTexture = nullptr;
    if (!texture) {
        Empty();
        return;
    }
    if (texture->faceCount == 0) {
        Empty(NameText(texture->name) + " has no faces", NameText(texture->name));
        return;
    }
    if (screen.showTexture(texture, face)) Present();
    else UpdateCaption();
}

void TForm6::UpdateCaption() {
    if (!screen.pictured) return;
    screen.caption = screen.pictured->name;
    setWindowTitle(NameText(screen.caption));
}

void TForm6::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (CTexture* t = deferredTexture) ShowTexture(t, deferredFace);
}

void TForm6::RenderScreens(bool onlyNormalMaps) {
    screen.renderScreens(onlyNormalMaps);
    Present();
}

void TForm6::Present() {
    if (!screen.screens.empty()) {
        // A new picture is shown whole: 1:1, or scaled down to fit the screen. So is any picture
        // while the user has neither zoomed nor resized the window since the last fit.
        const bool untouched = zoom == fittedZoom && size() == fittedWindow;
        if (pictureSize() != fittedPicture || untouched) {
            const QSize room = AvailableSize();
            const QSize picture = pictureSize();
            const bool fits = picture.width() <= room.width() && picture.height() <= room.height();
            zoom = fits ? SZoom{1, 1} : FitZoom(picture, room);
            screen.setDetail(zoom.factor());
            fittedPicture = picture;
            fittedZoom = zoom;
            fittedWindow = QSize(int(ViewLength(picture.width(), zoom)), int(ViewLength(picture.height(), zoom)));
            resize(fittedWindow);
        }
        TexView->picture = QImage();  // let go of the old picture's pixels, so they are reused
        ScreenImageInto(screen.canvas, bitmap);
        setWindowTitle(NameText(screen.caption));
    }
    TexViewPaint();
}

QSize TForm6::AvailableSize() const {
    if (!screenLimit.isEmpty()) return screenLimit;
    const QScreen* on = QWidget::screen() ? QWidget::screen() : QGuiApplication::primaryScreen();
    if (!on) return QSize(1024, 768);
    // Room for the window manager's border and title bar.
    return on->availableGeometry().size() - QSize(16, 48);
}

void TForm6::TexViewPaint() {
    const bool shown = !screen.screens.empty() && !bitmap.isNull();
    TexView->setVisible(shown);
    Note->setVisible(!shown);
    Note->setGeometry(ScrollBox->viewport()->rect());
    if (shown) {
        const QSize view(int(ViewLength(pictureSize().width(), zoom)), int(ViewLength(pictureSize().height(), zoom)));
        if (zoom < SZoom{1, 1}) {
            // Shrunk: smoothed once here, shown as it is.
            TexView->picture = bitmap.scaled(view, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            TexView->zoom = SZoom{1, 1};
        } else {
            // The bitmap is the canvas at the screen's detail: the rest of the zoom is enlarging.
            TexView->picture = bitmap;
            TexView->zoom = Reduced(SZoom{zoom.num, zoom.den * screen.detail});
        }
        TexView->resize(view);
    } else {
        TexView->picture = QImage();
    }
    if (faceDrag) DrawDragMarks();
    TexView->update();
}

void TForm6::SetZoom(SZoom to, const QPoint* anchor) {
    to = Reduced(to);
    if (screen.screens.empty()) {
        zoom = to;
        return;
    }
    QScrollBar* h = ScrollBox->horizontalScrollBar();
    QScrollBar* v = ScrollBox->verticalScrollBar();
    const QPoint at = anchor ? *anchor : ScrollBox->viewport()->rect().center();
    // The picture point under the anchor, in picture pixels (fractions kept).
    const QPoint inView = TexView->mapFrom(ScrollBox->viewport(), at);
    const double px = (inView.x() + 0.5) * double(zoom.den) / double(zoom.num);
    const double py = (inView.y() + 0.5) * double(zoom.den) / double(zoom.num);
    zoom = to;
    if (screen.setDetail(zoom.factor())) {
        TexView->picture = QImage();
        ScreenImageInto(screen.canvas, bitmap);
    }
    // A window the user has not resized follows the zoomed picture, as far as the screen has
    // room; one the user sized keeps its size and scrolls.
    if (size() == fittedWindow) {
        const QSize picture = pictureSize();
        fittedWindow = QSize(int(ViewLength(picture.width(), zoom)), int(ViewLength(picture.height(), zoom)))
                           .boundedTo(AvailableSize());
        resize(fittedWindow);
    }
    TexViewPaint();
    // The same point back under the anchor, as far as the scroll bars reach.
    h->setValue(int(std::floor(px * double(zoom.num) / double(zoom.den))) - at.x());
    v->setValue(int(std::floor(py * double(zoom.num) / double(zoom.den))) - at.y());
}

void TForm6::ZoomToFit() {
    if (screen.screens.empty()) return;
    SetZoom(FitZoom(pictureSize(), ScrollBox->maximumViewportSize()));
}

void TForm6::Empty() { Empty("No texture selected", "ImageView"); }

void TForm6::Empty(const QString& note, const QString& title) {
    screen.clear();
    faceDrag = false;
    lightHeld = false;
    pressedFace = hoverFace = 0;
    bitmap = QImage();
    fittedPicture = fittedWindow = QSize();
    setWindowTitle(title);
    Note->setText(note);
    // Room for the note when the window was sized to a tiny picture.
    if (isVisible()) resize(size().expandedTo(QSize(240, 120)));
    TexViewPaint();
}

void TForm6::TexturesChanged(CTexFolder& root, bool treeReplaced) {
    if (deferredTexture && (treeReplaced || !root.findFolderOf(deferredTexture))) deferredTexture = nullptr;
    if (!isVisible() && screen.pictured) {
        // Shown afresh when the window opens, unless it is gone by then.
        if (!deferredTexture && !treeReplaced && root.findFolderOf(screen.pictured)) {
            deferredTexture = screen.pictured;
            deferredFace = screen.picturedFace;
        }
        Empty();
        return;
    }
    if (!screen.pictured) return;
    if (treeReplaced || !root.findFolderOf(screen.pictured)) {
        Empty();
        return;
    }
    CTexture* t = screen.pictured;
    // A face that is gone leaves the texture's other faces shown.
    const int face = screen.picturedFace < CScreen::AllFaces && screen.picturedFace >= t->faceCount
                         ? CScreen::AllFaces
                         : screen.picturedFace;
    const bool forgotten = !screen.shownTexture;
    screen.invalidate();
    ShowTexture(t, face);
    if (forgotten) screen.forget();
}

void TForm6::DrawDragMarks() {
    if (TexView->picture.isNull()) return;
    QPainter p(&TexView->picture);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const bool shrunk = zoom < SZoom{1, 1};
    auto mark = [&](int face) {
        if (face < 1 || size_t(face) > screen.screens.size()) return;
        const VScreen& v = *screen.screens[size_t(face - 1)];
        const QRect r(v.x0, v.y0, v.x1 - v.x0, v.y1 - v.y0);
        if (shrunk) {
            // In the smoothed copy's pixels.
            const double f = zoom.factor();
            p.fillRect(QRectF(QPointF(r.topLeft()) * f, QSizeF(r.size()) * f).toAlignedRect(), Qt::white);
        } else {
            // In the canvas's pixels, at its detail.
            const int d = screen.detail;
            p.fillRect(QRect(r.topLeft() * d, r.size() * d), Qt::white);
        }
    };
    mark(pressedFace);
    if (hoverFace != pressedFace) mark(hoverFace);
    p.end();
    TexView->update();
}

void TForm6::MoveLight(int x, int y) {
    screen.lightPos = SFloat3{float(x), float(int(screen.pictureHeight()) - y), 500.0f};
    RenderScreens(true);
}

void TForm6::TexViewMouseDown(int x, int y) {
    pressedFace = uint8_t(screen.hitTest(x, y));
    faceDrag = pressedFace != 0 && screen.screens.size() > 1 && !lightMode;
    hoverFace = 0;
    if (faceDrag) DrawDragMarks();
    if (lightMode) {
        MoveLight(x, y);
        lightHeld = true;
    }
}

void TForm6::TexViewMouseMove(int x, int y) {
    if (faceDrag) {
        const int hit = screen.hitTest(x, y);
        if (hit != hoverFace) {
            DrawDragMarks();
            hoverFace = uint8_t(hit);
            DrawDragMarks();
        }
    }
    if (lightMode && lightHeld) MoveLight(x, y);
}

void TForm6::TexViewMouseUp(int x, int y) {
    lightHeld = false;
    if (!faceDrag) return;
    faceDrag = false;
    DrawDragMarks();
    hoverFace = uint8_t(screen.hitTest(x, y));
    CTexture* t = screen.shownTexture;
    if (!t || !documentOf || pressedFace == 0 || hoverFace == 0 || pressedFace == hoverFace) return;
    const VScreen& a = *screen.screens[size_t(pressedFace - 1)];
    const VScreen& b = *screen.screens[size_t(hoverFace - 1)];
    SwapFaces(documentOf(), *t, a.slot, b.slot);
    InvalidateView();
    ShowTexture(t, CScreen::AllFaces);
    if (facesSwapped) facesSwapped();
}

void TForm6::SetLightMode(bool on) {
    lightMode = on;
    if (!on) {
        screen.lightPos = SFloat3{1000, 1000, 1000};
        RenderScreens(true);
    }
}

void TForm6::FormClose() {
    if (closed) closed();
}

void TForm6::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();  // hidden, not destroyed
}

void TForm6::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ScrollBox->setGeometry(rect());
    Note->setGeometry(ScrollBox->viewport()->rect());
}

bool TForm6::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+wheel over the picture (or the empty viewport around it) zooms about the mouse; the
    // wheel alone scrolls as usual.
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const QPoint at = wheel->position().toPoint();
            wheelRest += wheel->angleDelta().y();
            for (; wheelRest >= 120; wheelRest -= 120) ZoomIn(&at);
            for (; wheelRest <= -120; wheelRest += 120) ZoomOut(&at);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
