#pragma once
// Sound: the scene's sources and the fight's own cues, synthesised (see
// sound_bank.h) and mixed in software (mixer.h) into one SDL audio stream.
// Every frame the listener follows the main camera; sources in the world are
// placed where their object is; and the characters' views say when to play a
// shot, an impact, a hurt or dying voice, a groan or a footstep. Music and
// looping sources keep playing while their object is active. With no audio
// device the game runs silently and says so once.
#include <array>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/combat_events.h"
#include "client/mixer.h"
#include "client/pickups.h"
#include "client/sound_bank.h"
#include "client/surfaces.h"
#include "engine/core/engine.h"

namespace dw::client {

class Audio {
public:
    Audio();
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Opens the device; false (after one line on stderr) when there is none.
    // `queued`: the mix is not pulled by the device but pushed by update(), one
    // frame's worth each time, so a recording follows the frames exactly; the
    // device then waits for start() before it plays what was pushed.
    bool open(bool queued = false);
    void start();
    bool available() const { return device_ != 0; }
    float masterVolume = 1.0f;
    float musicVolume = 0.6f;
    // Queued: every frame pushed to the device is also appended here (a recording).
    std::vector<int16_t>* tap = nullptr;

    // Makes the sounds for every clip the scene's sources name (at scene start).
    void prepare(const Scene& scene);
    // Plays the sounds of this frame and stops loops whose source went away.
    void update(Engine& engine);
    // The UI's count of clicked buttons: each new one clicks, unless the scene
    // plays a sound of its own for it in the same frame.
    void noteClicks(int total);
    void stopAll();
    int played() const { return played_; }
    int loopsPlaying() const { return static_cast<int>(loops_.size()); }
    int cuesPlayed() const { return cues_; }

    int rate() const { return rate_; }
    // Queued: what is pushed but not yet played, in bytes.
    uint32_t queuedBytes() const;
    const Mixer& mixer() const { return mixer_; }

private:
    const Sound* clip(const std::string& name, SoundKind kind);
    const Sound* cue(Cue c, uint32_t variant);
    void playCue(Cue c, Vec3 at, float gain, uint32_t variant, float pitch = 1);
    void characters(Engine& engine, float dt);
    static void callback(void* self, uint8_t* stream, int bytes);

    uint32_t device_ = 0;
    bool queued_ = false;
    double owed_ = 0;  // frames of sound owed to a queued device
    int rate_ = 44100;
    Mixer mixer_;
    std::map<std::pair<std::string, SoundKind>, Sound> clips_;
    std::array<std::array<Sound, kCueVariants>, kCueCount> cueSounds_{};
    std::array<bool, kCueCount> cueMade_{};
    std::vector<float> buffer_;
    struct Loop { int voice; std::string source; };
    std::vector<Loop> loops_;
    // Looping sources that play on awake: started again whenever their object
    // is shown again (music switched back on between waves).
    std::vector<std::string> awakeLoops_;
    void restartLoops(Scene& scene);
    int played_ = 0, cues_ = 0;
    int clicksHeard_ = -1, clicksNow_ = 0;
    PickupWatch pickups_;
    std::vector<Vec3> taken_;

    CombatTracker tracker_;
    std::vector<SeenCharacter> seen_;
    std::vector<CombatEvent> events_;
    struct Body {
        float stepDistance = 0, groanIn = 0, health = -1;
        bool zombie = false, known = false;
        uint32_t count = 0, frame = 0;
    };
    uint32_t frame_ = 0;
    std::unordered_map<const SceneObject*, Body> bodies_;
    SurfaceMap surfaces_;
    double lastTime_ = -1;
};

}  // namespace dw::client
