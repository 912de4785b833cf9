#pragma once

#include <QPointer>
#include <QString>

#include <QComboBox>
#include <QWidget>

// The combo-box operations on a dialog's combo control, by position. A sorted
// combo (CBS_SORT) keeps its entries in ascending order compared without
// regard to case, whatever order they are added in. A light handle: it owns
// nothing and may be made for a moment from GetDlgItem.
class CComboBox {
public:
    CComboBox() = default;
    explicit CComboBox(QWidget* control) { Attach(control); }

    void Attach(QWidget* control);
    bool IsAttached() const { return !m_pCombo.isNull(); }
    QComboBox* GetWidget() const { return m_pCombo; }

    int AddString(const QString& text); // its position, or CB_ERR
    int DeleteString(int index);        // entries left, or CB_ERR
    // Whole-text search without regard to case, starting after `after` (-1:
    // from the top) and wrapping; CB_ERR when none matches.
    int FindStringExact(int after, const QString& text) const;
    int SetCurSel(int index); // -1 clears; CB_ERR when out of range (selection cleared)
    int GetCurSel() const;    // -1 when none is selected
    int GetCount() const;
    QString GetLBText(int index) const;
    QString GetWindowText() const;

private:
    void KeepNoSelection(const QString& shown); // an editable box keeps its text

    QPointer<QComboBox> m_pCombo;
};
