#pragma once
// The engine's notices (a save that is not being written, a damaged save kept
// aside, a scene that could not be opened) as boxes stacked down from below the
// top strip of counters, drawn over everything else. Layout only: the renderer's client
// overlay pass draws each box and its lines.
#include <string>
#include <vector>

#include "client/font.h"
#include "client/ui_layout.h"
#include "engine/services/notices.h"

namespace dw::client {

struct NoticeBox {
    Rect box;                        // pixels, origin bottom-left
    std::vector<std::string> lines;  // wrapped to the box, top line first
    float textPx = 0;                // text size
    float lineHeight = 0;
};

// One box per notice, the oldest on top; long texts wrap, and boxes that would
// reach the lower part of the screen are left out.
std::vector<NoticeBox> layoutNotices(const Notices& notices, const Font& font, int width, int height);

}  // namespace dw::client
