#pragma once
// TForm3, the progress window of the background load: a label over a gauge, and "Cancel", which
// (like Escape and the title bar's close button) asks the main window to stop the load.
#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QProgressBar* CGauge1 = nullptr;
    QPushButton* Button1 = nullptr;  // "Cancel"
    std::function<void()> cancelled;

    void setLabel(const QString& text);
    void setGauge(int percent);
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
};
