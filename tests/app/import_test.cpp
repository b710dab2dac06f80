// Archive > Import > Archive...: the import window, the load of the picked textures and the merge
// into the open archive.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/archive_import_window.h"
#include "app/text_codec.h"
#include "document/archive_import.h"
#include "editor_fixture.h"
#include "list/exception.h"

using namespace editortest;

namespace {

// Opens in binary so that no line-end translation hides a changed byte. A file that cannot be
// opened gives an empty vector and no failure, so a comparison of two results means something only
// once the file is known to have been written; callers assert SaveReported() first.
std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The iterators do not convert to char, so the braces pick the vector's range constructor and
    // read to the end of the stream.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Row 0 is part of the result. It is the line for the whole folder, so in this list texture number
// n of a folder sits at item(n).
QStringList ItemTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Same row order as ItemTexts, so the two results can be read side by side. A partly checked row
// would count as false.
QList<bool> ItemChecks(const QListWidget* list) {
    QList<bool> checks;
    for (int i = 0; i < list->count(); ++i) checks << (list->item(i)->checkState() == Qt::Checked);
    return checks;
}

// Walks down by node text from the single top item, which is not named in `texts`: an empty list
// gives the root node itself. A step that matches nothing makes `node` null, the loop condition
// then skips the remaining steps, and the caller gets nullptr.
QTreeWidgetItem* ImportNode(TForm7& w, const QStringList& texts) {
    QTreeWidgetItem* node = w.TreeView1->topLevelItem(0);
    for (const QString& t : texts) {
        QTreeWidgetItem* found = nullptr;
        for (int i = 0; node && i < node->childCount(); ++i)
            if (node->child(i)->text(0) == t) found = node->child(i);
        node = found;
    }
    return node;
}

// Every folder (ending in "/") and texture below `folder`, as paths, in walk order.
QStringList Listing(const CTexFolder& folder, const QString& prefix = "") {
    QStringList out;
    // At each level the textures come before the folders, and a folder's own line before its
    // content. The start archive therefore reads "top", "walls/", "walls/brick", and the expected
    // lists below must keep that order.
    for (uint32_t i = 0; i < folder.textures.count(); ++i) out << prefix + NameText(folder.textures.at(i)->name);
    for (uint32_t i = 0; i < folder.count(); ++i) {
        const CTexFolder& sub = *folder.at(i);
        out << prefix + NameText(sub.name) + "/";
        out << Listing(sub, prefix + NameText(sub.name) + "/");
    }
    return out;
}

// The open archive: walls/brick and the texture top. The other archive: walls/inner/i1, stone
// with five textures, and its own texture top with two faces.
class ImportTest : public EditorTest {
protected:
    // Both archives are on disk before the editor starts, and just the first is opened. The names
    // "walls" and "top" appear in both, which is what makes the clash tests clash.
    void SetUp() override {
        EditorTest::SetUp();
        openPath = dir.file("open.plq");
        otherPath = dir.file("other.plq");
        CTexFolder mine;
        AddFace(*mine.findOrCreate("walls")->textures.findOrCreate("brick"), 8, 8, 3, false, CompressionMode::BZ2, 1);
        AddFace(*mine.textures.findOrCreate("top"), 4, 4, 4, false, CompressionMode::None, 2);
        WriteArchive(openPath, mine);
        // `other` is filled here and stays in memory after it is written, so that tests can
        // compare what was imported with the faces it was made from.
        AddFace(*other.findOrCreate("walls")->findOrCreate("inner")->textures.findOrCreate("i1"), 8, 8, 3, true,
                CompressionMode::BZ2, 3);
        CTexFolder* stone = other.findOrCreate("stone");
        // t1 to t5 have the same size, channels and compression and differ in the seed alone (10
        // to 14), so a texture that arrived with its neighbour's face shows up in ExpectSameFaces.
        uint8_t seed = 10;
        for (const char* name : {"t1", "t2", "t3", "t4", "t5"})
            AddFace(*stone->textures.findOrCreate(name), 16, 8, 3, false, CompressionMode::Sector, seed++);
        // Two faces that differ in channels, normal map flag and compression: a lost, swapped or
        // wrongly flagged face of one texture is noticed.
        CTexture* top = other.textures.findOrCreate("top");
        AddFace(*top, 8, 8, 1, false, CompressionMode::None, 20);
        AddFace(*top, 8, 8, 3, true, CompressionMode::BZ2, 21);
        WriteArchive(otherPath, other);
        ResetEditorState();
        Start();
        Open(openPath);
        // The unchanged state that tests later compare against when an import must leave no trace.
        ASSERT_EQ(Listing(Doc().rootFolder), QStringList({"top", "walls/", "walls/brick"}));
    }

    // Runs Archive > Import > Archive... with `file`; `drive` works the window and returns its
    // result. Waits for the load and the merge.
    void Import(const std::string& file, std::function<int(TForm7&)> drive) {
        // Both answers must be queued before the click, because the file dialog and the import
        // window are served from these queues while ImportArchive1Click is still running.
        ui.files.push_back(QString::fromStdString(file));
        ui.modalResults.push_back([drive](QDialog& window) { return drive(static_cast<TForm7&>(window)); });
        form->ImportArchive1Click();
        // Also reached when the window was aborted and nothing loads, so the wait has to succeed
        // at once in that case. A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(WaitForLoad());
    }

    // The faces of `texture` in the open archive carry the very records of `source`.
    void ExpectSameFaces(const CTexture* texture, const CTexture* source) {
        // Lookups such as textures.find() are passed in directly, so a texture that did not arrive
        // ends the comparison here instead of being dereferenced.
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(texture->faceCount, source->faceCount) << texture->name;
        for (uint32_t f = 0; f < source->faceCount; ++f) {
            const SFace& a = texture->faces[f];
            const SFace& b = source->faces[f];
            ASSERT_NE(a.image, nullptr);
            EXPECT_EQ(a.image->width, b.image->width);
            EXPECT_EQ(a.image->channels, b.image->channels);
            EXPECT_EQ(a.image->normalMap, b.image->normalMap);
            // An ASSERT and not an EXPECT, because this size bounds the comparison of the packed
            // bytes on the next line.
            ASSERT_EQ(a.packedSize, b.packedSize);
            EXPECT_EQ(std::memcmp(a.packed, b.packed, a.packedSize), 0);
            EXPECT_EQ(std::memcmp(a.image->data, b.image->data, a.image->byteSize()), 0);
        }
    }

    std::string openPath, otherPath;
    // Lives as long as the test, since ExpectSameFaces reads its faces after the import is done.
    CTexFolder other;
};

// Takes the window's defaults as they are. Unlike the tests that go through Import(), it queues
// its answers itself, because it has to look at the editor between the click and the end of the
// load.
TEST_F(ImportTest, ImportAllTakesEveryTextureIntoTheFolderImport) {
    TForm1& f = *form;
    EXPECT_TRUE(f.ImportArchive1->isEnabled());
    ui.files.push_back(QString::fromStdString(otherPath));
    ui.modalResults.push_back([&](QDialog& window) {
        auto& w = static_cast<TForm7&>(window);
        // The window as it opens.
        EXPECT_EQ(w.windowTitle(), "Form7");
        EXPECT_EQ(w.Label1->text(), QString::fromStdString(otherPath));
        EXPECT_TRUE(w.CheckBox1->isChecked());
        EXPECT_EQ(w.CheckBox1->text(), "Import all Textures");
        EXPECT_FALSE(w.TreeView1->isEnabled());
        EXPECT_FALSE(w.CheckListBox1->isEnabled());
        EXPECT_EQ(w.Edit1->text(), "import");
        EXPECT_EQ(w.Edit1->maxLength(), 8);
        EXPECT_EQ(w.Button1->text(), "Import");
        EXPECT_EQ(w.Button2->text(), "Abort");
        EXPECT_EQ(w.TreeView1->topLevelItemCount(), 1);
        EXPECT_EQ(w.TreeView1->topLevelItem(0)->text(0), "root");
        EXPECT_EQ(ChildTexts(w.TreeView1->topLevelItem(0)), QStringList({"stone", "walls"}));
        EXPECT_EQ(ChildTexts(ImportNode(w, {"walls"})), QStringList({"inner"}));
        EXPECT_TRUE(ImportNode(w, {"walls"})->isExpanded());
        EXPECT_EQ(ItemTexts(w.CheckListBox1), QStringList({"<All Textures in this Folder (root)>", "top"}));
        // Row 0 alone stands for the whole folder. The row of "top" stays unchecked and the
        // texture is still imported, as the listing further down shows.
        EXPECT_EQ(ItemChecks(w.CheckListBox1), QList<bool>({true, false}));
        w.Button1->click();
        return w.result();
    });
    f.ImportArchive1Click();
    // The load runs on the worker threads while the open archive stays usable.
    EXPECT_TRUE(Doc().loadState.loadingFaces);
    EXPECT_TRUE(Doc().loadState.importPending);
    EXPECT_TRUE(f.Form3->isVisible());
    EXPECT_TRUE(f.File1->menuAction()->isEnabled());
    EXPECT_TRUE(f.TreeView1->isEnabled());
    // The one command checked here that is off during the load: a second import cannot be started
    // while the first is pending, though the menus and the tree go on working.
    EXPECT_FALSE(f.ImportArchive1->isEnabled());
    ASSERT_TRUE(WaitForLoad());

    EXPECT_EQ(ui.modalWindows, QStringList({"Form7"}));  // no "View Content" after an import
    EXPECT_TRUE(ui.messages.empty());
    // "top" and "walls" keep their names although the open archive has both, because they land
    // inside "import", where nothing is called that yet.
    EXPECT_EQ(Listing(Doc().rootFolder),
              QStringList({"top", "import/", "import/top", "import/stone/", "import/stone/t1", "import/stone/t2",
                           "import/stone/t3", "import/stone/t4", "import/stone/t5", "import/walls/",
                           "import/walls/inner/", "import/walls/inner/i1", "walls/", "walls/brick"}));
    CTexFolder* imported = Doc().rootFolder.find("import");
    ExpectSameFaces(imported->textures.find("top"), other.textures.find("top"));
    for (const char* name : {"t1", "t3", "t5"})
        ExpectSameFaces(imported->find("stone")->textures.find(name), other.find("stone")->textures.find(name));
    ExpectSameFaces(FindFolderByPath(imported, "walls\\inner")->textures.find("i1"),
                    FindFolderByPath(&other, "walls\\inner")->textures.find("i1"));
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_FALSE(f.Form3->isVisible());
    EXPECT_TRUE(f.ImportArchive1->isEnabled());
    // The tree widget puts folders before textures, the reverse of Listing, so "top" comes last
    // here and first above.
    EXPECT_EQ(ChildTexts(f.rootNode()), QStringList({"import", "walls", "top"}));

    // Saved and read again, the archive holds what the tree holds.
    const QStringList merged = Listing(Doc().rootFolder);
    // Saving comes before the reload, which reads the file again: without it the merged folders
    // would be gone from the tree. The listing was taken beforehand so that the comparison covers
    // the order as well as the names.
    ASSERT_TRUE(f.SaveReported());
    f.ReloadArchiveClick();
    ASSERT_TRUE(WaitForLoad());
    EXPECT_EQ(Listing(Doc().rootFolder), merged);
    ExpectSameFaces(Doc().rootFolder.find("import")->textures.find("top"), other.textures.find("top"));
}

TEST_F(ImportTest, OnlyThePickedTexturesArriveAndEmptyFoldersStayAway) {
    Import(otherPath, [&](TForm7& w) {
        w.CheckBox1->click();  // "Import all Textures" off: the tree and the list can be used
        EXPECT_TRUE(w.TreeView1->isEnabled());
        EXPECT_TRUE(w.CheckListBox1->isEnabled());
        w.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);  // root: top not taken
        w.TreeView1->setCurrentItem(ImportNode(w, {"stone"}));
        EXPECT_EQ(ItemTexts(w.CheckListBox1),
                  QStringList({"<All Textures in this Folder (stone)>", "t1", "t2", "t3", "t4", "t5"}));
        w.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
        // Row 0 is the folder line, so items 2 and 4 are t2 and t4.
        w.CheckListBox1->item(2)->setCheckState(Qt::Checked);
        w.CheckListBox1->item(4)->setCheckState(Qt::Checked);
        // walls takes nothing itself, and inner below it nothing either.
        w.TreeView1->setCurrentItem(ImportNode(w, {"walls"}));
        // A folder's first row starts out checked, so a folder that should give nothing has to be
        // visited and unchecked. Leaving out "inner" would bring walls/inner/i1 along.
        w.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
        w.TreeView1->setCurrentItem(ImportNode(w, {"walls", "inner"}));
        w.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
        // The checks of a folder are kept while another is shown.
        w.TreeView1->setCurrentItem(ImportNode(w, {"stone"}));
        EXPECT_EQ(ItemChecks(w.CheckListBox1), QList<bool>({false, false, true, false, true, false}));
        w.TreeView1->setCurrentItem(ImportNode(w, {}));
        EXPECT_EQ(ItemChecks(w.CheckListBox1), QList<bool>({false, false}));
        w.Button1->click();
        return w.result();
    });
    // "stone" arrives with its two picked textures. "walls" and "inner" are missing altogether,
    // since neither had a texture to bring.
    EXPECT_EQ(Listing(Doc().rootFolder),
              QStringList({"top", "import/", "import/stone/", "import/stone/t2", "import/stone/t4", "walls/",
                           "walls/brick"}));
    ExpectSameFaces(FindFolderByPath(&Doc().rootFolder, "import\\stone")->textures.find("t4"),
                    other.find("stone")->textures.find("t4"));
    EXPECT_TRUE(Doc().archiveModified);
}

TEST_F(ImportTest, NothingPickedImportsNothing) {
    Import(otherPath, [&](TForm7& w) {
        w.CheckBox1->click();
        w.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
        // Together with the root unchecked above, this visits each folder of the other archive, so
        // no default check is left that would still pick something.
        for (const QStringList& path : {QStringList{"stone"}, QStringList{"walls"}, QStringList{"walls", "inner"}}) {
            w.TreeView1->setCurrentItem(ImportNode(w, path));
            w.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
        }
        w.Button1Click();
        return w.result();
    });
    EXPECT_FALSE(Doc().loadState.importPending);
    // Not even an empty "import" folder is made when nothing was picked.
    EXPECT_EQ(Listing(Doc().rootFolder), QStringList({"top", "walls/", "walls/brick"}));
    EXPECT_FALSE(Doc().archiveModified);
}

TEST_F(ImportTest, TheMainFolderDecidesWhereTopLevelClashesAreRenamed) {
    struct Case {
        // The text typed into Edit1. "import" becomes a folder that holds what arrives, while "ab"
        // makes no folder of that name: its listing has stone, top1 and walls1 directly in the
        // root.
        QString mainFolder;
        bool reopen;  // start again from the archive as saved
        QStringList listing;
    };
    // Clashes are settled one level below the target. In the last case the existing "import" is
    // reused and not renamed, its children top, stone and walls come in again as top1, stone1 and
    // walls1, and "inner" and "t1" inside them keep their names.
    const std::vector<Case> cases = {
        // Into the root: walls arrives as walls1, top as top1; what lies below keeps its names.
        {"ab", true, {"top", "top1", "stone/", "stone/t1", "walls/", "walls/brick", "walls1/", "walls1/inner/",
                "walls1/inner/i1"}},
        {"import", true, {"top", "import/", "import/top", "import/stone/", "import/stone/t1", "import/walls/",
                    "import/walls/inner/", "import/walls/inner/i1", "walls/", "walls/brick"}},
        // A second import into the same folder merges with the first.
        {"import", false, {"top", "import/", "import/top", "import/top1", "import/stone/", "import/stone/t1",
                    "import/stone1/", "import/stone1/t1", "import/walls/", "import/walls/inner/",
                    "import/walls/inner/i1", "import/walls1/", "import/walls1/inner/", "import/walls1/inner/i1",
                    "walls/", "walls/brick"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mainFolder.toStdString());
        if (c.reopen) {
            // The answer is queued only when there are changes to discard. For the first case the
            // archive is unmodified, and an answer no question takes would stay in the queue for a
            // later one.
            if (Doc().archiveModified) ui.answers.push_back(UiAnswer::No);
            Open(openPath);
        }
        Import(otherPath, [&](TForm7& w) {
            w.CheckBox1->click();
            w.TreeView1->setCurrentItem(ImportNode(w, {"stone"}));
            // With the folder row off and item 1 on, t1 is the one texture taken from "stone". The
            // root and "walls" are not visited, so their checked defaults bring top and
            // walls/inner/i1.
            w.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
            w.CheckListBox1->item(1)->setCheckState(Qt::Checked);
            w.Edit1->setText(c.mainFolder);
            w.Button1->click();
            return w.result();
        });
        EXPECT_EQ(Listing(Doc().rootFolder), c.listing);
        EXPECT_TRUE(Doc().archiveModified);
    }
}

TEST_F(ImportTest, AbortOrClosingLeavesTheArchiveByteForByte) {
    ASSERT_TRUE(form->SaveReported());
    // Taken after a save by the editor, so the later comparison is between two files written in
    // the same way.
    const std::vector<char> before = FileBytes(openPath);
    for (int result : {TForm7::AbortResult, 0}) {
        SCOPED_TRACE(result);
        Import(otherPath, [&](TForm7& w) {
            // The picks and the main folder are changed first, to show that leaving the window
            // drops them and does not apply them.
            w.CheckBox1->click();
            w.TreeView1->setCurrentItem(ImportNode(w, {"stone"}));
            w.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
            w.Edit1->setText("ab");
            if (result == TForm7::AbortResult) {
                w.Button2->click();
                return w.result();
            }
            w.reject();  // closed without a button
            return w.result();
        });
        EXPECT_FALSE(Doc().loadState.loadingFaces);
        EXPECT_FALSE(Doc().archiveModified);
        EXPECT_EQ(Listing(Doc().rootFolder), QStringList({"top", "walls/", "walls/brick"}));
        // Saved again before comparing: the old file alone would prove nothing about the tree in
        // memory.
        ASSERT_TRUE(form->SaveReported());
        EXPECT_EQ(FileBytes(openPath), before);
    }
}

TEST_F(ImportTest, AnArchiveThatCannotBeReadSaysSoAndChangesNothing) {
    ASSERT_TRUE(form->SaveReported());
    const std::vector<char> before = FileBytes(openPath);
    const std::string garbage = dir.file("garbage.plq");
    // A file that exists but holds no archive. It gets a different message from the missing file,
    // because it can be read and simply yields no texture.
    testsupport::WriteBytes(garbage, std::vector<uint8_t>(64, 0x5A));
    struct Case {
        std::string file;
        QString message;
    };
    const std::vector<Case> cases = {
        {dir.file("gone.plq"), "cannot read the archive " + QString::fromStdString(dir.file("gone.plq"))},
        {garbage, "no texture to import in " + QString::fromStdString(garbage)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Cleared for each case, so that the count of one message below belongs to this import
        // alone.
        ui.messages.clear();
        Import(c.file, [&](TForm7& w) {
            // The window comes up even for an unreadable archive, with a bare root node and the
            // folder row as its single line.
            EXPECT_EQ(ChildTexts(w.TreeView1->topLevelItem(0)), QStringList());
            EXPECT_EQ(ItemTexts(w.CheckListBox1), QStringList({"<All Textures in this Folder (root)>"}));
            w.Button1->click();
            return w.result();
        });
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].caption, "message");
        EXPECT_EQ(ui.messages[0].text, c.message);
        EXPECT_FALSE(Doc().loadState.loadingFaces);
        EXPECT_FALSE(Doc().archiveModified);
        EXPECT_EQ(Listing(Doc().rootFolder), QStringList({"top", "walls/", "walls/brick"}));
        ASSERT_TRUE(form->SaveReported());
        EXPECT_EQ(FileBytes(openPath), before);
    }
}

TEST_F(ImportTest, AnArchiveGoneBeforeItsFacesAreReadStartsNoLoad) {
    const std::string copy = dir.file("copy.plq");
    std::filesystem::copy_file(otherPath, copy);
    Import(copy, [&](TForm7& w) {
        // By now the window has read the folder tree, but the faces are not read until the button
        // is clicked. Removing the file in between makes that second read fail, and the message is
        // the one a missing file gets.
        std::filesystem::remove(copy);
        w.Button1->click();
        return w.result();
    });
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "cannot read the archive " + QString::fromStdString(copy));
    EXPECT_FALSE(Doc().loadState.loadingFaces);
    EXPECT_FALSE(Doc().archiveModified);
    EXPECT_EQ(Listing(Doc().rootFolder), QStringList({"top", "walls/", "walls/brick"}));
}

TEST_F(ImportTest, AQueueThatDoesNotFitTheTreeKeepsTheWindowOpenAndChangesNothing) {
    Import(otherPath, [&](TForm7& w) {
        w.CheckBox1->click();
        w.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
        CTexture stranger;
        // A queue entry whose texture is not part of the import tree. The queue already holds
        // seven entries, one for each texture (i1, t1 to t5, top) and not one for each face, so
        // this is the eighth.
        auto* entry = new SResource;
        entry->texture = &stranger;
        Doc().loadState.loadQueue.push(entry);
        const QStringList before = Listing(Doc().importState.importRoot);
        try {
            // Called directly and not through click(), because an exception must not travel out of
            // a slot through Qt's signal delivery.
            w.Button1Click();
            ADD_FAILURE() << "no exception";
        } catch (CException* e) {
            // The foreign entry is the last of eight, which is where "(8/8)" comes from.
            EXPECT_EQ(e->text(), "invalid target (8/8)");
            // The exception is thrown as a pointer, so the handler that catches it has to delete
            // it.
            delete e;
        }
        EXPECT_EQ(w.result(), 0);  // still open
        // "top" was unchecked, yet the tree and the queue are exactly as before: the refusal
        // leaves no half-applied pick behind.
        EXPECT_EQ(Listing(Doc().importState.importRoot), before);
        EXPECT_EQ(Doc().loadState.loadQueue.count(), 8u);
        // `stranger` is a local of this lambda, so the entry that points to it must be out of the
        // queue before the lambda returns. Index 7 is the eighth entry, the one pushed above.
        Doc().loadState.loadQueue.removeAt(7);
        w.Button2->click();
        return w.result();
    });
    EXPECT_EQ(Listing(Doc().rootFolder), QStringList({"top", "walls/", "walls/brick"}));
    EXPECT_FALSE(Doc().archiveModified);
}

TEST_F(ImportTest, DoubleClickingTheFileNameReadsAnotherArchive) {
    CTexFolder small;
    AddFace(*small.findOrCreate("moss")->textures.findOrCreate("m"), 4, 4, 3, false, CompressionMode::None, 7);
    const std::string smallPath = dir.file("moss.plq");
    WriteArchive(smallPath, small);
    Import(otherPath, [&](TForm7& w) {
        w.CheckBox1->click();
        ui.files.push_back(std::nullopt);  // cancelled: nothing changes
        w.Label1DblClick();
        EXPECT_EQ(w.Label1->text(), QString::fromStdString(otherPath));
        ui.files.push_back(QString::fromStdString(smallPath));
        w.Label1DblClick();
        EXPECT_EQ(w.Label1->text(), QString::fromStdString(smallPath));
        EXPECT_EQ(ChildTexts(w.TreeView1->topLevelItem(0)), QStringList({"moss"}));
        // This archive has no texture in its root, so the folder row stands alone and the "top" of
        // the first archive is gone from the list.
        EXPECT_EQ(ItemTexts(w.CheckListBox1), QStringList({"<All Textures in this Folder (root)>"}));
        EXPECT_TRUE(w.TreeView1->isEnabled());  // "Import all Textures" is still off
        // Nothing was picked by hand. The checked folder row of "moss" is enough to bring its
        // texture, and nothing of the archive shown first arrives.
        w.Button1->click();
        return w.result();
    });
    EXPECT_EQ(Listing(Doc().rootFolder), QStringList({"top", "import/", "import/moss/", "import/moss/m", "walls/",
                                                "walls/brick"}));
}

TEST_F(ImportTest, AFolderCalledRootIsAFolderLikeAnyOther) {
    CTexFolder odd;
    // The window labels its own top node "root" too. A folder of that name must not be taken for
    // it, or its picks would end up on the wrong folder.
    CTexFolder* inner = odd.findOrCreate("root");
    AddFace(*inner->textures.findOrCreate("r1"), 4, 4, 3, false, CompressionMode::None, 1);
    AddFace(*inner->textures.findOrCreate("r2"), 4, 4, 3, false, CompressionMode::None, 2);
    const std::string oddPath = dir.file("odd.plq");
    WriteArchive(oddPath, odd);
    Import(oddPath, [&](TForm7& w) {
        w.CheckBox1->click();
        // ImportNode starts below the top node, so this is the real folder. The label of row 0
        // would read the same for both; r1 and r2 tell them apart.
        w.TreeView1->setCurrentItem(ImportNode(w, {"root"}));
        EXPECT_EQ(ItemTexts(w.CheckListBox1), QStringList({"<All Textures in this Folder (root)>", "r1", "r2"}));
        w.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
        w.CheckListBox1->item(2)->setCheckState(Qt::Checked);
        w.Button1->click();
        return w.result();
    });
    EXPECT_EQ(Listing(Doc().rootFolder),
              QStringList({"top", "import/", "import/root/", "import/root/r2", "walls/", "walls/brick"}));
}

TEST_F(ImportTest, OpeningAnotherArchiveAbandonsAnImportStillLoading) {
    ui.files.push_back(QString::fromStdString(otherPath));
    ui.modalResults.push_back([](QDialog& window) {
        auto& w = static_cast<TForm7&>(window);
        w.Button1->click();
        return w.result();
    });
    form->ImportArchive1Click();
    // Holds right after the click because the merge runs later, from the load's timer. Import()
    // cannot be used here, as it would wait until the merge is done.
    ASSERT_TRUE(Doc().loadState.importPending);
    // Reopen while the picked faces are still on their way: the import is dropped.
    form->ReloadArchiveClick();
    // This waits for the reopened archive's load. If the abandoned import were still to merge,
    // "import/" would appear in the listing below.
    ASSERT_TRUE(WaitForLoad());
    EXPECT_FALSE(Doc().loadState.importPending);
    EXPECT_EQ(Listing(Doc().rootFolder), QStringList({"top", "walls/", "walls/brick"}));
    // The sum of folders and textures is zero only when both are, so the half-loaded import tree
    // has been emptied.
    EXPECT_EQ(Doc().importState.importRoot.count() + Doc().importState.importRoot.textures.count(), 0u);
    EXPECT_TRUE(form->ImportArchive1->isEnabled());
    EXPECT_FALSE(Doc().archiveModified);
}

}  // namespace

namespace {

// Uses the base fixture, because ImportTest opens an archive in SetUp and this test has to begin
// without one.
TEST_F(EditorTest, ImportNeedsAnOpenArchiveAndNoOtherLoad) {
    TForm1& f = Start();
    EXPECT_FALSE(f.Archive1->menuAction()->isEnabled());
    // The menu is disabled, so the handler is called directly to show that it checks for an open
    // archive itself.
    f.ImportArchive1Click();  // no archive: nothing to merge into, so nothing is asked
    EXPECT_TRUE(ui.fileDialogs.empty());
    const std::string path = dir.file("small.plq");
    WriteSmallArchive(path);
    ui.files.push_back(QString::fromStdString(path));
    f.LoadArchiveClick();
    ASSERT_TRUE(Doc().loadState.loadingFaces);
    f.ImportArchive1Click();  // the open's load still runs
    // The one dialog is that of LoadArchiveClick; the import asked for no file.
    EXPECT_EQ(ui.fileDialogs.size(), 1u);
    ASSERT_TRUE(WaitForLoad());
}

}  // namespace
