#pragma once
// TForm3, the progress window of the background load: a label over a gauge.
#include <QDialog>

class QLabel;
class QProgressBar;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QProgressBar* CGauge1 = nullptr;

    void setLabel(const QString& text);
    void setGauge(int percent);
};
