#pragma once
// Drawing helpers of the skin: caption text on state pictures (shared with the authors' tool),
// colours and hit testing.
#include "platform/caption_text.h"

namespace eb {

// A control rectangle hits a point strictly inside it: the edges do not count.
inline bool RectHits(int left, int top, int right, int bottom, int x, int y) {
    return left < x && x < right && top < y && y < bottom;
}

}  // namespace eb
