/*
 * Builds the about window: a painted picture beside the title and date, then rows of fixed text
 * and the program version. Text() makes the labels as children of the window, so Qt deletes them
 * with it, and a grid places them. The date line comes from the caller, while the version line is
 * read from ProgramVersion().
 */
#include "app/about_window.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "list/program_version.h"

namespace {

// The program's picture: a stack of three texture tiles.
QPixmap ProgramPicture() {
    QPixmap p(64, 64);
    p.fill(Qt::white);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colours[3] = {QColor(60, 120, 200), QColor(230, 160, 40), QColor(70, 170, 90)};
    // Each tile lies 10 pixels right of and above the one before, partly covering it: corners
    // (6,26), (16,16) and (26,6). With a side of 30, they stay inside the 64 by 64 pixmap.
    for (int k = 0; k < 3; ++k) {
        painter.setPen(QPen(QColor(30, 30, 30), 1.5));
        painter.setBrush(colours[k]);
        painter.drawRect(6 + k * 10, 26 - k * 10, 30, 30);
    }
    return p;
}

QLabel* Text(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Without wrapping, a label asks for the full width of its line, which the fixed-size layout
    // then grants.
    label->setWordWrap(false);
    return label;
}

}  // namespace

QString BuildDate() { return QString(__DATE__); }

QString AboutVersionText() { return "Version " + QString(ProgramVersion()); }

TForm5::TForm5(QWidget* parent, const QString& buildDate) : QDialog(parent) {
    setObjectName("Form5");
    setWindowTitle("About");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The white palette below shows only if the window paints its own background.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* picture = new QLabel(this);
    picture->setPixmap(ProgramPicture());
    auto* title = Text("Pelmora v1.05", this);
    QFont big = title->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    title->setFont(big);

    auto* grid = new QGridLayout(this);
    // The picture spans two rows, so title and date stack beside it.
    grid->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(title, 0, 1);
    DateLabel = Text(buildDate, this);
    grid->addWidget(DateLabel, 1, 1);
    grid->addWidget(Text("This Application serves the purpose of storing textures and normal-maps.", this), 2, 0, 1, 2);
    grid->addWidget(Text("Grouped and compressed maps in multi-pelmoras can be accessed", this), 3, 0, 1, 2);
    grid->addWidget(Text("using the C_Pelmora-Class.", this), 4, 0, 1, 2);
    grid->addWidget(Text("Usage at one's own risk.", this), 5, 0, Qt::AlignLeft | Qt::AlignBottom);
    grid->addWidget(Text("Archives are compressed with bzip2\n(libbzip2, Julian Seward).", this), 5, 1,
                    Qt::AlignRight | Qt::AlignBottom);
    // The build's own version, below the window's fixed texts (its title keeps the old name).
    grid->addWidget(Text(AboutVersionText(), this), 6, 0, 1, 2);
    // The window follows the layout's size hint and cannot be resized by the user.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}
