#pragma once

// The sensor takes changed settings (address, baud rate, output content and
// mode) only after it has been powered off and on again. The window says so in
// the caption of its settings group, the command-line tool after each change.
inline constexpr char SENSOR_POWER_CYCLE_NOTE[] = "参数修改后传感器需要重新上电才能生效";
