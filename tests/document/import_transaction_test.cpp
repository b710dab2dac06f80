// The import transaction: what an import hands it becomes one step on commit, and leaves the
// archive again (freed, which the sanitizer build checks) when anything ends the import before.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>

#include "codec/face_pack.h"
#include "document/document.h"
#include "document/history.h"
#include "document/import_transaction.h"
#include "list/exception.h"
#include "list/work_cancel.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

// Each test runs one import of a folder, a texture and two appended faces through a transaction,
// and lets it end by commit or by an exception. The import puts each object into the tree first
// and then reports it to the transaction, which takes back what it was told of unless commit came
// before its end. Whether the archive is as before is judged by writing the whole tree to a file
// and comparing the bytes.
class ImportTransactionTest : public ::testing::Test {
protected:
    // Must stay ahead of the two references below, which are bound to its members in order of
    // declaration.
    CDocument document;
    CTexFolder& rootFolder = document.rootFolder;
    CHistory& history = document.history;

    void SetUp() override {
        NewArchive(document, dir.file("a.plq"));
        // Put straight into the tree without a command, so the history starts with no step.
        AddFace(*rootFolder.textures.findOrCreate("brick"), 1);
        rootFolder.textures.find("brick")->parent = &rootFolder;
    }
    // The hook outlives a single test and may hold references to that test's locals, so it is
    // cleared after each one.
    void TearDown() override { SetImportAdditionHook({}); }

    static void AddFace(CTexture& t, uint8_t seed) {
        auto* image = new CImage(4, 4, 3);
        for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = uint8_t(i * seed);
        EXPECT_TRUE(PackFace(*t.appendFace(image), CompressionMode::None));
    }
    std::vector<uint8_t> ArchiveBytes() {
        const std::string path = dir.file("now.plq");
        // Writes to a side file instead of saving the archive, so the saved point and the modified
        // flag stay as the test left them.
        EXPECT_TRUE(WriteArchiveFile(path, rootFolder, document.contentText).saved);
        std::vector<uint8_t> bytes = ReadBytes(path);
        std::filesystem::remove(path);
        return bytes;
    }
    // An import of each kind of addition: a folder with a texture in it, a texture, and two
    // faces appended to brick. Throws `fault` (when given) after all of them are in.
    void Import(CImportTransaction& transaction, const std::function<void()>& fault) {
        auto* folder = new CTexFolder;
        folder->name = "made";
        auto* inner = folder->textures.findOrCreate("inner");
        inner->parent = folder;
        AddFace(*inner, 2);
        rootFolder.insert(folder);
        transaction.addFolder(rootFolder, folder);
        auto* texture = new CTexture;
        texture->name = "stone";
        AddFace(*texture, 3);
        rootFolder.textures.insert(texture);
        texture->parent = &rootFolder;
        transaction.addTexture(rootFolder, texture);
        CTexture& brick = *rootFolder.textures.find("brick");
        AddFace(brick, 4);
        AddFace(brick, 5);
        // brick held one face before, so the new ones start at index 1.
        transaction.addFaces(brick, 1);
        if (fault) fault();
    }

    TempDir dir;
};

TEST_F(ImportTransactionTest, AnyExceptionTakesTheWholeImportBackWithoutAStep) {
    struct SCase {
        const char* name;
        std::function<void()> fault;
    };
    const SCase cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }},
        {"reader's exception", [] { throw new CException(__FILE__, __func__, __LINE__, "bad picture"); }},
        {"cancel", [] { throw CWorkCancelled(); }},
        {"other", [] { throw 7; }},
    };
    const std::vector<uint8_t> before = ArchiveBytes();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool thrown = false;
        try {
            // Lives inside the try block, so its destructor has taken the import back before a
            // handler runs.
            CImportTransaction transaction(document);
            Import(transaction, c.fault);
        } catch (CException* e) {
            // This exception is thrown as a pointer, and whoever catches it has to free it.
            delete e;
            thrown = true;
        } catch (...) {
            thrown = true;
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(history.undoCount(), 0u);
        EXPECT_FALSE(document.archiveModified);
        EXPECT_TRUE(ArchiveBytes() == before);
    }
}

TEST_F(ImportTransactionTest, CommitMakesOneStepThatUndoesAndRedoesWhole) {
    const std::vector<uint8_t> before = ArchiveBytes();
    std::vector<uint8_t> imported;
    {
        CImportTransaction transaction(document);
        Import(transaction, {});
        // Only stone counts here; the texture inside the new folder came in with its folder.
        EXPECT_EQ(transaction.imported().textures.size(), 1u);
        ASSERT_TRUE(transaction.commit());
        // Read while the transaction still lives, to be compared once its destructor has run.
        imported = ArchiveBytes();
    }
    // The transaction's end after commit takes nothing back.
    EXPECT_TRUE(ArchiveBytes() == imported);
    EXPECT_EQ(history.undoCount(), 1u);
    EXPECT_EQ(history.undoDescription(), "Import stone");
    EXPECT_TRUE(document.archiveModified);
    ASSERT_TRUE(history.undo());
    EXPECT_TRUE(ArchiveBytes() == before);
    EXPECT_FALSE(document.archiveModified);
    ASSERT_TRUE(history.redo());
    EXPECT_TRUE(ArchiveBytes() == imported);

    // An import that took nothing in makes no step.
    CImportTransaction empty(document);
    EXPECT_FALSE(empty.commit());
    EXPECT_EQ(history.undoCount(), 1u);
}

TEST_F(ImportTransactionTest, TheAdditionHookCountsAndItsExceptionTakesTheImportBack) {
    const std::vector<uint8_t> before = ArchiveBytes();
    std::vector<uint32_t> counted;
    SetImportAdditionHook([&](uint32_t additions) {
        counted.push_back(additions);
        // The second addition is stone, already in the tree when the hook throws. It has to leave
        // again along with the folder, and the faces are never reached, so the count stops at 2.
        if (additions == 2) throw std::bad_alloc();
    });
    EXPECT_THROW(
        {
            CImportTransaction transaction(document);
            Import(transaction, {});
        },
        std::bad_alloc);
    EXPECT_EQ(counted, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(history.undoCount(), 0u);
    EXPECT_TRUE(ArchiveBytes() == before);
}

}  // namespace
