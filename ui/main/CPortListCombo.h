#pragma once

#include "platform/window/CComboBox.h"
#include "serial/PortList.h"

// The main window's port list (combo box 1000) as port discovery sees it. Each
// entry carries the device its COM name stands for as its tooltip, and the
// box itself shows the selected entry's device.
class CPortListCombo : public IPortList {
public:
    void Attach(QWidget* control);
    bool IsAttached() const { return m_combo.IsAttached(); }

    int FindStringExact(const QString& text) const override;
    int AddString(const QString& text) override;
    void DeleteString(int index) override;
    int GetCount() const override;
    QString GetText(int index) const override;
    int GetCurSel() const override;
    void SetCurSel(int index) override;

    // The selected entry's text; empty when nothing is selected.
    QString GetWindowText() const;
    // Reads every entry's device again: a link may now point elsewhere.
    void UpdateToolTips();

private:
    void UpdateOwnToolTip();

    CComboBox m_combo;
};
