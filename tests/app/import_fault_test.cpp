// An import that fails half-way, whatever it imports and wherever it stops, leaves the archive as
// it was: the pictures, texture files and folders taken in before the failure leave again, and
// there is no step to undo and no "Modified".
#include <QPushButton>
#include <atomic>
#include <filesystem>
#include <new>

#include "app/archive_import_window.h"
#include "document/history.h"
#include "document/import_transaction.h"
#include "editor_fixture.h"
#include "io/tex_file.h"
#include "pictures/dds_writer.h"
#include "support/cube_pictures.h"

using namespace editortest;

namespace {

class ImportFaultTest : public SmallArchiveTest {
protected:
    void TearDown() override {
        SetImportAdditionHook({});
        SmallArchiveTest::TearDown();
    }
    // A 64 x 64 picture (no resize window) of its own pixels, as PNG.
    std::string Png(const std::string& name, uint8_t seed) {
        std::unique_ptr<CImage> image(PatternImage(64, 64, 3, seed));
        return testsupport::SavedPng(dir, *image, name);
    }
    std::string Tex(const std::string& name, uint8_t seed) {
        CTexture scratch;
        AddFace(scratch, 64, 64, 3, false, CompressionMode::BZ2, seed);
        const std::string path = dir.file(name);
        EXPECT_TRUE(ExportFaceToTexFile(scratch.faces[0], path));
        return path;
    }
    // A DDS file of one face, or of six (a cube map, one texture of six faces).
    std::string Dds(const std::string& name, int faceCount, uint8_t seed) {
        std::vector<std::unique_ptr<CImage>> faces;
        std::vector<const CImage*> pointers;
        for (int i = 0; i < faceCount; ++i) {
            faces.emplace_back(PatternImage(64, 64, 3, uint8_t(seed + i)));
            pointers.push_back(faces.back().get());
        }
        SDdsWriteOptions options;
        options.uncompressed = true;
        options.mips = false;
        std::string error;
        EXPECT_TRUE(SaveDds(pointers, dir.file(name), options, error)) << error;
        return dir.file(name);
    }
    // Another archive to import: folders f1 (texture x) and f2 (texture y), texture z.
    std::string OtherArchive() {
        CTexFolder other;
        AddFace(*other.findOrCreate("f1")->textures.findOrCreate("x"), 8, 8, 3, false, CompressionMode::BZ2, 31);
        AddFace(*other.findOrCreate("f2")->textures.findOrCreate("y"), 8, 8, 3, false, CompressionMode::None, 32);
        AddFace(*other.textures.findOrCreate("z"), 8, 8, 4, false, CompressionMode::BZ2, 33);
        const std::string path = dir.file("other.plq");
        WriteArchive(path, other);
        return path;
    }
};

}  // namespace

TEST_F(ImportFaultTest, AnImportThatRunsOutOfMemoryAtItsNthPictureLeavesTheArchiveAsItWas) {
    const QString pictures = QString::fromStdString(Png("pa.png", 1) + "\n" + Png("pb.png", 2) + "\n" + Png("pc.png", 3));
    const QStringList dropped = {QString::fromStdString(Png("da.png", 4)), QString::fromStdString(Tex("dt.tex", 5)),
                                 QString::fromStdString(Png("dc.png", 6))};
    const QString texFiles = QString::fromStdString(Tex("ta.tex", 7) + "\n" + Tex("tb.tex", 8) + "\n" + Tex("tc.tex", 9));
    QStringList six;
    for (const char* direction : {"posx", "negx", "posy", "negy", "posz", "negz"})
        six << QString::fromStdString(Png(std::string("sky_") + direction + ".png", uint8_t(10 + six.size())));
    const QString ddsFiles = QString::fromStdString(Dds("one.dds", 1, 20) + "\n" + Dds("box.dds", 6, 21));
    const std::string other = OtherArchive();

    struct SCase {
        const char* kind;
        uint32_t faultAt;  // the addition to the archive at which memory runs out
        std::function<void()> run;
    };
    const std::vector<SCase> cases = {
        {"pictures", 3,
         [&] {
             ui.files.push_back(pictures);
             form->LoadFromBitmaps1Click();
         }},
        {"drop", 3, [&] { form->ImportDroppedFiles(dropped, Doc().rootFolder); }},
        {"texture files", 2,
         [&] {
             ui.files.push_back(texFiles);
             form->LoadFromFile1Click();
         }},
        {"cube map", 1,
         [&] {
             ui.files.push_back(six.join('\n'));
             form->ImportCubeMap1Click();
         }},
        {"dds", 2,
         [&] {
             ui.files.push_back(ddsFiles);
             form->LoadFromBitmaps1Click();
         }},
        // The folder "import" made for it, then f1, f2 and z moved in.
        {"archive", 3,
         [&] {
             ui.files.push_back(QString::fromStdString(other));
             ui.modalResults.push_back([](QDialog& window) {
                 auto& w = static_cast<TForm7&>(window);
                 w.Button1->click();
                 return w.result();
             });
             form->ImportArchive1Click();
             ASSERT_TRUE(WaitForLoad());
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each kind starts from the archive as saved, whatever the one before left.
        if (Doc().archiveModified) ui.answers.push_back(UiAnswer::No);
        Open(path);
        const std::vector<uint8_t> before = ArchiveBytes();
        const size_t steps = Doc().history.undoCount();
        std::atomic<uint32_t> reached{0};
        // Imports hand their additions over from the worker thread too.
        SetImportAdditionHook([&reached, &c](uint32_t additions) {
            reached = additions;
            if (additions == c.faultAt) throw std::bad_alloc();
        });
        ui.errors.clear();
        // As the event loop runs a command (the archive's merge runs from the load's timer).
        ReportingExceptions(c.run);
        SetImportAdditionHook({});
        EXPECT_EQ(reached.load(), c.faultAt);
        EXPECT_EQ(ui.errors, QStringList({"std::bad_alloc"}));
        EXPECT_EQ(Doc().history.undoCount(), steps);
        EXPECT_FALSE(Doc().archiveModified);
        EXPECT_TRUE(ArchiveBytes() == before);
        EXPECT_EQ(ui.files.size(), 0u);
    }
    // Nothing was left behind that would stand in the way of the same import done to its end.
    const std::vector<uint8_t> before = ArchiveBytes();
    const size_t steps = Doc().history.undoCount();
    ui.files.push_back(pictures);
    form->LoadFromBitmaps1Click();
    EXPECT_EQ(Doc().history.undoCount(), steps + 1);
    EXPECT_EQ(Doc().history.undoDescription(), "Import 3 textures");
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_FALSE(ArchiveBytes() == before);
}
