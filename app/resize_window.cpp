#include "app/resize_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "app/screen_image.h"
#include "codec/face_pack.h"
#include "imaging/resample.h"

namespace {

// Room right of and below the picture, so its edge lines can be dragged outwards.
constexpr int Margin = 50;

}  // namespace

int TForm8::ShownExponent(uint32_t side) const { return std::clamp(int(SideLog2(side)), minExponent, maxExponent); }

uint32_t TForm8::InRange(uint32_t side) const { return uint32_t(1) << ShownExponent(side); }

void TForm8::setExponentRange(int lowest, int highest) {
    minExponent = lowest;
    maxExponent = highest;
    updating = true;  // the boxes follow the targets at the next update
    CSpinEdit1->setRange(lowest, highest);
    CSpinEdit2->setRange(lowest, highest);
    updating = false;
}

bool TForm8::Holds(uint32_t width, uint32_t height) const {
    const uint64_t channels = resizeSource ? resizeSource->channels : 1;
    return uint64_t(width) * height * channels <= PayloadCapacity;
}

uint32_t SnapToPowerOfTwo(int64_t a) {
    int64_t best = a;
    int64_t c = 64;
    while (std::llabs(c - a) < best) {
        best = std::llabs(c - a);
        c *= 2;
    }
    return uint32_t(c / 2);
}

TForm8::TForm8(QWidget* parent) : QDialog(parent) {
    setObjectName("Form8");
    setWindowTitle("Resize Resource");
    resize(600, 520);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setBackgroundRole(QPalette::Base);
    SizeView = new CPictureBox;
    SizeView->setObjectName("SizeView");
    SizeView->mouseDown = [this](int x, int y) { SizeViewMouseDown(x, y); };
    SizeView->mouseMove = [this](int x, int y) { SizeViewMouseMove(x, y); };
    SizeView->mouseUp = [this](int x, int y) { SizeViewMouseUp(x, y); };
    ScrollBox1->setWidget(SizeView);

    auto spin = [this](const char* name) {
        auto* box = new QSpinBox(this);
        box->setObjectName(name);
        box->setRange(PictureMinExponent, PictureMaxExponent);
        // Changed by the arrows only: typing could pass through values the window must not take.
        if (auto* line = box->findChild<QLineEdit*>()) line->setReadOnly(true);
        return box;
    };
    CSpinEdit1 = spin("CSpinEdit1");
    CSpinEdit2 = spin("CSpinEdit2");
    connect(CSpinEdit1, &QSpinBox::valueChanged, this, &TForm8::CSpinEdit1Change);
    connect(CSpinEdit2, &QSpinBox::valueChanged, this, &TForm8::CSpinEdit2Change);
    Button1 = new QPushButton("OK", this);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm8::Button1Click);
    Button2 = new QPushButton("Cancel", this);
    Button2->setObjectName("Button2");
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // The boxes show exponents; the sides they mean stand beside them.
    WidthPixels = new QLabel(this);
    WidthPixels->setObjectName("WidthPixels");
    HeightPixels = new QLabel(this);
    HeightPixels->setObjectName("HeightPixels");

    auto* panel = new QHBoxLayout;
    panel->addWidget(new QLabel("Width:", this));
    panel->addWidget(CSpinEdit1);
    panel->addWidget(WidthPixels);
    panel->addSpacing(16);
    panel->addWidget(new QLabel("Height:", this));
    panel->addWidget(CSpinEdit2);
    panel->addWidget(HeightPixels);
    panel->addStretch(1);
    panel->addWidget(Button1);
    panel->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ScrollBox1, 1);
    layout->addLayout(panel);
}

void TForm8::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
    // Return takes the size shown, which is the face's own until something is changed.
    Button1->setFocus(Qt::OtherFocusReason);
}

void TForm8::FormActivate() {
    dragging = false;
    shownWidth = shownHeight = 0;
    UpdatePreview();
}

void TForm8::UpdatePreview() {
    if (!resizeSource) return;
    // The spin boxes hold only their range, and the target follows what they show.
    targetWidth = InRange(targetWidth);
    targetHeight = InRange(targetHeight);
    resizePreview.assign(*resizeSource);
    if (!stepTowards(resizePreview, targetWidth, targetHeight)) resample(resizePreview, targetWidth, targetHeight);
    resizeBitmap = ScreenImage(resizePreview);
    shownWidth = targetWidth;
    shownHeight = targetHeight;
    updating = true;  // setting the boxes to the targets' exponents changes no target
    CSpinEdit1->setValue(ShownExponent(targetWidth));
    CSpinEdit2->setValue(ShownExponent(targetHeight));
    updating = false;
    WidthPixels->setText(QString::number(targetWidth) + " px");
    HeightPixels->setText(QString::number(targetHeight) + " px");
    SizeViewPaint();
}

void TForm8::SizeViewPaint() {
    const int w = resizeBitmap.width() + Margin, h = resizeBitmap.height() + Margin;
    QImage canvas(w, h, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.drawImage(0, 0, resizeBitmap);
    }
    // The edge lines in exclusive-or with white: visible on any picture and on the white around it.
    auto invert = [&canvas](int x, int y) {
        QRgb* px = reinterpret_cast<QRgb*>(canvas.scanLine(y)) + x;
        *px = (*px ^ 0x00FFFFFFu) | 0xFF000000u;
    };
    if (int(targetHeight) < h)
        for (int x = 0; x < w; ++x) invert(x, int(targetHeight));
    if (int(targetWidth) < w)
        for (int y = 0; y < h; ++y) invert(int(targetWidth), y);
    SizeView->picture = canvas;
    SizeView->setFixedSize(w, h);
    SizeView->update();
}

void TForm8::SizeViewMouseDown(int x, int y) {
    // The nearer line is taken; the height line on a tie.
    draggingWidth = std::llabs(int64_t(x) - targetWidth) < std::llabs(int64_t(y) - targetHeight);
    dragging = true;
}

void TForm8::DragTo(int x, int y) {
    const uint32_t side = InRange(SnapToPowerOfTwo(draggingWidth ? x : y));
    // A size whose pixels no face record could hold is not taken.
    if (!Holds(draggingWidth ? side : targetWidth, draggingWidth ? targetHeight : side)) return;
    (draggingWidth ? targetWidth : targetHeight) = side;
    if (targetWidth != shownWidth || targetHeight != shownHeight) UpdatePreview();
}

void TForm8::SizeViewMouseMove(int x, int y) {
    if (dragging) DragTo(x, y);
}

void TForm8::SizeViewMouseUp(int x, int y) {
    if (dragging) DragTo(x, y);
    dragging = false;
}

void TForm8::SpinChanged(QSpinBox* box, uint32_t& target) {
    if (updating) return;
    const int v = std::clamp(box->value(), minExponent, maxExponent);
    if ((uint32_t(1) << v) == target) return;
    const bool width = &target == &targetWidth;
    if (!Holds(width ? uint32_t(1) << v : targetWidth, width ? targetHeight : uint32_t(1) << v)) {
        // Too many pixels for a face: the box goes back to the side it had.
        const QSignalBlocker quiet(box);
        box->setValue(ShownExponent(target));
        return;
    }
    target = uint32_t(1) << v;
    UpdatePreview();
}

void TForm8::CSpinEdit1Change() { SpinChanged(CSpinEdit1, targetWidth); }
void TForm8::CSpinEdit2Change() { SpinChanged(CSpinEdit2, targetHeight); }
