#pragma once

#include <QStyledItemDelegate>

// Paints the cells of a list with full-row selection: the focus mark goes
// around the whole focused row, as the row is what the operator selects,
// rather than around its first cell.
class CFullRowFocusDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
