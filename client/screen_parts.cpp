/*
 * Works out screen rectangles in window pixels from the window's size.
 */
#include "client/screen_parts.h"

#include "client/icons.h"

namespace dw::client {

// An active frame object listed in `items` decides the rectangle; otherwise the viewport's
// fractions do: 0.5 of 1280 is 640.
Rect cameraViewport(const Camera& cam, const std::vector<UiItem>& items, int width, int height) {
    if (const SceneObject* frame = cam.viewportFrame.get(); frame && frame->activeInHierarchy())
        for (const UiItem& it : items)
            if (it.object == frame) return frameInterior(it.rect, uiScale(width, height));
    return {cam.viewport.x * static_cast<float>(width), cam.viewport.y * static_cast<float>(height),
            cam.viewport.w * static_cast<float>(width), cam.viewport.h * static_cast<float>(height)};
}

// At scale 1 a 1280 window gives 660 wide at x = 310; below 668 the box shrinks.
Rect statisticsBox(int width, int height) {
    const float s = uiScale(width, height);
    const float w = std::min(static_cast<float>(width) - 8 * s, 660 * s);
    return {(static_cast<float>(width) - w) * 0.5f, 3 * s, w, 20 * s};
}

}  // namespace dw::client
