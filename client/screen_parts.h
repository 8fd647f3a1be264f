#pragma once
// Where things go on the screen that the scene does not lay out itself: a
// camera framed by a widget (the minimap), and the frame statistics line.
#include <vector>

#include "client/ui_layout.h"
#include "engine/core/components.h"

namespace dw::client {

// The camera's viewport in window pixels: inside its frame widget while that
// is shown (engine Camera::viewportFrame), else its own fractions of the screen.
Rect cameraViewport(const Camera& cam, const std::vector<UiItem>& items, int width, int height);

// The frame statistics (F3): a line along the bottom middle, under the menu's
// mode buttons and between the touch controls' corners, clear of the top's
// level badge, counters and compass.
Rect statisticsBox(int width, int height);
inline constexpr float kStatisticsTextPx = 14;  // reference pixels

}  // namespace dw::client
