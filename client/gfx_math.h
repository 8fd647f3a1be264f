#pragma once
// 4×4 matrices for the renderer, column-major as GL takes them. The engine's
// world is left-handed (+X right, +Y up, +Z forward), and so is GL's clip
// space, so views and projections need no mirroring.
#include <cmath>

#include "engine/core/math.h"

namespace dw::client {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }

    static Mat4 identity() { return {}; }
    Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int rr = 0; rr < 4; ++rr) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
                r.at(rr, c) = s;
            }
        return r;
    }
    Vec3 transformPoint(Vec3 p) const {
        float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
        float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
        float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
        float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
        if (std::fabs(w) > 1e-12f && w != 1.0f) return {x / w, y / w, z / w};
        return {x, y, z};
    }
    // Clip-space w of a point (its depth in front of a perspective camera).
    float clipW(Vec3 p) const { return at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3); }

    // Translation · rotation · scale, the usual object transform.
    static Mat4 trs(Vec3 t, Quat q, Vec3 s) {
        Vec3 ax = q * Vec3{1, 0, 0}, ay = q * Vec3{0, 1, 0}, az = q * Vec3{0, 0, 1};
        Mat4 r;
        r.m[0] = ax.x * s.x; r.m[1] = ax.y * s.x; r.m[2] = ax.z * s.x; r.m[3] = 0;
        r.m[4] = ay.x * s.y; r.m[5] = ay.y * s.y; r.m[6] = ay.z * s.y; r.m[7] = 0;
        r.m[8] = az.x * s.z; r.m[9] = az.y * s.z; r.m[10] = az.z * s.z; r.m[11] = 0;
        r.m[12] = t.x; r.m[13] = t.y; r.m[14] = t.z; r.m[15] = 1;
        return r;
    }
    // World → camera for a camera at `pos` turned by `q` (no scale).
    static Mat4 view(Vec3 pos, Quat q) {
        Quat inv = q.inverse();
        Vec3 ax = inv * Vec3{1, 0, 0}, ay = inv * Vec3{0, 1, 0}, az = inv * Vec3{0, 0, 1};
        Mat4 r;
        r.m[0] = ax.x; r.m[1] = ax.y; r.m[2] = ax.z; r.m[3] = 0;
        r.m[4] = ay.x; r.m[5] = ay.y; r.m[6] = ay.z; r.m[7] = 0;
        r.m[8] = az.x; r.m[9] = az.y; r.m[10] = az.z; r.m[11] = 0;
        Vec3 t = inv * (pos * -1.0f);
        r.m[12] = t.x; r.m[13] = t.y; r.m[14] = t.z; r.m[15] = 1;
        return r;
    }
    // Looking down +Z; depth near..far maps to -1..1.
    static Mat4 perspective(float fovYDeg, float aspect, float nearZ, float farZ) {
        float f = 1.0f / std::tan(fovYDeg * 0.5f * kDeg2Rad);
        Mat4 r;
        r.m[0] = f / aspect; r.m[5] = f;
        r.m[10] = (farZ + nearZ) / (farZ - nearZ);
        r.m[11] = 1.0f;
        r.m[14] = -2.0f * farZ * nearZ / (farZ - nearZ);
        r.m[15] = 0.0f;
        return r;
    }
    static Mat4 orthographic(float halfHeight, float aspect, float nearZ, float farZ) {
        Mat4 r;
        r.m[0] = 1.0f / (halfHeight * aspect);
        r.m[5] = 1.0f / halfHeight;
        r.m[10] = 2.0f / (farZ - nearZ);
        r.m[14] = -(farZ + nearZ) / (farZ - nearZ);
        return r;
    }
    // Screen-space pixels (origin bottom-left) → clip space.
    static Mat4 pixels(float w, float h) {
        Mat4 r;
        r.m[0] = 2.0f / w; r.m[5] = 2.0f / h; r.m[10] = -1.0f;
        r.m[12] = -1.0f; r.m[13] = -1.0f;
        return r;
    }
};

}  // namespace dw::client
