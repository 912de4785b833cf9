/*
 * Works the QTableWidget behind a list control with calls in the manner of a Win32 list view. What
 * must outlast the handle is kept in the widget: a column's alignment in its header item, the
 * extended styles and the text background in dynamic properties, so several handles on one list
 * agree. InsertColumn stores the alignment that SetItemText later reads, and SetItemText brings
 * the stored background to the row through ApplyItemColors. Operations on a handle with no list
 * change nothing and return a failure value, 0 or empty text.
 */
#include "platform/window/CListCtrl.h"

#include "platform/window/CFullRowFocusDelegate.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {
constexpr const char* kExtendedStyle = "qlnListExtendedStyle";
constexpr const char* kTextBkColor = "qlnListTextBkColor";

// The low byte is red: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
QColor FromColorRef(std::uint32_t color) {
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
}
} // namespace

// A control of another class leaves the handle unattached, and the QPointer becomes null by itself
// when the control is destroyed.
void CListCtrl::Attach(QWidget* control) {
    m_pList = qobject_cast<QTableWidget*>(control);
}

int CListCtrl::InsertColumn(int index, const QString& heading, int format, int width) {
    if (!m_pList || index < 0)
        return -1;
    // An index past the end appends: 9 in a list of three columns becomes 3, which is also the
    // value returned.
    index = std::min(index, m_pList->columnCount());
    m_pList->insertColumn(index);
    auto* header = new QTableWidgetItem(heading);
    Qt::Alignment alignment = Qt::AlignLeft;
    if (format == LVCFMT_RIGHT)
        alignment = Qt::AlignRight;
    else if (format == LVCFMT_CENTER)
        alignment = Qt::AlignHCenter;
    header->setTextAlignment(alignment | Qt::AlignVCenter);
    // The horizontal part alone is kept here, for SetItemText to align the cells of this column
    // with it.
    header->setData(Qt::UserRole, static_cast<int>(alignment));
    m_pList->setHorizontalHeaderItem(index, header);
    if (width >= 0)
        m_pList->setColumnWidth(index, width);
    return index;
}

int CListCtrl::InsertItem(int index, const QString& text) {
    if (!m_pList || index < 0)
        return -1;
    index = std::min(index, m_pList->rowCount());
    m_pList->insertRow(index);
    // A column inserted later leaves the rows already there without items in it, so SetItemText
    // creates an item where it finds none.
    for (int column = 0; column < m_pList->columnCount(); ++column)
        m_pList->setItem(index, column, new QTableWidgetItem());
    SetItemText(index, 0, text);
    return index;
}

bool CListCtrl::SetItemText(int row, int column, const QString& text) {
    if (!m_pList || row < 0 || row >= m_pList->rowCount() || column < 0 ||
        column >= m_pList->columnCount())
        return false;
    QTableWidgetItem* item = m_pList->item(row, column);
    if (!item) {
        item = new QTableWidgetItem();
        m_pList->setItem(row, column, item);
    }
    item->setText(text);
    const QTableWidgetItem* header = m_pList->horizontalHeaderItem(column);
    const int alignment = header ? header->data(Qt::UserRole).toInt() : int(Qt::AlignLeft);
    item->setTextAlignment(Qt::Alignment(alignment) | Qt::AlignVCenter);
    ApplyItemColors(row);
    return true;
}

QString CListCtrl::GetItemText(int row, int column) const {
    if (!m_pList)
        return QString();
    const QTableWidgetItem* item = m_pList->item(row, column);
    return item ? item->text() : QString();
}

bool CListCtrl::DeleteItem(int row) {
    if (!m_pList || row < 0 || row >= m_pList->rowCount())
        return false;
    // A list view selects nothing in place of a deleted row.
    const bool wasSelected = (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    m_pList->removeRow(row);
    if (wasSelected)
        m_pList->clearSelection();
    return true;
}

int CListCtrl::GetItemCount() const {
    return m_pList ? m_pList->rowCount() : 0;
}

int CListCtrl::GetNextItem(int start, UINT flags) const {
    const int count = GetItemCount();
    // The search starts after the given row, so -1 reaches row 0, and smaller values are raised to
    // it as well.
    for (int row = std::max(start + 1, 0); row < count; ++row) {
        const UINT state = GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED);
        const bool selectedOk = !(flags & LVNI_SELECTED) || (state & LVIS_SELECTED);
        const bool focusedOk = !(flags & LVNI_FOCUSED) || (state & LVIS_FOCUSED);
        if (selectedOk && focusedOk)
            return row;
    }
    return -1;
}

int CListCtrl::GetFirstSelectedItemPosition() const {
    return GetNextItem(-1, LVNI_SELECTED) + 1;
}

// With rows 1 and 4 selected, the first position is 2. That gives row 1 here and moves the
// position to 5, which gives row 4 and leaves 0, as -1 + 1 ends the walk.
int CListCtrl::GetNextSelectedItem(int& position) const {
    const int row = position - 1;
    position = GetNextItem(row, LVNI_SELECTED) + 1;
    return row;
}

bool CListCtrl::SetItemState(int row, UINT state, UINT mask) {
    if (!m_pList || row < -1 || row >= m_pList->rowCount())
        return false;
    QItemSelectionModel* selection = m_pList->selectionModel();
    // Row -1 stands for all rows. Clearing the selection is the one request carried out for it;
    // others leave the list as it is and still return true.
    if (row == -1) {
        if ((mask & LVIS_SELECTED) && !(state & LVIS_SELECTED))
            m_pList->clearSelection();
        return true;
    }
    const QModelIndex index = m_pList->model()->index(row, 0);
    if (mask & LVIS_SELECTED) {
        QItemSelectionModel::SelectionFlags how = QItemSelectionModel::Rows;
        if (!(state & LVIS_SELECTED))
            how |= QItemSelectionModel::Deselect;
        else if (m_pList->selectionMode() == QAbstractItemView::SingleSelection)
            how |= QItemSelectionModel::ClearAndSelect;
        else
            how |= QItemSelectionModel::Select;
        selection->select(index, how);
    }
    // NoUpdate moves the current index without touching the selection, as the two marks are set
    // independently. Taking the focus mark off a row that doesn't have it does nothing.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    else if ((mask & LVIS_FOCUSED) && selection->currentIndex().row() == row)
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return true;
}

UINT CListCtrl::GetItemState(int row, UINT mask) const {
    if (!m_pList || row < 0 || row >= m_pList->rowCount())
        return 0;
    UINT state = 0;
    if (m_pList->selectionModel()->isRowSelected(row, QModelIndex()))
        state |= LVIS_SELECTED;
    if (m_pList->selectionModel()->currentIndex().isValid() &&
        m_pList->selectionModel()->currentIndex().row() == row)
        state |= LVIS_FOCUSED;
    return state & mask;
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
    if (!m_pList)
        return 0;
    const DWORD previous = GetExtendedStyle();
    m_pList->setProperty(kExtendedStyle, static_cast<uint>(style));
    m_pList->setShowGrid(style & LVS_EX_GRIDLINES);
    const bool fullRow = (style & LVS_EX_FULLROWSELECT) != 0;
    // The delegate is exchanged only when the full-row style really changes, so repeated calls
    // keep the one in place.
    if (fullRow != (dynamic_cast<CFullRowFocusDelegate*>(m_pList->itemDelegate()) != nullptr)) {
        QAbstractItemDelegate* previousDelegate = m_pList->itemDelegate();
        if (fullRow)
            m_pList->setItemDelegate(new CFullRowFocusDelegate(m_pList));
        else
            m_pList->setItemDelegate(new QStyledItemDelegate(m_pList));
        // The view doesn't delete a delegate that is replaced. One that belongs to the list would
        // otherwise stay until the list goes; one with another parent is left to that parent.
        if (previousDelegate && previousDelegate->parent() == m_pList)
            previousDelegate->deleteLater();
    }
    return previous;
}

DWORD CListCtrl::GetExtendedStyle() const {
    return m_pList ? m_pList->property(kExtendedStyle).toUInt() : 0;
}

bool CListCtrl::SetBkColor(std::uint32_t color) {
    if (!m_pList)
        return false;
    QPalette palette = m_pList->palette();
    palette.setColor(QPalette::Base, FromColorRef(color));
    palette.setColor(QPalette::AlternateBase, FromColorRef(color));
    m_pList->setPalette(palette);
    return true;
}

bool CListCtrl::SetTextColor(std::uint32_t color) {
    if (!m_pList)
        return false;
    QPalette palette = m_pList->palette();
    palette.setColor(QPalette::Text, FromColorRef(color));
    m_pList->setPalette(palette);
    return true;
}

bool CListCtrl::SetTextBkColor(std::uint32_t color) {
    if (!m_pList)
        return false;
    // Kept in the widget as well as applied, so that rows filled later get the colour through
    // SetItemText.
    m_pList->setProperty(kTextBkColor, FromColorRef(color));
    for (int row = 0; row < m_pList->rowCount(); ++row)
        ApplyItemColors(row);
    return true;
}

void CListCtrl::ApplyItemColors(int row) {
    const QVariant background = m_pList->property(kTextBkColor);
    if (!background.isValid())
        return;
    for (int column = 0; column < m_pList->columnCount(); ++column)
        if (QTableWidgetItem* item = m_pList->item(row, column))
            item->setBackground(background.value<QColor>());
}
