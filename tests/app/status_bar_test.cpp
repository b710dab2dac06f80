// The status bar follows the selection in the tree and the list, and says when the archive has
// unsaved changes.
#include <QLabel>
#include <QStatusBar>

#include "document/history.h"
#include "editor_fixture.h"

using namespace editortest;

TEST_F(SmallArchiveTest, TheStatusBarTellsWhatIsSelectedAndWhetherItIsModified) {
    const auto status = [this] {
        QApplication::processEvents();
        return form->SelectionStatus->text();
    };
    SelectNode(Node({"stone"}));
    EXPECT_TRUE(status().startsWith("stone: 3 textures, 4 faces, ")) << status().toStdString();
    SelectNode(Node({"stone", "mixed"}));
    EXPECT_TRUE(status().startsWith("mixed: 3 faces, mixed sizes, mixed channels, mixed methods, "))
        << status().toStdString();
    SelectRows({2});
    EXPECT_TRUE(status().startsWith("mixed face 2: 4 x 4 x 4, normal map, None, 72 / 64 bytes, CRC "))
        << status().toStdString();
    SelectRows({0, 2});
    EXPECT_TRUE(status().startsWith("2 faces selected: ")) << status().toStdString();
    EXPECT_EQ(form->ModifiedStatus->text(), "");
    form->ListView1KeyDown(Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(form->ModifiedStatus->text(), "Modified");
    // No row is chosen after the command: the status tells about what the list shows.
    EXPECT_TRUE(status().startsWith("mixed: 1 face, 8 x 8, 3 channels, BZ2, ")) << status().toStdString();
    form->Undo1Click();
    QApplication::processEvents();
    EXPECT_EQ(form->ModifiedStatus->text(), "");
}
