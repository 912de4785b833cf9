/*
 * Builds the dialog templates as plain data and hands them, the About text and the icon images to
 * the resource module. RegisterProgramResources drives it: the embedded icon files are made
 * reachable first, then the templates are built and registered, and the icon folder is read last.
 * The template functions keep no state, so each call gives a fresh template.
 */
#include "res/ProgramResources.h"

#include "platform/res/DialogBuilders.h"
#include "platform/res/ResourceModule.h"
#include "protocol/SensorNotes.h"
#include "res/ResourceIds.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QtGlobal>
#include <string>

namespace {
using namespace dlg;

// The style constants further down leave out WS_CHILD and WS_VISIBLE, so an item that uses one
// must add kChild or kHidden to it.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kHidden = WS_CHILD; // in the template but never shown
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
// BS_AUTOCHECKBOX flips its own mark on a click and leaves its neighbours alone, so the style does
// not make the three output-mode boxes exclude each other.
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kGroup = BS_GROUPBOX;
constexpr DWORD kLabel = SS_CENTER;
// ES_AUTOHSCROLL lets text run on past the box's width, so the narrow card fields do not limit how
// much is typed.
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kCentredEdit = kEdit | ES_CENTER;
// Enter in the receive box is the dialog's OK, so only the hidden request box
// wants the return key.
constexpr DWORD kMultiLine = ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
// CBS_DROPDOWN keeps an edit field, so a value outside the list can be typed; kList permits only
// listed entries and serves the port choice.
constexpr DWORD kCombo = CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// Sizes and positions are dialog units, which Win32 derives from the template's font; another font
// or point size would rescale the 235 x 55 box and its items.
DialogTemplate AboutBox() {
    DialogTemplate t = Frame(IDD_ABOUTBOX, "关于 Tavolen", "宋体", 9, 235, 55,
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    // The text of an SS_ICON item names an icon instead of being shown: "128" is IDR_MAINFRAME
    // written as text, so the two must stay equal.
    t.items = {
        Static(IDC_STATIC, "128", 11, 17, 20, 20, kChild | SS_ICON),
        Static(IDC_STATIC, " 2019.9.1 版", 40, 10, 119, 8,
               kChild | SS_LEFT | SS_NOPREFIX | WS_GROUP),
        Static(IDC_STATIC, "www.tavolen.com  Tavolen 传感器", 40, 25, 154, 8,
               kChild | SS_LEFT | WS_GROUP),
        Button(1 /* IDOK */, "确定", 178, 7, 50, 14,
               kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP),
    };
    return t;
}

DialogTemplate SetupDialog() {
    DialogTemplate t =
        Frame(IDD_SETUP_DIALOG, "QLN-72T系列站点传感器设置软件 - 68协议", "宋体", 9, 389, 256,
              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT |
                  WS_VISIBLE,
              WS_EX_APPWINDOW);
    // Items with IDC_STATIC share one id, so code cannot single one out by it; a control that must
    // be found needs its own. The caption joined with SENSOR_POWER_CYCLE_NOTE is a temporary
    // string that lasts until this whole assignment ends, and its pointer must not be used after
    // that.
    t.items = {
        // Visible controls, in tab order.
        Combo(IDC_PORT_LIST, 53, 21, 46, 101, kChild | kList | CBS_SORT),
        Static(IDC_STATIC, "串口号", 29, 21, 23, 13, kChild | kLabel),
        Button(IDC_OPEN_PORT, "打开串口", 28, 113, 76, 20, kChild | kPush),
        Button(IDC_INIT_GROUP, "参数初始化", 13, 7, 99, 129, kChild | kGroup),
        Button(IDC_STATIC, "接收区", 125, 7, 251, 117, kChild | kGroup),
        Button(IDC_STATIC, (std::string("参数设置（") + SENSOR_POWER_CYCLE_NOTE + "）").c_str(), 6,
               140, 374, 105, kChild | kGroup),
        Edit(IDC_RECEIVE, 138, 19, 230, 96, kChild | kMultiLine),
        Button(IDC_CLEAR_RECEIVE, "清除接收", 335, 124, 36, 18, kChild | kPush),
        Button(IDC_READ_CARD, "读卡", 329, 218, 40, 21, kChild | kPush),
        Item(IDC_COMM, DialogItemClass::ActiveX, "", 106, 74, 25, 25, kChild | WS_TABSTOP),
        Combo(IDC_BAUD, 53, 39, 46, 73, kChild | kCombo),
        Static(IDC_STATIC, "波特率", 29, 40, 24, 13, kChild | kLabel),
        Combo(IDC_DATA_BITS, 53, 59, 46, 66, kChild | kCombo | CBS_SORT),
        Static(IDC_STATIC, "数据位", 29, 59, 23, 13, kChild | kLabel),
        Combo(IDC_STOP_BITS, 53, 79, 46, 66, kChild | kCombo | CBS_SORT),
        Static(IDC_STATIC, "停止位", 29, 79, 23, 13, kChild | kLabel),
        Combo(IDC_PARITY, 53, 98, 46, 66, kChild | kCombo | CBS_SORT),
        Static(IDC_STATIC, "校验位", 29, 96, 23, 13, kChild | kLabel),
        Button(IDC_STATIC, "地址设置", 13, 153, 137, 54, kChild | kGroup),
        Button(IDC_STATIC, "波特率设置", 11, 211, 141, 28, kChild | kGroup),
        Button(IDC_STATIC, "输出内容设置", 154, 153, 110, 53, kChild | kGroup),
        Edit(IDC_CARD1, 165, 222, 19, 14, kChild | kCentredEdit),
        Edit(IDC_CARD2, 194, 222, 20, 13, kChild | kCentredEdit),
        Edit(IDC_CARD3, 223, 222, 19, 12, kChild | kCentredEdit),
        Static(IDC_STATIC, "当前的地址", 21, 173, 41, 8, kChild | SS_LEFT),
        Edit(IDC_CUR_ADDRESS, 68, 170, 29, 12, kChild | kEdit | ES_READONLY),
        Button(IDC_READ_ADDRESS, "读地址", 102, 167, 43, 15, kChild | kPush),
        Static(IDC_STATIC, "更改的地址", 21, 192, 41, 8, kChild | SS_LEFT),
        Edit(IDC_NEW_ADDRESS, 68, 190, 29, 12, kChild | kEdit),
        Button(IDC_WRITE_ADDRESS, "写地址", 102, 187, 43, 15, kChild | kPush),
        Button(IDC_OUT_CARD_NO, "默认输出卡号", 161, 169, 64, 10, kChild | kCheck),
        Button(IDC_OUT_DATA, "默认输出数据", 161, 189, 65, 10, kChild | kCheck),
        Combo(IDC_SENSOR_BAUD, 25, 223, 46, 66, kChild | kCombo),
        Button(IDC_SET_BAUD, "设置波特率", 85, 221, 54, 14, kChild | kPush),
        Button(IDC_OUT_CONTENT_OK, "确定", 226, 169, 31, 23, kChild | kPush),
        Static(IDC_STATIC, "", 129, 131, 8, 8, kChild | SS_LEFT),
        Edit(IDC_CARD4, 252, 222, 20, 12, kChild | kCentredEdit),
        Button(IDC_WRITE_CARD, "写入", 281, 220, 37, 14, kChild | kPush),
        Button(IDC_STATIC, "输出模式设置", 267, 152, 105, 60, kChild | kGroup),
        Button(IDC_MODE_CONTINUOUS, "扫描连续输出", 273, 165, 64, 10, kChild | kCheck),
        Button(IDC_MODE_SINGLE, "扫描单次输出", 273, 181, 65, 10, kChild | kCheck),
        Button(IDC_OUT_MODE_OK, "确定", 339, 170, 29, 29, kChild | kPush),
        Button(IDC_STATIC, "写卡 四位十六进制数", 159, 211, 165, 27, kChild | kGroup),
        Button(IDC_MODE_ANSWER, "应答式输出", 274, 197, 65, 10, kChild | kCheck),

        // Hidden controls. Three carry state: the port lamp, the last request's
        // text and the clock display.
        Static(IDC_PORT_LAMP, "", 101, 13, 20, 20, kHidden | SS_ICON),
        Edit(IDC_SEND_TEXT, 138, 60, 230, 50, kHidden | kMultiLine | ES_WANTRETURN),
        Static(IDC_CLOCK, "", 6, 143, 9, 8, kHidden | SS_LEFT),
        // An older system-control and distance panel, kept in the template but
        // never shown; positions lie under the receive area.
        Button(IDC_SYSTEM_GROUP, "系统控制", 130, 12, 120, 50, kHidden | kGroup),
        Button(IDC_START_SYSTEM, "启动系统", 136, 24, 50, 14, kHidden | kPush),
        Button(IDC_HISTORY, "查询历史记录", 192, 24, 54, 14, kHidden | kPush),
        Button(IDC_PERSONNEL, "管理人员信息", 136, 42, 60, 14, kHidden | kPush),
        Button(IDC_CLEAR_SEND, "清除", 200, 42, 40, 14, kHidden | kPush),
        Static(IDC_SYSTEM_ICON, "", 255, 16, 20, 20, kHidden | SS_ICON),
        Button(IDC_HEX_RECEIVE, "Check1", 136, 70, 12, 10, kHidden | kCheck),
        Static(IDC_STATIC, "十六进制接收", 150, 71, 50, 8, kHidden | SS_LEFT),
        Button(IDC_HEX_SEND, "Check1", 136, 84, 12, 10, kHidden | kCheck),
        Static(IDC_STATIC, "十六进制发送", 150, 85, 50, 8, kHidden | SS_LEFT),
        Button(IDC_AUTO_SEND, "Check1", 136, 98, 12, 10, kHidden | kCheck),
        Static(IDC_STATIC, "一秒自动发送", 150, 99, 50, 8, kHidden | SS_LEFT),
        Button(IDC_STATIC, "时间", 260, 40, 110, 24, kHidden | kGroup),
        Static(IDC_STATIC, "连续读取间隔", 266, 50, 50, 8, kHidden | SS_LEFT),
        Edit(IDC_INTERVAL, 318, 48, 30, 12, kHidden | kEdit),
        Static(IDC_STATIC, "ms", 352, 50, 12, 8, kHidden | SS_LEFT),
        Static(IDC_STATIC, "左侧", 210, 70, 20, 8, kHidden | SS_LEFT),
        Static(IDC_STATIC, "距离值", 232, 70, 26, 8, kHidden | SS_LEFT),
        Edit(IDC_DISTANCE_LEFT, 260, 68, 40, 12, kHidden | kEdit),
        Static(IDC_STATIC, "中间", 210, 86, 20, 8, kHidden | SS_LEFT),
        Static(IDC_STATIC, "距离值", 232, 86, 26, 8, kHidden | SS_LEFT),
        Edit(IDC_DISTANCE_MIDDLE, 260, 84, 40, 12, kHidden | kEdit),
        Static(IDC_STATIC, "右侧", 210, 102, 20, 8, kHidden | SS_LEFT),
        Static(IDC_STATIC, "距离值", 232, 102, 26, 8, kHidden | SS_LEFT),
        Edit(IDC_DISTANCE_RIGHT, 260, 100, 40, 12, kHidden | kEdit),
        Edit(IDC_DISTANCE_EXTRA, 306, 84, 30, 12, kHidden | kEdit),
        Static(IDC_STATIC, "单位：CM", 306, 102, 40, 8, kHidden | SS_LEFT),
    };
    return t;
}

// Control ids here overlap those of the setup dialog: 1020 is both IDC_PERSONNEL_LIST and
// IDC_HEX_SEND. An id therefore has a meaning only together with its dialog.
DialogTemplate PersonnelDialog() {
    DialogTemplate t = Frame(IDD_PERSONNEL, "人员管理", "System", 10, 328, 197,
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    // LVS_SHOWSELALWAYS keeps the selected row marked when focus moves to a button. The buttons
    // are 38 wide and start every 52 units from 15, so the last one ends at 275 + 38 = 313, within
    // the group's right edge at 14 + 301 = 315.
    t.items = {
        Button(IDC_STATIC, "人员基本信息", 14, 46, 301, 144, kChild | kGroup),
        Item(IDC_PERSONNEL_LIST, DialogItemClass::ListView, "List1", 18, 56, 293, 134,
             kChild | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
        Button(IDC_PERSONNEL_ADD, "增加", 15, 14, 38, 22, kChild | kPush),
        Button(IDC_PERSONNEL_MODIFY, "修改", 67, 14, 38, 22, kChild | kPush),
        Button(IDC_PERSONNEL_DELETE, "删除", 119, 14, 38, 22, kChild | kPush),
        Button(IDC_PERSONNEL_FIND, "查找", 171, 14, 38, 22, kChild | kPush),
        Button(IDC_PERSONNEL_SAVE, "保存", 223, 14, 38, 22, kChild | kPush),
        Button(IDC_PERSONNEL_CLOSE, "关闭", 275, 14, 38, 22, kChild | kPush),
    };
    return t;
}

// The icon sources are Qt resources of this static library, named
// <id>-<size>.xpm.
void RegisterProgramIcons() {
    // Static, so the pattern is built on the first call only. "128-48.xpm" matches with 128 and 48
    // captured, while a name such as "lamp-32.xpm" does not and is skipped.
    static const QRegularExpression name(QStringLiteral("^(\\d+)-(\\d+)\\.xpm$"));
    const QDir folder(QStringLiteral(":/qln72t/icons"));
    // An empty or unregistered folder yields no names, so the loop then registers nothing and
    // reports nothing.
    for (const QString& file : folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = name.match(file);
        // The size in the name is matched but not passed on: 128-16.xpm and 128-32.xpm both arrive
        // under id 128, told apart only by their images.
        if (match.hasMatch())
            RegisterIconImage(match.captured(1).toInt(), QImage(folder.filePath(file)));
    }
}

} // namespace

// Q_INIT_RESOURCE has to run before RegisterProgramIcons: Qt resources in a static library may not
// register themselves, and the icon folder would then list no files.
void RegisterProgramResources() {
    // Q_INIT_RESOURCE may not stand inside a namespace.
    Q_INIT_RESOURCE(icons);
    // The braced list builds all three templates before the first is registered and keeps them
    // until the loop ends.
    for (const DialogTemplate& dialog : {AboutBox(), SetupDialog(), PersonnelDialog()})
        RegisterDialogTemplate(dialog);
    // The & marks A as the entry's key letter in a menu.
    RegisterStringResource(IDS_ABOUTBOX, QStringLiteral("关于 Tavolen(&A)..."));
    RegisterProgramIcons();
}
