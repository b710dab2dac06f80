#pragma once
// The secondary windows whose commands come with later parts of the editor: created hidden at
// start like the others, with their captions, and not reachable yet (their menu items are
// disabled).
#include <QDialog>

class TForm4 : public QDialog {  // normal-map and height-map editor
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
};

class TForm7 : public QDialog {  // archive import window
    Q_OBJECT
public:
    explicit TForm7(QWidget* parent = nullptr);
};

