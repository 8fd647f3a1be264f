// The mix as a player hears it: an autoplay wave match recorded from what the
// game pushes to the audio device, measured the way a loudness meter does
// (K-weighted, gated, 400 ms blocks), and the cue families told apart by the
// shape of their spectra.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <map>

#include "client/audio.h"
#include "client/sound_bank.h"
#include "tests/support/played.h"

namespace dw::client {
namespace {

// --- a loudness meter (ITU-R BS.1770) for 16-bit stereo at `rate`

struct Biquad {
    double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
    double operator()(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The K-weighting pre-filter pair, designed for any sample rate.
std::array<Biquad, 2> kWeighting(double rate) {
    const double pi = 3.14159265358979323846;
    double K = std::tan(pi * 1681.974450955533 / rate), Q = 0.7071752369554196;
    double Vh = std::pow(10.0, 3.999843853973347 / 20), Vb = std::pow(Vh, 0.4996667741545416);
    double a0 = 1 + K / Q + K * K;
    Biquad shelf{(Vh + Vb * K / Q + K * K) / a0, 2 * (K * K - Vh) / a0, (Vh - Vb * K / Q + K * K) / a0,
                 2 * (K * K - 1) / a0, (1 - K / Q + K * K) / a0};
    K = std::tan(pi * 38.13547087602444 / rate);
    Q = 0.5003270373238773;
    a0 = 1 + K / Q + K * K;
    Biquad high{1, -2, 1, 2 * (K * K - 1) / a0, (1 - K / Q + K * K) / a0};
    return {shelf, high};
}

struct Loudness {
    double integrated = -70;  // LUFS
    double truePeak = -100;   // dBTP (4x oversampled)
    double lowestShortTerm = 0;  // LUFS, 3 s windows
    double lowestRms = 0;        // dBFS, 3 s windows, unweighted
};

Loudness measure(const std::vector<int16_t>& pcm, int rate) {
    const size_t frames = pcm.size() / 2;
    std::vector<double> power(frames);
    double peak = 0;
    for (int c = 0; c < 2; ++c) {
        auto k = kWeighting(rate);
        for (size_t i = 0; i < frames; ++i) {
            double x = pcm[i * 2 + static_cast<size_t>(c)] / 32768.0;
            double y = k[1](k[0](x));
            power[i] += y * y;
        }
        // True peak: the samples and three points between each pair (cubic).
        for (size_t i = 1; i + 2 < frames; ++i) {
            auto s = [&](size_t j) { return pcm[j * 2 + static_cast<size_t>(c)] / 32768.0; };
            const double p0 = s(i - 1), p1 = s(i), p2 = s(i + 1), p3 = s(i + 2);
            for (double t : {0.0, 0.25, 0.5, 0.75}) {
                const double v = p1 + 0.5 * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
                peak = std::max(peak, std::fabs(v));
            }
        }
    }
    auto blocks = [&](double seconds, double hop) {
        std::vector<double> out;
        const size_t len = static_cast<size_t>(seconds * rate), step = static_cast<size_t>(hop * rate);
        for (size_t at = 0; at + len <= frames; at += step) {
            double sum = 0;
            for (size_t i = at; i < at + len; ++i) sum += power[i];
            out.push_back(-0.691 + 10 * std::log10(std::max(sum / static_cast<double>(len), 1e-12)));
        }
        return out;
    };
    Loudness l;
    const std::vector<double> b = blocks(0.4, 0.1);
    auto gatedMean = [&](double gate) {
        double sum = 0;
        int n = 0;
        for (double v : b)
            if (v > gate) { sum += std::pow(10.0, (v + 0.691) / 10); ++n; }
        return n ? -0.691 + 10 * std::log10(sum / n) : -70.0;
    };
    l.integrated = gatedMean(gatedMean(-70) - 10);
    l.truePeak = 20 * std::log10(std::max(peak, 1e-9));
    const std::vector<double> st = blocks(3.0, 1.0);
    l.lowestShortTerm = st.empty() ? -70 : *std::min_element(st.begin(), st.end());
    l.lowestRms = 0;
    const size_t window = static_cast<size_t>(3 * rate);
    for (size_t at = 0; at + window <= frames; at += window) {
        double sum = 0;
        for (size_t i = at * 2; i < (at + window) * 2; ++i) sum += (pcm[i] / 32768.0) * (pcm[i] / 32768.0);
        l.lowestRms = std::min(l.lowestRms, 10 * std::log10(std::max(sum / (2.0 * window), 1e-12)));
    }
    return l;
}

TEST(Mix, AutoplayMatchesAreAsLoudAsAPhoneGameAndNeverDropOut) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const char* scene : {"wave0", "wave1", "gameplay", "gameplayzombie"}) {
        SCOPED_TRACE(scene);
        Audio audio;
        if (!audio.open(true)) GTEST_SKIP() << "no SDL audio driver";
        std::vector<int16_t> pcm;
        audio.tap = &pcm;
        dwtest::Played play;
        play.cmd({{"cmd", "seed"}, {"value", 5}});
        play.store().setInt("hero", 1);
        play.store().setInt("suportehero1", 2);
        play.store().setInt("suportehero2", 6);
        ASSERT_TRUE(play.load(scene));
        play.cmd({{"cmd", "autoplay"}, {"on", true}});
        audio.prepare(*play.engine().scene());
        // The opening, the first waves or the drop and the fights, and the quiet times between.
        for (int frame = 0; frame < 120 * 60 && play.engine().scene() && play.engine().scene()->name() == scene;
             ++frame) {
            play.d.stepFrame(1.0f / 60);
            audio.update(play.engine());
        }
        audio.tap = nullptr;
        ASSERT_GT(pcm.size(), static_cast<size_t>(30 * audio.rate() * 2));  // a battle may end sooner
        if (const char* keep = std::getenv("DUSKWARD_MIX_RECORDING")) {  // raw s16 stereo, to listen to or measure
            std::ofstream(std::string(keep) + "." + scene + ".raw", std::ios::binary)
                .write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * sizeof(int16_t)));
        }
        const Loudness l = measure(pcm, audio.rate());
        EXPECT_NEAR(l.integrated, -16.0, 2.0);
        EXPECT_LT(l.truePeak, -1.5) << "a peak too near full scale (this meter reads true peaks a little low)";
        EXPECT_GT(l.lowestRms, -35.0) << "a stretch of the match is too quiet";
        std::printf("mix of %s: %.1f LUFS integrated, %.1f dBTP, lowest short-term %.1f LUFS, lowest 3 s %.1f dBFS\n",
                    scene, l.integrated, l.truePeak, l.lowestShortTerm, l.lowestRms);
    }
}

// --- families by spectrum

// A cue's spectral shape: the energy in each third of an octave from 50 Hz to
// 16 kHz, in dB relative to the cue's mean band (so loudness does not count).
std::vector<double> shape(const std::vector<float>& s, int rate) {
    constexpr size_t N = 4096;
    std::vector<double> bins(N / 2, 0.0);
    for (size_t at = 0; at < std::max<size_t>(s.size(), 1); at += N / 2) {
        std::vector<std::complex<double>> x(N);
        for (size_t i = 0; i < N; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * 3.14159265358979 * static_cast<double>(i) / N);
            x[i] = at + i < s.size() ? s[at + i] * w : 0.0;
        }
        // Iterative radix-2 FFT.
        for (size_t i = 1, j = 0; i < N; ++i) {
            size_t bit = N >> 1;
            for (; j & bit; bit >>= 1) j ^= bit;
            j ^= bit;
            if (i < j) std::swap(x[i], x[j]);
        }
        for (size_t len = 2; len <= N; len <<= 1) {
            const std::complex<double> wl = std::polar(1.0, -2 * 3.14159265358979 / static_cast<double>(len));
            for (size_t i = 0; i < N; i += len) {
                std::complex<double> w = 1;
                for (size_t k = 0; k < len / 2; ++k, w *= wl) {
                    auto u = x[i + k], v = x[i + k + len / 2] * w;
                    x[i + k] = u + v;
                    x[i + k + len / 2] = u - v;
                }
            }
        }
        for (size_t k = 0; k < N / 2; ++k) bins[k] += std::norm(x[k]);
        if (at + N >= s.size()) break;
    }
    std::vector<double> bands;
    for (double lo = 50; lo < 16000; lo *= std::pow(2.0, 1.0 / 3)) {
        const double hi = lo * std::pow(2.0, 1.0 / 3);
        double e = 1e-12;
        for (size_t k = 0; k < N / 2; ++k) {
            const double f = static_cast<double>(k) * rate / N;
            if (f >= lo && f < hi) e += bins[k];
        }
        bands.push_back(10 * std::log10(e));
    }
    double mean = 0;
    for (double b : bands) mean += b;
    mean /= static_cast<double>(bands.size());
    for (double& b : bands) b -= mean;
    return bands;
}

double distance(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0;
    for (size_t i = 0; i < a.size(); ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(d / static_cast<double>(a.size()));  // rms difference, dB
}

TEST(Mix, TheCueFamiliesAreToldApartByTheirSpectra) {
    const std::map<std::string, Cue> families = {
        {"pistol shot", Cue::PistolShot},   {"large gun shot", Cue::LargeGunShot}, {"melee swing", Cue::MeleeWhoosh},
        {"hit on flesh", Cue::ImpactBody},  {"hit on wood", Cue::ImpactWood},     {"zombie growl", Cue::ZombieGroan},
        {"footstep on dirt", Cue::Footstep}, {"footstep on grass", Cue::FootstepGrass},
        {"footstep on wood", Cue::FootstepWood}, {"footstep on stone", Cue::FootstepStone},
        {"player hurt", Cue::PlayerHurt},     {"player death", Cue::PlayerDeath},
        {"death sting", Cue::DeathSting},   {"pickup", Cue::Pickup},              {"ui click", Cue::UiClick},
    };
    constexpr int rate = 44100;
    std::map<std::string, std::vector<std::vector<double>>> takes;
    for (const auto& [name, cue] : families)
        for (int v = 0; v < kCueVariants; ++v) takes[name].push_back(shape(synthesizeCue(cue, v, rate), rate));
    // Each family's typical shape; every take must be nearer its own family's
    // than any other's (told apart blind), and the families well apart.
    std::map<std::string, std::vector<double>> centre;
    for (const auto& [name, list] : takes) {
        std::vector<double> c(list.front().size(), 0.0);
        for (const auto& t : list)
            for (size_t i = 0; i < c.size(); ++i) c[i] += t[i] / static_cast<double>(list.size());
        centre[name] = c;
    }
    double closest = 1e9;
    std::string pair;
    for (const auto& [name, list] : takes)
        for (size_t v = 0; v < list.size(); ++v) {
            const double own = distance(list[v], centre[name]);
            for (const auto& [other, c] : centre) {
                if (other == name) continue;
                EXPECT_LT(own, distance(list[v], c)) << "take " << v << " of " << name << " sounds like " << other;
                const double apart = distance(centre[name], c);
                EXPECT_GT(apart, 4.0) << name << " and " << other << " sound alike";
                if (apart < closest) { closest = apart; pair = name + " / " + other; }
            }
        }
    for (const auto& [name, c] : centre) {
        std::string nearest;
        double d = 1e9;
        for (const auto& [other, o] : centre)
            if (other != name && distance(c, o) < d) { d = distance(c, o); nearest = other; }
        std::printf("  %-15s nearest %-15s %5.1f dB\n", name.c_str(), nearest.c_str(), d);
    }
    std::printf("closest families: %s, %.1f dB apart\n", pair.c_str(), closest);
}

}  // namespace
}  // namespace dw::client
