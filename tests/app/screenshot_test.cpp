// Renders the main window with a small archive loaded (tree expanded, a folder listed) into
// build/screenshots/main_window.png, for a person to look at.
#include <QDir>
#include <QImage>
#include <QPixmap>

#include "editor_fixture.h"

using namespace editortest;

TEST_F(EditorTest, MainWindowScreenshot) {
    const std::string path = dir.file("small.plq");
    WriteSmallArchive(path);
    ResetEditorState();
    TForm1& f = Start();
    f.show();
    Open(path);
    Node({"stone"})->setExpanded(true);
    SelectNode(Node({"stone"}));
    QApplication::processEvents();
    const QImage shot = f.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(shot.width(), 700);
    // Something was drawn: the picture is not one flat colour.
    bool varied = false;
    for (int y = 0; y < shot.height() && !varied; y += 7)
        for (int x = 0; x < shot.width() && !varied; x += 7) varied = shot.pixel(x, y) != shot.pixel(0, 0);
    EXPECT_TRUE(varied);
    const QString folder = QString(PELMORA_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/main_window.png"));
}
