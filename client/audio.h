#pragma once
// Sound: every clip a sound source names is a short sound made procedurally
// (the clip's name picks the kind: shots, hits, pickups, healing, explosions,
// clicks, music; anything else a tone of its own pitch). Music and looping
// sources keep playing while their object is active. With no audio device the
// game runs silently and says so once.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace dw::client {

enum class SoundKind { Shot, Hit, Pickup, Heal, Explosion, Click, Music, Tone };
SoundKind soundKindFor(const std::string& clip);
// Mono samples in −1..1 at `rate` for a clip (deterministic per name).
std::vector<float> synthesize(const std::string& clip, int rate);

class Audio {
public:
    Audio() = default;
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Opens the device; false (after one line on stderr) when there is none.
    bool open();
    bool available() const { return open_; }
    float masterVolume = 1.0f;
    float musicVolume = 0.6f;

    // Makes the sounds for every clip the scene's sources name (at scene start).
    void prepare(const Scene& scene);
    // Plays the sounds of this frame and stops loops whose source went away.
    void update(Engine& engine);
    void stopAll();
    int played() const { return played_; }
    int loopsPlaying() const { return static_cast<int>(loops_.size()); }

private:
    struct Chunk;
    Chunk* chunkFor(const std::string& clip);
    bool open_ = false;
    int rate_ = 44100, channels_ = 2;
    std::map<std::string, Chunk*> chunks_;
    struct Loop { int channel; std::string source; bool music; float volume; };
    std::vector<Loop> loops_;
    int played_ = 0;
};

}  // namespace dw::client
