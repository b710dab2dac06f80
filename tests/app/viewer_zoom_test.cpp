// The texture viewer's zoom: the steps, the keys and the wheel, and that every mouse position is
// taken where the zoomed (and scrolled) picture shows it: hit tests, face swaps by dragging, the
// drag marks and the light.
#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/texture_viewer.h"
#include "document/document.h"
#include "app/zoom.h"
#include "editor_fixture.h"
#include "imaging/bitmap_handler.h"

using namespace editortest;

TEST(Zoom, StepsFromEveryKindOfZoom) {
    struct SCase {
        SZoom from, in, out;
    };
    const std::vector<SCase> cases = {
        {{1, 1}, {3, 2}, {2, 3}},    {{3, 2}, {2, 1}, {1, 1}}, {{2, 3}, {1, 1}, {1, 2}},
        {{16, 1}, {16, 1}, {12, 1}},  // the last step stays
        {{1, 8}, {1, 4}, {1, 8}},     // so does the first
        {{5, 7}, {1, 1}, {2, 3}},     // a fitted zoom between steps
        {{1, 20}, {1, 8}, {1, 8}},    // a fit below the first step
        {{40, 1}, {16, 1}, {16, 1}},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(ZoomInStep(c.from), c.in) << c.from.num << "/" << c.from.den;
        EXPECT_EQ(ZoomOutStep(c.from), c.out) << c.from.num << "/" << c.from.den;
    }
}

TEST(Zoom, FitsThePictureByItsTighterSide) {
    struct SCase {
        QSize picture, room;
        SZoom fit;
        QSize shown;
    };
    const std::vector<SCase> cases = {
        {{512, 384}, {300, 200}, {25, 48}, {266, 200}},  // the height decides
        {{512, 384}, {256, 400}, {1, 2}, {256, 192}},    // the width decides
        {{512, 384}, {512, 384}, {1, 1}, {512, 384}},
        {{4, 4}, {500, 500}, {16, 1}, {64, 64}},          // enlarged up to the last step
        {{24, 8}, {20, 20}, {5, 6}, {20, 6}},
    };
    for (const SCase& c : cases) {
        const SZoom z = FitZoom(c.picture, c.room);
        EXPECT_EQ(z, c.fit) << c.picture.width();
        EXPECT_EQ(QSize(int(ViewLength(c.picture.width(), z)), int(ViewLength(c.picture.height(), z))), c.shown);
    }
}

TEST(Zoom, ViewPixelsShowThePicturePixelUnderTheirCentre) {
    struct SCase {
        SZoom zoom;
        std::vector<std::pair<int64_t, int64_t>> viewToPicture;
    };
    const std::vector<SCase> cases = {
        {{1, 1}, {{0, 0}, {5, 5}, {-1, -1}}},
        {{3, 1}, {{0, 0}, {2, 0}, {3, 1}, {8, 2}, {-1, -1}, {-3, -1}, {-4, -2}}},
        {{3, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},  // pixels shown once and twice in turn
        {{1, 2}, {{0, 1}, {1, 3}, {-1, -1}}},
        {{2, 3}, {{0, 0}, {1, 2}, {2, 3}}},
    };
    for (const SCase& c : cases)
        for (const auto& [v, p] : c.viewToPicture) EXPECT_EQ(PictureAt(v, c.zoom), p) << c.zoom.num << "/" << c.zoom.den << " at " << v;
}

namespace {

// A cube of six 256-pixel faces (a picture of 512 x 384 in 128-pixel cells): face 0 with
// alpha, face 4 (the middle of the cross) a normal map, every face different.
class ViewerZoomTest : public EditorTest {
protected:
    CTexture cube;
    CDocument document;  // whose history the viewer's face swaps go to
    std::unique_ptr<TForm6> viewer;

    void SetUp() override {
        EditorTest::SetUp();
        cube.name = "cube";
        for (uint8_t f = 0; f < 6; ++f) {
            CImage* image = PatternImage(256, 256, f == 0 ? 4 : 3, uint8_t(40 * f + 1));
            image->normalMap = f == 4;
            cube.appendFace(image);
        }
        viewer = std::make_unique<TForm6>([this]() -> CDocument& { return document; });
        viewer->screenLimit = QSize(2000, 2000);
        viewer->show();
        viewer->ShowTexture(&cube, CScreen::AllFaces);
        // The zoom keys are the active viewer's shortcuts.
        QApplication::setActiveWindow(viewer.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(viewer.get()));
    }
    void TearDown() override {
        viewer.reset();
        EditorTest::TearDown();
    }

    QWidget* viewport() { return viewer->ScrollBox->viewport(); }
    // A key typed into the active viewer: its shortcuts take it as they take a real one.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(viewer.get(), Qt::Key(key), modifiers);
        QApplication::processEvents();
    }
    // A wheel turn over the viewport. (Sent, not from the system, it would not be passed on from
    // the picture to the viewport as a real one is.)
    void Wheel(QPoint at, int delta, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QWheelEvent wheel(QPointF(at), QPointF(viewport()->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &wheel);
        QApplication::processEvents();
    }
    // The window's inside at a size, with the scroll area laid out to it.
    void WindowSize(QSize inside) {
        viewer->resize(inside);
        QApplication::processEvents();
    }
    void Scroll(int x, int y) {
        viewer->ScrollBox->horizontalScrollBar()->setValue(x);
        viewer->ScrollBox->verticalScrollBar()->setValue(y);
    }
    // Where the picture pixel `p` is seen in the viewport (the first view pixel showing it).
    QPoint Seen(QPoint p) {
        auto first = [&](int64_t picture) {
            int64_t v = picture * viewer->zoom.num / viewer->zoom.den - 2;
            while (PictureAt(v, viewer->zoom) < picture) ++v;
            return int(v);
        };
        const QPoint at = viewer->TexView->mapTo(viewport(), QPoint(first(p.x()), first(p.y())));
        EXPECT_TRUE(viewport()->rect().contains(at)) << "picture (" << p.x() << ", " << p.y() << ") is not in sight";
        return at;
    }
    // A mouse event at a viewport position, as the view receives it.
    void Mouse(QEvent::Type type, QPoint at) {
        const QPointF local(viewer->TexView->mapFrom(viewport(), at));
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, local, QPointF(viewport()->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(viewer->TexView, &e);
    }
    QPoint PictureUnder(QPoint viewportAt) { return viewer->PictureAtView(viewer->TexView->mapFrom(viewport(), viewportAt)); }
};

}  // namespace

TEST_F(ViewerZoomTest, KeysStepFitAndReset) {
    ASSERT_EQ(viewer->zoom, (SZoom{1, 1}));
    ASSERT_EQ(viewer->TexView->size(), QSize(512, 384));
    struct SStep {
        int key;
        SZoom zoom;
        int detail;
    };
    const std::vector<SStep> steps = {
        {Qt::Key_Equal, {3, 2}, 1}, {Qt::Key_Plus, {2, 1}, 2}, {Qt::Key_Plus, {3, 1}, 2},
        {Qt::Key_Minus, {2, 1}, 2}, {Qt::Key_Minus, {3, 2}, 1}, {Qt::Key_Minus, {1, 1}, 1},
        {Qt::Key_Minus, {2, 3}, 1}, {Qt::Key_1, {1, 1}, 1},
    };
    for (const SStep& s : steps) {
        Key(s.key);
        EXPECT_EQ(viewer->zoom, s.zoom) << s.key;
        EXPECT_EQ(viewer->screen.detail, s.detail) << s.key;
        EXPECT_EQ(viewer->TexView->size(), QSize(int(512 * s.zoom.num / s.zoom.den), int(384 * s.zoom.num / s.zoom.den)));
        // The canvas on screen is the picture at the cells' detail.
        EXPECT_EQ(viewer->bitmap.size(), QSize(512 * s.detail, 384 * s.detail));
    }
    Key(Qt::Key_Plus, Qt::NoModifier);  // without Ctrl: no zoom
    EXPECT_EQ(viewer->zoom, (SZoom{1, 1}));
    // Ctrl+0 fits the window's inside, whichever way.
    WindowSize({300, 200});
    Key(Qt::Key_0);
    EXPECT_EQ(viewer->zoom, (SZoom{25, 48}));
    EXPECT_EQ(viewer->TexView->size(), QSize(266, 200));
    EXPECT_FALSE(viewer->ScrollBox->horizontalScrollBar()->isVisible());
    WindowSize({1200, 1000});
    Key(Qt::Key_0);
    EXPECT_EQ(viewer->zoom, (SZoom{1200, 512}));  // enlarged to the width
    EXPECT_EQ(viewer->screen.detail, 2);
    EXPECT_EQ(viewer->TexView->size(), QSize(1200, 900));
}

TEST_F(ViewerZoomTest, ZoomCommandsCarryTheStandardKeysAndTheViewersOwn) {
    const std::vector<std::tuple<QAction*, QKeySequence::StandardKey, QStringList>> table = {
        {viewer->ZoomIn1, QKeySequence::ZoomIn, {"Ctrl++", "Ctrl+="}},
        {viewer->ZoomOut1, QKeySequence::ZoomOut, {"Ctrl+-"}},
        {viewer->ZoomFit1, QKeySequence::UnknownKey, {"Ctrl+0"}},
        {viewer->ZoomActual1, QKeySequence::UnknownKey, {"Ctrl+1"}},
    };
    WindowSize({300, 200});  // fitted, the picture is shrunk: no zoom of the table gives 3/2
    for (const auto& [action, standard, own] : table) {
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(viewer->actions().contains(action));
        EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
        const QList<QKeySequence> keys = action->shortcuts();
        for (const QKeySequence& key : QKeySequence::keyBindings(standard))
            EXPECT_TRUE(keys.contains(key)) << key.toString().toStdString();
        for (const QString& key : own) EXPECT_TRUE(keys.contains(QKeySequence(key))) << key.toStdString();
        // Triggered without a key, each does its zoom.
        viewer->SetZoom(SZoom{3, 2});
        action->trigger();
        EXPECT_NE(viewer->zoom, (SZoom{3, 2})) << action->text().toStdString();
    }
}

TEST_F(ViewerZoomTest, DirectImageIsTheCanvasAsTheOldBitmapPathShowedIt) {
    // Alpha over the checkerboard, a lit normal map and plain faces, at detail 1 and 2.
    for (int key : {Qt::Key_1, Qt::Key_Plus, Qt::Key_Plus}) {
        Key(key);
        CIntStream stream;
        ASSERT_TRUE(buildBitmapImage(stream, viewer->screen.canvas));
        const QImage decoded = QImage::fromData(stream.bytes(), int(stream.bufferLength()), "BMP").convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(decoded.isNull());
        EXPECT_EQ(viewer->bitmap, decoded) << "detail " << viewer->screen.detail;
    }
}

TEST_F(ViewerZoomTest, CtrlWheelZoomsAboutTheMouseAndTheWheelAloneScrolls) {
    WindowSize({300, 200});
    Key(Qt::Key_Plus);
    Key(Qt::Key_Plus);
    ASSERT_EQ(viewer->zoom, (SZoom{2, 1}));
    Scroll(300, 250);
    const QPoint mouse(170, 90);
    for (int delta : {120, 120, -120, -120}) {
        const QPoint before = PictureUnder(mouse);
        const SZoom was = viewer->zoom;
        Wheel(mouse, delta);
        EXPECT_EQ(viewer->zoom, delta > 0 ? ZoomInStep(was) : ZoomOutStep(was));
        EXPECT_EQ(PictureUnder(mouse), before) << "at zoom " << viewer->zoom.num << "/" << viewer->zoom.den;
    }
    // A fine wheel zooms a step once its turns add up to one notch.
    Wheel(mouse, 60);
    EXPECT_EQ(viewer->zoom, (SZoom{2, 1}));
    Wheel(mouse, 60);
    EXPECT_EQ(viewer->zoom, (SZoom{3, 1}));
    // Without Ctrl the wheel scrolls and the zoom stays.
    const int top = viewer->ScrollBox->verticalScrollBar()->value();
    Wheel(mouse, -120, Qt::NoModifier);
    EXPECT_EQ(viewer->zoom, (SZoom{3, 1}));
    EXPECT_GT(viewer->ScrollBox->verticalScrollBar()->value(), top);
}

TEST_F(ViewerZoomTest, DraggingAFaceSwapsItAtEveryZoomAndScroll) {
    // Face 0 (cell (2, 1)) onto face 4 (the middle, cell (1, 1)): in view coordinates face 0
    // covers x 256..384 and face 4 x 128..256, both y 128..256.
    struct SCase {
        SZoom zoom;
        QSize window;
        QPoint scroll;
        QPoint from, to;  // picture points
    };
    const std::vector<SCase> cases = {
        {{1, 2}, {400, 300}, {0, 0}, {300, 200}, {200, 150}},
        {{1, 1}, {600, 400}, {0, 0}, {300, 200}, {200, 150}},
        {{3, 1}, {900, 600}, {500, 300}, {266, 150}, {240, 140}},
        {{3, 1}, {200, 150}, {700, 420}, {266, 156}, {240, 156}},  // a small window scrolled
    };
    for (const SCase& c : cases) {
        CImage* first = cube.faces[0].image;
        CImage* middle = cube.faces[4].image;
        viewer->SetZoom(c.zoom);
        WindowSize(c.window);
        Scroll(c.scroll.x(), c.scroll.y());
        const QPoint from = Seen(c.from), to = Seen(c.to);
        Mouse(QEvent::MouseButtonPress, from);
        EXPECT_EQ(viewer->pressedFace, 1) << c.zoom.num << "/" << c.zoom.den;
        ASSERT_TRUE(viewer->faceDrag);
        Mouse(QEvent::MouseMove, to);
        EXPECT_EQ(viewer->hoverFace, 5);
        Mouse(QEvent::MouseButtonRelease, to);
        EXPECT_EQ(cube.faces[0].image, middle) << c.zoom.num << "/" << c.zoom.den;
        EXPECT_EQ(cube.faces[4].image, first);
        EXPECT_EQ(viewer->zoom, c.zoom);  // the swap shows the same picture size: the zoom stays
        // The face's border pixels are no hit, here as at 1:1.
        EXPECT_EQ(viewer->screen.hitTest(256, 200), 0);
    }
}

TEST_F(ViewerZoomTest, DragMarksCoverTheFacesWhereTheyAreShown) {
    for (const SZoom zoom : {SZoom{1, 2}, SZoom{3, 1}}) {
        viewer->SetZoom(zoom);
        WindowSize({1600, 1200});
        const QImage clean = viewer->TexView->picture.copy();
        Mouse(QEvent::MouseButtonPress, Seen({300, 200}));  // face 0, cell (2, 1)
        ASSERT_TRUE(viewer->faceDrag);
        const QImage marked = viewer->TexView->picture.copy();
        Mouse(QEvent::MouseButtonRelease, Seen({300, 200}));
        EXPECT_EQ(viewer->TexView->picture, clean);
        // Every view pixel of the face's cell is marked, and nothing outside it.
        const QImage shown = viewer->TexView->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int wrong = 0;
        for (int y = 0; y < viewer->TexView->height(); y += 5)
            for (int x = 0; x < viewer->TexView->width(); x += 5) {
                const QPoint p = viewer->PictureAtView({x, y});
                const bool inCell = p.x() >= 256 && p.x() < 384 && p.y() >= 128 && p.y() < 256;
                // The marked picture, pixel for pixel, at this zoom.
                const int64_t mx = PictureAt(x, viewer->TexView->zoom), my = PictureAt(y, viewer->TexView->zoom);
                const QRgb was = clean.pixel(int(mx), int(my));
                const QRgb now = marked.pixel(int(mx), int(my));
                if (inCell != (now == (was ^ 0x00FFFFFFu)) && ++wrong <= 3)
                    ADD_FAILURE() << zoom.num << "/" << zoom.den << " view (" << x << ", " << y << ")";
                if (shown.pixel(x, y) != was && ++wrong <= 3)
                    ADD_FAILURE() << "shown pixel at view (" << x << ", " << y << ") is not the picture's";
            }
    }
}

TEST_F(ViewerZoomTest, TheLightGoesWhereThePressIsSeen) {
    viewer->SetLightMode(true);
    struct SCase {
        SZoom zoom;
        QSize window;
        QPoint scroll;
        QPoint picture;
    };
    const std::vector<SCase> cases = {
        {{1, 2}, {400, 300}, {0, 0}, {41, 11}},  // at 1/2 the odd pixels are the ones seen
        {{1, 1}, {600, 400}, {0, 0}, {200, 150}},
        {{3, 1}, {300, 200}, {450, 350}, {200, 150}},
        {{8, 1}, {300, 200}, {1500, 1100}, {200, 150}},
    };
    for (const SCase& c : cases) {
        viewer->SetZoom(c.zoom);
        WindowSize(c.window);
        Scroll(c.scroll.x(), c.scroll.y());
        viewer->SetLightMode(false);  // the light back at its start
        viewer->SetLightMode(true);
        const QImage before = viewer->bitmap.copy();
        const QPoint at = Seen(c.picture);
        Mouse(QEvent::MouseButtonPress, at);
        EXPECT_FLOAT_EQ(viewer->screen.lightPos.x, float(c.picture.x())) << c.zoom.num << "/" << c.zoom.den;
        EXPECT_FLOAT_EQ(viewer->screen.lightPos.y, float(384 - c.picture.y()));
        EXPECT_FLOAT_EQ(viewer->screen.lightPos.z, 500.0f);
        EXPECT_FALSE(viewer->faceDrag);
        // One picture pixel on (two at 1/2, where each view pixel covers two).
        Mouse(QEvent::MouseMove, at + QPoint(int(std::max<int64_t>(1, c.zoom.num / c.zoom.den)), 0));
        EXPECT_FLOAT_EQ(viewer->screen.lightPos.x, float(c.picture.x() + std::max<int64_t>(1, c.zoom.den / c.zoom.num)));
        Mouse(QEvent::MouseButtonRelease, at);
        EXPECT_NE(viewer->bitmap, before);  // the normal map was lit anew
    }
}
