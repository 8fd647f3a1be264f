#include "apps/driver/driver.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <sstream>
#include <thread>

#include "apps/driver/readable.h"
#include "apps/host/stop_signal.h"
#include "engine/core/components.h"
#include "engine/core/ui.h"

namespace dw {

using json = nlohmann::json;

// ---------------------------------------------------------------- arguments

namespace {

std::string quoted(const char* key) { return std::string("'") + key + "'"; }

// The first `n` bytes of `text`, cut back to end on a whole UTF-8 character.
std::string prefix(const std::string& text, size_t n) {
    if (text.size() <= n) return text;
    // text[end] is the first byte left out, so a continuation byte there means the cut would split
    // a character. With n = 80 and a two-byte character at bytes 79 and 80, end moves back to 79
    // and the whole character is dropped. The dots are added on top of n.
    size_t end = n;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "...";
}

// An error answer quotes what was sent; a huge command must not make a huge answer.
constexpr size_t kMaxErrorBytes = 400;

std::string bounded(const std::string& error) { return prefix(error, kMaxErrorBytes); }

}  // namespace

std::string DriverArgs::text(const char* key) const {
    // contains() has to come first: cmd_ is a const reference, and indexing a const JSON object
    // with a key it lacks is undefined, not an insertion. The other readers test in the same
    // order.
    if (!cmd_.contains(key) || !cmd_[key].is_string()) throw DriverError(quoted(key) + " must be given as text");
    return cmd_[key].get<std::string>();
}

std::string DriverArgs::text(const char* key, const std::string& fallback) const {
    // The fallback covers an absent key only. A key that is present with another type, null
    // included, still throws.
    return cmd_.contains(key) ? text(key) : fallback;
}

bool DriverArgs::flag(const char* key, bool fallback) const {
    if (!cmd_.contains(key)) return fallback;
    if (!cmd_[key].is_boolean()) throw DriverError(quoted(key) + " must be true or false");
    return cmd_[key].get<bool>();
}

// Reads an integer and checks its range; the fallback is returned without a range check. A JSON
// float such as 5.0 matches neither branch, so ok stays false and it is refused. hi must not be
// negative, because the unsigned branch converts it to uint64_t.
long long DriverArgs::whole(const char* key, long long fallback, long long lo, long long hi) const {
    if (!cmd_.contains(key)) return fallback;
    const json& v = cmd_[key];
    // Unsigned first: 2^64 − 1 read as a signed number would be −1.
    bool ok = false;
    long long n = 0;
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        // The upper bound is compared as unsigned before u is cast, so the cast in the second test
        // sees only values that fit. For a count, 2^64 − 1 already fails against 100000000.
        ok = u <= static_cast<uint64_t>(hi) && static_cast<long long>(u) >= lo;
        n = static_cast<long long>(u);
    } else if (v.is_number_integer()) {
        n = v.get<int64_t>();
        ok = n >= lo && n <= hi;
    }
    if (!ok)
        throw DriverError(quoted(key) + " must be a whole number from " + std::to_string(lo) + " to " +
                          std::to_string(hi));
    return n;
}

uint64_t DriverArgs::seed(const char* key) const {
    const json* v = cmd_.contains(key) ? &cmd_[key] : nullptr;
    if (v && v->is_number_unsigned()) return v->get<uint64_t>();
    // The parser stores non-negative literals as unsigned, but a command built in C++ from a plain
    // int holds a signed number. This branch accepts those too, as long as they are not negative.
    if (v && v->is_number_integer() && v->get<int64_t>() >= 0) return static_cast<uint64_t>(v->get<int64_t>());
    throw DriverError(quoted(key) + " must be a non-negative whole number");
}

double DriverArgs::number(const char* key, double lo, double hi) const {
    const json* v = cmd_.contains(key) ? &cmd_[key] : nullptr;
    // NAN stands for both a missing key and a value that is not a number. It fails isfinite below,
    // so these cases share the error path with numbers out of range.
    const double d = v && v->is_number() ? v->get<double>() : NAN;
    if (std::isfinite(d) && d >= lo && d <= hi) return d;
    // The default range gets its own wording, since the stream below would print the limits as
    // numbers like 3.40282e+38.
    if (lo == -FLT_MAX && hi == FLT_MAX) throw DriverError(quoted(key) + " must be a finite number that a float holds");
    std::ostringstream m;
    m << quoted(key) << " must be a number from " << lo << " to " << hi;
    throw DriverError(m.str());
}

double DriverArgs::number(const char* key, double fallback, double lo, double hi) const {
    return cmd_.contains(key) ? number(key, lo, hi) : fallback;
}

// ---------------------------------------------------------------- the driver

std::map<std::string, Driver::Command>& Driver::commands() {
    // A function-local static is built on the first call. Registrations run during static
    // initialization in several source files, whose order is not fixed, so a namespace-scope map
    // might be used before it existed. The map also keeps the help sorted by name, and registering
    // a name twice replaces the earlier command.
    static std::map<std::string, Command> m;
    return m;
}

std::string Driver::commandHelp() {
    std::string out;
    for (auto& [name, c] : commands()) out += "  " + name + (c.args.empty() ? "" : " " + c.args) + "\n      " + c.help + "\n";
    return out;
}

Driver::Driver(DriverOptions options) : host_(std::move(options)) {}

std::string Driver::saveProblem() {
    if (store().loaded()) return {};
    return "the save '" + store().file().string() + "' cannot be used: " + store().status().reason;
}

void Driver::stepFrame(float dt) {
    // Checked before the frame, so no further frame runs once the stop has been seen. The
    // exception leaves the handler's loop and becomes the error answer in handle.
    if (Host::stopRequested()) throw DriverError(std::string("stopped by ") + stopsignal::name(Host::stopSignal()));
    host_.step(dt);
}

json Driver::handle(const json& cmd) {
    try {
        if (!cmd.is_object() || !cmd.contains("cmd") || !cmd["cmd"].is_string())
            throw DriverError("a command is a JSON object with \"cmd\"");
        const std::string name = cmd["cmd"].get<std::string>();
        auto it = commands().find(name);
        if (it == commands().end()) throw DriverError("unknown command '" + name + "' (see {\"cmd\":\"help\"})");
        // Nothing plays on a save another copy holds: only what reports runs.
        if (name != "state" && name != "log" && name != "help" && name != "quit" && !store().loaded() &&
            !store().retryOpen() && !store().loaded())
            throw DriverError(saveProblem());
        json out = it->second.run(*this, DriverArgs(cmd));
        json answer{{"ok", true}};
        if (out.is_object())
            for (auto f = out.begin(); f != out.end(); ++f) answer[f.key()] = f.value();
        return answer;
    } catch (const DriverError& ex) {
        return json{{"ok", false}, {"error", bounded(ex.what())}};
    } catch (const json::exception& ex) {
        return json{{"ok", false}, {"error", bounded(std::string("bad argument: ") + ex.what())}};
    } catch (const std::exception& ex) {
        return json{{"ok", false}, {"error", bounded(ex.what())}};
    }
}

// The replace handler matters because the default one throws on invalid UTF-8, and the parse error
// in handleText quotes the raw input line. Indent -1 keeps the answer on a single line.
std::string Driver::dump(const json& answer) { return answer.dump(-1, ' ', false, json::error_handler_t::replace); }

// Flushes after each line so that a reader on a pipe sees progress while the command is still
// running. In readable mode a line for which readable::line gives no words prints nothing.
void Driver::report(const json& line) const {
    if (!readable) {
        std::cout << dump(line) << '\n' << std::flush;
    } else if (const std::string words = readable::line(line); !words.empty()) {
        std::cout << words << '\n' << std::flush;
    }
}

json Driver::handleText(const std::string& line) {
    // The carriage return is in the set so that an empty line with a CRLF ending counts as blank.
    // A '#' after leading spaces still starts a comment.
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') return json{{"ok", true}};
    // With exceptions off, a parse failure gives a discarded value. Valid JSON that is not an
    // object, such as 5, passes here and is refused by handle.
    json cmd = json::parse(line, nullptr, false);
    if (cmd.is_discarded()) return json{{"ok", false}, {"error", "not a JSON object: " + prefix(line, 80)}};
    return handle(cmd);
}

std::string Driver::handleLine(const std::string& line) { return dump(handleText(line)); }

Scene& driverScene(Driver& d) {
    if (!d.engine().scene()) throw DriverError("no scene is loaded");
    return *d.engine().scene();
}

SceneObject& driverObject(Driver& d, const DriverArgs& args, const char* key) {
    std::string path = args.text(key);
    SceneObject* o = driverScene(d).findPath(path);
    if (!o) throw DriverError("no object at '" + path + "'");
    return *o;
}

// ---------------------------------------------------------------- built-in commands

namespace {

json vec(Vec3 v) { return json::array({v.x, v.y, v.z}); }

// The field's own descriptor finds the value inside the component and writes it as JSON, so no
// code here depends on the field's type.
json fieldValue(Component& c, const FieldInfo& f) {
    json out;
    f.write(f.address(c), out);
    return out;
}

json describeObject(SceneObject& o) {
    json out{{"exists", true},
             {"name", o.name},
             {"path", o.path()},
             {"tag", o.tag},
             {"active", o.activeInHierarchy()},
             {"activeSelf", o.activeSelf()},
             {"position", vec(o.position())},
             {"rotation", vec(o.eulerAngles())}};
    json comps = json::array();
    for (auto& c : o.components()) comps.push_back(c->type().name);
    out["components"] = comps;
    // Only one "text" is reported: Text wins over Text3D, which wins over InputField. An object
    // with none of them has no such key in its answer.
    if (auto* t = o.getComponent<Text>()) out["text"] = t->text;
    else if (auto* t3 = o.getComponent<Text3D>()) out["text"] = t3->text;
    else if (auto* in = o.getComponent<InputField>()) out["text"] = in->text;
    return out;
}

// Both reads use the default range, that of a float, so the narrowing casts cannot overflow.
Vec2 point(const DriverArgs& a) {
    return {static_cast<float>(a.number("x")), static_cast<float>(a.number("y"))};
}

// After a handler ran between frames: the scene it asked for, if any, now.
json sceneAfterHandler(Driver& d) {
    d.engine().finishPendingLoad();
    return {{"scene", d.engine().scene() ? d.engine().scene()->name() : ""}};
}

json load(Driver& d, const DriverArgs& a) {
    std::string err, name = a.text("scene");
    if (!d.host().load(name, &err)) throw DriverError(err);
    return {{"scene", name}};
}

json step(Driver& d, const DriverArgs& a) {
    const long long frames = a.count("frames", 1);
    const float dt = static_cast<float>(a.number("dt", d.frameTime(), 0.0, 1.0));
    // The range check above includes 0, so zero is refused here. The test is on the float: a dt
    // like 1e-60 passes as a double, becomes 0 in the cast and is caught too.
    if (!(dt > 0)) throw DriverError("'dt' must be a number of seconds in (0, 1]");
    // Optionally stop early once that scene is running.
    const std::string until = a.text("until_scene", "");
    long long done = 0;
    for (; done < frames; ++done) {
        d.stepFrame(dt);
        // Tested after the step, so at least one frame runs even if that scene was already up. The
        // break skips the loop's own increment, hence the extra ++done: a scene that comes up in
        // the third frame gives 3, not 2.
        if (!until.empty() && d.engine().scene() && d.engine().scene()->name() == until) {
            ++done;
            break;
        }
    }
    return {{"frames", done}};
}

json waitWeb(Driver& d, const DriverArgs& a) {
    // Steps frames until every web request has been answered and handed over,
    // or `seconds` of real time have passed.
    const double limit = a.number("seconds", 15.0, 0.0, 600.0);
    if (!(limit > 0)) throw DriverError("'seconds' must be in (0, 600]");
    const auto t0 = std::chrono::steady_clock::now();
    long long frames = 0;
    while (d.engine().web().busy()) {
        // The limit is real time on a clock that does not jump, while the game advances by one
        // fixed frame per pass. The short sleep gives the replies time to arrive without spinning
        // or racing through game time.
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() > limit)
            throw DriverError("web requests still unanswered after " + std::to_string(limit) + " s");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        d.stepFrame(d.frameTime());
        ++frames;
    }
    // One more frame hands the last answers to their routines.
    d.stepFrame(d.frameTime());
    // Counts the final frame as well, so the answer is 1 when no request was pending.
    return {{"frames", frames + 1}};
}

json seed(Driver& d, const DriverArgs& a) {
    d.engine().random().setSeed(a.seed("value"));
    return {};
}

json get(Driver& d, const DriverArgs& a) {
    SettingsStore& st = d.store();
    const std::string key = a.text("key"), type = a.text("type", "int");
    // Lets the caller tell a stored value from whatever the getter gives for a missing key.
    json out{{"exists", st.hasKey(key)}};
    if (type == "int") out["value"] = st.getInt(key);
    else if (type == "float") out["value"] = st.getFloat(key);
    else if (type == "string") out["value"] = st.getString(key);
    else throw DriverError("'type' must be int, float or string");
    return out;
}

json set(Driver& d, const DriverArgs& a) {
    SettingsStore& st = d.store();
    const std::string key = a.text("key"), type = a.text("type", "int");
    if (!a.has("value")) throw DriverError("'value' is missing");
    const json& v = a.command()["value"];
    int32_t n = 0;
    float x = 0;
    // The type name and the kind of the JSON value must match together, and a mismatch falls
    // through to the last error. So 3.5 as int is refused, while 3 as float is accepted. The store
    // is written only after the fit check succeeds.
    if (type == "int" && v.is_number_integer()) {
        if (fitInt(v, n) != NumberFit::Ok) throw DriverError("'value' does not fit a 32-bit integer");
        st.setInt(key, n);
    } else if (type == "float" && v.is_number()) {
        const NumberFit fit = fitFloat(v, x);
        if (fit == NumberFit::NotFinite) throw DriverError("'value' must be a finite number");
        if (fit != NumberFit::Ok) throw DriverError("'value' does not fit a 32-bit float");
        st.setFloat(key, x);
    } else if (type == "string" && v.is_string()) st.setString(key, v.get<std::string>());
    else throw DriverError("'type' must be int, float or string, and 'value' of that type");
    return {};
}

json press(Driver& d, const DriverArgs& a) {
    SceneObject& o = driverObject(d, a);
    auto* b = o.getComponent<Button>();
    if (!b) throw DriverError("'" + o.path() + "' has no Button");
    // The result is kept before the pending load is finished, and o is not used after that, since
    // it may belong to the scene being replaced.
    const bool pressed = b->click();
    json out = sceneAfterHandler(d);
    out["pressed"] = pressed;
    return out;
}

json call(Driver& d, const DriverArgs& a) {
    SceneObject& o = driverObject(d, a);
    const std::string m = a.text("method");
    if (!o.callMethod(m)) throw DriverError("'" + o.path() + "' has no handler '" + m + "'");
    return sceneAfterHandler(d);
}

json key(Driver& d, const DriverArgs& a) {
    Input& in = d.engine().input();
    const std::string k = a.text("key"), action = a.text("action", "tap");
    if (action == "down") in.keyDown(k);
    else if (action == "up") in.keyUp(k);
    else if (action == "tap") {
        // Both events reach the input layer with no frame between them; the caller steps the
        // frames separately.
        in.keyDown(k);
        in.keyUp(k);
    } else throw DriverError("'action' must be down, up or tap");
    return {};
}

json axis(Driver& d, const DriverArgs& a) {
    const std::string name = a.text("axis");
    const float v = static_cast<float>(a.number("value"));
    if (a.flag("held", false)) d.engine().input().setHeldAxis(name, v);
    else d.engine().input().setAxis(name, v);
    return {};
}

json touch(Driver& d, const DriverArgs& a) {
    Input& in = d.engine().input();
    const Vec2 p = point(a);
    const int finger = static_cast<int>(a.whole("finger", 0, 0, 99));
    const std::string phase = a.text("phase", "began");
    if (phase == "began") {
        in.touchBegin(finger, p);
        // Finger 0 also presses mouse button 0, and only "ended" releases it, so a began needs a
        // matching ended.
        if (finger == 0) in.mouseDown(0, p);
    } else if (phase == "moved") in.touchMove(finger, p);
    else if (phase == "ended") {
        in.touchEnd(finger, p);
        if (finger == 0) in.mouseUp(0, p);
    } else throw DriverError("'phase' must be began, moved or ended");
    return {};
}

json drag(Driver& d, const DriverArgs& a) {
    SceneObject& o = driverObject(d, a);
    const float dx = static_cast<float>(a.number("mouse_x", 0.0, -FLT_MAX, FLT_MAX));
    const long long frames = a.count("frames", 1);
    Engine& e = d.engine();
    e.dragTarget = ObjRef(&o);
    e.input().setAxis("Mouse X", dx);
    // dragTarget is engine state that outlives this command, so it must be cleared even when
    // stepFrame throws on a stop signal. The exception is then passed on so that handle still
    // answers with the error.
    try {
        for (long long i = 0; i < frames; ++i) {
            // Set again before each step, because a value given by setAxis lasts for one frame
            // only.
            e.input().setAxis("Mouse X", dx);
            d.stepFrame(d.frameTime());
        }
    } catch (...) {
        e.dragTarget = {};
        throw;
    }
    e.dragTarget = {};
    return {};
}

json type(Driver& d, const DriverArgs& a) {
    SceneObject& o = driverObject(d, a);
    auto* in = o.getComponent<InputField>();
    if (!in) throw DriverError("'" + o.path() + "' has no InputField");
    const long long back = a.has("backspace") ? a.count("backspace", 1) : 0;
    // Stops at an empty field, so a count larger than the text is harmless. Erasing comes before
    // typing, which lets one command replace the content.
    for (long long i = 0; i < back && !in->text.empty(); ++i) in->backspace();
    if (a.has("text")) in->type(a.text("text"));
    return {{"text", in->text}};
}

json object(Driver& d, const DriverArgs& a) {
    SceneObject* o = driverScene(d).findPath(a.text("path"));
    // A missing object is a normal answer here, unlike in commands that use driverObject, so a
    // script can poll for it. A missing scene still throws.
    return o ? describeObject(*o) : json{{"exists", false}};
}

json field(Driver& d, const DriverArgs& a) {
    SceneObject& o = driverObject(d, a);
    const std::string fname = a.text("field"), tname = a.text("component", "");
    // Without a component name, the first component in order that has the field answers. The reply
    // names it, so the caller can see which one was read.
    for (auto& comp : o.components()) {
        if (!tname.empty() && comp->type().name != tname) continue;
        if (const FieldInfo* f = comp->type().field(fname))
            return {{"value", fieldValue(*comp, *f)}, {"component", comp->type().name}};
    }
    throw DriverError("'" + o.path() + "' has no field '" + fname + "'" + (tname.empty() ? "" : " on " + tname));
}

json list(Driver& d, const DriverArgs& a) {
    json names = json::array();
    // An absent path and an empty one both mean the scene's roots.
    if (a.text("path", "").empty()) {
        for (auto* r : driverScene(d).roots()) names.push_back(r->name);
    } else {
        for (auto* ch : driverObject(d, a).children()) names.push_back(ch->name);
    }
    return {{"children", names}};
}

json find(Driver& d, const DriverArgs& a) {
    const std::string script = a.text("script");
    // Separates a misspelled script name, which is an error, from a known script that no object
    // carries, which gives an empty list.
    if (!ComponentRegistry::instance().find(script)) throw DriverError("no script named '" + script + "'");
    json paths = json::array();
    for (auto* comp : driverScene(d).findComponents(script)) paths.push_back(comp->object()->path());
    return {{"objects", paths}};
}

// What the client would show over the scene.
json notices(const Engine& e) {
    json out = json::array();
    for (const Notice& n : e.notices().list()) out.push_back(n.text);
    return out;
}

json state(Driver& d, const DriverArgs&) {
    Engine& e = d.engine();
    // Falls back to an empty name and zero objects when no scene is loaded, so the command can
    // answer at any time. It reads the engine only, not the store, in keeping with its exemption
    // from the save check in handle.
    return {{"scene", e.scene() ? e.scene()->name() : ""},
            {"frame", e.frameCount()},
            {"time", e.time()},
            {"timeScale", e.timeScale()},
            {"cursorLocked", e.input().cursorLocked},
            {"cursorVisible", e.input().cursorVisible},
            {"objects", e.scene() ? e.scene()->objectCount() : 0},
            {"routines", e.routines().size()},
            {"pendingLoad", e.pendingLoad()},
            {"lastLoadError", e.lastLoadError()},
            {"notices", notices(e)}};
}

json help(Driver&, const DriverArgs&) {
    json out = json::object();
    for (auto& [name, c] : Driver::commands()) out[name] = {{"args", c.args}, {"help", c.help}};
    return {{"commands", out}};
}

}  // namespace

DW_DRIVER_COMMAND("load", "scene", "loads a scene at once", load);
DW_DRIVER_COMMAND("step", "[frames=1] [dt] [until_scene]",
                  "steps frames of dt seconds (default the fixed frame time); stops early once until_scene runs",
                  step);
DW_DRIVER_COMMAND("wait_web", "[seconds=15]",
                  "steps frames until every web request is answered (at most that much real time)", waitWeb);
DW_DRIVER_COMMAND("seed", "value", "seeds the shared random generator", seed);
DW_DRIVER_COMMAND("get", "key [type=int|float|string]", "reads a store key (and whether it exists)", get);
DW_DRIVER_COMMAND("set", "key value [type=int|float|string]", "writes a store key", set);
DW_DRIVER_COMMAND("press", "path", "clicks the Button of an object: its bound handlers run", press);
DW_DRIVER_COMMAND("call", "path method", "calls a handler bound by name", call);
DW_DRIVER_COMMAND("key", "key [action=tap|down|up]", "a key of the input layer (e.g. h, space)", key);
DW_DRIVER_COMMAND("axis", "axis value [held=false]",
                  "an input axis (e.g. Mouse X, Horizontal) for the next frame, or held until changed", axis);
DW_DRIVER_COMMAND("touch", "x y [phase=began|moved|ended] [finger=0]",
                  "a touch at pixels from the bottom left (finger 0 is also the primary button)", touch);
DW_DRIVER_COMMAND("drag", "path [mouse_x=0] [frames=1]", "drags an object by mouse_x per frame for some frames",
                  drag);
DW_DRIVER_COMMAND("type", "path [text] [backspace]", "erases then types into an input field", type);
DW_DRIVER_COMMAND("object", "path", "whether it exists; name, tag, active, position, rotation, text, components",
                  object);
DW_DRIVER_COMMAND("field", "path field [component]", "the value of a script's field", field);
DW_DRIVER_COMMAND("list", "[path]", "the children of an object (none given: the scene's roots)", list);
DW_DRIVER_COMMAND("find", "script", "the objects that carry a script", find);
// The lambdas here need the explicit json return type, since a return type cannot be deduced from
// a braced list.
DW_DRIVER_COMMAND("log", "", "the log lines written since the last log",
                  [](Driver& d, const DriverArgs&) -> json { return {{"lines", d.engine().log().take()}}; });
DW_DRIVER_COMMAND("scenes", "", "the scenes there are",
                  [](Driver& d, const DriverArgs&) -> json { return {{"scenes", d.engine().sceneNames()}}; });
DW_DRIVER_COMMAND("state", "", "scene, frame, time, time scale, cursor, objects, routines, loads, notices", state);
DW_DRIVER_COMMAND("flush", "", "writes the store to its file now", [](Driver& d, const DriverArgs&) -> json {
    if (!d.host().save()) throw DriverError("the save could not be written: " + d.store().status().reason);
    return {};
});
DW_DRIVER_COMMAND("quit", "", "ends the driver after this answer", [](Driver& d, const DriverArgs&) -> json {
    // Only sets the flag that quitRequested() returns, so handle still builds the answer to this
    // command.
    d.requestQuit();
    return {};
});
DW_DRIVER_COMMAND("help", "", "every command with its arguments", help);

}  // namespace dw
