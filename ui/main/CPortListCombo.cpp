/*
 * Wraps the port combo box for port discovery and keeps two kinds of tooltip in step with its
 * entries: one on each list item, stored as item data, and one on the box for the selected entry.
 * Both are worked out from an entry's text by DeviceOfEntry. Attach has to come first, since the
 * tooltip code does nothing without a widget.
 */
#include "ui/main/CPortListCombo.h"

#include "platform/window/WindowMessages.h"

#include <QComboBox>

namespace {
// The device behind an entry such as COM3; empty for a text that is no COM name.
QString DeviceOfEntry(const QString& text) {
    bool ok = false;
    // The number starts after three characters: COM12 gives 12, while COMx does not parse and
    // gives an empty string.
    const int n = text.mid(3).toInt(&ok);
    return ok ? ComDevicePath(n) : QString();
}
} // namespace

void CPortListCombo::Attach(QWidget* control) {
    m_combo.Attach(control);
    if (QComboBox* box = m_combo.GetWidget())
        QObject::connect(box, &QComboBox::currentIndexChanged, box, [this] { UpdateOwnToolTip(); });
}

int CPortListCombo::FindStringExact(const QString& text) const {
    const int found = m_combo.FindStringExact(-1, text);
    return found == CB_ERR ? -1 : found;
}

int CPortListCombo::AddString(const QString& text) {
    const int index = m_combo.AddString(text);
    if (QComboBox* box = m_combo.GetWidget(); box && index >= 0)
        box->setItemData(index, DeviceOfEntry(text), Qt::ToolTipRole);
    return index;
}

void CPortListCombo::DeleteString(int index) {
    m_combo.DeleteString(index);
    UpdateOwnToolTip();
}

int CPortListCombo::GetCount() const {
    return m_combo.GetCount();
}

QString CPortListCombo::GetText(int index) const {
    return m_combo.GetLBText(index);
}

int CPortListCombo::GetCurSel() const {
    return m_combo.GetCurSel();
}

void CPortListCombo::SetCurSel(int index) {
    // An index outside the list clears the selection: with three entries, 3 becomes -1.
    if (index < 0 || index >= m_combo.GetCount())
        index = -1;
    m_combo.SetCurSel(index);
    UpdateOwnToolTip();
}

QString CPortListCombo::GetWindowText() const {
    return m_combo.GetWindowText();
}

void CPortListCombo::UpdateToolTips() {
    QComboBox* box = m_combo.GetWidget();
    if (!box)
        return;
    for (int i = 0; i < box->count(); ++i)
        box->setItemData(i, DeviceOfEntry(box->itemText(i)), Qt::ToolTipRole);
    UpdateOwnToolTip();
}

void CPortListCombo::UpdateOwnToolTip() {
    QComboBox* box = m_combo.GetWidget();
    if (!box)
        return;
    const int selected = box->currentIndex();
    box->setToolTip(selected < 0 ? QString() : DeviceOfEntry(box->itemText(selected)));
}
