// {"cmd": "layout", "width": W, "height": H, "dpi": D, "safe": "L,T,R,B", "touch": true,
//  "overlay": "pause" | "quit" | "settings"}:
// every press target of the running screen at that window shape (the scene's
// widgets, the touch controls when the scene has a player, the score board's
// 3D keys seen through its camera; or, with `overlay`, the pause menu, its
// question or the settings screen drawn over it), with its rectangle in
// pixels and millimetres and whether something else takes a press at its
// middle; and the height of every text shown.
#include <cmath>
#include <cstdio>

#include "apps/driver/driver.h"
#include "client/overlay_menu.h"
#include "client/press_targets.h"
#include "engine/core/scene.h"

namespace {

using json = nlohmann::json;
using namespace dw::client;
using dw::Rect;

SafeArea parseSafe(const std::string& text) {
    SafeArea s;
    if (text.empty()) return s;
    float v[4];
    char tail = 0;
    if (std::sscanf(text.c_str(), "%f,%f,%f,%f%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4)
        throw dw::DriverError("safe must be L,T,R,B in pixels");
    for (float x : v)
        if (!std::isfinite(x) || x < 0 || x > 100000) throw dw::DriverError("safe must be L,T,R,B in pixels");
    return {v[0], v[1], v[2], v[3]};
}

double round2(double v) { return std::round(v * 100.0) / 100.0; }

json rectJson(const Rect& r) { return {round2(r.x), round2(r.y), round2(r.w), round2(r.h)}; }

json target(const std::string& path, const std::string& kind, const Rect& r, float perMm, bool hidden) {
    return {{"path", path}, {"kind", kind}, {"rect", rectJson(r)},
            {"mm", {round2(r.w / perMm), round2(r.h / perMm)}}, {"hidden", hidden}};
}

json textJson(const std::string& path, float px, float perMm) {
    return {{"path", path}, {"px", round2(px)}, {"mm", round2(px / perMm)}};
}

json layout(dw::Driver& d, const dw::DriverArgs& a) {
    dw::Scene* scene = d.engine().scene();
    if (!scene) throw dw::DriverError("no scene is running");
    const int w = static_cast<int>(a.whole("width", 844, 1, 16384));
    const int h = static_cast<int>(a.whole("height", 390, 1, 16384));
    const double dpi = a.number("dpi", 160.0, 1.0, 4000.0);
    DisplayShape shape;
    shape.pixelsPerMm = static_cast<float>(dpi / 25.4);
    shape.safe = parseSafe(a.text("safe", ""));
    const Rect safe = safeRect(w, h, shape.safe);
    json out{{"scene", scene->name()}, {"width", w}, {"height", h}, {"dpi", dpi},
             {"pixels_per_mm", round2(shape.pixelsPerMm)},
             {"safe_rect", {round2(safe.x), round2(safe.y), round2(safe.w), round2(safe.h)}}};
    // A portrait window shows only the request to turn the phone.
    out["turn"] = wantsTurn(w, h);
    json list = json::array(), texts = json::array();
    const std::string overlay = a.text("overlay", "");
    if (wantsTurn(w, h)) {
        // Only the request to turn the phone is shown.
    } else if (!overlay.empty()) {
        OverlayMenu menu;
        if (overlay == "pause") menu.openPause();
        else if (overlay == "settings") menu.openSettings(true);
        else if (overlay == "quit") { menu.openPause(); menu.key("down"); menu.key("down"); menu.key("return"); }
        else throw dw::DriverError("overlay must be pause, quit or settings");
        menu.layout(w, h, shape);
        for (const OverlayMenu::Item& it : menu.items())
            list.push_back(target("overlay/" + it.id, "widget", it.rect, shape.pixelsPerMm, false));
        texts.push_back(textJson("overlay", menu.smallestText(), shape.pixelsPerMm));
    } else {
        TouchControls tc;
        const bool touch = a.flag("touch", true) && scene->findWithTag("Player");
        if (touch) tc.layout(w, h, shape.pixelsPerMm, shape.safe);
        std::vector<const dw::SceneObject*> keys;
        for (auto* c : scene->findComponents("HighScoreKey")) keys.push_back(c->object());
        for (const PressTarget& t : pressTargets(*scene, w, h, shape, touch ? &tc : nullptr, keys))
            list.push_back(target(t.name, t.kind, t.rect, shape.pixelsPerMm, t.hidden));
        const float s = layoutScale(w, h, shape.safe);
        for (const UiItem& it : layoutUi(*scene, w, h, shape))
            if (auto* t = dynamic_cast<const dw::Text*>(it.widget); t && !t->text.empty() && t->color.a > 0.05f)
                texts.push_back(textJson(it.object->path(), textPixels(t->fontSize, s, shape.pixelsPerMm), shape.pixelsPerMm));
    }
    out["texts"] = std::move(texts);
    out["targets"] = std::move(list);
    return out;
}

}  // namespace

DW_DRIVER_COMMAND("layout", "[width=844] [height=390] [dpi=160] [safe=L,T,R,B] [touch=true] [overlay=pause|quit|settings]",
                  "every press target of the screen: path, pixel rectangle, millimetres, hidden", layout);
