// The sun's shadow map of the scenery and the blobs under characters.
#include "client/render_passes.h"

#include <algorithm>

namespace dw::client {

// The scenery into the sun's depth map, from its own instance buffer, at the
// coarsest forms (a shadow needs only the outline).
void Renderer::Impl::drawShadowMap(const CameraItem&) {
    std::vector<Instance> all;
    std::vector<std::pair<int, std::pair<size_t, size_t>>> runs;
    std::vector<int> keys;
    for (auto& [k, v] : casters)
        if (!v.empty()) keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    for (int k : keys) {
        const ShapeFit& fit = fits[k];
        int key = fit.round() ? k + 2 * kLowDetailKey : k;
        if (key != k && !fits.count(key)) {
            ShapeFit low = fit;
            low.detail = 2;
            fits[key] = low;
        }
        runs.push_back({key, {all.size(), casters[k].size()}});
        all.insert(all.end(), casters[k].begin(), casters[k].end());
    }
    if (!casterBuffer) casterBuffer = GlBuffer::make();
    glBindBuffer(GL_ARRAY_BUFFER, casterBuffer);
    const size_t bytes = all.size() * sizeof(Instance);
    if (bytes > casterCapacity) {
        casterCapacity = std::max(bytes, casterCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(casterCapacity), nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), all.data());
    glFrontFace(GL_CW);
    shadow.begin(shadowLight);
    const GLuint frameBuffer = instanceBuffer;
    instanceBuffer = casterBuffer;
    for (auto& [key, run] : runs) {
        auto& gm = mesh(key);
        glBindVertexArray(gm.vao);
        pointInstances(run.first);
        glDrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(run.second));
        ++drawCalls;
    }
    drawWorldModelCasters();
    instanceBuffer = frameBuffer;
    shadow.end();
}

// A soft dark disc under every standing character (perspective views only),
// where the sun's shadow map does not reach.
void Renderer::Impl::addShadows(const CameraItem& ci) {
    if (ci.camera->orthographic) return;
    for (const CharacterItem& c : characters) {
        if (!c.view.standing()) continue;
        if (&ci == shadowCamera) {
            // Stretched away from the sun, as long as the body's shadow would be.
            Vec3 away{-sunNow.x, 0, -sunNow.z};
            const float flat = away.length();
            const float len = flat > 1e-3f ? std::min(3.0f, c.view.height * flat / std::max(0.25f, sunNow.y)) : 0.0f;
            away = flat > 1e-3f ? away / flat : Vec3{1, 0, 0};
            const Vec3 side{-away.z, 0, away.x};
            const Vec3 mid = c.position + away * (len * 0.45f) + Vec3{0, 0.03f, 0};
            const Vec3 a = away * (len * 0.55f + 0.35f), b = side * 0.38f;
            quad(mid - a - b, mid + a - b, mid + a + b, mid - a + b, {0, 0, 0, 0.32f}, kBlob, -1, -1, 1, 1);
            continue;
        }
        float r = 0.55f;
        Vec3 p{c.position.x, c.position.y + 0.03f, c.position.z};
        quad({p.x - r, p.y, p.z - r}, {p.x + r, p.y, p.z - r}, {p.x + r, p.y, p.z + r}, {p.x - r, p.y, p.z + r},
             {0, 0, 0, 0.35f}, kBlob, -1, -1, 1, 1);
    }
}

}  // namespace dw::client
