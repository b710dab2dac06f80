/*
 * Builds the progress dialog and routes its button, Escape and title-bar close through reject(),
 * which only notifies the callback.
 */
#include "app/progress_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setObjectName("Form3");
    setWindowTitle("Loading...");
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(320, 112);
    Label1 = new QLabel("Loading...", this);
    CGauge1 = new QProgressBar(this);
    CGauge1->setRange(0, 100);
    CGauge1->setValue(0);
    Button1 = new QPushButton("Cancel", this);
    // Buttons in a dialog are auto-default, so otherwise Enter could cancel the load.
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TForm3::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(CGauge1);
    layout->addLayout(buttons);
    // Must follow the layout, whose contents determine sizeHint(); the width stays adjustable.
    setFixedHeight(sizeHint().height());
}

void TForm3::setLabel(const QString& text) { Label1->setText(text); }
void TForm3::setGauge(int percent) { CGauge1->setValue(percent); }

// The window is hidden by the main window once the load has stopped.
void TForm3::reject() {
    if (cancelled) cancelled();
}

void TForm3::closeEvent(QCloseEvent* event) {
    // An accepted close event would hide the window before the load has stopped.
    event->ignore();
    reject();
}
