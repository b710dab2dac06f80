/*
 * Orders the list's rows by the value of their cells rather than by plain text. The comparison
 * reads both cells of the sorted column as numbers where it can, falls back to name bytes, and
 * settles ties by the model position stored in the row. The same stored position leads from a
 * displayed row back to the model.
 */
#include "app/list_rows.h"

#include <optional>

#include "app/text_codec.h"
#include "app/views.h"

namespace {

// Must match the crc's index in SRowTexts, or crcs would be read as decimal.
constexpr int CrcColumn = 6;

}  // namespace

CListRow::CListRow() : QTreeWidgetItem(QStringList{"", "", "", "", "", "", ""}) { setFlags(flags() | Qt::ItemIsEditable); }

std::optional<double> CellNumber(const QString& text, bool hexadecimal) {
    bool ok = false;
    if (hexadecimal) {
        const qulonglong v = text.toULongLong(&ok, 16);
        return ok ? std::optional<double>(double(v)) : std::nullopt;
    }
    QString t = text;
    if (t.endsWith('%')) t.chop(1);
    if (t.contains('*')) {
        double product = 1;
        // "64*64*4" gives 16384; one part that is no number leaves the whole cell without a key.
        for (const QString& part : t.split('*')) {
            const double v = part.toDouble(&ok);
            if (!ok) return std::nullopt;
            product *= v;
        }
        return product;
    }
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

bool CListRow::operator<(const QTreeWidgetItem& other) const {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    const QString a = text(column), b = other.text(column);
    const bool hex = column == CrcColumn;
    const std::optional<double> x = CellNumber(a, hex), y = CellNumber(b, hex);
    if (x && y && *x != *y) return *x < *y;
    if (x && y) return data(0, ModelRowRole).toInt() < other.data(0, ModelRowRole).toInt();
    // Past this line neither cell is a number, so both compare as names.
    if (x != y) return bool(x);  // numbers before words
    // Names as the archive compares them: byte by byte.
    const std::string p = NameBytes(a), q = NameBytes(b);
    if (p != q) return p < q;
    return data(0, ModelRowRole).toInt() < other.data(0, ModelRowRole).toInt();
}

int ModelRow(const CViewWidget& list, int displayRow) {
    const QTreeWidgetItem* row = list.topLevelItem(displayRow);
    return row ? row->data(0, ModelRowRole).toInt() : -1;
}
