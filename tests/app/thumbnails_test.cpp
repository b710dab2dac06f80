// The list's thumbnails: drawn on the workers, shown as they come, kept by the face's record,
// switched off again, and the choice remembered at the next start. Rows are as high as a
// thumbnail from the start, names line up, a texture without faces shows the dashed tile.
#include <QAction>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/node_icons.h"
#include "app/thumbnails.h"
#include "editor_fixture.h"

using namespace editortest;

// Readable sizes in failure output.
static void PrintTo(const QSize& size, std::ostream* os) { *os << size.width() << "x" << size.height(); }

namespace {

constexpr int Side = CThumbnailMaker::Side;
constexpr uint32_t Yellow = 0x00FFFF;  // bytes R, G, B from the lowest up

void AddColour(CTexture& t, uint32_t w, uint32_t h, uint32_t bgr) {
    auto* image = new CImage(w, h, 3);
    for (uint64_t p = 0; p < uint64_t(w) * h; ++p) std::memcpy(image->data + p * 3, &bgr, 3);
    ASSERT_TRUE(PackFace(*t.appendFace(image), CompressionMode::Sector));
}

QImage Argb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32_Premultiplied); }

class ThumbnailsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // root: red, green, and a blue cube of six faces. Folder "shapes": faces of three shapes
        // and a texture without any, their names starting alike so their text starts alike.
        CTexFolder root;
        const std::pair<const char*, uint32_t> colours[] = {{"red", 0x0000FF}, {"green", 0x00FF00}};
        for (const auto& [name, rgb] : colours) AddColour(*root.textures.findOrCreate(name), 128, 128, rgb);
        CTexture* cube = root.textures.findOrCreate("cube");
        for (int i = 0; i < 6; ++i) AddColour(*cube, 32, 32, 0xFF0000);
        CTexFolder* shapes = root.findOrCreate("shapes");
        shapes->textures.findOrCreate("xnone");
        AddColour(*shapes->textures.findOrCreate("xsquare"), 64, 64, Yellow);
        AddColour(*shapes->textures.findOrCreate("xtall"), 32, 128, Yellow);
        AddColour(*shapes->textures.findOrCreate("xwide"), 128, 32, Yellow);
        path = dir.file("colours.plq");
        WriteArchive(path, root);
        ResetEditorState();
        Start();
        Open(path);
    }
    QTreeWidgetItem* ListRow(int row) const { return form->ListView1->topLevelItem(row); }
    bool Waiting(int row) const {
        const QImage icon = Tile(row);
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                if (qAlpha(icon.pixel(x, y)) != 0) return false;
        return true;
    }
    // Waits until no row waits for its picture (or 10 s have passed).
    bool WaitForIcons() {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            bool all = form->ListView1->topLevelItemCount() > 0;
            for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i) all = all && !Waiting(i);
            if (all) return true;
        }
        return false;
    }
    QImage Tile(int row) const { return Argb(ListRow(row)->icon(0).pixmap(Side, Side).toImage()); }
    QRgb Middle(int row) const { return Tile(row).pixel(Side / 2, Side / 2) & 0xFFFFFF; }
    bool Dashed(int row) const { return Tile(row) == Argb(EmptyTexturePixmap(Side).toImage()); }
    // Every row is as high as a thumbnail, and its icon fills the thumbnail's square.
    void ExpectRowsOfThumbnailSize(const char* when) {
        for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i) {
            EXPECT_EQ(form->ListView1->visualItemRect(ListRow(i)).height(), Side) << when << ", row " << i;
            EXPECT_EQ(ListRow(i)->icon(0).actualSize(QSize(Side, Side)), QSize(Side, Side)) << when << ", row " << i;
        }
    }
    std::string path;
};

}  // namespace

TEST_F(ThumbnailsTest, EachRowShowsItsFirstFaceOnceTheWorkersHaveDrawnIt) {
    EXPECT_FALSE(form->Thumbnails1->isChecked());
    EXPECT_TRUE(ListRow(0)->icon(0).isNull());
    form->Thumbnails1->trigger();
    EXPECT_EQ(form->ListView1->iconSize(), QSize(64, 64));
    EXPECT_EQ(form->thumbnails->keptLimit(), qsizetype(64) << 20);
    ASSERT_TRUE(WaitForIcons());
    // Rows in name order: cube, green, red.
    EXPECT_EQ(Middle(0), 0x0000FFu);
    EXPECT_EQ(Middle(1), 0x00FF00u);
    EXPECT_EQ(Middle(2), 0xFF0000u);
    // A texture's faces each get theirs.
    SelectNode(Node({"cube"}));
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 6);
    ASSERT_TRUE(WaitForIcons());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Middle(i), 0x0000FFu) << i;
    // Off again: no icons; and the choice is remembered.
    form->Thumbnails1->trigger();
    EXPECT_TRUE(ListRow(0)->icon(0).isNull());
    form->Thumbnails1->trigger();
    form.reset();
    ResetEditorState();
    Start();
    EXPECT_TRUE(form->Thumbnails1->isChecked());
}

TEST_F(ThumbnailsTest, ATextureWithoutFacesShowsTheDashedTileAndNoOtherPicture) {
    form->Thumbnails1->trigger();
    ASSERT_TRUE(WaitForIcons());
    ASSERT_EQ(Middle(0), 0x0000FFu);  // cube's picture, on the row "xnone" takes over next
    SelectNode(Node({"shapes"}));
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 4);
    // At once, before any event: no row keeps the picture of the row it was before.
    EXPECT_TRUE(Dashed(0));
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(Waiting(i)) << i;
    ASSERT_TRUE(WaitForIcons());
    EXPECT_TRUE(Dashed(0));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(Middle(i), 0xFFFF00u) << i;
    // A faceless texture added to a listed folder of pictures gets the tile as well.
    SelectNode(form->rootNode());
    ASSERT_TRUE(WaitForIcons());
    form->AddemptyTexture1Click();
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 4);
    ASSERT_TRUE(WaitForIcons());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Dashed(i), ListRow(i)->text(0) == "empty") << i;
}

// Pictures asked for by a list that was left come back after the new list is up: they are
// dropped, never shown on the new rows that happen to have the old rows' numbers.
TEST_F(ThumbnailsTest, PicturesOfAListThatWasLeftNeverReachTheNewRows) {
    form->Thumbnails1->trigger();
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 3);  // cube, green, red: none drawn yet
    // The top level's pictures are asked for and drawn, but not handed back yet.
    form->ThumbnailTimer->stop();
    form->AskForThumbnails();
    form->thumbnails->waitForWorkers();
    SelectNode(Node({"shapes"}));
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 4);  // xnone, xsquare, xtall, xwide
    form->ThumbnailTimer->stop();
    QCoreApplication::sendPostedEvents(form->thumbnails);
    // The old pictures have come back: every new row still waits for its own.
    EXPECT_TRUE(Dashed(0));
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(Waiting(i)) << i;
    ASSERT_TRUE(WaitForIcons());
    EXPECT_TRUE(Dashed(0));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(Middle(i), 0xFFFF00u) << i;
}

// Pictures drawn for the list that is shown still arrive when that same list is refreshed
// before they are handed back: its rows do not stay blank.
TEST_F(ThumbnailsTest, PicturesInFlightReachTheRowsOfARefreshedList) {
    form->Thumbnails1->trigger();
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 3);
    form->ThumbnailTimer->stop();
    form->AskForThumbnails();
    form->thumbnails->waitForWorkers();
    form->RefreshList();
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 3);
    ASSERT_TRUE(WaitForIcons());
    EXPECT_EQ(Middle(0), 0x0000FFu);
    EXPECT_EQ(Middle(1), 0x00FF00u);
    EXPECT_EQ(Middle(2), 0xFF0000u);
}

TEST_F(ThumbnailsTest, RowsAreAsHighAsAThumbnailBeforeAndAfterThePicturesCome) {
    form->Thumbnails1->trigger();
    form.reset();
    ResetEditorState();
    Start();
    form->resize(760, 500);
    form->show();
    Open(path);
    ExpectRowsOfThumbnailSize("after the open");
    SelectNode(Node({"shapes"}));
    ExpectRowsOfThumbnailSize("right after listing a folder");
    ASSERT_TRUE(WaitForIcons());
    ExpectRowsOfThumbnailSize("once the pictures came");
    form->RefreshList();
    ExpectRowsOfThumbnailSize("after a refresh");
    // Wide, tall, square and no faces: the rows' names start at one place.
    QApplication::processEvents();
    const QImage shot = form->ListView1->viewport()->grab().toImage();
    const int nameWidth = form->ListView1->header()->sectionSize(0);
    QList<int> starts;
    for (int i = 0; i < 4; ++i) {
        const QRect band = form->ListView1->visualItemRect(ListRow(i));
        int start = -1;
        for (int x = 0; x < nameWidth && start < 0; ++x)
            for (int y = band.top(); y <= band.bottom() && start < 0; ++y) {
                const QColor c = shot.pixelColor(x, y);
                if (std::max({c.red(), c.green(), c.blue()}) < 60) start = x;  // the text's ink
            }
        starts << start;
    }
    EXPECT_GT(starts[0], Side) << "names start after the thumbnail";
    EXPECT_EQ(starts, QList<int>(4, starts[0]));
}

// A list longer than the window: the rows in view are asked for before any other, wherever the
// list is scrolled to, and the rest after them.
TEST_F(EditorTest, ThumbnailsOfTheRowsInViewAreMadeFirst) {
    CTexFolder root;
    for (int i = 0; i < 200; ++i) {
        char name[9];
        std::snprintf(name, sizeof name, "t%03d", i);
        AddColour(*root.textures.findOrCreate(name), 8, 8, uint32_t(i) * 0x010203);
    }
    const std::string path = dir.file("many.plq");
    WriteArchive(path, root);
    ResetEditorState();
    Start();
    form->resize(760, 500);
    form->show();
    Open(path);
    form->Thumbnails1->trigger();
    form->ThumbnailTimer->stop();
    form->ListView1->doItemsLayout();
    QScrollBar* bar = form->ListView1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // The asking is driven here, one turn at a time; the workers' pictures are taken in between.
    const auto turn = [&] {
        form->ThumbnailTimer->stop();
        form->AskForThumbnails();
        form->thumbnails->waitForWorkers();
        QCoreApplication::sendPostedEvents(form->thumbnails, QEvent::MetaCall);
    };
    for (const int position : {bar->maximum() / 2, bar->maximum(), bar->maximum() / 4}) {
        bar->setValue(position);
        std::vector<int> inView;
        for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i)
            if (form->ListView1->viewport()->rect().intersects(form->ListView1->visualItemRect(form->ListView1->topLevelItem(i))))
                inView.push_back(i);
        ASSERT_FALSE(inView.empty());
        const std::vector<bool> dueBefore = form->thumbnailDue;
        const auto allAsked = [&] {
            return std::none_of(inView.begin(), inView.end(), [&](int i) { return form->thumbnailDue[size_t(i)]; });
        };
        std::vector<int> askedTooEarly;  // rows out of view asked for while rows in view waited
        for (int turns = 0; turns < 50 && !allAsked(); ++turns) {
            turn();
            // Within the turn that asks for the last row in view, others may follow it.
            if (allAsked()) break;
            for (size_t i = 0; i < dueBefore.size(); ++i)
                if (dueBefore[i] && !form->thumbnailDue[i] &&
                    std::find(inView.begin(), inView.end(), int(i)) == inView.end())
                    askedTooEarly.push_back(int(i));
        }
        EXPECT_TRUE(allAsked()) << "at " << position;
        EXPECT_EQ(askedTooEarly, std::vector<int>{}) << "at " << position;
    }
    for (int turns = 0; turns < 1000 && !form->pendingThumbnails.empty(); ++turns) turn();
    // Every row got its own picture in the end (rows are in model order: the names sort as made).
    for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i) {
        EXPECT_FALSE(form->thumbnailDue[size_t(i)]) << i;
        const QImage tile = Argb(form->ListView1->topLevelItem(i)->icon(0).pixmap(Side, Side).toImage());
        const uint32_t bytes = uint32_t(i) * 0x010203;  // R, G, B from the lowest byte up
        EXPECT_EQ(tile.pixel(Side / 2, Side / 2), qRgb(int(bytes & 0xFF), int(bytes >> 8 & 0xFF), int(bytes >> 16)))
            << i;
    }
}

namespace {

// The maker alone, with room for three pictures.
class ThumbnailMakerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        for (int i = 0; i < 6; ++i) AddColour(texture, 16, 16, 0x102030u * uint32_t(i + 1));
        AddColour(texture, 32, 8, 0x0000FF);  // face 6, wide and red
        maker.ready = [this](int key, const QImage& picture) { shown.emplace_back(key, picture); };
    }
    // Asks for face `face` and waits for its picture; how it came.
    CThumbnailMaker::Asked Ask(int face) {
        shown.clear();
        const CThumbnailMaker::Asked asked = maker.request(face, texture.faces[face]);
        QElapsedTimer clock;
        clock.start();
        while (shown.empty() && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(shown.size(), 1u);
        if (!shown.empty()) {
            EXPECT_EQ(shown[0].first, face);
        }
        return asked;
    }
    static constexpr qsizetype TileBytes = qsizetype(Side) * Side * 4;
    CTexture texture;
    CThumbnailMaker maker{nullptr, 3 * TileBytes};
    std::vector<std::pair<int, QImage>> shown;
};

}  // namespace

TEST_F(ThumbnailMakerTest, KeepsTheMostRecentlyUsedPicturesWithinItsBound) {
    using A = CThumbnailMaker::Asked;
    // Each step asks for a face; a kept picture comes at once, a dropped one is drawn again.
    const struct {
        int face;
        A how;
    } steps[] = {
        {0, A::Drawing}, {1, A::Drawing}, {2, A::Drawing},  // kept: 0 1 2
        {0, A::Shown},                                      // 0 used last: 1 2 0
        {3, A::Drawing},                                    // 1 goes: 2 0 3
        {1, A::Drawing},                                    // 2 goes: 0 3 1
        {0, A::Shown},   {3, A::Shown},                     // 1 0 3
        {4, A::Drawing},                                    // 1 goes: 0 3 4
        {2, A::Drawing},                                    // 0 goes: 3 4 2
        {3, A::Shown},   {4, A::Shown}, {2, A::Shown}, {0, A::Drawing},
    };
    int n = 0;
    for (const auto& s : steps) {
        EXPECT_EQ(int(Ask(s.face)), int(s.how)) << "step " << n << ", face " << s.face;
        EXPECT_LE(maker.keptBytes(), maker.keptLimit()) << "step " << n;
        ++n;
    }
    EXPECT_EQ(maker.keptCount(), 3);
    EXPECT_EQ(maker.keptBytes(), 3 * TileBytes);
}

TEST_F(ThumbnailMakerTest, PicturesAreSquareTilesAndFacesWithoutPixelsGiveNone) {
    EXPECT_EQ(Ask(6), CThumbnailMaker::Asked::Drawing);
    ASSERT_EQ(shown.size(), 1u);
    // The 32 x 8 face becomes 64 x 16 across the middle of the tile.
    const QImage tile = Argb(shown[0].second);
    ASSERT_EQ(tile.size(), QSize(Side, Side));
    EXPECT_EQ(tile.pixel(Side / 2, Side / 2), qRgb(255, 0, 0));
    EXPECT_EQ(tile.pixel(Side / 2, Side / 4), 0u);
    SFace empty;
    shown.clear();
    EXPECT_EQ(maker.request(9, empty), CThumbnailMaker::Asked::NothingToDraw);
    maker.waitForWorkers();
    QApplication::processEvents();
    EXPECT_TRUE(shown.empty());
}

TEST(ThumbnailPictureTest, RowsComeTheRightWayUp) {
    CImage image(2, 2, 3);
    std::memset(image.data, 0, image.byteSize());
    image.pixel(0, 0)[0] = 255;  // bottom-left red
    image.pixel(1, 1)[2] = 255;  // top-right blue
    const QImage picture = PictureOf(image);
    EXPECT_EQ(picture.pixel(0, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(picture.pixel(1, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, 0u);
}

TEST(ThumbnailPictureTest, TilesCentreThePictureOnTransparency) {
    const struct {
        QSize picture;
        QRect covered;
    } cases[] = {{{64, 32}, {0, 16, 64, 32}}, {{16, 64}, {24, 0, 16, 64}}, {{64, 64}, {0, 0, 64, 64}}, {{1, 1}, {31, 31, 1, 1}}};
    for (const auto& c : cases) {
        QImage picture(c.picture, QImage::Format_RGB888);
        picture.fill(QColor(200, 100, 50));
        const QImage tile = TileOf(picture, 64);
        ASSERT_EQ(tile.size(), QSize(64, 64));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const QRgb p = tile.pixel(x, y);
                const QRgb expected = c.covered.contains(x, y) ? qRgb(200, 100, 50) : 0;
                EXPECT_EQ(p, expected) << c.picture.width() << "x" << c.picture.height() << " at " << x << "," << y;
            }
    }
}
