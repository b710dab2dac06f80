// The normal-map editor window driven through its handlers, and "Create NormalMap" /
// "Create HeightMap" run from the main window with the window's answer scripted.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QTabBar>
#include <QTemporaryDir>

#include "app/image_paint_box.h"
#include "app/normal_map_editor.h"
#include "app/settings.h"
#include "editor_fixture.h"
#include "imaging/height_field.h"
#include "imaging/normal_map.h"
#include "model/texture.h"

using namespace editortest;

namespace {

CImage* FlatImage(uint32_t w, uint32_t h, uint8_t channels, uint8_t value) {
    auto* image = new CImage(w, h, channels);
    for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = value;
    return image;
}

QStringList Lines(const QListWidget& list) {
    QStringList lines;
    for (int i = 0; i < list.count(); ++i) lines << list.item(i)->text();
    return lines;
}

std::vector<bool> Ticks(const QListWidget& list) {
    std::vector<bool> ticks;
    for (int i = 0; i < list.count(); ++i) ticks.push_back(list.item(i)->checkState() == Qt::Checked);
    return ticks;
}

QStringList Tabs(const QTabBar& bar) {
    QStringList tabs;
    for (int i = 0; i < bar.count(); ++i) tabs << bar.tabText(i);
    return tabs;
}

// The editor on its own, over a texture built in memory.
class NormalMapEditorWindowTest : public ::testing::Test {
protected:
    CTexture texture;
    std::unique_ptr<TForm4> form;

    QTemporaryDir settingsDir;

    void SetUp() override {
        EnsureApplication();
        ResetEditorState();
        SetSettingsFile(settingsDir.filePath("settings.ini"));  // the editor remembers choices of OK
        texture.name = "rock";
    }
    void TearDown() override {
        form.reset();
        ResetEditorState();
        SetSettingsFile({});
    }
    TForm4& Open(uint16_t editFace, bool normalMode, int boxWidth = 305, int boxHeight = 394) {
        normalMapParameters.editTexture = &texture;
        normalMapParameters.editFace = editFace;
        normalMapParameters.normalMode = normalMode;
        normalMapParameters.light = SFloat3{1, 1, 1};
        form = std::make_unique<TForm4>();
        form->PaintBox1->setCanvasSize(boxWidth, boxHeight);
        form->FormActivate();
        return *form;
    }
};

TEST_F(NormalMapEditorWindowTest, TabsCaptionAndSeamBox) {
    struct Case {
        uint32_t faces;
        uint16_t editFace;
        bool normalMode;
        QStringList tabs;
        QString caption;
        bool seamBoxEnabled;
    };
    const Case cases[] = {
        {3, SNormalMapParameters::AllFaces, true, {"1", "2", "3"}, "Create NormalMap", false},
        {3, 2, true, {"1"}, "Create NormalMap", false},
        {4, 2, false, {"1"}, "Create HeightMap", false},
        {6, SNormalMapParameters::AllFaces, true, {"1", "2", "3", "4", "5", "6"}, "Create NormalMap", true},
        {6, 4, true, {"1"}, "Create NormalMap", true},
        {6, SNormalMapParameters::AllFaces, false, {"1", "2", "3", "4", "5", "6"}, "Create HeightMap", false},
    };
    for (const Case& c : cases) {
        while (texture.faceCount) texture.removeFace(0);
        for (uint32_t i = 0; i < c.faces; ++i) texture.appendFace(PatternImage(8, 8, 3, uint8_t(i)));
        TForm4& f = Open(c.editFace, c.normalMode);
        EXPECT_EQ(Tabs(*f.TabControl1), c.tabs) << c.faces << " " << c.editFace;
        EXPECT_EQ(f.TabControl1->currentIndex(), 0);
        EXPECT_EQ(f.windowTitle(), c.caption);
        EXPECT_EQ(f.CheckBox1->isEnabled(), c.seamBoxEnabled) << c.faces << " " << c.normalMode;
        // The one tab of a single-face run shows the edited face, whatever its index.
        EXPECT_EQ(f.currentFaceIndex(), c.editFace == SNormalMapParameters::AllFaces ? 0u : c.editFace);
    }
}

TEST_F(NormalMapEditorWindowTest, ChannelLinesAndTicksCarriedByChannelNumber) {
    texture.appendFace(PatternImage(8, 8, 4, 1));
    texture.appendFace(PatternImage(16, 16, 4, 2));
    texture.appendFace(PatternImage(8, 8, 1, 3));
    // Five bytes per pixel cannot come from an archive, but the list does not assume four.
    texture.appendFace(PatternImage(8, 8, 5, 4));
    TForm4& f = Open(SNormalMapParameters::AllFaces, true);
    EXPECT_EQ(Lines(*f.CheckListBox1), QStringList({"0 (red)", "1 (green)", "2 (blue)", "3 (alpha)"}));
    EXPECT_EQ(Ticks(*f.CheckListBox1), std::vector<bool>({true, true, true, true}));

    f.CheckListBox1->item(3)->setCheckState(Qt::Unchecked);  // the list reports the click itself
    EXPECT_FALSE(normalMapParameters.include[3]);
    f.TabControl1->setCurrentIndex(1);
    EXPECT_EQ(f.currentFaceIndex(), 1u);
    EXPECT_EQ(Ticks(*f.CheckListBox1), std::vector<bool>({true, true, true, false}));

    f.CheckListBox1->item(1)->setCheckState(Qt::Unchecked);
    f.TabControl1->setCurrentIndex(2);
    EXPECT_EQ(Lines(*f.CheckListBox1), QStringList({"0 (grey)"}));
    EXPECT_EQ(Ticks(*f.CheckListBox1), std::vector<bool>({true}));

    f.TabControl1->setCurrentIndex(3);
    EXPECT_EQ(Lines(*f.CheckListBox1), QStringList({"0 (red)", "1 (green)", "2 (blue)", "3 (alpha)", "4"}));
    EXPECT_EQ(Ticks(*f.CheckListBox1), std::vector<bool>({true, false, true, false, true}));

    // Unticking the last ticked line ticks line 0 again.
    for (int i = 0; i < f.CheckListBox1->count(); ++i) f.CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Ticks(*f.CheckListBox1), std::vector<bool>({true, false, false, false, false}));

    // A new opening starts with every channel ticked again.
    TForm4& again = Open(SNormalMapParameters::AllFaces, true);
    EXPECT_EQ(Ticks(*again.CheckListBox1), std::vector<bool>({true, true, true, true}));
}

// Rows of the profile box that are white from edge to edge: the handle line.
std::vector<int> HandleRows(const QImage& canvas) {
    std::vector<int> rows;
    for (int y = 0; y < canvas.height(); ++y) {
        bool white = true;
        for (int x = 0; x < canvas.width() && white; ++x) white = canvas.pixel(x, y) == qRgb(255, 255, 255);
        if (white) rows.push_back(y);
    }
    return rows;
}

TEST_F(NormalMapEditorWindowTest, HeightScaleFollowsTheDraggedHandle) {
    struct Case {
        bool normalMode;
        float start;  // the scale typed before the drag
        int mouseY;
        float scale;
    };
    // A 394-high box spans twice the scale the drag starts from; the handle rests halfway up.
    const Case cases[] = {
        {true, 20.0f, 0, 40.0f},                   // the top of the box doubles the scale
        {true, 200.0f, 0, 400.0f},
        {false, 200.0f, 0, 255.0f},                // height maps stop at 255
        {false, 20.0f, 200, 40.0f * 194.0f / 394.0f},
        {true, 20.0f, 394, 0.0f},
        {true, 20.0f, 500, 0.0f},                  // below the box: no negative scale
    };
    texture.appendFace(PatternImage(256, 256, 3, 1));
    for (const Case& c : cases) {
        TForm4& f = Open(SNormalMapParameters::AllFaces, c.normalMode);
        EXPECT_FLOAT_EQ(f.temporary.heightScale, 20.0f);
        f.HeightScaleBox->setValue(double(c.start));
        EXPECT_EQ(HandleRows(f.PaintBox1->canvas), std::vector<int>({197}));
        f.PaintBox1MouseMove(10, c.mouseY);  // not dragging: nothing
        EXPECT_FLOAT_EQ(f.temporary.heightScale, c.start);
        f.PaintBox1MouseDown(10, 300);
        f.PaintBox1MouseMove(10, c.mouseY);
        EXPECT_NEAR(f.temporary.heightScale, c.scale, 1e-3) << c.normalMode << " " << c.mouseY;
        // While dragging, the handle is drawn under the mouse (float rounding may put it one row higher).
        if (c.mouseY > 0 && c.mouseY < 394) {
            const std::vector<int> rows = HandleRows(f.PaintBox1->canvas);
            EXPECT_TRUE(rows == std::vector<int>({c.mouseY}) || rows == std::vector<int>({c.mouseY - 1})) << c.mouseY;
        }
        f.PaintBox1MouseUp(10, c.mouseY);
        EXPECT_FALSE(f.profileDragging);
        EXPECT_NEAR(normalMapParameters.heightScale, c.scale, 1e-3);
        // Let go, the box spans twice the new scale: the handle is back halfway up.
        if (c.scale > 1.0f) {
            EXPECT_EQ(HandleRows(f.PaintBox1->canvas), std::vector<int>({197})) << c.mouseY;
        }
    }
}

TEST_F(NormalMapEditorWindowTest, ProfileFillsTheBoxWhateverTheFaceSize) {
    // Half-bright pixels have half the scale's height: the curve runs a quarter of the box up,
    // for a small face and a large one alike (the box's width once also scaled the heights, and
    // a 2048-wide face drew its curve on the bottom row).
    for (uint32_t side : {64u, 2048u}) {
        while (texture.faceCount) texture.removeFace(0);
        texture.appendFace(FlatImage(side, side, 3, 128));
        TForm4& f = Open(SNormalMapParameters::AllFaces, true);
        const QImage& canvas = f.PaintBox1->canvas;
        // 394 - trunc(20 x 128 / 255 x 394 / 40) = 296
        for (int x : {20, 150, 280}) EXPECT_EQ(canvas.pixel(x, 296), qRgb(255, 255, 255)) << side << " " << x;
        EXPECT_EQ(canvas.pixel(150, 393), qRgb(0, 0, 0)) << side;
    }
}

TEST_F(NormalMapEditorWindowTest, ChoicesOfTheLastOkComeBackInTheNextRun) {
    texture.appendFace(FlatImage(16, 16, 3, 100));
    TForm4& f = Open(SNormalMapParameters::AllFaces, true);
    f.HeightScaleBox->setValue(75.0);
    f.InvertYBox->click();
    f.Button1Click();
    // The next run: nothing of the last one in memory but the settings file.
    normalMapParameters.invertY = false;
    TForm4& again = Open(SNormalMapParameters::AllFaces, true);
    EXPECT_FLOAT_EQ(again.temporary.heightScale, 75.0f);
    EXPECT_TRUE(again.InvertYBox->isChecked());
    // Height maps keep a scale of their own.
    EXPECT_FLOAT_EQ(Open(SNormalMapParameters::AllFaces, false).temporary.heightScale, 20.0f);
}

TEST_F(NormalMapEditorWindowTest, ChannelsAreNamedByWhatTheFaceHolds) {
    const std::pair<uint32_t, std::vector<QString>> cases[] = {
        {1, {"0 (grey)"}},
        {2, {"0 (grey)", "1 (alpha)"}},
        {3, {"0 (red)", "1 (green)", "2 (blue)"}},
        {4, {"0 (red)", "1 (green)", "2 (blue)", "3 (alpha)"}},
    };
    for (const auto& [channels, names] : cases) {
        while (texture.faceCount) texture.removeFace(0);
        texture.appendFace(FlatImage(8, 8, channels, 10));
        TForm4& f = Open(SNormalMapParameters::AllFaces, true);
        EXPECT_EQ(Lines(*f.CheckListBox1), QStringList(names.begin(), names.end())) << channels;
    }
}

TEST_F(NormalMapEditorWindowTest, ProfileLineFollowsTheResourceDrag) {
    texture.appendFace(PatternImage(256, 64, 3, 1));
    TForm4& f = Open(SNormalMapParameters::AllFaces, true);
    // Row 64 of a 64-high face does not exist: the profile starts in the middle.
    EXPECT_EQ(f.temporary.profileRow, 32u);
    const QImage board = f.temporary.resourceBitmap;
    auto invertedRows = [&] {
        std::vector<int> rows;
        for (int y = 0; y < 128; ++y) {
            bool inverted = true;
            for (int x = 0; x < 128; ++x)
                inverted &= f.ResourceOut->canvas.pixel(x, y) == (board.pixel(x, y) ^ 0x00FFFFFFu);
            if (inverted) rows.push_back(y);
        }
        return rows;
    };
    EXPECT_EQ(invertedRows(), std::vector<int>({127 - 16}));  // rowScale 0.5

    f.Image1MouseDown(5, 0);
    f.Image1MouseMove(5, 0);
    EXPECT_EQ(f.temporary.profileRow, 254u);  // trunc(127 x 256 / 128)
    EXPECT_EQ(invertedRows(), std::vector<int>({0}));
    f.Image1MouseUp(5, 300);
    EXPECT_EQ(f.temporary.profileRow, 0u);
    EXPECT_EQ(invertedRows(), std::vector<int>({127}));
    f.Image1MouseMove(5, 60);  // the drag has ended
    EXPECT_EQ(f.temporary.profileRow, 0u);
}

TEST_F(NormalMapEditorWindowTest, HeightMapVisualizationIsTheScaledHeight) {
    texture.appendFace(FlatImage(32, 32, 3, 255));
    TForm4& f = Open(SNormalMapParameters::AllFaces, false);
    EXPECT_EQ(f.temporary.bumpBitmap.pixel(5, 5), qRgb(79, 79, 79));  // trunc(20 / 64 x 255)
    f.temporary.heightScale = 64;
    f.RadioGroup1Click();
    EXPECT_EQ(f.temporary.bumpBitmap.pixel(5, 5), qRgb(255, 255, 255));
    f.temporary.heightScale = 300;
    f.RadioGroup1Click();
    EXPECT_EQ(f.temporary.bumpBitmap.pixel(120, 100), qRgb(255, 255, 255));
}

TEST_F(NormalMapEditorWindowTest, BumpMapRefusesAPreviewOfAnotherSize) {
    texture.appendFace(FlatImage(8, 8, 3, 10));
    TForm4& f = Open(SNormalMapParameters::AllFaces, true);
    f.temporary.normalPreview.allocate(64, 64, 3);
    try {
        f.rebuildBumpMap();
        FAIL() << "no exception";
    } catch (CException* e) {
        EXPECT_EQ(e->functionName(), "rebuildBumpMap");
        EXPECT_EQ(e->lineNumber(), 132);
        EXPECT_EQ(e->text(), "dimension mismatch");
        delete e;
    }
}

TEST_F(NormalMapEditorWindowTest, OkFillsTheResultsAbortDoesNot) {
    texture.appendFace(FlatImage(8, 8, 3, 10));
    texture.appendFace(FlatImage(8, 8, 3, 10))->image->normalMap = true;
    texture.appendFace(FlatImage(16, 16, 3, 10));
    normalMapOutput.count = 0;
    TForm4& f = Open(SNormalMapParameters::AllFaces, true);
    f.Button2Click();
    EXPECT_EQ(f.result(), -1);
    EXPECT_EQ(normalMapOutput.count, 0);
    f.Button1Click();
    EXPECT_EQ(f.result(), 1);
    ASSERT_EQ(normalMapOutput.count, 2);
    EXPECT_EQ(normalMapOutput.images[1].width, 16u);
    // A flat face gives the straight-up normal.
    const uint8_t* px = normalMapOutput.images[0].pixel(3, 3);
    EXPECT_EQ(px[0], 128);
    EXPECT_EQ(px[1], 128);
    EXPECT_EQ(px[2], 255);
}

// The commands, from the main window.
class NormalMapCommandTest : public EditorTest {
protected:
    // Writes an archive with folder "stone" holding `textures` (each made by `make`), opens it.
    void OpenWith(const std::vector<std::string>& names, const std::function<void(CTexture&)>& make) {
        form.reset();
        CTexFolder root;
        CTexFolder* stone = root.findOrCreate("stone");
        for (const std::string& name : names) make(*stone->textures.findOrCreate(name));
        const std::string path = dir.file("maps.plq");
        WriteArchive(path, root);
        ResetEditorState();
        Start();
        Open(path);
        SelectNode(Node({"stone"}));
    }
    CTexFolder& Stone() { return *Doc().rootFolder.find("stone"); }
    int TextureRow(const std::string& name) {
        for (int r = 0; r < form->ListView1->topLevelItemCount(); ++r)
            if (form->ListView1->topLevelItem(r)->text(0) == QString::fromStdString(name)) return r;
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    void PressOk() {
        ui.modalResults.push_back([](QDialog& window) {
            auto& editor = dynamic_cast<TForm4&>(window);
            editor.FormActivate();
            editor.Button1Click();
            return editor.result();
        });
    }
};

TEST_F(NormalMapCommandTest, WholeTextureResultsGoToANewTextureNamedByTheRule) {
    struct Case {
        std::vector<std::string> textures;
        std::string source, created;
    };
    const Case cases[] = {
        {{"rock"}, "rock", "rock0"},
        {{"rock", "rock0"}, "rock", "rock1"},
        {{"rock1"}, "rock1", "rock2"},
        {{"abcdefgh"}, "abcdefgh", "abcdefg1"},
    };
    for (const Case& c : cases) {
        OpenWith(c.textures, [](CTexture& t) { AddFace(t, 8, 8, 3, false, CompressionMode::None, 1); });
        SelectRows({TextureRow(c.source)});
        PressOk();
        form->CreateNormalMap1Click();
        ASSERT_EQ(ui.modalWindows.size(), 1u);
        EXPECT_EQ(ui.modalWindows.back(), "Form4");
        ui.modalWindows.clear();
        EXPECT_EQ(Stone().textures.count(), c.textures.size() + 1);
        const CTexture* made = Stone().textures.find(c.created);
        ASSERT_NE(made, nullptr) << c.source;
        EXPECT_EQ(made->faceCount, 1u);
        EXPECT_TRUE(Doc().archiveModified);
        // The list shows the new texture at once.
        EXPECT_EQ(form->ListView1->topLevelItem(TextureRow(c.created))->text(0), QString::fromStdString(c.created));
    }
}

TEST_F(NormalMapCommandTest, ResultsSkipNormalMapFacesAndKeepTheirOrder) {
    OpenWith({"rock"}, [](CTexture& t) {
        AddFace(t, 8, 8, 3, false, CompressionMode::None, 1);
        AddFace(t, 8, 8, 3, true, CompressionMode::None, 2);
        AddFace(t, 16, 4, 4, false, CompressionMode::BZ2, 3);
    });
    SelectRows({TextureRow("rock")});
    PressOk();
    form->CreateHeightMap1Click();
    const CTexture* made = Stone().textures.find("rock0");
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->faceCount, 2u);
    EXPECT_EQ(made->faces[0].image->width, 8u);
    EXPECT_EQ(made->faces[1].image->width, 16u);
    EXPECT_EQ(made->faces[1].image->height, 4u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(made->faces[i].image->channels, 1);
        EXPECT_FALSE(made->faces[i].image->normalMap);
        EXPECT_NE(made->faces[i].packed, nullptr);  // packed, ready to be saved
        EXPECT_GT(made->faces[i].packedSize, 0u);
    }
    EXPECT_EQ(Stone().textures.find("rock")->faceCount, 3u);
}

TEST_F(NormalMapCommandTest, OneFaceRunAppendsToTheSameTexture) {
    OpenWith({"rock"}, [](CTexture& t) {
        for (uint8_t i = 0; i < 4; ++i) AddFace(t, 8, 8, 3, false, CompressionMode::None, i);
    });
    SelectNode(Node({"stone", "rock"}));
    SelectRows({2});
    ASSERT_EQ(form->GetSelection().kind, TSelectionKind::Face);
    PressOk();
    form->CreateNormalMap3Click();
    const CTexture* rock = Stone().textures.find("rock");
    ASSERT_EQ(rock->faceCount, 5u);
    EXPECT_TRUE(rock->faces[4].image->normalMap);
    EXPECT_EQ(rock->faces[4].image->channels, 3);
    EXPECT_NE(rock->faces[4].packed, nullptr);
    EXPECT_EQ(Stone().textures.count(), 1u);
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 5);
    EXPECT_TRUE(Doc().archiveModified);
}

TEST_F(NormalMapCommandTest, AbortChangesNothing) {
    OpenWith({"rock"}, [](CTexture& t) { AddFace(t, 8, 8, 3, false, CompressionMode::None, 1); });
    SelectRows({TextureRow("rock")});
    ui.modalResults.push_back([](QDialog& window) {
        auto& editor = dynamic_cast<TForm4&>(window);
        editor.FormActivate();
        editor.Button2Click();
        return editor.result();
    });
    form->CreateNormalMap1Click();
    EXPECT_EQ(ui.modalWindows.size(), 1u);
    EXPECT_EQ(Stone().textures.count(), 1u);
    EXPECT_EQ(Stone().textures.find("rock")->faceCount, 1u);
    EXPECT_FALSE(Doc().archiveModified);
    // A folder selection opens nothing.
    SelectNode(Node({"stone"}));
    form->CreateHeightMap1Click();
    EXPECT_EQ(ui.modalWindows.size(), 1u);
}

}  // namespace
