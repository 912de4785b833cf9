#pragma once

#include "serial/PortList.h"

#include <QStringList>

// A port list held in memory, kept in the order a sorted combo box keeps.
class CSortedStringList : public IPortList {
public:
    int FindStringExact(const QString& text) const override;
    int AddString(const QString& text) override;
    void DeleteString(int index) override;
    int GetCount() const override { return static_cast<int>(m_items.size()); }
    QString GetText(int index) const override;
    int GetCurSel() const override { return m_nCurSel; }
    void SetCurSel(int index) override;

    const QStringList& Items() const { return m_items; }

private:
    QStringList m_items;
    int m_nCurSel = -1;
};
