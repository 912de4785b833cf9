/*
 * Turns pixels back into text by comparing sample points with the digit colour. ReadClock walks
 * the row from left to right and hands each cell's left edge to ReadDigit or ReadColon; ReadDigit
 * gets the lit segments from ReadSegments and looks them up in kDigits. Sample positions scale
 * with the digit width, so they hold for other clock sizes.
 */
#include "tests/controls/segment/ClockReader.h"

#include "platform/draw/Surface.h"

#include <array>

namespace {

struct Sample {
    char segment;
    double dx;
    double dy;
};

// Points inside each segment as fractions of the digit width from the cell's
// top-left corner, chosen by hand from the segment shapes.
constexpr std::array<Sample, 7> kSamples{{
    {'a', 0.5, 0.1},
    {'b', 0.9, 0.7},
    {'c', 0.9, 1.45},
    {'d', 0.5, 1.8},
    {'e', 0.1, 1.45},
    {'f', 0.1, 0.7},
    {'g', 0.5, 1.0},
}};

// Indexed by digit. The letters must keep the order of kSamples, because ReadDigit compares whole
// strings.
constexpr std::array<const char*, 10> kDigits{
    "abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg",
};

int Scaled(int w, double f) {
    return static_cast<int>(w * f);
}

char ReadDigit(const Surface& dc, const ClockLayout& layout, int left, COLORREF digit) {
    const std::string lit = ReadSegments(dc, layout, left, digit);
    if (lit.empty())
        return ' ';
    for (std::size_t d = 0; d < kDigits.size(); ++d)
        if (lit == kDigits[d])
            return static_cast<char>('0' + d);
    return '?';
}

char ReadColon(const Surface& dc, const ClockLayout& layout, int left, COLORREF digit) {
    const int w = layout.digitWidth;
    const int x = left + Scaled(w, 0.45);
    // With margin 10 and width 40 the samples lie at y 32 and 32 + 10 + 32 = 74, 18 pixels into
    // the cell.
    const int upper = layout.margin + Scaled(w, 0.55);
    const int lower = upper + layout.margin + Scaled(w, 0.8);
    const bool first = dc.GetPixel(x, upper) == digit;
    const bool second = dc.GetPixel(x, lower) == digit;
    if (first && second)
        return ':';
    return first || second ? '?' : ' ';
}

} // namespace

std::string ReadSegments(const Surface& dc, const ClockLayout& layout, int left, COLORREF digit) {
    std::string lit;
    for (const Sample& s : kSamples)
        if (dc.GetPixel(left + Scaled(layout.digitWidth, s.dx),
                        layout.margin + Scaled(layout.digitWidth, s.dy)) == digit)
            lit += s.segment;
    return lit;
}

std::string ReadClock(const Surface& dc, const ClockLayout& layout, COLORREF digit) {
    const int x0 = layout.originX;
    const int w = layout.digitWidth;
    const int g = layout.gap;
    std::string text;
    // A gap separates the two digits of a group, while a colon cell, one digit wide, adjoins its
    // neighbours without one. The default layout puts the cells at 10, 55, 95, 135, 180, 220, 260
    // and 305.
    text += ReadDigit(dc, layout, x0, digit);
    text += ReadDigit(dc, layout, x0 + w + g, digit);
    text += ReadColon(dc, layout, x0 + 2 * w + g, digit);
    text += ReadDigit(dc, layout, x0 + 3 * w + g, digit);
    text += ReadDigit(dc, layout, x0 + 4 * w + 2 * g, digit);
    text += ReadColon(dc, layout, x0 + 5 * w + 2 * g, digit);
    text += ReadDigit(dc, layout, x0 + 6 * w + 2 * g, digit);
    text += ReadDigit(dc, layout, x0 + 7 * w + 3 * g, digit);
    return text;
}
