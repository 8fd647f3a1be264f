// The bare loop a wave crowd's frame cannot beat: the same steps as the kit's
// (think every 0.5 s staggered, steer ten times a second with atan2, turn,
// move, the hashed grid rebuilt by counting sort, pushes apart by frame
// parity, at most 8 each, out of the houses) on plain parallel arrays, with no
// scene, components or game rules. BM_WaveMatchFrame at the same counts is
// read against it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct Target { float x, z, r; };

class Crowd {
public:
    Crowd(int n, bool denseAllowed) : n_(n), denseAllowed_(denseAllowed) {
        uint32_t seed = 3;
        auto next = [&seed](float lo, float hi) {
            seed = seed * 1664525u + 1013904223u;
            return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
        };
        for (auto* v : {&x_, &z_, &mx_, &mz_, &yaw_, &wantYaw_}) v->assign(n, 0.0f);
        think_.assign(n, 0.0);
        steer_.assign(n, 0.0);
        target_.assign(n, 0);
        for (int i = 0; i < n; ++i) {
            x_[i] = next(-13.0f, 50.0f);
            z_[i] = next(-31.0f, 57.0f);
            think_[i] = 0.5 * (i % 8) / 8.0;
        }
        // Three houses and the four heroes near the first.
        targets_ = {{2, 6, 2.6f}, {35, 8, 2.6f}, {17.5f, 42, 2.6f},
                    {4, 10, 0.4f}, {6, 9, 0.4f}, {0, 11, 0.4f}, {3, 13, 0.4f}};
        buckets_ = 16;
        while (buckets_ < 4u * static_cast<uint32_t>(n)) buckets_ *= 2;
        bucketOf_.resize(n);
        cx_.resize(n);
        cz_.resize(n);
        for (auto* v : {&gx_, &gz_}) v->resize(n);
        gcell_.resize(n);
        gid_.resize(n);
    }

    void frame() {
        ++frame_;
        now_ += dt_;
        for (int i = 0; i < n_; ++i) behave(i);
        rebuild();
        for (int i = 0; i < n_; ++i) move(i);
    }
    float checksum() const { return x_[0] + z_[n_ - 1]; }
    uint64_t queries = 0, candidates = 0;

private:
    static int cellOf(float v) {
        int i = static_cast<int>(v);
        return i - (v < static_cast<float>(i) ? 1 : 0);
    }
    uint32_t hash(int cx, int cz) const {
        return (static_cast<uint32_t>(cx) * 73856093u ^ static_cast<uint32_t>(cz) * 19349663u) & (buckets_ - 1);
    }
    static uint64_t key(int cx, int cz) {
        return static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32 | static_cast<uint32_t>(cz);
    }

    void behave(int i) {
        if (now_ >= think_[i]) {
            think_[i] = now_ + 0.5;
            float best = 1e30f;
            for (size_t t = 0; t < targets_.size(); ++t) {
                float dx = targets_[t].x - x_[i], dz = targets_[t].z - z_[i];
                float d = dx * dx + dz * dz;
                if (d < best) { best = d; target_[i] = static_cast<int>(t); }
            }
        }
        const Target& t = targets_[target_[i]];
        float dx = t.x - x_[i], dz = t.z - z_[i];
        float reach = 0.8f + t.r;
        bool steer = now_ >= steer_[i];
        if (steer) steer_[i] = now_ + 0.1;
        if (dx * dx + dz * dz <= reach * reach) {
            mx_[i] = mz_[i] = 0;
        } else if (steer) {
            float inv = 1.0f / std::sqrt(dx * dx + dz * dz);
            mx_[i] = dx * inv;
            mz_[i] = dz * inv;
            wantYaw_[i] = std::atan2(mx_[i], mz_[i]) * 57.29578f;
        }
    }

    // The kit's two grid layouts: one slot per cell of the crowd's bounding box
    // while it holds at most 8 cells per body (a column is then one run), else
    // hashed buckets filtered by cell.
    void rebuild() {
        int minX = cellOf(x_[0]), maxX = minX, minZ = cellOf(z_[0]), maxZ = minZ;
        for (int i = 0; i < n_; ++i) {
            cx_[i] = cellOf(x_[i]);
            cz_[i] = cellOf(z_[i]);
            minX = std::min(minX, cx_[i]);
            maxX = std::max(maxX, cx_[i]);
            minZ = std::min(minZ, cz_[i]);
            maxZ = std::max(maxZ, cz_[i]);
        }
        long long box = static_cast<long long>(maxX - minX + 1) * (maxZ - minZ + 1);
        dense_ = denseAllowed_ && box <= 8LL * n_;
        size_t slots = dense_ ? static_cast<size_t>(box) : buckets_;
        boxX_ = minX;
        boxZ_ = minZ;
        depth_ = maxZ - minZ + 1;
        columns_ = maxX - minX + 1;
        start_.assign(slots + 1, 0u);
        for (int i = 0; i < n_; ++i) {
            uint32_t b = dense_ ? static_cast<uint32_t>((cx_[i] - minX) * depth_ + (cz_[i] - minZ)) : hash(cx_[i], cz_[i]);
            bucketOf_[i] = b;
            ++start_[b + 1];
        }
        for (size_t b = 0; b < slots; ++b) start_[b + 1] += start_[b];
        next_.assign(start_.begin(), start_.end() - 1);
        for (int i = 0; i < n_; ++i) {
            uint32_t at = next_[bucketOf_[i]]++;
            gx_[at] = x_[i];
            gz_[at] = z_[i];
            gcell_[at] = key(cx_[i], cz_[i]);
            gid_[at] = static_cast<uint32_t>(i);
        }
    }

    // Up to 8 pushes from the bodies overlapping one at (x, z).
    void part(int i, float x, float z, uint32_t j, float& px, float& pz, int& pushes) const {
        const float r = 0.45f;
        if (gid_[j] == static_cast<uint32_t>(i)) return;
        float dx = x - gx_[j], dz = z - gz_[j];
        float d2 = dx * dx + dz * dz;
        if (d2 >= (2 * r) * (2 * r)) return;
        float d = std::sqrt(d2);
        ++pushes;
        if (d < 1e-4f) { px += r; return; }
        float o = (2 * r - d) * 0.5f;
        px += dx / d * o;
        pz += dz / d * o;
    }

    void move(int i) {
        float diff = wantYaw_[i] - yaw_[i];
        while (diff > 180.0f) diff -= 360.0f;
        while (diff < -180.0f) diff += 360.0f;
        float stepMax = 540.0f * dt_;
        yaw_[i] = std::fabs(diff) <= stepMax ? wantYaw_[i] : yaw_[i] + (diff > 0 ? stepMax : -stepMax);
        float x = x_[i] + mx_[i] * 1.2f * dt_, z = z_[i] + mz_[i] * 1.2f * dt_;
        float px = 0, pz = 0;
        if (((frame_ + i) & 1) == 0) {
            const float reach = 0.9f;
            int x0 = cellOf(x - reach), x1 = cellOf(x + reach), z0 = cellOf(z - reach), z1 = cellOf(z + reach);
            int pushes = 0;
            if (dense_) {
                int zLo = std::max(z0 - boxZ_, 0), zHi = std::min(z1 - boxZ_, depth_ - 1);
                for (int cx = std::max(x0 - boxX_, 0); cx <= std::min(x1 - boxX_, columns_ - 1) && pushes < 8; ++cx) {
                    ++queries;
                    size_t col = static_cast<size_t>(cx) * depth_;
                    if (zLo > zHi) break;
                    for (uint32_t j = start_[col + zLo]; j < start_[col + zHi + 1] && pushes < 8; ++j) {
                        ++candidates;
                        part(i, x, z, j, px, pz, pushes);
                    }
                }
            } else {
                for (int cx = x0; cx <= x1 && pushes < 8; ++cx)
                    for (int cz = z0; cz <= z1 && pushes < 8; ++cz) {
                        uint32_t b = hash(cx, cz);
                        uint64_t k = key(cx, cz);
                        ++queries;
                        for (uint32_t j = start_[b]; j < start_[b + 1] && pushes < 8; ++j) {
                            ++candidates;
                            if (gcell_[j] == k) part(i, x, z, j, px, pz, pushes);
                        }
                    }
            }
        }
        for (int h = 0; h < 3; ++h) {
            const Target& t = targets_[h];
            float dx = x + px - t.x, dz = z + pz - t.z, rr = 0.45f + t.r;
            float d2 = dx * dx + dz * dz;
            if (d2 >= rr * rr) continue;
            float d = std::sqrt(d2);
            if (d < 1e-4f) { px += rr; continue; }
            px += dx / d * (rr - d);
            pz += dz / d * (rr - d);
        }
        x_[i] = x + px;
        z_[i] = z + pz;
    }

    int n_;
    bool denseAllowed_;
    long long frame_ = 0;
    double now_ = 0;
    float dt_ = 1.0f / 60.0f;
    std::vector<float> x_, z_, mx_, mz_, yaw_, wantYaw_;
    std::vector<double> think_, steer_;
    std::vector<int> target_;
    std::vector<Target> targets_;
    uint32_t buckets_;
    bool dense_ = false;
    int boxX_ = 0, boxZ_ = 0, depth_ = 1, columns_ = 1;
    std::vector<int> cx_, cz_;
    std::vector<uint32_t> start_, next_, bucketOf_, gid_;
    std::vector<float> gx_, gz_;
    std::vector<uint64_t> gcell_;
};

// dense: the kit's layout (1), or hashed buckets only (0), as before the crowd kept columns.
void BM_CrowdReference(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool dense = state.range(1) != 0;
    Crowd crowd(n, dense);
    for (int i = 0; i < 30; ++i) crowd.frame();
    int sinceSetUp = 0;
    for (auto _ : state) {
        // Restarted as often as BM_WaveMatchFrame's crowd, which would pile up otherwise.
        if (++sinceSetUp > 1500) {
            state.PauseTiming();
            crowd = Crowd(n, dense);
            for (int i = 0; i < 30; ++i) crowd.frame();
            sinceSetUp = 0;
            state.ResumeTiming();
        }
        crowd.frame();
        benchmark::DoNotOptimize(crowd.checksum());
    }
    state.counters["perQuery"] = crowd.queries ? static_cast<double>(crowd.candidates) / static_cast<double>(crowd.queries) : 0;
}
BENCHMARK(BM_CrowdReference)->ArgNames({"", "dense"})->ArgsProduct({{100, 1000, 5000}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
