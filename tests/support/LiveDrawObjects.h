#pragma once

#include "platform/draw/BitmapHandle.h"
#include "platform/draw/IconHandle.h"
#include "platform/draw/ImageList.h"
#include "platform/draw/Surface.h"

#include <ostream>

// The drawing layer's live-object counters at the moment of construction, so a
// test can check that everything it made has been released.
struct LiveDrawObjects {
    int bitmaps = LiveBitmapCount();
    int icons = LiveIconCount();
    int surfaces = Surface::LiveCount();
    int imageLists = ImageList::LiveCount();
    friend bool operator==(const LiveDrawObjects&, const LiveDrawObjects&) = default;
    friend std::ostream& operator<<(std::ostream& out, const LiveDrawObjects& live) {
        return out << live.bitmaps << " bitmaps, " << live.icons << " icons, " << live.surfaces
                   << " surfaces, " << live.imageLists << " image lists";
    }
};
