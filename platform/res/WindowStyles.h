#pragma once

#include "platform/draw/BasicTypes.h"

// Window and control style bits as dialog templates carry them. Values are the
// classic ones, so that a control's type can be read from its low style bits.

// Any window
inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_CHILD = 0x40000000u;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000u;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000u;
inline constexpr DWORD WS_VISIBLE = 0x10000000u;
inline constexpr DWORD WS_DISABLED = 0x08000000u;
inline constexpr DWORD WS_CAPTION = 0x00C00000u;
inline constexpr DWORD WS_BORDER = 0x00800000u;
inline constexpr DWORD WS_VSCROLL = 0x00200000u;
inline constexpr DWORD WS_HSCROLL = 0x00100000u;
inline constexpr DWORD WS_SYSMENU = 0x00080000u;
inline constexpr DWORD WS_GROUP = 0x00020000u;
inline constexpr DWORD WS_TABSTOP = 0x00010000u;

// Dialogs
inline constexpr DWORD DS_MODALFRAME = 0x0080u;
inline constexpr DWORD DS_SETFONT = 0x0040u;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000u; // extended style: own task-bar entry

// Buttons (the low 5 bits are the type)
inline constexpr DWORD BS_PUSHBUTTON = 0x00u;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x01u;
inline constexpr DWORD BS_CHECKBOX = 0x02u;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x03u;
inline constexpr DWORD BS_RADIOBUTTON = 0x04u;
inline constexpr DWORD BS_3STATE = 0x05u;
inline constexpr DWORD BS_AUTO3STATE = 0x06u;
inline constexpr DWORD BS_GROUPBOX = 0x07u;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x09u;
inline constexpr DWORD BS_OWNERDRAW = 0x0Bu;
inline constexpr DWORD BS_TYPEMASK = 0x1Fu;

// Edits
inline constexpr DWORD ES_LEFT = 0x0000u;
inline constexpr DWORD ES_CENTER = 0x0001u;
inline constexpr DWORD ES_MULTILINE = 0x0004u;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040u;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080u;
inline constexpr DWORD ES_READONLY = 0x0800u;
inline constexpr DWORD ES_WANTRETURN = 0x1000u;

// Statics
inline constexpr DWORD SS_LEFT = 0x00u;
inline constexpr DWORD SS_CENTER = 0x01u;
inline constexpr DWORD SS_ICON = 0x03u;
inline constexpr DWORD SS_NOPREFIX = 0x80u;

// Combo boxes
inline constexpr DWORD CBS_DROPDOWN = 0x0002u;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003u;
inline constexpr DWORD CBS_SORT = 0x0100u;

// List views
inline constexpr DWORD LVS_REPORT = 0x0001u;
inline constexpr DWORD LVS_SINGLESEL = 0x0004u;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008u;
