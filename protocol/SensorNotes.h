#pragma once

// Marks a text for the translation tools (they are told that this is another
// name of QT_TRANSLATE_NOOP) without bringing Qt into this layer.
#define QLN_TRANSLATE_NOOP(context, text) text

// The sensor takes changed settings (address, baud rate, output content and
// mode) only after it has been powered off and on again. The window says so in
// the caption of its settings group, the command-line tool after each change.
inline constexpr char SENSOR_POWER_CYCLE_NOTE[] =
    QLN_TRANSLATE_NOOP("CCli", "参数修改后传感器需要重新上电才能生效");
