/*
 * Adds or deletes only names whose presence differs from the list, so an unchanged machine leaves
 * it untouched.
 */
#include "serial/PortList.h"

#include "serial/ComNames.h"

void RefreshPortList(IPortList& list, const PortProbe& probe) {
    for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n) {
        const bool present = probe(n);
        const QString name = ComPortName(n);
        const int index = list.FindStringExact(name);
        if (index >= 0 && !present)
            list.DeleteString(index);
        else if (index < 0 && present)
            list.AddString(name);
    }
}

void RescanPortList(IPortList& list, const PortProbe& probe) {
    // Taken before the refresh moves entries: with position 1 selected in COM1, COM3, COM5, losing
    // COM1 leaves COM5 selected.
    const int position = list.GetCurSel();
    RefreshPortList(list, probe);
    list.SetCurSel(position);
}
