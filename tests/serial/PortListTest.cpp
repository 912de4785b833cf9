/*
 * Checks the sorted list of COM names and the two functions that fill it, with a fake machine in
 * place of real devices. Refresh builds the list and Rescan updates it; both ask the probe about a
 * number, and the test changes the set of present numbers between calls. The selection is a
 * position in the list, so it can come to rest on another name or be lost when entries come and
 * go.
 */
#include "serial/PortList.h"
#include "tests/support/SortedStringList.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {
// A machine whose present COM numbers the test sets, recording every probe.
struct FakeMachine {
    std::set<int> present;
    // Keeps order and repeats, so a number probed twice or out of turn would show.
    std::vector<int> probed;

    // The returned function refers to this object, which must outlive it, and reads the set at the
    // time of the call, so later changes to present take effect.
    PortProbe Probe() {
        return [this](int n) {
            probed.push_back(n);
            return present.count(n) > 0;
        };
    }
};

QStringList Names(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* name : names)
        list << QString::fromLatin1(name);
    return list;
}

TEST(PortList, KeepsComboBoxOrderAndFindsWholeNamesIgnoringCase) {
    CSortedStringList list;
    for (const char* name : {"COM2", "COM10", "COM1", "com16", "COM9"})
        list.AddString(QString::fromLatin1(name));
    // Names sort as text, so COM10 comes before COM2, and "com16" sorts as COM16 while keeping its
    // own spelling.
    EXPECT_EQ(list.Items(), Names({"COM1", "COM10", "com16", "COM2", "COM9"}));
    EXPECT_EQ(list.FindStringExact(QStringLiteral("COM16")), 2);
    EXPECT_EQ(list.FindStringExact(QStringLiteral("COM")), -1);
    EXPECT_EQ(list.FindStringExact(QStringLiteral("COM100")), -1);
    // Five entries have positions 0 to 4, so 5 is out of range and leaves nothing selected.
    list.SetCurSel(5);
    EXPECT_EQ(list.GetCurSel(), -1);
}

TEST(PortList, RefreshProbesOneToSixteenAndNothingAbove) {
    FakeMachine machine;
    // 0 and 17 to 20 are present as well, so their absence from the probes cannot be put down to
    // the machine.
    for (int n = 0; n <= 20; ++n)
        machine.present.insert(n);
    CSortedStringList list;
    RefreshPortList(list, machine.Probe());
    std::vector<int> expected;
    for (int n = 1; n <= 16; ++n)
        expected.push_back(n);
    EXPECT_EQ(machine.probed, expected);
    EXPECT_EQ(list.GetCount(), 16);
    EXPECT_EQ(list.GetText(0), QStringLiteral("COM1"));
    // COM1 and COM10 to COM16 fill positions 0 to 7, and COM2 to COM9 follow at 8 to 15.
    EXPECT_EQ(list.GetText(7), QStringLiteral("COM16"));
    EXPECT_EQ(list.GetText(15), QStringLiteral("COM9"));
    EXPECT_EQ(list.FindStringExact(QStringLiteral("COM17")), -1);
}

TEST(PortList, RescanFollowsThePositionAsPortsComeAndGo) {
    FakeMachine machine;
    machine.present = {3, 4};
    CSortedStringList list;
    RefreshPortList(list, machine.Probe());
    list.SetCurSel(list.GetCount() - 1);
    EXPECT_EQ(list.Items(), Names({"COM3", "COM4"}));
    EXPECT_EQ(list.GetText(list.GetCurSel()), QStringLiteral("COM4"));

    machine.present = {2, 3, 4};
    RescanPortList(list, machine.Probe());
    EXPECT_EQ(list.Items(), Names({"COM2", "COM3", "COM4"}));
    EXPECT_EQ(list.GetText(list.GetCurSel()), QStringLiteral("COM3")) << "position, not name";

    // Selects COM4, the last of three. Once it goes, two entries remain and position 2 no longer
    // exists.
    list.SetCurSel(2);
    machine.present = {2, 3};
    RescanPortList(list, machine.Probe());
    EXPECT_EQ(list.Items(), Names({"COM2", "COM3"}));
    EXPECT_EQ(list.GetCurSel(), -1) << "the position is past the end";

    machine.present = {2, 3, 5};
    RescanPortList(list, machine.Probe());
    EXPECT_EQ(list.Items(), Names({"COM2", "COM3", "COM5"}));
    EXPECT_EQ(list.GetCurSel(), -1) << "nothing selected stays so";
}

TEST(PortList, ComTenWithoutComOneStaysFromTickToTick) {
    FakeMachine machine;
    // COM1 is absent here: a search by prefix would take COM10 for it and drop the entry.
    machine.present = {10};
    CSortedStringList list;
    list.AddString(QStringLiteral("com10")); // matched ignoring case, not added twice
    list.SetCurSel(0);
    for (int tick = 0; tick < 3; ++tick)
        RescanPortList(list, machine.Probe());
    EXPECT_EQ(list.Items(), Names({"com10"}));
    EXPECT_EQ(list.GetCurSel(), 0);
}
} // namespace
