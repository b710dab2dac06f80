#pragma once
// TForm7, the archive import window: the other archive's folders in a tree, the textures of the
// chosen folder in a check list, "Import all Textures" and the "MainFolder:" the import goes to.
// It works on the second tree of the import state; the load and the merge are the main
// window's. Ends with 1024 for "Import" and 1 for "Abort".
#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

class CDocument;

class TForm7 : public QDialog {
    Q_OBJECT
public:
    static constexpr int ImportResult = 1024;
    static constexpr int AbortResult = 1;

    // `document` gives the document the import goes into.
    explicit TForm7(std::function<CDocument&()> document, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QListWidget* CheckListBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button2 = nullptr;

    // Handlers, named after their controls.
    void FormActivate();
    void Label1DblClick();
    void TreeView1Click();
    void CheckBox1Click();
    void Button1Click();
    void Button2Click() { done(AbortResult); }

    // The MainFolder text as name bytes.
    std::string mainFolder() const;

private:
    std::function<CDocument&()> documentOf;
    void ReadArchive();
    void RebuildTree();
    void FillCheckList();
    void StoreChecks();
};
