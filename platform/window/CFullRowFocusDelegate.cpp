/*
 * Draws a cell through the base class without its own focus mark, then, when the view has the
 * focus and the cell lies in the current row, draws the slice of one row-wide focus frame that
 * falls inside it.
 */
#include "platform/window/CFullRowFocusDelegate.h"

#include <QAbstractItemView>
#include <QPainter>

void CFullRowFocusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    cell.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, cell, index);

    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (!view || !(view->hasFocus() || view->viewport()->hasFocus()))
        return;
    const QModelIndex current = view->currentIndex();
    if (!current.isValid() || current.row() != index.row())
        return;
    // The row's mark, drawn in each cell as far as the cell reaches.
    const QAbstractItemModel* model = index.model();
    const QRect first = view->visualRect(model->index(index.row(), 0, index.parent()));
    const QRect last = view->visualRect(
        model->index(index.row(), model->columnCount(index.parent()) - 1, index.parent()));
    QStyleOptionFocusRect mark;
    // The base assignment copies the state, palette and direction but keeps the type and version
    // of a focus-rect option.
    mark.QStyleOption::operator=(option);
    mark.rect =
        QRect(QPoint(first.left(), option.rect.top()), QPoint(last.right(), option.rect.bottom()));
    // Some styles draw no focus frame unless the state says the focus came by keyboard.
    mark.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    const QPalette::ColorGroup group =
        (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    mark.backgroundColor = option.palette.color(
        group, (option.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
    const QStyle* style = option.widget ? option.widget->style() : nullptr;
    if (!style)
        return;
    painter->save();
    // The frame is as wide as the row, so without the clip it would paint over cells beside this
    // one.
    painter->setClipRect(option.rect, Qt::IntersectClip);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &mark, painter, option.widget);
    painter->restore();
}
