#include "app/progress_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setObjectName("Form3");
    setWindowTitle("Loading...");
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setFixedHeight(79);
    resize(320, 79);
    Label1 = new QLabel("Loading...", this);
    CGauge1 = new QProgressBar(this);
    CGauge1->setRange(0, 100);
    CGauge1->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(CGauge1);
}

void TForm3::setLabel(const QString& text) { Label1->setText(text); }
void TForm3::setGauge(int percent) { CGauge1->setValue(percent); }
