/*
 * Shows text in a wrapping box and hands it back as the rows the box displays. The caller sets the
 * lines and the read-only state before running the dialog and reads the rows after it; where rows
 * break depends on the box's width and font at that moment.
 */
#include "app/content_window.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setObjectName("Form2");
    setWindowTitle("Content");
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(480, 360);
    Memo1 = new QTextEdit(this);
    Memo1->setAcceptRichText(false);
    Memo1->setFont(QFont("Courier New"));
    // A scroll bar that is always there keeps the wrap width the same for short and long text.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QTextEdit::WidgetWidth);
    Memo1->setWordWrapMode(QTextOption::WordWrap);
    Memo1->setTabChangesFocus(false);
    Button1 = new QPushButton("OK", this);
    Button2 = new QPushButton("Abort", this);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1, 1);
    buttons->addWidget(Button2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);
}

void TForm2::setLines(const QStringList& lines) { Memo1->setPlainText(lines.join('\n')); }

void TForm2::setEditable(bool editable) {
    Memo1->setReadOnly(!editable);
    QPalette p = Memo1->palette();
    p.setColor(QPalette::Base, editable ? palette().color(QPalette::Base) : palette().color(QPalette::Window));
    Memo1->setPalette(p);
    Button2->setVisible(editable);
}

QStringList TForm2::displayLines() {
    if (layout()) layout()->activate();  // the box has its size even before the window is shown
    QTextDocument* doc = Memo1->document();
    // The box wraps at its own width; lay the whole text out at that width before reading it.
    doc->setTextWidth(Memo1->viewport()->width());
    // Asking for the size makes Qt finish a layout it may do in steps; the line counts below need
    // it complete.
    doc->documentLayout()->documentSize();
    QStringList lines;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0) {
            // A block without laid-out lines still counts as one row, so its text is not lost.
            lines << text;
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // The length includes trailing spaces, so a row wrapped after a word keeps the space
            // that marks it as running on.
            lines << text.mid(line.textStart(), line.textLength());
        }
    }
    return lines;
}
