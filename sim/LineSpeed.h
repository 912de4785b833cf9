#pragma once

// The output speed in bits per second that the program on a terminal's other
// side has set (also a custom speed), read from the terminal's settings; -1
// when the descriptor is no terminal.
int LineSpeed(int descriptor);
