#include "apps/driver/driver.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <fstream>
#include <sstream>

#include "engine/components.h"
#include "engine/ui.h"

namespace dw {

using json = nlohmann::json;

std::map<std::string, Driver::Handler>& Driver::extraCommands() {
    static std::map<std::string, Handler> m;
    return m;
}

Driver::Driver(DriverOptions options) : options_(std::move(options)) {
    store_ = options_.storePath.empty() ? std::make_unique<SettingsStore>()
                                        : std::make_unique<SettingsStore>(options_.storePath);
    EngineOptions eo;
    if (!options_.contentDir.empty()) eo.contentDir = options_.contentDir;
    eo.seed = options_.seed;
    engine_ = std::make_unique<Engine>(*store_, eo);
    engine_->log().echo = options_.echoLog;
}

Driver::~Driver() {
    engine_.reset();
    if (store_) store_->flush();
}

void Driver::stepFrame(float dt) {
    for (auto& [name, hook] : frameHooks) hook(*this);
    engine_->step(dt);
}

namespace {

std::string needString(const json& cmd, const char* key) {
    if (!cmd.contains(key) || !cmd[key].is_string())
        throw DriverError(std::string("'") + key + "' must be given as text");
    return cmd[key].get<std::string>();
}

json vec(Vec3 v) { return json::array({v.x, v.y, v.z}); }

Vec2 needPoint(const json& cmd) {
    if (!cmd.contains("x") || !cmd.contains("y") || !cmd["x"].is_number() || !cmd["y"].is_number())
        throw DriverError("'x' and 'y' must be numbers (pixels from the bottom-left corner)");
    return {cmd["x"].get<float>(), cmd["y"].get<float>()};
}

Scene& needScene(Driver& d) {
    if (!d.engine().scene()) throw DriverError("no scene is loaded");
    return *d.engine().scene();
}

json fieldValue(Component& c, const FieldInfo& f) {
    void* a = f.address(c);
    auto objPath = [](const ObjRef& r) -> json { return r ? json(r->path()) : json(nullptr); };
    switch (f.kind) {
        case FieldKind::Int: return *static_cast<int*>(a);
        case FieldKind::Float: return *static_cast<float*>(a);
        case FieldKind::Bool: return *static_cast<bool*>(a);
        case FieldKind::String: return *static_cast<std::string*>(a);
        case FieldKind::Vec3: return vec(*static_cast<Vec3*>(a));
        case FieldKind::Color: {
            auto& col = *static_cast<Color*>(a);
            return json::array({col.r, col.g, col.b, col.a});
        }
        case FieldKind::Object: return objPath(*static_cast<ObjRef*>(a));
        case FieldKind::ObjectList: {
            json out = json::array();
            for (auto& r : *static_cast<std::vector<ObjRef>*>(a)) out.push_back(objPath(r));
            return out;
        }
        case FieldKind::Component: {
            Component* rc = static_cast<ComponentRefBase*>(a)->getBase();
            return rc ? json(rc->object()->path()) : json(nullptr);
        }
        case FieldKind::ComponentList: {
            json out = json::array();
            for (size_t i = 0, n = f.listSize(c); i < n; ++i) {
                Component* rc = f.listAt(c, i).getBase();
                out.push_back(rc ? json(rc->object()->path()) : json(nullptr));
            }
            return out;
        }
        case FieldKind::Template: return static_cast<TemplateRef*>(a)->name;
        case FieldKind::TemplateList: {
            json out = json::array();
            for (auto& t : *static_cast<std::vector<TemplateRef>*>(a)) out.push_back(t.name);
            return out;
        }
        case FieldKind::StringList: return *static_cast<std::vector<std::string>*>(a);
        case FieldKind::IntList: return *static_cast<std::vector<int>*>(a);
        case FieldKind::FloatList: return *static_cast<std::vector<float>*>(a);
        case FieldKind::Vec3List: {
            json out = json::array();
            for (auto& v : *static_cast<std::vector<Vec3>*>(a)) out.push_back(vec(v));
            return out;
        }
        case FieldKind::Bindings: {
            json out = json::array();
            for (auto& b : *static_cast<std::vector<HandlerBinding>*>(a))
                out.push_back({{"target", objPath(b.target)}, {"method", b.method}});
            return out;
        }
    }
    return nullptr;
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
    if (auto* t = o.getComponent<Text>()) out["text"] = t->text;
    else if (auto* t3 = o.getComponent<Text3D>()) out["text"] = t3->text;
    else if (auto* in = o.getComponent<InputField>()) out["text"] = in->text;
    return out;
}

}  // namespace

SceneObject& driverObject(Driver& d, const json& cmd, const char* key) {
    std::string path = needString(cmd, key);
    SceneObject* o = needScene(d).findPath(path);
    if (!o) throw DriverError("no object at '" + path + "'");
    return *o;
}

json Driver::handle(const json& cmd) {
    try {
        if (!cmd.is_object() || !cmd.contains("cmd") || !cmd["cmd"].is_string())
            throw DriverError("a command is a JSON object with \"cmd\"");
        std::string c = cmd["cmd"].get<std::string>();
        Engine& e = *engine_;
        json out = json::object();

        if (c == "load") {
            std::string err;
            std::string name = needString(cmd, "scene");
            if (!e.loadSceneNow(name, &err)) throw DriverError(err);
            out["scene"] = name;
        } else if (c == "step") {
            if (cmd.contains("frames") && !cmd["frames"].is_number_integer())
                throw DriverError("'frames' must be a whole number from 0 to 100000000");
            long long frames = cmd.value("frames", 1LL);
            if (frames < 0 || frames > 100000000)
                throw DriverError("'frames' must be a whole number from 0 to 100000000");
            float dt = options_.frameTime;
            if (cmd.contains("dt")) {
                if (!cmd["dt"].is_number() || cmd["dt"].get<float>() <= 0 || cmd["dt"].get<float>() > 1)
                    throw DriverError("'dt' must be a number of seconds in (0, 1]");
                dt = cmd["dt"].get<float>();
            }
            // Optionally stop early once a scene other than the current one is running.
            std::string until = cmd.value("until_scene", std::string());
            long long done = 0;
            for (; done < frames; ++done) {
                stepFrame(dt);
                if (!until.empty() && e.scene() && e.scene()->name() == until) { ++done; break; }
            }
            out["frames"] = done;
        } else if (c == "wait_web") {
            // Steps frames until every web request has been answered and handed
            // over, or `seconds` of real time have passed.
            double limit = cmd.value("seconds", 15.0);
            if (!(limit > 0 && limit <= 600)) throw DriverError("'seconds' must be in (0, 600]");
            auto t0 = std::chrono::steady_clock::now();
            long long frames = 0;
            while (e.web().busy()) {
                if (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() > limit)
                    throw DriverError("web requests still unanswered after " + std::to_string(limit) + " s");
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                stepFrame(options_.frameTime);
                ++frames;
            }
            // One more frame hands the last answers to their routines.
            stepFrame(options_.frameTime);
            out["frames"] = frames + 1;
        } else if (c == "seed") {
            if (!cmd.contains("value") || !cmd["value"].is_number_unsigned())
                throw DriverError("'value' must be a non-negative whole number");
            e.random().setSeed(cmd["value"].get<uint64_t>());
        } else if (c == "get") {
            std::string key = needString(cmd, "key");
            std::string type = cmd.value("type", std::string("int"));
            out["exists"] = store_->hasKey(key);
            if (type == "int") out["value"] = store_->getInt(key);
            else if (type == "float") out["value"] = store_->getFloat(key);
            else if (type == "string") out["value"] = store_->getString(key);
            else throw DriverError("'type' must be int, float or string");
        } else if (c == "set") {
            std::string key = needString(cmd, "key");
            std::string type = cmd.value("type", std::string("int"));
            if (!cmd.contains("value")) throw DriverError("'value' is missing");
            const json& v = cmd["value"];
            if (type == "int" && v.is_number_integer()) {
                auto n = v.get<int64_t>();
                if (n < INT32_MIN || n > INT32_MAX) throw DriverError("'value' does not fit a 32-bit integer");
                store_->setInt(key, static_cast<int32_t>(n));
            } else if (type == "float" && v.is_number()) store_->setFloat(key, v.get<float>());
            else if (type == "string" && v.is_string()) store_->setString(key, v.get<std::string>());
            else throw DriverError("'type' must be int, float or string, and 'value' of that type");
        } else if (c == "press") {
            SceneObject& o = driverObject(*this, cmd);
            auto* b = o.getComponent<Button>();
            if (!b) throw DriverError("'" + o.path() + "' has no Button");
            out["pressed"] = b->click();
            e.finishPendingLoad();
            out["scene"] = e.scene() ? e.scene()->name() : "";
        } else if (c == "call") {
            SceneObject& o = driverObject(*this, cmd);
            std::string m = needString(cmd, "method");
            if (!o.callMethod(m)) throw DriverError("'" + o.path() + "' has no handler '" + m + "'");
            e.finishPendingLoad();
            out["scene"] = e.scene() ? e.scene()->name() : "";
        } else if (c == "key") {
            std::string k = needString(cmd, "key");
            std::string action = cmd.value("action", std::string("tap"));
            if (action == "down") e.input().keyDown(k);
            else if (action == "up") e.input().keyUp(k);
            else if (action == "tap") { e.input().keyDown(k); e.input().keyUp(k); }
            else throw DriverError("'action' must be down, up or tap");
        } else if (c == "axis") {
            std::string a = needString(cmd, "axis");
            if (!cmd.contains("value") || !cmd["value"].is_number()) throw DriverError("'value' must be a number");
            if (cmd.value("held", false)) e.input().setHeldAxis(a, cmd["value"].get<float>());
            else e.input().setAxis(a, cmd["value"].get<float>());
        } else if (c == "touch") {
            Vec2 p = needPoint(cmd);
            int finger = cmd.value("finger", 0);
            std::string phase = cmd.value("phase", std::string("began"));
            if (phase == "began") {
                e.input().touchBegin(finger, p);
                if (finger == 0) e.input().mouseDown(0, p);
            } else if (phase == "moved") e.input().touchMove(finger, p);
            else if (phase == "ended") {
                e.input().touchEnd(finger, p);
                if (finger == 0) e.input().mouseUp(0, p);
            } else throw DriverError("'phase' must be began, moved or ended");
        } else if (c == "drag") {
            SceneObject& o = driverObject(*this, cmd);
            e.dragTarget = ObjRef(&o);
            float dx = cmd.value("mouse_x", 0.0f);
            e.input().setAxis("Mouse X", dx);
            long long frames = cmd.value("frames", 1LL);
            for (long long i = 0; i < frames; ++i) {
                e.input().setAxis("Mouse X", dx);
                stepFrame(options_.frameTime);
            }
            e.dragTarget = {};
        } else if (c == "type") {
            SceneObject& o = driverObject(*this, cmd);
            auto* in = o.getComponent<InputField>();
            if (!in) throw DriverError("'" + o.path() + "' has no InputField");
            if (cmd.contains("backspace")) {
                int n = cmd.value("backspace", 1);
                for (int i = 0; i < n; ++i) in->backspace();
            }
            if (cmd.contains("text")) in->type(needString(cmd, "text"));
            out["text"] = in->text;
        } else if (c == "object") {
            std::string path = needString(cmd, "path");
            SceneObject* o = needScene(*this).findPath(path);
            out = o ? describeObject(*o) : json{{"exists", false}};
        } else if (c == "field") {
            SceneObject& o = driverObject(*this, cmd);
            std::string fname = needString(cmd, "field");
            std::string tname = cmd.value("component", std::string());
            for (auto& comp : o.components()) {
                if (!tname.empty() && comp->type().name != tname) continue;
                if (const FieldInfo* f = comp->type().field(fname)) {
                    out["value"] = fieldValue(*comp, *f);
                    out["component"] = comp->type().name;
                    return json{{"ok", true}, {"value", out["value"]}, {"component", out["component"]}};
                }
            }
            throw DriverError("'" + o.path() + "' has no field '" + fname + "'" +
                              (tname.empty() ? "" : " on " + tname));
        } else if (c == "list") {
            std::string path = cmd.value("path", std::string());
            json names = json::array();
            if (path.empty()) {
                for (auto* r : needScene(*this).roots()) names.push_back(r->name);
            } else {
                SceneObject& o = driverObject(*this, cmd);
                for (auto* ch : o.children()) names.push_back(ch->name);
            }
            out["children"] = names;
        } else if (c == "find") {
            std::string script = needString(cmd, "script");
            if (!ComponentRegistry::instance().find(script)) throw DriverError("no script named '" + script + "'");
            json paths = json::array();
            for (auto* comp : needScene(*this).findComponents(script)) paths.push_back(comp->object()->path());
            out["objects"] = paths;
        } else if (c == "log") {
            out["lines"] = e.log().take();
        } else if (c == "scenes") {
            out["scenes"] = e.sceneNames();
        } else if (c == "state") {
            out["scene"] = e.scene() ? e.scene()->name() : "";
            out["frame"] = e.frameCount();
            out["time"] = e.time();
            out["timeScale"] = e.timeScale();
            out["cursorLocked"] = e.input().cursorLocked;
            out["cursorVisible"] = e.input().cursorVisible;
            out["objects"] = e.scene() ? e.scene()->objectCount() : 0;
            out["routines"] = e.routines().size();
            out["pendingLoad"] = e.pendingLoad();
            out["lastLoadError"] = e.lastLoadError();
        } else if (c == "flush") {
            if (!store_->flush()) throw DriverError("the store could not be written (see stderr)");
        } else if (c == "quit") {
            quit_ = true;
        } else if (auto it = extraCommands().find(c); it != extraCommands().end()) {
            json r = it->second(*this, cmd);
            if (r.is_object()) out = r;
        } else {
            throw DriverError("unknown command '" + c + "'");
        }
        json answer{{"ok", true}};
        for (auto it = out.begin(); it != out.end(); ++it) answer[it.key()] = it.value();
        return answer;
    } catch (const DriverError& ex) {
        return json{{"ok", false}, {"error", ex.what()}};
    } catch (const json::exception& ex) {
        return json{{"ok", false}, {"error", std::string("bad argument: ") + ex.what()}};
    } catch (const std::exception& ex) {
        return json{{"ok", false}, {"error", ex.what()}};
    }
}

std::string Driver::handleLine(const std::string& line) {
    json cmd = json::parse(line, nullptr, false);
    if (cmd.is_discarded()) return json{{"ok", false}, {"error", "not a JSON object: " + line.substr(0, 80)}}.dump();
    return handle(cmd).dump();
}

}  // namespace dw
