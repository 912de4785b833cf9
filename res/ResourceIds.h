#pragma once

// Every id of the program's resources: dialogs, strings, icons, the controls
// of each template and the system-menu command. The templates in
// ProgramResources.cpp and the windows that find their controls by id both
// read them from here.

// Dialogs and strings
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_SETUP_DIALOG = 102;
inline constexpr int IDD_PERSONNEL = 133;

// Icons (the XPM files under icons/ are named <id>-<size>.xpm)
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDI_OPEN_PORT = 129;   // the open-port button
inline constexpr int IDI_PORT_OPEN = 131;   // lamp: port open
inline constexpr int IDI_PORT_CLOSED = 132; // lamp: port closed
inline constexpr int IDI_PERSONNEL_CLOSE = 135;
inline constexpr int IDI_PERSONNEL_FIND = 136;
inline constexpr int IDI_PERSONNEL_ADD = 137;
inline constexpr int IDI_PERSONNEL_SAVE = 139;
inline constexpr int IDI_PERSONNEL_DELETE = 140;
inline constexpr int IDI_PERSONNEL_MODIFY = 141;

// The About box's OK button is IDOK (1).

// Controls of the main window's template
inline constexpr int IDC_PORT_LIST = 1000;
inline constexpr int IDC_PORT_LAMP = 1001;
inline constexpr int IDC_OPEN_PORT = 1002;
inline constexpr int IDC_START_SYSTEM = 1003;
inline constexpr int IDC_SYSTEM_ICON = 1004;
inline constexpr int IDC_INIT_GROUP = 1005;
inline constexpr int IDC_SYSTEM_GROUP = 1006;
inline constexpr int IDC_PERSONNEL = 1008;
inline constexpr int IDC_HISTORY = 1009;
inline constexpr int IDC_RECEIVE = 1010;
inline constexpr int IDC_SEND_TEXT = 1011;
inline constexpr int IDC_CLEAR_RECEIVE = 1012;
inline constexpr int IDC_CLEAR_SEND = 1013;
inline constexpr int IDC_READ_CARD = 1014;
inline constexpr int IDC_COMM = 1015;
inline constexpr int IDC_HEX_RECEIVE = 1019;
inline constexpr int IDC_HEX_SEND = 1020;
inline constexpr int IDC_AUTO_SEND = 1021;
inline constexpr int IDC_CLOCK = 1023;
inline constexpr int IDC_BAUD = 1024;
inline constexpr int IDC_DATA_BITS = 1025;
inline constexpr int IDC_CARD1 = 1026;
inline constexpr int IDC_STOP_BITS = 1027;
inline constexpr int IDC_PARITY = 1028;
inline constexpr int IDC_CARD2 = 1029;
inline constexpr int IDC_CARD3 = 1030;
inline constexpr int IDC_CUR_ADDRESS = 1031;
inline constexpr int IDC_READ_ADDRESS = 1032;
inline constexpr int IDC_NEW_ADDRESS = 1033;
inline constexpr int IDC_WRITE_ADDRESS = 1034;
inline constexpr int IDC_OUT_CARD_NO = 1035;
inline constexpr int IDC_OUT_DATA = 1036;
inline constexpr int IDC_SENSOR_BAUD = 1037;
inline constexpr int IDC_SET_BAUD = 1038;
inline constexpr int IDC_OUT_CONTENT_OK = 1039;
inline constexpr int IDC_CARD4 = 1040;
inline constexpr int IDC_WRITE_CARD = 1041;
inline constexpr int IDC_MODE_CONTINUOUS = 1042;
inline constexpr int IDC_MODE_SINGLE = 1043;
inline constexpr int IDC_OUT_MODE_OK = 1044;
inline constexpr int IDC_INTERVAL = 1045;
inline constexpr int IDC_MODE_ANSWER = 1046;
inline constexpr int IDC_DISTANCE_LEFT = 1047;
inline constexpr int IDC_DISTANCE_MIDDLE = 1048;
inline constexpr int IDC_DISTANCE_RIGHT = 1049;
inline constexpr int IDC_DISTANCE_EXTRA = 1050;

// Controls of the personnel window's template
inline constexpr int IDC_PERSONNEL_LIST = 1020;
inline constexpr int IDC_PERSONNEL_ADD = 1021;
inline constexpr int IDC_PERSONNEL_MODIFY = 1022;
inline constexpr int IDC_PERSONNEL_DELETE = 1023;
inline constexpr int IDC_PERSONNEL_FIND = 1024;
inline constexpr int IDC_PERSONNEL_SAVE = 1029;
inline constexpr int IDC_PERSONNEL_CLOSE = 1030;

// System-menu command of the About entry (a multiple of 16, as system
// commands are)
inline constexpr unsigned IDM_ABOUTBOX = 16;
