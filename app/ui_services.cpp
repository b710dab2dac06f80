#include "app/ui_services.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>

namespace {

class CQtUiServices : public UiServices {
public:
    void message(const QString& caption, const QString& text) override {
        QMessageBox::information(nullptr, caption, text, QMessageBox::Ok);
    }
    void error(const QString& text) override { QMessageBox::critical(nullptr, "Error", text, QMessageBox::Ok); }
    UiAnswer ask(const QString& caption, const QString& text, UiButtons buttons) override {
        QMessageBox::StandardButtons set = QMessageBox::Yes | QMessageBox::No;
        if (buttons == UiButtons::YesNoCancel) set |= QMessageBox::Cancel;
        switch (QMessageBox::question(nullptr, caption, text, set)) {
        case QMessageBox::Yes: return UiAnswer::Yes;
        case QMessageBox::No: return UiAnswer::No;
        default: return buttons == UiButtons::YesNoCancel ? UiAnswer::Cancel : UiAnswer::No;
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
        const QString chosen = QFileDialog::getExistingDirectory(nullptr, title);
        if (chosen.isEmpty()) return std::nullopt;
        return chosen;
    }

private:
    static std::optional<QString> run(const SFileDialog& d, QFileDialog::AcceptMode mode) {
        QFileDialog dialog(nullptr, d.title);
        dialog.setAcceptMode(mode);
        dialog.setNameFilters(QtNameFilters(d.filter));
        dialog.setDefaultSuffix(d.defaultSuffix);
        dialog.setFileMode(mode == QFileDialog::AcceptOpen && d.multiple    ? QFileDialog::ExistingFiles
                           : mode == QFileDialog::AcceptOpen && d.mustExist ? QFileDialog::ExistingFile
                                                                            : QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !d.confirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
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

UiServices& Ui() { return installed ? *installed : QtServices(); }
void SetUiServices(UiServices* services) { installed = services; }

QStringList QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        filters << parts[i] + " (" + patterns + ")";
    }
    return filters;
}
