#pragma once
// TForm2, the content window: the archive's content text in a text box, viewed read-only or
// edited, with "OK" (result 1) and "Abort" (result 2).
#include <QDialog>
#include <QStringList>

class QPushButton;
class QTextEdit;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    void Button1Click() { done(1); }
    void Button2Click() { done(2); }

    void setLines(const QStringList& lines);
    // The lines as the box shows them: a long line the box wraps counts as several.
    QStringList displayLines();
    void setEditable(bool editable);
};
