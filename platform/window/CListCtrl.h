#pragma once

#include "platform/window/WindowMessages.h"

#include <QPointer>
#include <QString>
#include <cstdint>

#include <QTableWidget>
#include <QWidget>

// The report-mode list-view operations on a dialog's list control: columns,
// rows of texts, selection and focus marks, extended styles and colours.
// Colours are COLORREF values (red in the low byte). A light handle: it owns
// nothing; the rows are held by the control.
class CListCtrl {
public:
    CListCtrl() = default;
    explicit CListCtrl(QWidget* control) { Attach(control); }

    void Attach(QWidget* control);
    bool IsAttached() const { return !m_pList.isNull(); }
    QTableWidget* GetWidget() const { return m_pList; }

    int InsertColumn(int index, const QString& heading, int format = LVCFMT_LEFT, int width = -1);
    int InsertItem(int index, const QString& text); // the row's position, or -1
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    bool DeleteItem(int row);
    int GetItemCount() const;
    // The next row after `start` (-1: from the top) whose state has the flags
    // (LVNI_SELECTED, LVNI_FOCUSED; LVNI_ALL: any row); -1 when none.
    int GetNextItem(int start, UINT flags) const;
    // Positions are row + 1, 0 at the end.
    int GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(int& position) const;
    bool SetItemState(int row, UINT state, UINT mask); // LVIS_SELECTED, LVIS_FOCUSED
    UINT GetItemState(int row, UINT mask) const;

    DWORD SetExtendedStyle(DWORD style); // returns the previous styles
    DWORD GetExtendedStyle() const;
    bool SetBkColor(std::uint32_t color);
    bool SetTextColor(std::uint32_t color);
    bool SetTextBkColor(std::uint32_t color);

private:
    void ApplyItemColors(int row);

    QPointer<QTableWidget> m_pList;
};
