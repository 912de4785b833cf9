#pragma once

#include "serial/ComNames.h"

#include <QString>
#include <functional>

// The sorted list of port names as discovery sees it. The main window's combo
// box and plain test lists both stand behind it.
class IPortList {
public:
    virtual ~IPortList() = default;

    // Position of the entry whose whole text equals text, ignoring case; -1 if none.
    virtual int FindStringExact(const QString& text) const = 0;
    // Inserts in ascending order compared without regard to case; returns the position.
    virtual int AddString(const QString& text) = 0;
    virtual void DeleteString(int index) = 0;
    virtual int GetCount() const = 0;
    virtual QString GetText(int index) const = 0;
    // -1 when nothing is selected.
    virtual int GetCurSel() const = 0;
    // A position outside the list selects nothing.
    virtual void SetCurSel(int index) = 0;
};

// Answers whether COMn is present; IsComPortPresent in the program.
using PortProbe = std::function<bool(int)>;

// Brings the list in step with the machine: probes COM1..COM16 in order, adds
// the present names that are missing and deletes the absent ones. Leaves the
// selection alone.
void RefreshPortList(IPortList& list, const PortProbe& probe = IsComPortPresent);

// The once-a-second rescan while the port is closed. The chosen name stays
// chosen wherever the scan moves it; when it is gone nothing is chosen, so
// that the port opened is never one the operator did not pick.
void RescanPortList(IPortList& list, const PortProbe& probe = IsComPortPresent);
