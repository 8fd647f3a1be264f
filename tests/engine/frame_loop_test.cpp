// The frame loop's order, loads, destroys and routines, on small scenes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/core/physics.h"
#include "engine/core/ui.h"
#include "tests/support/temp_dir.h"

namespace {

// Plays small scenes through dw::Engine frame by frame and checks what ran, and when. The test
// scripts append lines such as "A:update" to the one list returned here, so a test can compare the
// order across objects, and even across scenes, with a single expected list. The fixture writes
// scenes as JSON into a temporary content directory, loads them by name and steps the engine by a
// fixed 1/60 s. Tests of timing count frames, so time scale and step length decide their numbers.
std::vector<std::string>& trace() {
    static std::vector<std::string> t;
    return t;
}

class Recorder : public dw::Script {
    DW_COMPONENT(Recorder)
public:
    std::string id;
    bool waitNextFrame = false;
    bool copyOnFirstUpdate = false;
    dw::TemplateRef copyOf;
    void awake() override { trace().push_back(id + ":awake"); }
    void start() override {
        trace().push_back(id + ":start");
        // The routine runs inside startRoutine up to its first co_await, so "routine-begin" is
        // logged before the next object's start.
        if (waitNextFrame) startRoutine(tick());
    }
    void update() override {
        trace().push_back(id + ":update");
        if (copyOnFirstUpdate && copyOf) {
            // Cleared before the copy is made, so later updates make no more of them.
            copyOnFirstUpdate = false;
            auto* c = instantiate(*copyOf.get(), {}, {});
            // The copy has already run awake under the template's id when it gets this one. Its
            // later lines therefore say "copy", while its awake said "tpl".
            c->getComponent<Recorder>()->id = "copy";
        }
    }
    void lateUpdate() override { trace().push_back(id + ":late"); }
    static void describe(dw::ScriptInfo<Recorder>& s) {
        DW_FIELDS(s, id, waitNextFrame, copyOnFirstUpdate, copyOf);
    }
private:
    dw::Routine tick() {
        trace().push_back(id + ":routine-begin");
        // Hands control back until the next frame, where the routine goes on after the updates and
        // before the late updates.
        co_await dw::nextFrame();
        trace().push_back(id + ":routine-resumed");
    }
};

// Requests a load on its first update and writes a key after the request.
class LoadThenWrite : public dw::Script {
    DW_COMPONENT(LoadThenWrite)
public:
    std::string target;
    void update() override {
        // The guard keeps a scene that stays loaded, as after a failed load, from asking again in
        // each frame.
        if (done) return;
        done = true;
        loadScene(target);
        // Written after the request on purpose: the next scene sees 42 if the load waits for the
        // end of the frame.
        store().setInt("written_after", 42);
        trace().push_back("old:update-after-request");
    }
    void lateUpdate() override { trace().push_back("old:late"); }
    static void describe(dw::ScriptInfo<LoadThenWrite>& s) { DW_FIELDS(s, target); }
    // Not listed in describe(), so it is no scene field and starts out false.
    bool done = false;
};

class ReadAtAwake : public dw::Script {
    DW_COMPONENT(ReadAtAwake)
public:
    // -1 means that awake has not run.
    int seen = -1;
    void awake() override { seen = store().getInt("written_after"); trace().push_back("new:awake"); }
    static void describe(dw::ScriptInfo<ReadAtAwake>& s) { DW_FIELDS(s, seen); }
};

class Destroyer : public dw::Script {
    DW_COMPONENT(Destroyer)
public:
    dw::ObjRef victim;
    float delay = 0;
    bool fired = false;
    void update() override {
        // fired limits this to one request; without it, a delayed destroy would be asked for again
        // in each frame of the delay.
        if (!fired && victim) { destroy(victim.get(), delay); fired = true; }
    }
    static void describe(dw::ScriptInfo<Destroyer>& s) {
        DW_FIELDS(s, victim, delay);
    }
};

// Counts in a routine every `interval` seconds of game time.
class Ticker : public dw::Script {
    DW_COMPONENT(Ticker)
public:
    float interval = 1.0f;
    int ticks = 0;
    std::vector<double> at;
    void start() override { startRoutine(run()); }
    static void describe(dw::ScriptInfo<Ticker>& s) {
        DW_FIELDS(s, interval, ticks);
    }
private:
    dw::Routine run() {
        // The loop has no end of its own. The engine must drop the routine when its object or its
        // scene goes, or it would resume with a dead this.
        while (true) {
            co_await dw::wait(interval);
            ++ticks;
            at.push_back(engine().time());
        }
    }
};

}  // namespace

namespace {
class TriggerLog : public dw::Script {
    DW_COMPONENT(TriggerLog)
public:
    std::string id;
    // Logs its own id but the other side's tag, so one line shows who was told about whom.
    void onTriggerEnter(dw::Collider& other) override { trace().push_back(id + ":enter:" + other.tag()); }
    static void describe(dw::ScriptInfo<TriggerLog>& s) { DW_FIELDS(s, id); }
};
}  // namespace
// The registered names are the "type" strings that the scenes below use.
DW_REGISTER(TriggerLog);
DW_REGISTER(Recorder);
DW_REGISTER(LoadThenWrite);
DW_REGISTER(ReadAtAwake);
DW_REGISTER(Destroyer);
DW_REGISTER(Ticker);

namespace {

class FrameLoop : public ::testing::Test {
protected:
    dwtest::TempDir dir{"dw-frameloop"};
    dw::SettingsStore store;
    std::unique_ptr<dw::Engine> engine;
    void SetUp() override {
        // The list is static and outlives a test, so lines of the previous test would otherwise
        // still be in it.
        trace().clear();
        std::filesystem::create_directories(dir / "scenes");
        dw::EngineOptions o;
        o.contentDir = dir.path();
        engine = std::make_unique<dw::Engine>(store, o);
    }
    // Ends the engine, and with it the scene and its scripts, while the store and the directory
    // still exist.
    void TearDown() override { engine.reset(); }
    void write(const std::string& name, const std::string& json) {
        std::ofstream(dir / "scenes" / (name + ".json")) << json;
    }
    void load(const std::string& name) {
        // A failed ASSERT returns from this helper alone; the calling test goes on.
        std::string err;
        ASSERT_TRUE(engine->loadSceneNow(name, &err)) << err;
    }
    void steps(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) engine->step(dt);
    }
};

TEST_F(FrameLoop, HandlersRunInTheDocumentedOrder) {
    write("s", R"({"objects":[
        {"name":"A","components":[{"type":"Recorder","id":"A","waitNextFrame":true}]},
        {"name":"B","components":[{"type":"Recorder","id":"B"}]}]})");
    load("s");
    // Loading by itself runs awake on the objects; start waits for the first step.
    EXPECT_EQ(trace(), (std::vector<std::string>{"A:awake", "B:awake"}));
    trace().clear();
    steps(1);
    EXPECT_EQ(trace(), (std::vector<std::string>{"A:start", "A:routine-begin", "B:start", "A:update", "B:update",
                                                 "A:late", "B:late"}));
    trace().clear();
    steps(1);
    // In the second frame there is no start, and the waiting routine resumes between the last
    // update and the first lateUpdate.
    EXPECT_EQ(trace(), (std::vector<std::string>{"A:update", "B:update", "A:routine-resumed", "A:late", "B:late"}));
}

TEST_F(FrameLoop, CopiesAwakeAtOnceAndStartBeforeTheirFirstUpdate) {
    write("s", R"({"templates":{"t":{"components":[{"type":"Recorder","id":"tpl"}]}},
        "objects":[{"name":"A","components":[{"type":"Recorder","id":"A","copyOnFirstUpdate":true,"copyOf":"t"}]}]})");
    load("s");
    steps(1);
    // Drops the first frame, in which the copy was made, to leave the one where it starts. The
    // copy's start comes ahead of A's update, not just ahead of its own.
    trace().clear();
    steps(1);
    // The copy was made in the previous frame (its creation step ran then, as "tpl").
    EXPECT_EQ(trace(), (std::vector<std::string>{"copy:start", "A:update", "copy:update", "A:late", "copy:late"}));
}

TEST_F(FrameLoop, InactiveObjectsAwakeWhenFirstActivated) {
    write("s", R"({"objects":[{"name":"P","active":false,"children":[
        {"name":"C","components":[{"type":"Recorder","id":"C"}]}]}]})");
    load("s");
    steps(2);
    EXPECT_TRUE(trace().empty());
    // Activating the parent wakes the child inside this call, before any step. The list is not
    // cleared afterwards, so the single "C:awake" below also proves that the step did not wake it
    // again.
    engine->scene()->findPath("P")->setActive(true);
    EXPECT_EQ(trace(), (std::vector<std::string>{"C:awake"}));
    steps(1);
    EXPECT_EQ(trace(), (std::vector<std::string>{"C:awake", "C:start", "C:update", "C:late"}));
}

TEST_F(FrameLoop, LoadTakesEffectAtFrameEndAndSeesKeysWrittenAfterTheRequest) {
    write("one", R"({"objects":[{"name":"L","components":[{"type":"LoadThenWrite","target":"two"}]}]})");
    write("two", R"({"objects":[{"name":"R","components":[{"type":"ReadAtAwake"}]}]})");
    load("one");
    steps(1);
    ASSERT_EQ(engine->scene()->name(), "two");
    // The old scene finishes its frame, lateUpdate included, before the new one wakes.
    EXPECT_EQ(trace(), (std::vector<std::string>{"old:update-after-request", "old:late", "new:awake"}));
    EXPECT_EQ(engine->scene()->findPath("R")->getComponent<ReadAtAwake>()->seen, 42);
}

TEST_F(FrameLoop, AFailedRequestedLoadKeepsTheSceneAndSaysWhy) {
    write("one", R"({"objects":[{"name":"L","components":[{"type":"LoadThenWrite","target":"missing"}]}]})");
    load("one");
    steps(1);
    EXPECT_EQ(engine->scene()->name(), "one");
    EXPECT_NE(engine->lastLoadError().find("no scene named 'missing'"), std::string::npos);
}

TEST_F(FrameLoop, DestroyCompletesAtTheEndOfTheFrame) {
    write("s", R"({"objects":[
        {"name":"D","components":[{"type":"Destroyer","victim":"V"}]},
        {"name":"V","components":[{"type":"Recorder","id":"V"}]}]})");
    load("s");
    // An ObjRef turns false once its object is gone, so it can be tested after the destroy where a
    // plain pointer could not.
    dw::ObjRef v(engine->scene()->findPath("V"));
    trace().clear();
    steps(1);
    // Still updated in the frame of the request; gone after it.
    EXPECT_EQ(trace(), (std::vector<std::string>{"V:start", "V:update", "V:late"}));
    EXPECT_FALSE(v);
    EXPECT_EQ(engine->scene()->findPath("V"), nullptr);
}

TEST_F(FrameLoop, DelayedDestroyWaitsInGameTime) {
    write("s", R"({"objects":[
        {"name":"D","components":[{"type":"Destroyer","victim":"V","delay":1.0}]},
        {"name":"V"}]})");
    load("s");
    engine->setTimeScale(0.5f);
    dw::ObjRef v(engine->scene()->findPath("V"));
    // At half speed a frame adds 1/120 s. After these 120 steps, 119 have passed since the request
    // in frame 1, which makes 119/120 s and is just short of the delay; the next step completes
    // it.
    steps(120);  // requested in frame 1; 1 s of game time at half speed is 120 frames more
    EXPECT_TRUE(v);
    steps(1);
    EXPECT_FALSE(v);
}

TEST_F(FrameLoop, RoutinesWaitInScaledTimeAndEndWithTheirObject) {
    write("s", R"({"objects":[{"name":"T","components":[{"type":"Ticker","interval":1.0}]}]})");
    load("s");
    auto* t = engine->scene()->findPath("T")->getComponent<Ticker>();
    // The wait of 1 s ends at 61/60 s, which is frame 61, so 60 steps give no tick.
    steps(60);   // first frame starts it at t = 1/60
    EXPECT_EQ(t->ticks, 0);
    steps(1);
    EXPECT_EQ(t->ticks, 1);
    engine->setTimeScale(0.25f);
    // At a quarter of the speed a frame adds 1/240 s, so the next second takes 240 frames: 239 are
    // too few and one more brings the tick.
    steps(239);
    EXPECT_EQ(t->ticks, 1);
    steps(1);
    EXPECT_EQ(t->ticks, 2);
    engine->scene()->destroy(engine->scene()->findPath("T"));
    steps(1);
    EXPECT_EQ(engine->routines().size(), 0u);
    steps(600);  // nothing resumes freed memory (the sanitizers would say)
}

TEST_F(FrameLoop, TimeScaleSurvivesLoadsAndRoutinesEndWithTheirScene) {
    write("s", R"({"objects":[{"name":"T","components":[{"type":"Ticker"}]}]})");
    load("s");
    steps(1);
    EXPECT_EQ(engine->routines().size(), 1u);
    engine->setTimeScale(0.6f);
    load("s");
    // Zero without a step in between: the old routine went with its scene, and the new Ticker
    // begins its own in start, which has not run yet.
    EXPECT_EQ(engine->routines().size(), 0u);
    EXPECT_FLOAT_EQ(engine->timeScale(), 0.6f);
}

TEST_F(FrameLoop, TriggerEnterReachesBothSidesOncePerEntryWithTheOtherTag) {
    write("s", R"({"objects":[
        {"name":"Zone","tag":"ZoneWall","components":[{"type":"Collider","shape":"sphere","radius":1,"isTrigger":true},
                                                      {"type":"TriggerLog","id":"zone"}]},
        {"name":"P","tag":"Player","position":[5,0,0],"components":[{"type":"Collider","shape":"capsule","radius":0.5},
                                                      {"type":"TriggerLog","id":"p"}]}]})");
    load("s");
    steps(2);
    auto* p = engine->scene()->findPath("P");
    // The radii add up to 1.5, so at x = 0.5 the two overlap and at x = 5 they are apart. Going
    // out and back in makes a second entry, hence two pairs of lines. The capsule is no trigger
    // itself but is told as well.
    p->setPosition({0.5f, 0, 0});
    steps(3);  // staying inside is one entry
    p->setPosition({5, 0, 0});
    steps(1);
    p->setPosition({0, 0, 0});
    steps(1);
    EXPECT_EQ(trace(), (std::vector<std::string>{"zone:enter:Player", "p:enter:ZoneWall", "zone:enter:Player",
                                                 "p:enter:ZoneWall"}));
}

TEST_F(FrameLoop, RayCastFindsTheNearestColliderAndCanSkipTriggers) {
    write("s", R"({"objects":[
        {"name":"Trig","position":[-2,0,0],"components":[{"type":"Collider","shape":"box","isTrigger":true}]},
        {"name":"Near","position":[2,0,0],"components":[{"type":"Collider","shape":"capsule","radius":0.5}]},
        {"name":"Far","position":[6,0,0],"components":[{"type":"Collider","shape":"sphere","radius":1}]}]})");
    load("s");
    auto& ph = engine->physics();
    // The last argument says whether triggers count. Without them the ray passes the box at x = -2
    // and meets the capsule at 2 - 0.5 = 1.5, which is 11.5 from its start at -10.
    auto hit = ph.raycast(*engine->scene(), {{-10, 0, 0}, {1, 0, 0}}, 50, false);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->object()->name, "Near");
    EXPECT_NEAR(hit->distance, 11.5f, 1e-3f);
    hit = ph.raycast(*engine->scene(), {{-10, 0, 0}, {1, 0, 0}}, 50, true);
    EXPECT_EQ(hit->collider->object()->name, "Trig");
    // A length of 5 ends at x = -5, short of the first collider; the ray after it runs at y = 3,
    // above them all.
    EXPECT_FALSE(ph.raycast(*engine->scene(), {{-10, 0, 0}, {1, 0, 0}}, 5, true));
    EXPECT_FALSE(ph.raycast(*engine->scene(), {{-10, 3, 0}, {1, 0, 0}}, 50, true));
}

TEST_F(FrameLoop, CopiesOfTemplatesReferToThemselves) {
    write("s", R"({"templates":{"enemy":{"components":[{"type":"Destroyer","victim":"./Body"}],
                                         "children":[{"name":"Body"}]}},
        "objects":[{"name":"E1","template":"enemy","position":[1,2,3]}]})");
    load("s");
    auto* e1 = engine->scene()->findPath("E1");
    ASSERT_NE(e1, nullptr);
    EXPECT_EQ(e1->position(), (dw::Vec3{1, 2, 3}));
    // "./Body" is resolved from the copy that holds the reference, so E1 and the copy made in code
    // below each get their own Body and not one shared object.
    EXPECT_EQ(e1->getComponent<Destroyer>()->victim.get(), e1->findChild("Body"));
    auto* e2 = engine->scene()->instantiate(*engine->scene()->findTemplate("enemy"), {4, 0, 0}, {});
    EXPECT_EQ(e2->getComponent<Destroyer>()->victim.get(), e2->findChild("Body"));
}

TEST_F(FrameLoop, ReparentingKeepsTheWorldPosition) {
    // A is moved, turned and scaled, so B keeps its place only if all three are undone when its
    // local position is worked out. The tolerance allows for float rounding on the way there and
    // back.
    write("s", R"({"objects":[{"name":"A","position":[10,0,0],"rotation":[0,90,0],"scale":2},{"name":"B","position":[1,1,1]}]})");
    load("s");
    auto* a = engine->scene()->findPath("A");
    auto* b = engine->scene()->findPath("B");
    b->setParent(a);
    dw::Vec3 p = b->position();
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 1, 1e-4);
    EXPECT_NEAR(p.z, 1, 1e-4);
    EXPECT_EQ(engine->scene()->findPath("A/B"), b);
    // Switching off the parent hides B without touching B's own flag, so the two questions below
    // have different answers.
    a->setActive(false);
    EXPECT_FALSE(b->activeInHierarchy());
    EXPECT_TRUE(b->activeSelf());
}

}  // namespace
