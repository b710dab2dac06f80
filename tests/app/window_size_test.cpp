// The main window keeps the size the user gave it: imports that add rows, longer status texts
// and the busy line's "Importing <file>" never widen it.
#include <QAction>

#include "app/resize_window.h"
#include "editor_fixture.h"
#include "pictures/bmp_writer.h"

using namespace editortest;

// Readable sizes in failure output.
static void PrintTo(const QSize& size, std::ostream* os) { *os << size.width() << "x" << size.height(); }

namespace {

class WindowSizeTest : public SmallArchiveTest {
protected:
    // Imports a picture into the selected folder through Image(s)..., the resize window taking
    // its proposal.
    void ImportPicture(const std::string& name) {
        std::unique_ptr<CImage> image(PatternImage(100, 50, 3, uint8_t(name.size())));
        const std::string file = dir.file(name);
        ASSERT_TRUE(SaveBmp(*image, file));
        ui.files.push_back(QString::fromStdString(file));
        ui.modalResults.push_back([](QDialog& w) {
            static_cast<TForm8&>(w).FormActivate();
            return 1;
        });
        form->LoadFromBitmaps1->trigger();
        for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

}  // namespace

TEST_F(WindowSizeTest, ImportsDoNotWidenTheWindow) {
    // The window as it starts, and as a user made it narrower; thumbnails off and on.
    const struct {
        QSize size;
        bool thumbnails;
    } cases[] = {{{751, 570}, false}, {{751, 570}, true}, {{560, 420}, true}};
    int n = 0;
    form->show();
    for (const auto& c : cases) {
        form->resize(c.size);
        if (form->Thumbnails1->isChecked() != c.thumbnails) form->Thumbnails1->trigger();
        QApplication::processEvents();
        ASSERT_EQ(form->size(), c.size);
        const uint32_t textures = Doc().rootFolder.textures.count();
        for (uint32_t i = 0; i < 4; ++i) {
            SelectNode(form->rootNode());  // the top level listed, one row more each time
            ImportPicture("p" + std::to_string(n++) + "_with_a_long_name.bmp");
            ASSERT_EQ(Doc().rootFolder.textures.count(), textures + i + 1);
            EXPECT_EQ(form->size(), c.size) << "import " << i << ", thumbnails " << c.thumbnails;
        }
    }
}
