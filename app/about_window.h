#pragma once
// TForm5, the about window.
#include <QDialog>

class QLabel;

// The build date as the compiler's date stamp gives it ("Dec 15 2026").
QString BuildDate();

class TForm5 : public QDialog {
    Q_OBJECT
public:
    // `buildDate` is the line under the title; the program's own build date unless given.
    explicit TForm5(QWidget* parent = nullptr, const QString& buildDate = BuildDate());

    QLabel* DateLabel = nullptr;
};

// "Version 0.1.0": the line below the texts, from the project's one version.
QString AboutVersionText();
