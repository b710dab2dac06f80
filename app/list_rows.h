#pragma once
// The rows of the main window's list: each row knows the position of its texture or face in the
// model, so the list can be shown sorted by any column while commands keep working on model
// positions. Numbers sort by value, names by their bytes.
#include <QTreeWidgetItem>
#include <optional>

class CViewWidget;

constexpr int ModelRowRole = 0x0110;  // Qt::UserRole + 16: the row's position in the model

class CListRow : public QTreeWidgetItem {
public:
    CListRow();
    bool operator<(const QTreeWidgetItem& other) const override;
};

// The sort key of a cell: a number ("75%", "3962", "64*64*4" as the product, "236A2616" in the
// crc column as hexadecimal), or none.
std::optional<double> CellNumber(const QString& text, bool hexadecimal);

// The model position of the list row shown at `displayRow`; -1 when there is none.
int ModelRow(const CViewWidget& list, int displayRow);

// The list's sort: column (-1: model order) and direction.
struct SListSort {
    int column = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    // A click on a header: that column ascending, or the other way round on a second click.
    void clicked(int section) {
        order = section == column && order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        column = section;
    }
};
