#pragma once

#include "platform/draw/LiveCounts.h"

#include <ostream>

// The drawing layer's live-object counters at the moment of construction, so a
// test can check that everything it made has been released.
struct LiveDrawObjects {
    int bitmaps = LiveBitmapCount();
    int icons = LiveIconCount();
    int surfaces = LiveSurfaceCount();
    int imageLists = LiveImageListCount();
    friend bool operator==(const LiveDrawObjects&, const LiveDrawObjects&) = default;
    friend std::ostream& operator<<(std::ostream& out, const LiveDrawObjects& live) {
        return out << live.bitmaps << " bitmaps, " << live.icons << " icons, " << live.surfaces
                   << " surfaces, " << live.imageLists << " image lists";
    }
};
