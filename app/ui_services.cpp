#include "app/ui_services.h"

#include "app/settings.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <memory>
#include <QStringList>

namespace {

class CQtUiServices : public UiServices {
public:
    void message(const QString& caption, const QString& text) override {
        QMessageBox::warning(QApplication::activeWindow(), caption, text, QMessageBox::Ok);
    }
    void inform(const QString& caption, const QString& text) override {
        QMessageBox::information(QApplication::activeWindow(), caption, text, QMessageBox::Ok);
    }
    void error(const QString& text) override {
        QMessageBox::critical(QApplication::activeWindow(), "Error", text, QMessageBox::Ok);
    }
    UiAnswer ask(const QString& caption, const QString& text, UiButtons buttons) override {
        std::unique_ptr<QMessageBox> box(MakeQuestionBox(caption, text, buttons));
        // A box closed without a button answers its escape choice; a plain Yes/No box has none
        // and asks again.
        for (;;) {
            box->exec();
            const std::optional<UiAnswer> answer = QuestionAnswer(*box);
            if (answer) return *answer;
            if (buttons == UiButtons::YesNoDefaultNo) return UiAnswer::No;
            if (buttons != UiButtons::YesNo) return UiAnswer::Cancel;
        }
    }
    std::optional<QString> openFile(const SFileDialog& d) override { return run(d, QFileDialog::AcceptOpen); }
    std::optional<QString> saveFile(const SFileDialog& d) override { return run(d, QFileDialog::AcceptSave); }
    std::optional<QString> prompt(const QString& caption, const QString& label, const QString& text) override {
        bool ok = false;
        QString answer = QInputDialog::getText(nullptr, caption, label, QLineEdit::Normal, text, &ok);
        if (!ok) return std::nullopt;
        return answer;
    }
    int modal(QDialog& window) override { return window.exec(); }
    std::optional<QString> chooseDirectory(const QString& title) override {
        const QString chosen = QFileDialog::getExistingDirectory(nullptr, title, DialogFolder(title));
        if (chosen.isEmpty()) return std::nullopt;
        RememberDialogFolder(title, chosen, true);
        return chosen;
    }

private:
    static std::optional<QString> run(const SFileDialog& d, QFileDialog::AcceptMode mode) {
        QFileDialog dialog(nullptr, d.title, DialogFolder(d.title));
        dialog.setAcceptMode(mode);
        dialog.setNameFilters(QtNameFilters(d.filter));
        // Only a save dialog completes a typed name with an extension: an open dialog takes the
        // name as typed, so files without an extension (Export All writes such) can be opened.
        const bool saving = mode == QFileDialog::AcceptSave;
        if (saving) dialog.setDefaultSuffix(d.defaultSuffix);
        dialog.setFileMode(mode == QFileDialog::AcceptOpen && d.multiple    ? QFileDialog::ExistingFiles
                           : mode == QFileDialog::AcceptOpen && d.mustExist ? QFileDialog::ExistingFile
                                                                            : QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !d.confirmOverwrite);
        const QStringList filters = QtNameFilters(d.filter);
        if (saving && !d.proposedName.isEmpty()) dialog.selectFile(d.proposedName);
        if (saving)
            QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &d](const QString& chosen) {
                const QString suffix = FilterSuffix(chosen);
                dialog.setDefaultSuffix(suffix.isEmpty() ? d.defaultSuffix : suffix);
            });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        d.chosenFilter = std::max<int>(0, int(filters.indexOf(dialog.selectedNameFilter())));
        // A save dialog's folder is remembered by the command once its file is written there.
        if (!saving) RememberDialogFolder(d.title, dialog.selectedFiles().first());
        if (d.multiple) return dialog.selectedFiles().join('\n');
        return dialog.selectedFiles().first();
    }
};

CQtUiServices& QtServices() {
    static CQtUiServices services;
    return services;
}
UiServices* installed = nullptr;

}  // namespace

QMessageBox* MakeQuestionBox(const QString& caption, const QString& text, UiButtons buttons) {
    auto* box = new QMessageBox(QMessageBox::Question, caption, text);
    box->addButton(QMessageBox::Yes);
    if (buttons == UiButtons::YesNoDefaultNo) {
        // Yes is the one that loses something: it has to be clicked, every reflex answers No.
        QPushButton* no = box->addButton(QMessageBox::No);
        no->setObjectName("no");
        box->setDefaultButton(no);
        box->setEscapeButton(no);
        return box;
    } else if (buttons != UiButtons::YesNo) {
        box->addButton(QMessageBox::No);
        box->addButton(QMessageBox::Cancel);  // also what Escape and the close button answer
        const char* names[3] = {};
        if (buttons == UiButtons::RecoverDiscardLater) {
            names[0] = "&Recover";
            names[1] = "&Discard";
            names[2] = "&Later";
        } else if (buttons == UiButtons::ReadOnlyAnywayCancel) {
            names[0] = "Open &Read-only";
            names[1] = "Open &Anyway";
        }
        const QMessageBox::StandardButton standard[3] = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
        for (int i = 0; i < 3; ++i)
            if (names[i]) box->button(standard[i])->setText(QString::fromLatin1(names[i]));
    } else {
        // Qt makes a box's only "No" button its escape button, so Escape and the title bar's close
        // button would answer No and throw the changes away. As a destructive choice it has to
        // be clicked.
        QPushButton* no = box->addButton(QMessageBox::tr("&No"), QMessageBox::DestructiveRole);
        no->setObjectName("no");
        box->setEscapeButton(static_cast<QAbstractButton*>(nullptr));
    }
    box->setDefaultButton(QMessageBox::Yes);
    return box;
}

std::optional<UiAnswer> QuestionAnswer(const QMessageBox& box) {
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked) return std::nullopt;
    switch (box.standardButton(clicked)) {
    case QMessageBox::Yes: return UiAnswer::Yes;
    case QMessageBox::No: return UiAnswer::No;
    case QMessageBox::Cancel: return UiAnswer::Cancel;
    default: break;
    }
    if (box.buttonRole(clicked) == QMessageBox::DestructiveRole) return UiAnswer::No;
    return std::nullopt;
}

UiServices& Ui() { return installed ? *installed : QtServices(); }
void SetUiServices(UiServices* services) { installed = services; }

QString FilterSuffix(const QString& nameFilter) {
    // "PNG (*.png)": the first pattern's extension, when it is a plain one.
    const qsizetype star = nameFilter.indexOf("*.");
    if (star < 0) return {};
    QString suffix;
    for (qsizetype i = star + 2; i < nameFilter.size() && nameFilter[i].isLetterOrNumber(); ++i) suffix += nameFilter[i];
    return suffix;
}

QStringList QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // A description that shows its patterns already ("Bitmaps (*.bmp)") stays as it is.
        if (parts[i].endsWith(')')) {
            filters << parts[i];
            continue;
        }
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        filters << parts[i] + " (" + patterns + ")";
    }
    return filters;
}
