/*
 * Gives two dialogs their object names and captions, and the first a smallest size.
 */
#include "app/later_windows.h"

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
    setObjectName("Form4");
    setWindowTitle("NormalMap");
    resize(626, 498);
    setMinimumSize(626, 498);
}

TForm7::TForm7(QWidget* parent) : QDialog(parent) {
    setObjectName("Form7");
    setWindowTitle("Form7");
}
