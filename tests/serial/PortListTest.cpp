/*
 * Checks how the port list is filled and rescanned, with the machine's ports played by a set of
 * numbers in place of devices. A test sets the numbers present, hands the machine's probe to
 * RefreshPortList or RescanPortList together with a list, and then compares the list's items and
 * selection. Changing the set between two calls plays a port that comes or goes.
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
    std::vector<int> probed;

    // The probe keeps a pointer to this machine, so the machine must outlive it; a later change to
    // the set shows in the next answer.
    PortProbe Probe() {
        return [this](int n) {
            probed.push_back(n);
            return present.count(n) > 0;
        };
    }
};

// Keeps the order given, so an expected list must be written in the list's own sorted order.
QStringList Names(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* name : names)
        list << QString::fromLatin1(name);
    return list;
}

TEST(PortList, KeepsComboBoxOrderAndFindsWholeNamesIgnoringCase) {
    CSortedStringList list;
    // Compared as text with case ignored, "1" comes before "2", so COM10 and com16 both stand
    // ahead of COM2.
    for (const char* name : {"COM2", "COM10", "COM1", "com16", "COM9"})
        list.AddString(QString::fromLatin1(name));
    EXPECT_EQ(list.Items(), Names({"COM1", "COM10", "com16", "COM2", "COM9"}));
    EXPECT_EQ(list.FindStringExact(QStringLiteral("COM16")), 2);
    // Neither the start of an item nor a name that merely begins with one counts as a match.
    EXPECT_EQ(list.FindStringExact(QStringLiteral("COM")), -1);
    EXPECT_EQ(list.FindStringExact(QStringLiteral("COM100")), -1);
    // Five items end at index 4, so 5 leaves nothing selected.
    list.SetCurSel(5);
    EXPECT_EQ(list.GetCurSel(), -1);
}

TEST(PortList, RefreshProbesOneToSixteenAndNothingAbove) {
    FakeMachine machine;
    // 0 and 17 to 20 are present as well, so a probe outside the range would add a name and not
    // just a call.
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
    // In text order COM1 and COM10 to COM16 fill 0 to 7, and COM2 to COM9 fill 8 to 15.
    EXPECT_EQ(list.GetText(7), QStringLiteral("COM16"));
    EXPECT_EQ(list.GetText(15), QStringLiteral("COM9"));
    EXPECT_EQ(list.FindStringExact(QStringLiteral("COM17")), -1);
}

// A list that keeps its selection at the same position whatever is added or
// deleted, as a list box that knows nothing of names would: the rescan alone
// must bring the choice back to its name.
class CPositionalList : public CSortedStringList {
public:
    // With COM3 and COM4 listed and COM4 chosen at 1, adding COM2 leaves 1 selected, which is now
    // COM3.
    int AddString(const QString& text) override {
        const int selected = GetCurSel();
        const int index = CSortedStringList::AddString(text);
        SetCurSel(selected);
        return index;
    }
    // Deleting the chosen COM3 from COM2, COM3, COM4 leaves 1 on COM4, a choice nobody made, which
    // the rescan has to clear.
    void DeleteString(int index) override {
        const int selected = GetCurSel();
        CSortedStringList::DeleteString(index);
        SetCurSel(selected);
    }
};

TEST(PortList, RescanKeepsTheChosenNameWhereverItMovesAndChoosesNoOtherWhenItGoes) {
    struct Case {
        const char* what;
        std::set<int> before;
        const char* chosen; // nullptr: nothing chosen
        std::set<int> after;
        QStringList list;
        const char* expected; // nullptr: nothing chosen
    };
    const Case cases[] = {
        {"a port added before the chosen one",
         {3, 4},
         "COM4",
         {2, 3, 4},
         Names({"COM2", "COM3", "COM4"}),
         "COM4"},
        {"COM1 comes back before the chosen COM3",
         {2, 3},
         "COM3",
         {1, 2, 3},
         Names({"COM1", "COM2", "COM3"}),
         "COM3"},
        {"COM10 sorts before the chosen COM2",
         {2},
         "COM2",
         {1, 2, 10},
         Names({"COM1", "COM10", "COM2"}),
         "COM2"},
        {"a port added after the chosen one",
         {3, 4},
         "COM3",
         {3, 4, 5},
         Names({"COM3", "COM4", "COM5"}),
         "COM3"},
        {"a port before the chosen one goes",
         {1, 3, 4},
         "COM3",
         {3, 4},
         Names({"COM3", "COM4"}),
         "COM3"},
        {"the chosen one goes from the middle",
         {2, 3, 4},
         "COM3",
         {2, 4},
         Names({"COM2", "COM4"}),
         nullptr},
        {"the chosen one goes from the end", {3, 4}, "COM4", {3}, Names({"COM3"}), nullptr},
        {"the chosen one goes as another comes", {3}, "COM3", {2}, Names({"COM2"}), nullptr},
        {"nothing chosen stays so",
         {2, 3},
         nullptr,
         {2, 3, 5},
         Names({"COM2", "COM3", "COM5"}),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMachine machine;
        machine.present = c.before;
        CPositionalList list;
        RefreshPortList(list, machine.Probe());
        list.SetCurSel(c.chosen ? list.FindStringExact(QString::fromLatin1(c.chosen)) : -1);
        machine.present = c.after;
        RescanPortList(list, machine.Probe());
        EXPECT_EQ(list.Items(), c.list);
        // With nothing selected the index is -1, for which the text must come back empty.
        EXPECT_EQ(list.GetText(list.GetCurSel()),
                  c.expected ? QString::fromLatin1(c.expected) : QString());
        EXPECT_EQ(list.GetCurSel() < 0, c.expected == nullptr);
    }
}

TEST(PortList, ComTenWithoutComOneStaysFromTickToTick) {
    FakeMachine machine;
    machine.present = {10};
    CSortedStringList list;
    list.AddString(QStringLiteral("com10")); // matched ignoring case, not added twice
    list.SetCurSel(0);
    for (int tick = 0; tick < 3; ++tick)
        RescanPortList(list, machine.Probe());
    // The item keeps its own spelling; the rescan does not replace it with COM10.
    EXPECT_EQ(list.Items(), Names({"com10"}));
    EXPECT_EQ(list.GetCurSel(), 0);
}
} // namespace
