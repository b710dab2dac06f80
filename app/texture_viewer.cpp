#include "app/texture_viewer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "app/text_codec.h"
#include "document/document.h"
#include "document/operations.h"
#include "model/folder.h"

TForm6::TForm6(QWidget* parent) : QDialog(parent) {
    setObjectName("Form6");
    setWindowTitle("ImageView");
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    TexView = new CPictureBox(this);
    TexView->setObjectName("TexView");
    TexView->move(0, 0);
    TexView->setVisible(false);
    // The handlers work in picture positions.
    auto picture = [this](int v) { return int(v / viewScale); };
    TexView->mouseDown = [this, picture](int x, int y) { TexViewMouseDown(picture(x), picture(y)); };
    TexView->mouseMove = [this, picture](int x, int y) { TexViewMouseMove(picture(x), picture(y)); };
    TexView->mouseUp = [this, picture](int x, int y) { TexViewMouseUp(picture(x), picture(y)); };
    Output = new QLabel(this);
    Output->setObjectName("Output");
    Output->setVisible(false);
    resize(120, 60);
}

void TForm6::ShowTexture(CTexture* texture, int face) {
    if (screen.showTexture(texture, face)) Present();
}

void TForm6::RenderScreens(bool onlyNormalMaps) {
    screen.renderScreens(onlyNormalMaps);
    Present();
}

void TForm6::Present() {
    if (!screen.screens.empty()) {
        if (buildBitmapImage(stream, screen.canvas) && stream.bytes())
            bitmap = QImage::fromData(stream.bytes(), int(stream.bufferLength()), "BMP")
                         .convertToFormat(QImage::Format_RGB32);
        else
            bitmap = QImage();
        // The window's inside is the picture (its border and title bar come around it), scaled
        // down as a whole when it would not fit.
        const QSize room = AvailableSize();
        viewScale = 1.0;
        if (!bitmap.isNull() && (bitmap.width() > room.width() || bitmap.height() > room.height()))
            viewScale = std::min(double(room.width()) / bitmap.width(), double(room.height()) / bitmap.height());
        const QSize shown(std::max(1, int(bitmap.width() * viewScale)), std::max(1, int(bitmap.height() * viewScale)));
        TexView->resize(shown);
        setFixedSize(shown);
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
    TexView->setVisible(!screen.screens.empty());
    TexView->picture = viewScale < 1.0 ? bitmap.scaled(TexView->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                       : bitmap;
    if (faceDrag) DrawDragMarks();
    TexView->update();
}

void TForm6::Empty() {
    screen.clear();
    faceDrag = false;
    lightHeld = false;
    pressedFace = hoverFace = 0;
    bitmap = QImage();
    setWindowTitle("ImageView");
    TexViewPaint();
}

void TForm6::TexturesChanged(CTexFolder& root, bool treeReplaced) {
    if (!screen.pictured) return;
    if (treeReplaced || !root.findFolderOf(screen.pictured)) {
        Empty();
        return;
    }
    CTexture* t = screen.pictured;
    const int face = screen.picturedFace;
    const bool forgotten = !screen.shownTexture;
    screen.invalidate();
    if (t->faceCount == 0 || (face < CScreen::AllFaces && face >= t->faceCount)) {
        Empty();
        return;
    }
    ShowTexture(t, face);
    if (forgotten) screen.forget();
}

void TForm6::DrawDragMarks() {
    if (TexView->picture.isNull()) return;
    QPainter p(&TexView->picture);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    auto mark = [&](int face) {
        if (face < 1 || size_t(face) > screen.screens.size()) return;
        const VScreen& v = *screen.screens[size_t(face - 1)];
        const QRectF r(v.x0, v.y0, v.x1 - v.x0, v.y1 - v.y0);
        p.fillRect(QRectF(r.topLeft() * viewScale, r.size() * viewScale).toAlignedRect(), Qt::white);
    };
    mark(pressedFace);
    if (hoverFace != pressedFace) mark(hoverFace);
    p.end();
    TexView->update();
}

void TForm6::MoveLight(int x, int y) {
    screen.lightPos = SFloat3{float(x), float(bitmap.height() - y), 500.0f};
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
    if (!t || pressedFace == 0 || hoverFace == 0 || pressedFace == hoverFace) return;
    const VScreen& a = *screen.screens[size_t(pressedFace - 1)];
    const VScreen& b = *screen.screens[size_t(hoverFace - 1)];
    SwapFaces(*t, a.slot, b.slot);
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
