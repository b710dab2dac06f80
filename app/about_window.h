#pragma once
// TForm5, the about window.
#include <QDialog>

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
};

// The build date as the compiler's date stamp gives it ("Dec 15 2026").
QString BuildDate();
// "Version 0.1.0": the line below the texts, from the project's one version.
QString AboutVersionText();
