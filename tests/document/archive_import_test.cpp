// Importing another archive: reading it into the second tree, dropping what is not picked, and
// merging the rest into the open archive's tree.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "codec/face_pack.h"
#include "document/archive_import.h"
#include "document/document.h"
#include "io/archive_format.h"
#include "io/load_queue.h"
#include "list/exception.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// Calling this again with the same name adds a face to the existing texture, since findOrCreate
// returns it. The seed shifts all 48 pixel bytes, so textures with different seeds differ in
// content. The pack check is an EXPECT because an ASSERT cannot be used in a function that returns
// a value.
CTexture* AddTexture(CTexFolder& folder, const std::string& name, uint8_t seed) {
    CTexture* t = folder.textures.findOrCreate(name);
    auto* image = new CImage(4, 4, 3);
    for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = uint8_t(i * 5 + seed);
    EXPECT_TRUE(PackFace(*t->appendFace(image), CompressionMode::None));
    return t;
}

// Every folder (ending in "/") and texture below `folder`, as paths, in walk order.
std::vector<std::string> Listing(const CTexFolder& folder, const std::string& prefix = "") {
    // Textures come before subfolders at each level, and the start folder itself is not listed.
    // The recursion passes the full prefix down, so the lines from below are complete paths and
    // are copied as they are. Tests compare the result as a vector, which checks the order as well
    // as the names.
    std::vector<std::string> out;
    for (uint32_t i = 0; i < folder.textures.count(); ++i) out.push_back(prefix + folder.textures.at(i)->name);
    for (uint32_t i = 0; i < folder.count(); ++i) {
        const CTexFolder& sub = *folder.at(i);
        out.push_back(prefix + sub.name + "/");
        for (const std::string& below : Listing(sub, prefix + sub.name + "/")) out.push_back(below);
    }
    return out;
}

// Collects addresses rather than names, so a comparison shows whether the very same texture
// objects are meant. The walk includes the start folder's own textures.
std::set<const CTexture*> Textures(const CTexFolder& start) {
    std::set<const CTexture*> all;
    WalkFolders(start, [&](const CTexFolder& f, const std::vector<const CTexFolder*>&) {
        for (uint32_t i = 0; i < f.textures.count(); ++i) all.insert(f.textures.at(i));
        return WalkStep::Continue;
    });
    return all;
}

// A set hides a texture that is queued twice, which is why the tests also compare the queue's
// count.
std::set<const CTexture*> QueuedTextures(const CDocument& document) {
    std::set<const CTexture*> queued;
    for (uint32_t i = 0; i < document.loadState.loadQueue.count(); ++i) queued.insert(document.loadState.loadQueue.at(i)->texture);
    return queued;
}

class ArchiveImportTest : public ::testing::Test {
protected:
    // Runs before each test and only writes the file and names it; every test calls
    // ReadImportArchive itself.
    void SetUp() override {
        // The other archive: top; stone with five textures and deep/d1; wood/w1; an empty folder.
        CTexFolder other;
        AddTexture(other, "top", 1);
        CTexFolder* stone = other.findOrCreate("stone");
        for (const char* name : {"t1", "t2", "t3", "t4", "t5"}) AddTexture(*stone, name, 2);
        AddTexture(*stone->findOrCreate("deep"), "d1", 3);
        AddTexture(*other.findOrCreate("wood"), "w1", 4);
        other.findOrCreate("empty");
        const SSaveResult saved = WriteArchiveFile(path, other, "");
        ASSERT_TRUE(saved.saved) << saved.error;
        document.importState.importFileName = path;
    }

public:
    // Public because the pick functions in the table of cases reach the fixture through a plain
    // ArchiveImportTest reference, which gives no access to protected members.
    CTexFolder& root() { return document.importState.importRoot; }
    // Takes paths with "\" between names, with or without the leading root. A missing folder is
    // reported and replaced by the root, so the caller has a valid reference and the test goes on
    // to its other checks.
    CTexFolder& folder(const std::string& path) {
        CTexFolder* f = FindFolderByPath(&root(), path);
        EXPECT_NE(f, nullptr) << path;
        return f ? *f : root();
    }

protected:

    TempDir dir;
    // Needs dir, so it must stay declared after it: members are initialised in the order of
    // declaration.
    std::string path = dir.file("other.plq");
    CDocument document;
};

TEST_F(ArchiveImportTest, ReadingTakesEveryFolderWholeAndLeavesTheOpenArchiveAlone) {
    AddTexture(document.rootFolder, "mine", 9);
    // Set by hand so that the check below notices if the reading stores the file's version here
    // instead of in importState.
    document.archiveVersion = 258;
    ReadImportArchive(document);
    EXPECT_TRUE(document.importState.importFileOpen);
    EXPECT_EQ(root().name, "root");
    EXPECT_EQ(document.importState.importCurrent, &root());
    // The folders were created as stone, wood, empty but are expected in name order. The empty
    // folder is there too; it goes only when unpicked textures are dropped.
    EXPECT_EQ(Listing(root()), std::vector<std::string>({"top", "empty/", "stone/", "stone/t1", "stone/t2", "stone/t3",
                                                         "stone/t4", "stone/t5", "stone/deep/", "stone/deep/d1",
                                                         "wood/", "wood/w1"}));
    bool allMarked = root().markAll;
    // A fresh reading picks through the folders: markAll is set on each one while no texture
    // carries a mark of its own.
    WalkFolders(root(), [&](CTexFolder& f, const std::vector<CTexFolder*>&) {
        allMarked = allMarked && f.markAll;
        for (uint32_t i = 0; i < f.textures.count(); ++i) EXPECT_FALSE(f.textures.at(i)->marked);
        return WalkStep::Continue;
    });
    EXPECT_TRUE(allMarked);
    EXPECT_EQ(QueuedTextures(document), Textures(root()));
    // One texture in the root, five in stone, one in deep and one in wood make 8. The count would
    // reveal a double entry that the set comparison cannot.
    EXPECT_EQ(document.loadState.loadQueue.count(), 8u);
    // The open archive's tree and version are not the import's.
    EXPECT_EQ(Listing(document.rootFolder), std::vector<std::string>({"mine"}));
    EXPECT_EQ(document.archiveVersion, 258u);
    EXPECT_EQ(document.importState.archiveVersion, CurrentArchiveVersion);

    // A second reading starts from scratch: marks and tree of the first are gone.
    folder("stone").markAll = false;
    ReadImportArchive(document);
    EXPECT_TRUE(folder("stone").markAll);
    EXPECT_EQ(document.loadState.loadQueue.count(), 8u);
}

// A texture stays if its folder has markAll or if it is marked itself, and a folder stays if a
// texture in it or somewhere below it stays. So the folder empty disappears in every case,
// although it has markAll after reading.
TEST_F(ArchiveImportTest, OnlyPickedTexturesStayAndFoldersWithoutThemGo) {
    struct Case {
        const char* what;
        std::function<void(ArchiveImportTest&)> pick;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        {"all, as read", [](ArchiveImportTest&) {},
         {"top", "stone/", "stone/t1", "stone/t2", "stone/t3", "stone/t4", "stone/t5", "stone/deep/", "stone/deep/d1",
          "wood/", "wood/w1"}},
        {"two of five",
         [](ArchiveImportTest& t) {
             // Clearing markAll comes first, as otherwise all five textures would stay whatever
             // their marks. The flag covers this folder only: deep keeps its own and d1 with it.
             CTexFolder& stone = t.folder("root\\stone");
             stone.markAll = false;
             stone.textures.find("t2")->marked = true;
             stone.textures.find("t4")->marked = true;
         },
         {"top", "stone/", "stone/t2", "stone/t4", "stone/deep/", "stone/deep/d1", "wood/", "wood/w1"}},
        {"a folder without picks keeps a subfolder with picks",
         [](ArchiveImportTest& t) { t.folder("stone").markAll = false; },
         {"top", "stone/", "stone/deep/", "stone/deep/d1", "wood/", "wood/w1"}},
        {"nothing picked below a folder removes it",
         [](ArchiveImportTest& t) {
             // Three flags are cleared because each speaks for one folder: the root's for top,
             // stone's for t1 to t5, deep's for d1. With nothing left below it, stone goes too.
             t.root().markAll = false;
             t.folder("stone").markAll = false;
             t.folder("stone\\deep").markAll = false;
             t.folder("wood").textures.find("w1")->marked = true;
         },
         {"wood/", "wood/w1"}},
        {"a mark alone picks", [](ArchiveImportTest& t) {
             // The root loses its flag but top is marked, so top stays. In wood the flag goes and
             // w1 has no mark, so both the texture and the folder go.
             t.root().markAll = false;
             t.root().textures.find("top")->marked = true;
             t.folder("wood").markAll = false;
         },
         {"top", "stone/", "stone/t1", "stone/t2", "stone/t3", "stone/t4", "stone/t5", "stone/deep/",
          "stone/deep/d1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new reading, because the picks and the drop of the case before have
        // changed the tree, its marks and the queue.
        ReadImportArchive(document);
        c.pick(*this);
        DropUnpickedTextures(document);
        EXPECT_EQ(Listing(root()), c.kept);
        // The queue holds exactly the textures that stay, so the load fills each once.
        EXPECT_EQ(QueuedTextures(document), Textures(root()));
        EXPECT_EQ(document.loadState.loadQueue.count(), Textures(root()).size());
        EXPECT_EQ(document.importState.importCurrent, &root());
    }
}

TEST_F(ArchiveImportTest, AQueuedTextureOutsideTheTreeStopsTheImportBeforeAnyChange) {
    ReadImportArchive(document);
    folder("stone").markAll = false;  // would drop five textures
    // A local texture that belongs to no folder, so the queue entry made for it matches nothing in
    // the second tree.
    CTexture stranger;
    auto* entry = new SResource;
    entry->texture = &stranger;
    // Among the valid entries, not at the front. The queue grows from 8 to 9, and index 3 is the
    // fourth place, which the message gives as 4/9.
    document.loadState.loadQueue.insertAt(3, entry);
    const std::vector<std::string> before = Listing(root());
    try {
        DropUnpickedTextures(document);
        ADD_FAILURE() << "no exception";
    } catch (CException* e) {
        // The exception is thrown as a pointer, so the handler has to delete it after the last use
        // of its text.
        EXPECT_EQ(e->text(), "invalid target (4/9)");
        EXPECT_EQ(e->functionName(), "TForm7::Button1Click");
        delete e;
    }
    // With stone's flag cleared, a drop that had begun before the check would show here as missing
    // textures.
    EXPECT_EQ(Listing(root()), before);
    EXPECT_EQ(document.loadState.loadQueue.count(), 9u);
    // The document belongs to the fixture and outlives this function, while stranger does not, so
    // the entry must leave the queue before the test ends.
    document.loadState.loadQueue.removeAt(3);
}

// What remains of the text once every "\" is removed decides. Two characters or none mean the open
// archive's root; three already name a folder: "a\b" leaves ab and goes to the root, "a\bc" leaves
// abc and goes into a folder of that name.
TEST_F(ArchiveImportTest, TheMainFolderTextChoosesTheTarget) {
    struct Case {
        const char* mainFolder;
        bool existing;  // the open archive holds the folder import already
        std::vector<std::string> listing;
    };
    const std::vector<std::string> atRoot = {"mine", "top", "stone/", "stone/t3", "wood/", "wood/w1"};
    const std::vector<Case> cases = {
        {"ab", false, atRoot},
        {"", false, atRoot},
        {"import", false, {"mine", "import/", "import/top", "import/stone/", "import/stone/t3", "import/wood/",
                           "import/wood/w1"}},
        {"import", true, {"mine", "import/", "import/old", "import/top", "import/stone/", "import/stone/t3",
                          "import/wood/", "import/wood/w1"}},
        // A "\" cannot stand in a name; what is left decides.
        {"a\\b", false, atRoot},
        {"a\\bc", false, {"mine", "abc/", "abc/top", "abc/stone/", "abc/stone/t3", "abc/wood/", "abc/wood/w1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mainFolder);
        document.rootFolder.clear();
        AddTexture(document.rootFolder, "mine", 9);
        // A folder that exists already is joined rather than replaced, so old must still be listed
        // beside the imported top.
        if (c.existing) AddTexture(*document.rootFolder.findOrCreate("import"), "old", 8);
        ReadImportArchive(document);
        folder("stone").markAll = false;
        // The subfolder has a flag of its own; without this line deep and d1 would be merged as
        // well.
        folder("stone\\deep").markAll = false;
        folder("stone").textures.find("t3")->marked = true;
        DropUnpickedTextures(document);
        // Must be taken before the merge, which leaves the second tree empty.
        const std::set<const CTexture*> imported = Textures(root());
        const SMergeResult result = MergeImport(document, document.rootFolder, c.mainFolder);
        EXPECT_TRUE(result.unplaced.empty());
        EXPECT_EQ(Listing(document.rootFolder), c.listing);
        // Every imported texture arrived once, and the second tree gave all of them away.
        for (const CTexture* t : imported) EXPECT_NE(document.rootFolder.findFolderOf(t), nullptr);
        EXPECT_EQ(root().count(), 0u);
        EXPECT_EQ(root().textures.count(), 0u);
    }
}

TEST_F(ArchiveImportTest, TopLevelClashesGetTheNextFreeNameAndTheLevelsBelowKeepTheirs) {
    // The open archive: walls/x, walls1 (taken as well), texture top and top1.
    AddTexture(*document.rootFolder.findOrCreate("walls")->findOrCreate("x"), "brick", 1);
    document.rootFolder.findOrCreate("walls1");
    AddTexture(document.rootFolder, "top", 2);
    AddTexture(document.rootFolder, "top1", 3);
    CTexFolder other;
    AddTexture(*other.findOrCreate("walls")->findOrCreate("x"), "stone", 4);
    // findOrCreate returns the folders made by the line before, so one walls/x holds both stone
    // and brick.
    AddTexture(*other.findOrCreate("walls")->findOrCreate("x"), "brick", 5);
    AddTexture(*other.findOrCreate("wall"), "w", 6);
    AddTexture(other, "top", 7);
    // Replaces the file written by SetUp under the same path, so importFileName already points to
    // it.
    ASSERT_TRUE(WriteArchiveFile(path, other, "").saved);
    ReadImportArchive(document);
    // Remembered before the merge to show that the texture found as top2 is this same object,
    // renamed and given a new parent.
    const CTexture* importedTop = root().textures.find("top");
    DropUnpickedTextures(document);
    const SMergeResult result = MergeImport(document, document.rootFolder, "ab");
    EXPECT_EQ(result.target, &document.rootFolder);
    // The import's walls finds walls and walls1 taken and becomes walls2; top becomes top2 in the
    // same way, and wall clashes with nothing. Below walls2 the names x and brick stay, since they
    // meet no others there, and the open archive's walls/x keeps its single brick.
    EXPECT_EQ(Listing(document.rootFolder),
              std::vector<std::string>({"top", "top1", "top2", "wall/", "wall/w", "walls/", "walls/x/", "walls/x/brick",
                                        "walls1/", "walls2/", "walls2/x/", "walls2/x/brick", "walls2/x/stone"}));
    EXPECT_EQ(document.rootFolder.textures.find("top2"), importedTop);
    EXPECT_EQ(importedTop->parent, &document.rootFolder);
}

TEST_F(ArchiveImportTest, NamesThatRunOutOfCandidatesStillFindOne) {
    // NextName goes a -> a1 ... a9 -> a0 -> a1: all taken, so the wider fallback names it.
    document.rootFolder.findOrCreate("a");
    for (char d = '0'; d <= '9'; ++d) document.rootFolder.findOrCreate(std::string("a") + d);
    CTexFolder other;
    AddTexture(*other.findOrCreate("a"), "t", 1);
    ASSERT_TRUE(WriteArchiveFile(path, other, "").saved);
    ReadImportArchive(document);
    DropUnpickedTextures(document);
    const SMergeResult result = MergeImport(document, document.rootFolder, "");
    EXPECT_TRUE(result.unplaced.empty());
    ASSERT_NE(document.rootFolder.find("a000000"), nullptr);
    EXPECT_NE(document.rootFolder.find("a000000")->textures.find("t"), nullptr);
    // The folder a, the ten from a0 to a9 and the imported one under its new name.
    EXPECT_EQ(document.rootFolder.count(), 12u);
}

TEST_F(ArchiveImportTest, AFileThatCannotBeReadLeavesAnEmptySecondTree) {
    const std::string garbage = dir.file("garbage.plq");
    WriteBytes(garbage, std::vector<uint8_t>(100, 0xA5));
    struct Case {
        std::string file;
        bool opens;
    };
    // The flag only tells whether the file could be opened: the garbage file opens although no
    // tree comes of it, the missing one does not.
    for (const Case& c : {Case{dir.file("missing.plq"), false}, Case{garbage, true}}) {
        SCOPED_TRACE(c.file);
        document.importState.importFileName = path;
        // A good reading comes first, so that the empty tree and queue afterwards show that the
        // failed one cleared what was there. The ASSERT makes sure there was something to clear.
        ReadImportArchive(document);
        ASSERT_GT(document.loadState.loadQueue.count(), 0u);
        document.importState.importFileName = c.file;
        ReadImportArchive(document);
        EXPECT_EQ(document.importState.importFileOpen, c.opens);
        EXPECT_EQ(root().count() + root().textures.count(), 0u);
        EXPECT_EQ(document.loadState.loadQueue.count(), 0u);
        EXPECT_EQ(document.importState.importCurrent, &root());
        DropUnpickedTextures(document);  // nothing to check, nothing to drop
        EXPECT_EQ(document.loadState.loadQueue.count(), 0u);
    }
}

}  // namespace
