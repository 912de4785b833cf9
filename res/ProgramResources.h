#pragma once

#include "platform/res/DialogTemplate.h"

#include <QString>
#include <utility>
#include <vector>

// The resources the program carries, as data. The resource module serves them;
// icons come from the XPM files listed in icons.qrc.

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_SETUP_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDD_PERSONNEL = 133;

const std::vector<DialogTemplate>& ProgramDialogTemplates();
const std::vector<std::pair<int, QString>>& ProgramStrings();

// Registers the embedded icon files with Qt's resource system (needed once,
// because they live in a static library).
void InitProgramIconFiles();
