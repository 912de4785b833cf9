#pragma once

#include "platform/draw/BasicTypes.h"

// Plain geometry and the drawing constants the controls are written against.
// Rectangles exclude their right and bottom edges, as drawing code assumes.

struct POINT {
    int x = 0;
    int y = 0;
    friend bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const SIZE&, const SIZE&) = default;
};

struct RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    void Offset(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void Inflate(int dx, int dy) {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    friend bool operator==(const RECT&, const RECT&) = default;
};

// DrawText formats
inline constexpr unsigned DT_TOP = 0x0000;
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004;
inline constexpr unsigned DT_BOTTOM = 0x0008;
inline constexpr unsigned DT_WORDBREAK = 0x0010;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_EXPANDTABS = 0x0040;
inline constexpr unsigned DT_NOCLIP = 0x0100;
inline constexpr unsigned DT_CALCRECT = 0x0400;
inline constexpr unsigned DT_NOPREFIX = 0x0800;

// Background modes
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Raster operations: the middle byte (bits 16..23) is the ternary truth table
// over pattern, source and destination, which is all the blitter reads.
inline constexpr DWORD SRCCOPY = 0x00CC0020u;
inline constexpr DWORD SRCPAINT = 0x00EE0086u;
inline constexpr DWORD SRCAND = 0x008800C6u;
inline constexpr DWORD SRCINVERT = 0x00660046u;
inline constexpr DWORD NOTSRCCOPY = 0x00330008u;
inline constexpr DWORD MERGECOPY = 0x00C000CAu;
inline constexpr DWORD PATCOPY = 0x00F00021u;
inline constexpr DWORD PATINVERT = 0x005A0049u;
inline constexpr DWORD DSTINVERT = 0x00550009u;
inline constexpr DWORD BLACKNESS = 0x00000042u;
inline constexpr DWORD WHITENESS = 0x00FF0062u;
// destination = ((destination XOR brush) AND source) XOR destination: the brush
// where the source is set, the destination elsewhere.
inline constexpr DWORD ROP_BRUSH_WHERE_SOURCE = 0x00E20746u;

// DrawEdge borders and flags
inline constexpr unsigned BDR_RAISEDOUTER = 0x0001;
inline constexpr unsigned BDR_SUNKENOUTER = 0x0002;
inline constexpr unsigned BDR_RAISEDINNER = 0x0004;
inline constexpr unsigned BDR_SUNKENINNER = 0x0008;
inline constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr unsigned EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr unsigned EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
inline constexpr unsigned EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr unsigned BF_LEFT = 0x0001;
inline constexpr unsigned BF_TOP = 0x0002;
inline constexpr unsigned BF_RIGHT = 0x0004;
inline constexpr unsigned BF_BOTTOM = 0x0008;
inline constexpr unsigned BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
inline constexpr unsigned BF_ADJUST = 0x2000;

// DrawState
inline constexpr unsigned DST_ICON = 0x0003;
inline constexpr unsigned DSS_NORMAL = 0x0000;
inline constexpr unsigned DSS_DISABLED = 0x0020;

// DrawIconEx
inline constexpr unsigned DI_MASK = 0x0001;
inline constexpr unsigned DI_IMAGE = 0x0002;
inline constexpr unsigned DI_NORMAL = 0x0003;

// GetDeviceCaps
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_BITMAP64 = 0x0008;
inline constexpr int RC_DI_BITMAP = 0x0080;
inline constexpr int RC_PALETTE = 0x0100;
inline constexpr int RC_DIBTODEV = 0x0200;
inline constexpr int RC_STRETCHBLT = 0x0800;

// Polygon fill modes
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
