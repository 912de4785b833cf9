#pragma once

// The line's output speed in bits per second, custom speeds included, read from
// the terminal's settings; 0 when the descriptor is no terminal or the speed is
// unknown. Plain C++, so that the simulated sensor reads its side of a
// pseudo-terminal with the same call as the serial control.
int LineSpeed(int descriptor);
