// Undo and redo of pixel commands when a face's packed record does not decode again: the step
// stays where it was, the archive as it was, every face keeps pixels, and a message names the
// face. An edit whose taking back fails in its destructor neither ends the program nor hides its
// changes from the history.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/face_pack.h"
#include "document/document.h"
#include "document/edit.h"
#include "document/face_restore.h"
#include "document/history.h"
#include "document/operations.h"
#include "list/exception.h"
#include "list/messages.h"
#include "list/work_cancel.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {

using Pixels = std::vector<uint8_t>;

Pixels PixelsOf(const CTexture& t) {
    const CImage* image = t.faces[0].image;
    if (!image) return {};
    return Pixels(image->data, image->data + image->byteSize());
}

// How the decoder fails in a case: the way a damaged record does, by running out of memory, or
// by the library raising the program's exception.
enum class Fault { Malformed, OutOfMemory, LibraryException };

FaceFailure Failing(Fault fault, std::unique_ptr<CImage>&, std::string& detail) {
    switch (fault) {
    case Fault::Malformed: detail = "header"; return FaceFailure::Malformed;
    case Fault::OutOfMemory: throw std::bad_alloc();
    case Fault::LibraryException: throw new CException(__FILE__, __func__, __LINE__, "bzip2 gave up");
    }
    return FaceFailure::None;
}

// A decoder that decodes the first `good` records and fails from then on.
RecordDecoder FailingAfter(int good, Fault fault) {
    auto calls = std::make_shared<int>(0);
    return [calls, good, fault](const uint8_t* record, uint32_t size, std::unique_ptr<CImage>& image,
                                std::string& detail) {
        if ((*calls)++ < good) return DecodeRecord(record, size, image, detail);
        return Failing(fault, image, detail);
    };
}

bool AMessageNames(const std::string& what) {
    for (const SMessage& m : RecordedMessages())
        if (m.text.find(what) != std::string::npos) return true;
    return false;
}

class HistoryRestoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        NewArchive(document, dir.file("a.plq"));
        ClearRecordedMessages();
    }
    void TearDown() override { SetRestoreDecoder({}); }

    // A texture of one 8 x 8 face with its record, packed raw so that every pixel survives.
    CTexture* Texture(const std::string& name, uint8_t seed) { return Texture(document, name, seed); }
    CTexture* Texture(CDocument& document, const std::string& name, uint8_t seed) {
        auto* image = new CImage(8, 8, 4);
        for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = uint8_t(i * seed + 3);
        CTexture* t = document.rootFolder.textures.findOrCreate(name);
        t->parent = &document.rootFolder;
        EXPECT_TRUE(PackFace(*t->appendFace(image), CompressionMode::None));
        return t;
    }
    // One pixel command over the textures, as the editor's commands make it.
    void Invert(const std::vector<CTexture*>& textures) {
        ASSERT_TRUE(ChangeFaces(document, "Invert", textures, [&] {
            for (CTexture* t : textures) {
                CImage& image = *t->faces[0].image;
                for (uint64_t i = 0; i < image.byteSize(); ++i) image.data[i] ^= 0xFF;
                PackFace(t->faces[0], CompressionMode::None);
            }
        }));
    }

    TempDir dir;
    CDocument document;
};

TEST_F(HistoryRestoreTest, AFaceThatDoesNotDecodeLeavesTheStepAndTheArchiveWhereTheyWere) {
    struct SCase {
        const char* name;
        Fault fault;
        bool undo;  // the failing move: undo of the command, or its redo after an undo
    };
    const SCase cases[] = {
        {"damaged record on undo", Fault::Malformed, true},
        {"no memory on undo", Fault::OutOfMemory, true},
        {"library exception on undo", Fault::LibraryException, true},
        {"damaged record on redo", Fault::Malformed, false},
        {"no memory on redo", Fault::OutOfMemory, false},
        {"library exception on redo", Fault::LibraryException, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        NewArchive(document, dir.file("a.plq"));  // empties the tree and the history
        ClearRecordedMessages();
        // Two textures in one step: the change undone (redone) first decodes, the second fails,
        // so the first must go back.
        CTexture* brick = Texture("brick", 3);
        CTexture* stone = Texture("stone", 5);
        const Pixels brickBefore = PixelsOf(*brick), stoneBefore = PixelsOf(*stone);
        Invert({brick, stone});
        const Pixels brickAfter = PixelsOf(*brick), stoneAfter = PixelsOf(*stone);
        if (!c.undo) {
            ASSERT_TRUE(document.history.undo());
        }
        const Pixels& brickNow = c.undo ? brickAfter : brickBefore;
        const Pixels& stoneNow = c.undo ? stoneAfter : stoneBefore;
        const size_t undoCount = document.history.undoCount(), redoCount = document.history.redoCount();
        const bool modified = document.archiveModified;

        SetRestoreDecoder(FailingAfter(1, c.fault));
        EXPECT_FALSE(c.undo ? document.history.undo() : document.history.redo());

        EXPECT_EQ(document.history.undoCount(), undoCount);
        EXPECT_EQ(document.history.redoCount(), redoCount);
        EXPECT_EQ(document.archiveModified, modified);
        EXPECT_EQ(PixelsOf(*brick), brickNow);
        EXPECT_EQ(PixelsOf(*stone), stoneNow);
        // Undo goes through the changes newest first, redo oldest first: the second one decoded fails.
        EXPECT_TRUE(AMessageNames((c.undo ? "face 0 of texture brick" : "face 0 of texture stone")))
            << (RecordedMessages().empty() ? "" : RecordedMessages().back().text);
        EXPECT_TRUE(AMessageNames(c.undo ? "Undo Invert" : "Redo Invert"));

        // With a decoder that works, the same step moves as it should.
        SetRestoreDecoder({});
        ASSERT_TRUE(c.undo ? document.history.undo() : document.history.redo());
        EXPECT_EQ(PixelsOf(*brick), c.undo ? brickBefore : brickAfter);
        EXPECT_EQ(PixelsOf(*stone), c.undo ? stoneBefore : stoneAfter);
    }
}

TEST_F(HistoryRestoreTest, ARecordDamagedInMemoryFailsTheUndoAndKeepsThePixels) {
    CTexture* t = Texture("brick", 7);
    // The face's own record damaged before the command: it is the one the history keeps.
    t->faces[0].packed[6] = 9;  // channels outside 1 to 4
    Invert({t});
    const Pixels after = PixelsOf(*t);
    EXPECT_FALSE(document.history.undo());
    ASSERT_NE(t->faces[0].image, nullptr);
    EXPECT_EQ(PixelsOf(*t), after);
    EXPECT_EQ(document.history.undoCount(), 1u);
    EXPECT_TRUE(AMessageNames("face 0 of texture brick could not be decoded: malformed face record"));
}

TEST_F(HistoryRestoreTest, AnEditWhoseTakingBackFailsStaysAsAStepInsteadOfEndingTheProgram) {
    CTexture* t = Texture("brick", 9);
    const Pixels before = PixelsOf(*t);
    Pixels after;
    // Never committed, and destroyed while an exception is on its way: the destructor may not throw.
    EXPECT_THROW(
        {
            CEdit edit(document, "Rotate brick");
            edit.changeFaces(*t, [&] {
                for (uint64_t i = 0; i < t->faces[0].image->byteSize(); ++i) t->faces[0].image->data[i] += 1;
                PackFace(t->faces[0], CompressionMode::None);
            });
            after = PixelsOf(*t);
            SetRestoreDecoder(FailingAfter(0, Fault::OutOfMemory));
            throw std::runtime_error("refused");
        },
        std::runtime_error);
    // The change stays made, and the history knows it, so the archive counts as modified.
    EXPECT_EQ(PixelsOf(*t), after);
    EXPECT_EQ(document.history.undoDescription(), "Rotate brick");
    EXPECT_TRUE(document.archiveModified);
    EXPECT_TRUE(AMessageNames("Rotate brick could not be taken back"));
    EXPECT_TRUE(AMessageNames("face 0 of texture brick"));

    SetRestoreDecoder({});
    ASSERT_TRUE(document.history.undo());
    EXPECT_EQ(PixelsOf(*t), before);
    EXPECT_FALSE(document.archiveModified);
}

TEST_F(HistoryRestoreTest, ACancelWhoseFacesCannotGoBackBecomesAStep) {
    for (Fault fault : {Fault::Malformed, Fault::OutOfMemory, Fault::LibraryException}) {
        SCOPED_TRACE(int(fault));
        CDocument document;
        CHistory& history = document.history;
        NewArchive(document, dir.file("a.plq"));
        ClearRecordedMessages();
        std::vector<CHistory::Event> told;
        history.setRecorder([&told](CHistory::Event e) { told.push_back(e); });
        CTexture* brick = Texture(document, "brick", 3);
        CTexture* stone = Texture(document, "stone", 5);
        const Pixels brickBefore = PixelsOf(*brick), stoneBefore = PixelsOf(*stone);
        Pixels stoneChanged;
        // brick's face decodes as the cancel takes the command back, stone's does not (nor later).
        SetRestoreDecoder(FailingAfter(1, fault));
        EXPECT_THROW(ChangeFaces(document, "Invert", {brick, stone},
                                 [&] {
                                     for (CTexture* t : {brick, stone}) {
                                         CImage& image = *t->faces[0].image;
                                         for (uint64_t i = 0; i < image.byteSize(); ++i) image.data[i] ^= 0xFF;
                                         PackFace(t->faces[0], CompressionMode::None);
                                     }
                                     stoneChanged = PixelsOf(*stone);
                                     throw CWorkCancelled();
                                 }),
                     CWorkCancelled);
        history.setRecorder({});
        // brick is back; stone stays as the command left it, and the history knows it.
        EXPECT_EQ(PixelsOf(*brick), brickBefore);
        EXPECT_EQ(PixelsOf(*stone), stoneChanged);
        EXPECT_NE(stoneChanged, stoneBefore);
        EXPECT_EQ(history.undoCount(), 1u);
        EXPECT_EQ(history.undoDescription(), "Invert");
        EXPECT_TRUE(document.archiveModified);
        EXPECT_EQ(told, std::vector<CHistory::Event>({CHistory::Event::Step}));
        EXPECT_TRUE(AMessageNames("Invert could not be taken back"));
        EXPECT_TRUE(AMessageNames("face 0 of texture stone"));
        EXPECT_FALSE(AMessageNames("texture brick"));

        // Once the record decodes, the step takes stone back too.
        SetRestoreDecoder({});
        ASSERT_TRUE(history.undo());
        EXPECT_EQ(PixelsOf(*stone), stoneBefore);
        EXPECT_EQ(PixelsOf(*brick), brickBefore);
        EXPECT_FALSE(document.archiveModified);
    }
}

}  // namespace
