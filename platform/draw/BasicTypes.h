#pragma once

#include <cstdint>

// The fixed-width integer names that every platform header is written
// against, with the widths the classic interfaces give them. Defined here
// once, at the bottom of the platform layer, so that any header above may use
// them without reaching sideways or up.

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LRESULT = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using LPCSTR = const char*;
