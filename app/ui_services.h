#pragma once
// Every message box, question, file dialog, text prompt and modal window of the editor goes
// through UiServices. The program installs the Qt implementation; tests install a scripted one.
#include <QString>
#include <optional>

class QDialog;

enum class UiAnswer { Yes, No, Cancel };
// YesNoDefaultNo: Yes and No where Yes loses something for good; Return and Escape answer No.
// The last two are Yes, No and Cancel under other names: "Recover", "Discard", "Later" at start
// when unsaved changes were left, and "Open Read-only", "Open Anyway", "Cancel" for an archive
// another editor has open.
enum class UiButtons { YesNo, YesNoCancel, YesNoDefaultNo, RecoverDiscardLater, ReadOnlyAnywayCancel };

struct SFileDialog {
    QString title;
    QString filter;         // "MultiPelmora|*.plq" style: description and patterns joined by "|"
    QString defaultSuffix;  // without the dot; save dialogs add it to a name typed without one
    bool mustExist = false;        // open dialogs: the chosen file must exist
    bool confirmOverwrite = false; // save dialogs: ask before replacing a file
    bool multiple = false;  // open dialogs: several files, returned one per line
    QString proposedName;   // save dialogs: the file name filled in ("wall.bmp"); empty for none
    // Out: the position in `filter` of the file type the user chose. Where the filter patterns
    // name an extension, that extension is also what a name typed without one gets.
    mutable int chosenFilter = 0;
};

class UiServices {
public:
    virtual ~UiServices() = default;
    // A message box with an OK button, for something that went wrong (the warning icon).
    virtual void message(const QString& caption, const QString& text) = 0;
    // A message box with an OK button that tells what was done (the information icon).
    virtual void inform(const QString& caption, const QString& text) { message(caption, text); }
    // The error box for an exception that reached the event loop.
    virtual void error(const QString& text) = 0;
    virtual UiAnswer ask(const QString& caption, const QString& text, UiButtons buttons) = 0;
    virtual std::optional<QString> openFile(const SFileDialog& dialog) = 0;
    virtual std::optional<QString> saveFile(const SFileDialog& dialog) = 0;
    // An existing directory to write into; nullopt when cancelled.
    virtual std::optional<QString> chooseDirectory(const QString& title) {
        (void)title;
        return std::nullopt;
    }
    // A modal text prompt; nullopt when cancelled.
    virtual std::optional<QString> prompt(const QString& caption, const QString& label, const QString& text) = 0;
    // Shows a window modally and returns its result.
    virtual int modal(QDialog& window) = 0;
};

UiServices& Ui();
// Installs `services` (not owned); null restores the Qt implementation.
void SetUiServices(UiServices* services);

// The question box of `ask`. With Yes and No only, neither Escape nor the title bar's close
// button answers it; with Cancel, both answer Cancel.
class QMessageBox;
QMessageBox* MakeQuestionBox(const QString& caption, const QString& text, UiButtons buttons);
// The answer the clicked button gives; none while no answer button was clicked.
std::optional<UiAnswer> QuestionAnswer(const QMessageBox& box);

// The extension of a name filter's first pattern: "png" for "PNG (*.png)"; empty for "*" or "*.*".
QString FilterSuffix(const QString& nameFilter);
// "A|*.a;*.b|B|*.b" as Qt's name filters: "A (*.a *.b)", "B (*.b)".
QStringList QtNameFilters(const QString& filter);
