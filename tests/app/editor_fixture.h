#pragma once
// The editor's windows under test: an offscreen application, a scripted UiServices that answers
// from queues and records what was shown, and small archives built with the core.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <functional>
#include <memory>
#include <optional>

#include "app/application.h"
#include "app/main_window.h"
#include "app/ui_services.h"
#include "app/view_state.h"
#include "app/views.h"
#include "app/progress_window.h"
#include "app/settings.h"
#include "app/content_window.h"
#include "app/about_window.h"
#include "document/document.h"
#include "document/recovery.h"
#include "model/folder.h"
#include "codec/crc32.h"
#include "codec/face_pack.h"
#include "io/load_queue.h"
#include "list/messages.h"
#include "support/temp_dir.h"

// Readable failure output for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }
QT_END_NAMESPACE

namespace editortest {

// A caption as it reads on screen: the "&" before a menu key letter only underlines it, and "&&"
// shows one "&".
inline QString Shown(const QAction* a) {
    QString text = a->text();
    text.replace("&&", QChar(1)).remove('&').replace(QChar(1), '&');
    return text;
}

// One application for the whole test program. It is never destroyed: at exit, static
// destruction order would tear it down after Qt's own statics are gone.
inline QApplication& EnsureApplication() {
    static TApplication* app = nullptr;
    if (!app) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_app";
        static char* argv[] = {name, nullptr};
        app = new TApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    return *app;
}

struct SShown {
    QString caption, text;
};

class CScriptedUi : public UiServices {
public:
    std::vector<SShown> messages;
    QStringList errors;
    std::vector<SShown> questions;
    std::vector<UiButtons> questionButtons;
    QStringList prompts;  // the text filled in when each prompt opened
    QStringList promptLabels;  // and the question each asked
    QStringList modalWindows;  // object names of the windows shown modally
    std::vector<SFileDialog> fileDialogs;

    std::deque<UiAnswer> answers;
    std::deque<std::optional<QString>> files;
    std::deque<std::optional<QString>> promptAnswers;
    std::deque<std::function<int(QDialog&)>> modalResults;
    std::deque<int> filterChoices;  // the file type chosen in the next file dialogs (default the first)

    void message(const QString& caption, const QString& text) override { messages.push_back({caption, text}); }
    void error(const QString& text) override { errors.push_back(text); }
    UiAnswer ask(const QString& caption, const QString& text, UiButtons buttons) override {
        questions.push_back({caption, text});
        questionButtons.push_back(buttons);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return UiAnswer::Cancel;
        }
        UiAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<QString> openFile(const SFileDialog& d) override { return nextFile(d); }
    std::optional<QString> saveFile(const SFileDialog& d) override { return nextFile(d); }
    std::optional<QString> chooseDirectory(const QString& title) override {
        SFileDialog d;
        d.title = title;
        return nextFile(d);
    }
    std::optional<QString> prompt(const QString&, const QString& label, const QString& text) override {
        prompts.push_back(text);
        promptLabels.push_back(label);
        if (promptAnswers.empty() || prompts.size() > 50) {
            ADD_FAILURE() << "unexpected prompt";
            return QString("stop") + QString::number(prompts.size());
        }
        const bool cancelled = !promptAnswers.front().has_value();
        const QString answer = cancelled ? QString() : *promptAnswers.front();
        promptAnswers.pop_front();
        if (cancelled) return std::nullopt;
        return answer;
    }
    int modal(QDialog& window) override {
        modalWindows.push_back(window.objectName());
        if (modalResults.empty()) return 2;
        auto f = modalResults.front();
        modalResults.pop_front();
        return f(window);
    }

private:
    std::optional<QString> nextFile(const SFileDialog& d) {
        if (!filterChoices.empty()) {
            d.chosenFilter = filterChoices.front();
            filterChoices.pop_front();
        }
        fileDialogs.push_back(d);
        if (files.empty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return std::nullopt;
        }
        const bool cancelled = !files.front().has_value();
        const QString chosen = cancelled ? QString() : *files.front();
        files.pop_front();
        if (cancelled) return std::nullopt;
        return chosen;
    }
};

// Pixels that differ from face to face, so a moved or swapped face shows.
inline CImage* PatternImage(uint32_t w, uint32_t h, uint8_t channels, uint8_t seed) {
    auto* image = new CImage(w, h, channels);
    for (uint64_t i = 0; i < image->byteSize(); ++i) image->data[i] = uint8_t((i / 7) * 3 + seed);
    return image;
}

inline SFace& AddFace(CTexture& t, uint32_t w, uint32_t h, uint8_t channels, bool normal, CompressionMode mode,
                      uint8_t seed = 1) {
    CImage* image = PatternImage(w, h, channels, seed);
    image->normalMap = normal;
    SFace& face = *t.appendFace(image);
    EXPECT_TRUE(PackFace(face, mode));
    return face;
}

// A raw record with `extra` bytes after the pixels: stored larger than the raw pixels.
inline void PackOversized(SFace& face, uint32_t extra) {
    const CImage& img = *face.image;
    const uint32_t size = FaceHeaderSize + uint32_t(img.byteSize()) + extra;
    auto* record = new uint8_t[size]();
    SFaceHeader h;
    h.widthLog2 = SideLog2(img.width);
    h.heightLog2 = SideLog2(img.height);
    h.bytesPerPixel = img.channels;
    h.setMethod(MethodRaw, img.normalMap);
    h.write(record);
    std::memcpy(record + FaceHeaderSize, img.data, img.byteSize());
    h.crc = Crc32(record + 4, size - 4);
    h.write(record);
    face.setPacked(record, size);
}

inline void WriteArchive(const std::string& path, CTexFolder& root, const std::string& content = "") {
    const SSaveResult r = WriteArchiveFile(path, root, content);
    ASSERT_TRUE(r.saved) << r.error;
}

class EditorTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::TempDir settingsDir;  // apart from `dir`, whose files some tests count
    CScriptedUi ui;
    std::unique_ptr<TForm1> form;

    void SetUp() override {
        EnsureApplication();
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir.file("share")));
        ResetEditorState();
        ClearRecordedMessages();
        SetUiServices(&ui);
        // What the editor remembers stays in this test's folder, away from the user's settings.
        SetSettingsFile(QString::fromStdString(settingsDir.file("settings.ini")));
    }
    void TearDown() override {
        form.reset();
        SetSettingsFile({});
        SetUiServices(nullptr);
        ResetEditorState();
    }

    // The document the started window edits.
    CDocument& Doc() { return form->doc(); }

    // Set, the started window's document writes its recovery journal with these options, as the
    // program's does.
    std::optional<SRecoveryOptions> recovery;

    TForm1& Start(std::vector<std::string> arguments = {}) {
        form = std::make_unique<TForm1>(dir.file("pelmora"), std::move(arguments));
        if (recovery) EnableRecovery(form->doc(), *recovery);
        return *form;
    }
    // Shows the main window as the one that has the keyboard (its shortcuts answer only then).
    bool ShowActive() {
        form->show();
        // Offscreen, a hidden window (the loading window) can stay the active one.
        QApplication::setActiveWindow(form.get());
        return QTest::qWaitForWindowActive(form.get()) && QApplication::activeWindow() == form.get();
    }
    // Lets the timers run until the load has ended (or `seconds` have passed).
    bool WaitForLoad(int seconds = 20) {
        QElapsedTimer clock;
        clock.start();
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        } while ((Doc().loadState.loadingFaces || form->Timer2->isActive() || form->Timer1->isActive()) &&
                 clock.elapsed() < seconds * 1000);
        return !Doc().loadState.loadingFaces && !form->Timer2->isActive();
    }
    // Opens `path` through File > Open and waits for the load.
    void Open(const std::string& path) {
        ui.files.push_back(QString::fromStdString(path));
        form->LoadArchiveClick();
        ASSERT_TRUE(WaitForLoad());
    }
    QTreeWidgetItem* Node(const QStringList& texts) const {
        QTreeWidgetItem* node = form->rootNode();
        for (const QString& t : texts) {
            QTreeWidgetItem* found = nullptr;
            for (int i = 0; node && i < node->childCount(); ++i)
                if (!found && node->child(i)->text(0) == t) found = node->child(i);
            node = found;
        }
        return node;
    }
    // Clicks a node in the tree (the selection source becomes the tree).
    void SelectNode(QTreeWidgetItem* node) {
        ASSERT_NE(node, nullptr);
        form->TreeView1->setCurrentItem(node);
        form->TreeView1MouseDown(Qt::LeftButton, node);
    }
    // Selects list rows as a click and shift/ctrl clicks would (the list becomes the source).
    void SelectRows(const std::vector<int>& rows) {
        form->ListView1MouseDown();
        form->ListView1->clearSelection();
        for (int r : rows) form->ListView1->topLevelItem(r)->setSelected(true);
        form->ListView1Click();
    }
    QStringList Row(int r) const {
        QStringList texts;
        QTreeWidgetItem* row = form->ListView1->topLevelItem(r);
        for (int c = 0; row && c < 7; ++c) texts << row->text(c);
        return texts;
    }
    QStringList ChildTexts(QTreeWidgetItem* node) const {
        QStringList texts;
        for (int i = 0; node && i < node->childCount(); ++i) texts << node->child(i)->text(0);
        return texts;
    }
};

}  // namespace editortest

namespace editortest {

// root: folders stone (big, mixed, none) and wood (empty), texture top.
//   big    one 4x4x1 face stored raw with 20 bytes more than its pixels
//   mixed  8x8x3 normal (bzip2), 8x8x3 (bzip2), 4x4x4 normal (raw)
//   none   no faces
//   top    one 8x8x3 normal face (bzip2)
inline void WriteSmallArchive(const std::string& path, const std::string& content = "") {
    CTexFolder root;
    CTexFolder* stone = root.findOrCreate("stone");
    root.findOrCreate("wood");
    CTexture* big = stone->textures.findOrCreate("big");
    PackOversized(*big->appendFace(PatternImage(4, 4, 1, 5)), 20);
    CTexture* mixed = stone->textures.findOrCreate("mixed");
    AddFace(*mixed, 8, 8, 3, true, CompressionMode::BZ2, 1);
    AddFace(*mixed, 8, 8, 3, false, CompressionMode::BZ2, 2);
    AddFace(*mixed, 4, 4, 4, true, CompressionMode::None, 3);
    stone->textures.findOrCreate("none");
    AddFace(*root.textures.findOrCreate("top"), 8, 8, 3, true, CompressionMode::BZ2, 4);
    WriteArchive(path, root, content);
}

// The editor started with the small archive open and loaded.
class SmallArchiveTest : public EditorTest {
protected:
    // The archive as Save would write it now (byte-for-byte comparisons of what a command left).
    std::vector<uint8_t> ArchiveBytes() {
        const std::string now = dir.file("now.plq");
        EXPECT_TRUE(WriteArchiveFile(now, Doc().rootFolder, Doc().contentText).saved);
        std::vector<uint8_t> bytes = testsupport::ReadBytes(now);
        std::filesystem::remove(now);
        return bytes;
    }

    void SetUp() override {
        EditorTest::SetUp();
        path = dir.file("small.plq");
        WriteSmallArchive(path);
        ResetEditorState();
        Start();
        Open(path);
    }
    std::string path;
};

}  // namespace editortest
