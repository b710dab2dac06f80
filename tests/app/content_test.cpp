// The content window: text to lines and back, View and Edit Content, and the about window.
#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>

#include "app/about_window.h"
#include "app/content_lines.h"
#include "editor_fixture.h"
#include "support/project_version.h"

using namespace editortest;

TEST(ContentLines, TextBecomesLinesWithoutTrailingEmptyOnes) {
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"", {}},
        {"\n\n", {}},
        {"first\n\nsecond\n\n", {"first", "", "second"}},
        {"one", {"one"}},
        {"\nlead", {"", "lead"}},
        {"a\r\nb", {"a\r", "b"}},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(ContentToLines(text), lines) << text.toStdString();
}

TEST(ContentLines, LinesEndingInASpaceRunOn) {
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{}, ""},
        {{"first", "", "second"}, "first\n\nsecond"},
        {{"a long ", "paragraph ", "wrapped"}, "a long paragraph wrapped"},
        {{"typed space ", "", "next"}, "typed space \nnext"},
        {{"last ends in space "}, "last ends in space "},
    };
    for (const auto& [lines, text] : cases) EXPECT_EQ(LinesToContent(lines), text) << text.toStdString();
}

namespace {
class ContentTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Start();
        ui.files.push_back(QString::fromStdString(dir.file("new.plq")));
        form->NewArchiveClick();
    }
};
}  // namespace

TEST_F(ContentTest, ViewFromTheMenuShowsEvenAnEmptyContentReadOnly) {
    form->ViewArchiveCaption1Click(true);
    EXPECT_EQ(ui.modalWindows, QStringList({"Form2"}));
    EXPECT_TRUE(form->Form2->Memo1->isReadOnly());
    EXPECT_TRUE(form->Form2->Button2->isHidden());
    EXPECT_TRUE(form->Form2->Memo1->toPlainText().isEmpty());
    form->ViewArchiveCaption1Click(false);  // as the load asks: nothing to show
    EXPECT_EQ(ui.modalWindows.size(), 1);
    EXPECT_FALSE(Doc().archiveModified);
}

TEST_F(ContentTest, EditWithOkReplacesTheContentAndAbortKeepsIt) {
    Doc().contentText = "first\n\nsecond\n\n";
    ui.modalResults.push_back([](QDialog&) { return 1; });
    form->EditArchiveCaption1Click();
    EXPECT_FALSE(form->Form2->Memo1->isReadOnly());
    EXPECT_FALSE(form->Form2->Button2->isHidden());
    EXPECT_EQ(Doc().contentText, "first\n\nsecond");
    EXPECT_TRUE(Doc().archiveModified);
    EXPECT_EQ(form->StatusBar1->currentMessage(), "Content updated");

    Doc().archiveModified = false;
    ui.modalResults.push_back([this](QDialog&) {
        form->Form2->Memo1->setPlainText("changed");
        return 2;
    });
    form->EditArchiveCaption1Click();
    EXPECT_EQ(Doc().contentText, "first\n\nsecond");
    EXPECT_FALSE(Doc().archiveModified);

    // Typed text: a trailing space joins the next line; non-Latin text is stored as UTF-8.
    ui.modalResults.push_back([this](QDialog&) {
        form->Form2->Memo1->setPlainText(QString::fromUtf8("runs \non\nnaïve ✓"));
        return 1;
    });
    form->EditArchiveCaption1Click();
    EXPECT_EQ(Doc().contentText, "runs on\nna\xC3\xAFve \xE2\x9C\x93");
}

TEST_F(ContentTest, AWrappedParagraphComesBackAsOneLine) {
    QString paragraph;
    for (int i = 0; i < 40; ++i) paragraph += QString("word%1 ").arg(i, 2, 10, QChar('0'));
    paragraph += "end";
    form->Form2->resize(300, 300);
    form->Form2->setLines({paragraph, "next"});
    const QStringList shown = form->Form2->displayLines();
    EXPECT_GE(shown.size(), 4);
    EXPECT_EQ(LinesToContent(shown), paragraph + "\nnext");
}

TEST_F(ContentTest, ContentThatIsNotUtf8IsShownAsLatin1) {
    Doc().contentText = "caf\xE9";
    form->ViewArchiveCaption1Click(true);
    EXPECT_EQ(form->Form2->Memo1->toPlainText(), QString::fromUtf8("café"));
}

TEST_F(ContentTest, AboutShowsItsTexts) {
    form->About1Click();
    EXPECT_EQ(ui.modalWindows, QStringList({"Form5"}));
    QStringList texts;
    for (QLabel* l : form->Form5->findChildren<QLabel*>()) texts << l->text();
    for (const QString& expected :
         {QString("Pelmora v1.05"), QString("This Application serves the purpose of storing textures and normal-maps."),
          QString("Grouped and compressed maps in multi-pelmoras can be accessed"), QString("using the C_Pelmora-Class."),
          QString("Usage at one's own risk.")})
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
    // The date line shows the date the window is given, and the program's own is a compiler
    // date stamp: "Mmm dd yyyy", the day padded with a space.
    TForm5 dated(nullptr, "Dec 16 2026");
    EXPECT_EQ(dated.DateLabel->text(), "Dec 16 2026");
    EXPECT_TRUE(QRegularExpression("^(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] 20[0-9][0-9]$")
                    .match(form->Form5->DateLabel->text())
                    .hasMatch())
        << form->Form5->DateLabel->text().toStdString();
    // The version comes last, below the fixed texts.
    const std::string version = testsupport::ProjectVersion();
    ASSERT_FALSE(version.empty());
    const auto* grid = qobject_cast<QGridLayout*>(form->Form5->layout());
    ASSERT_NE(grid, nullptr);
    const auto* last = grid->itemAtPosition(grid->rowCount() - 1, 0);
    ASSERT_NE(last, nullptr);
    const auto* label = qobject_cast<QLabel*>(last->widget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), "Version " + version);
}

// File > New forgets the content text of the archive that was open: the new archive shows and
// edits an empty one and is saved without it.
TEST_F(EditorTest, NewAfterAnArchiveWithContentStartsWithAnEmptyContent) {
    WriteSmallArchive(dir.file("with.plq"), "old words\n\nmore old words");
    ResetEditorState();
    Start();
    ui.modalResults.push_back([](QDialog&) { return 1; });  // "View Content" after the open
    Open(dir.file("with.plq"));
    ASSERT_EQ(Doc().contentText, "old words\n\nmore old words");
    ASSERT_EQ(ui.modalWindows.size(), 1);

    ui.files.push_back(QString::fromStdString(dir.file("fresh.plq")));
    form->NewArchiveClick();
    EXPECT_EQ(Doc().contentText, "");
    QString viewed = "unseen", edited = "unseen";
    ui.modalResults.push_back([&](QDialog&) {
        viewed = form->Form2->Memo1->toPlainText();
        return 1;
    });
    form->ViewArchiveCaption1Click(true);
    ui.modalResults.push_back([&](QDialog&) {
        edited = form->Form2->Memo1->toPlainText();
        return 1;  // OK on the text as shown
    });
    form->EditArchiveCaption1Click();
    EXPECT_EQ(viewed, "");
    EXPECT_EQ(edited, "");
    EXPECT_EQ(Doc().contentText, "");

    // Saved and opened again, the new archive has no content to show after its load.
    form->SaveArchiveClick();
    ASSERT_TRUE(std::filesystem::exists(dir.file("fresh.plq")));
    const int shown = int(ui.modalWindows.size());
    Open(dir.file("fresh.plq"));
    EXPECT_EQ(Doc().contentText, "");
    EXPECT_EQ(int(ui.modalWindows.size()), shown);
}
