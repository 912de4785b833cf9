/*
 * Edits the list by name, only where probe and list disagree, then finds the selection again by
 * its text.
 */
#include "serial/PortList.h"

#include "serial/ComNames.h"

void RefreshPortList(IPortList& list, const PortProbe& probe) {
    for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n) {
        const bool present = probe(n);
        const QString name = ComPortName(n);
        // Looked up afresh for each n, since earlier adds and deletes shift positions.
        const int index = list.FindStringExact(name);
        if (index >= 0 && !present)
            list.DeleteString(index);
        else if (index < 0 && present)
            list.AddString(name);
    }
}

void RescanPortList(IPortList& list, const PortProbe& probe) {
    const int selected = list.GetCurSel();
    // Taken before the refresh, while the index still fits: if COM3 is chosen at 0 and COM1
    // appears, COM3 moves to 1.
    const QString chosen = selected < 0 ? QString() : list.GetText(selected);
    RefreshPortList(list, probe);
    list.SetCurSel(chosen.isEmpty() ? -1 : list.FindStringExact(chosen));
}
