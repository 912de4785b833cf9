/*
 * Puts position-based list operations on top of a QComboBox that is held by a guarded pointer.
 * Every operation copes with a missing control by returning an error, zero or an empty value.
 * Adding and deleting also undo the selection changes Qt makes by itself, through one shared
 * helper that clears the selection and restores the typed text.
 */
#include "platform/window/CComboBox.h"

#include "platform/window/ControlProperties.h"

#include <QComboBox>

void CComboBox::Attach(QWidget* control) {
    // A widget that is not a QComboBox gives null here, which leaves the handle unattached.
    m_pCombo = qobject_cast<QComboBox*>(control);
}

int CComboBox::AddString(const QString& text) {
    if (!m_pCombo)
        return CB_ERR;
    int index = m_pCombo->count();
    if (ControlStyle(m_pCombo) & CBS_SORT) {
        // After every entry that does not sort above it: equal texts keep the
        // order in which they were added.
        index = 0;
        // With the entries a, B, c, adding "b" passes a and B, stops at c and returns 2.
        while (index < m_pCombo->count() &&
               QString::compare(m_pCombo->itemText(index), text, Qt::CaseInsensitive) <= 0)
            ++index;
    }
    // Adding selects nothing: Qt would make the first entry of an empty box current.
    const bool noneSelected = m_pCombo->currentIndex() < 0;
    // Read before the insertion, since a change of the current entry also changes the edit text.
    const QString shown = m_pCombo->currentText();
    m_pCombo->insertItem(index, text);
    if (noneSelected)
        KeepNoSelection(shown);
    return index;
}

void CComboBox::KeepNoSelection(const QString& shown) {
    // The order matters: clearing the selection empties an editable box's text, so the text is put
    // back afterwards.
    m_pCombo->setCurrentIndex(-1);
    if (m_pCombo->isEditable())
        m_pCombo->setEditText(shown);
}

int CComboBox::DeleteString(int index) {
    if (!m_pCombo || index < 0 || index >= m_pCombo->count())
        return CB_ERR;
    // Deleting the selected entry leaves none selected, not a neighbour.
    const bool wasSelected = m_pCombo->currentIndex() == index;
    const QString shown = m_pCombo->currentText();
    m_pCombo->removeItem(index);
    if (wasSelected)
        KeepNoSelection(shown);
    return m_pCombo->count();
}

int CComboBox::FindStringExact(int after, const QString& text) const {
    const int count = GetCount();
    // With 4 entries and after = 2 the search visits 3, 0, 1, 2, so the entry at `after` is tried
    // last. Without a control the count is 0 and the loop never touches the null pointer.
    const int start = (after < 0 || after >= count) ? 0 : after + 1;
    for (int step = 0; step < count; ++step) {
        const int index = (start + step) % count;
        if (QString::compare(m_pCombo->itemText(index), text, Qt::CaseInsensitive) == 0)
            return index;
    }
    return CB_ERR;
}

int CComboBox::SetCurSel(int index) {
    if (!m_pCombo)
        return CB_ERR;
    const bool valid = index >= 0 && index < m_pCombo->count();
    m_pCombo->setCurrentIndex(valid ? index : -1);
    // The text is emptied explicitly because an editable box can hold typed text while its index
    // is already -1.
    if (!valid && m_pCombo->isEditable())
        m_pCombo->setEditText(QString());
    return valid ? index : CB_ERR;
}

int CComboBox::GetCurSel() const {
    return m_pCombo ? m_pCombo->currentIndex() : CB_ERR;
}

int CComboBox::GetCount() const {
    return m_pCombo ? m_pCombo->count() : 0;
}

QString CComboBox::GetLBText(int index) const {
    return m_pCombo && index >= 0 && index < m_pCombo->count() ? m_pCombo->itemText(index)
                                                               : QString();
}

QString CComboBox::GetWindowText() const {
    return ::GetWindowText(m_pCombo);
}
