#include "engine/data/scene_loader.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/data/json_reader.h"
#include "engine/core/scene_builder.h"
#include "engine/data/read_file.h"

namespace dw {

using json = nlohmann::json;

namespace {

struct LoadError {
    std::string message;
};

// Deeper object trees are refused: every walk over a tree recurses per level.
constexpr int kMaxDepth = 100;

bool validName(const std::string& n) {
    if (n.empty() || n.size() > 128) return false;
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) return false;
    return n.find("..") == std::string::npos;
}

// Far above any scene we ship (the largest is a few hundred KiB); a file past it is a mistake.
constexpr size_t kMaxSceneBytes = 64u << 20;

json parseOrThrow(const std::string& label, const std::string& text) {
    json doc;
    if (readPlainJson(text, doc)) return doc;
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        // The library's message carries line and column; the file name is ours to add.
        std::string what = e.what();
        auto pos = what.find("parse error");
        throw LoadError{label + ": syntax error: " + (pos == std::string::npos ? what : what.substr(pos))};
    }
}

// Parsed content files, kept while unchanged on disk (same time and size): a
// scene opened again (each match, each return to the menu) and the templates
// every scene shares are read and parsed once. Bounded by the source bytes
// kept; the least recently used go first.
class ParsedFiles {
public:
    static ParsedFiles& instance() {
        static ParsedFiles files;
        return files;
    }
    // Null when the file cannot be read (`read` and `problem` say why); a bad
    // document throws LoadError.
    std::shared_ptr<const json> get(const std::filesystem::path& p, const std::string& label, FileRead& read,
                                    std::string& problem) {
        read = FileRead::Ok;
        std::error_code ec;
        auto time = std::filesystem::last_write_time(p, ec);
        uintmax_t size = ec ? 0 : std::filesystem::file_size(p, ec);
        std::string key = p.string();
        std::lock_guard<std::mutex> lock(m_);
        if (!ec)
            if (auto it = docs_.find(key); it != docs_.end() && it->second.time == time && it->second.size == size) {
                it->second.used = ++clock_;
                return it->second.doc;
            }
        std::string text;
        read = readWholeFile(p, kMaxSceneBytes, text, problem);
        if (read != FileRead::Ok) return nullptr;
        auto doc = std::make_shared<const json>(parseOrThrow(label, text));
        if (ec || text.size() != size) return doc;  // changing while read: not kept
        if (auto it = docs_.find(key); it != docs_.end()) {
            bytes_ -= it->second.size;
            docs_.erase(it);
        }
        while (!docs_.empty() && bytes_ + size > kBudget) {
            auto oldest = docs_.begin();
            for (auto it = docs_.begin(); it != docs_.end(); ++it)
                if (it->second.used < oldest->second.used) oldest = it;
            bytes_ -= oldest->second.size;
            docs_.erase(oldest);
        }
        if (size <= kBudget) {
            docs_[key] = {time, size, doc, ++clock_};
            bytes_ += size;
        }
        return doc;
    }

private:
    static constexpr uintmax_t kBudget = 1u << 20;
    struct Doc {
        std::filesystem::file_time_type time;
        uintmax_t size;
        std::shared_ptr<const json> doc;
        uint64_t used;
    };
    std::mutex m_;
    std::unordered_map<std::string, Doc> docs_;
    uintmax_t bytes_ = 0;
    uint64_t clock_ = 0;
};

// Builds objects and sets fields. Templates are built (and their fields set)
// on first use; a template may refer only inside itself.
class Builder final : public FieldReader {
public:
    Builder(Engine& e, Scene& s, std::string label, const json& doc)
        : engine_(e), scene_(s), label_(std::move(label)), doc_(doc) {}

    void build() {
        if (!doc_.is_object()) throw LoadError{label_ + ": the file must hold a JSON object"};
        for (auto it = doc_.begin(); it != doc_.end(); ++it)
            if (it.key() != "objects" && it.key() != "templates" && it.key() != "comment")
                throw LoadError{label_ + ": unknown top-level key '" + it.key() + "'"};
        if (doc_.contains("templates") && !doc_["templates"].is_object())
            throw LoadError{label_ + ": \"templates\" must be an object of name: object"};
        auto objs = doc_.find("objects");
        if (objs == doc_.end()) return;
        if (!objs->is_array()) throw LoadError{label_ + ": \"objects\" must be a list"};
        std::vector<Pending> pending;
        for (auto& o : *objs) buildObject(o, nullptr, "", label_, nullptr, pending, false, 0);
        resolveAll(pending, nullptr);
    }

private:
    struct Pending {
        Component* comp;
        const json* def;
        std::string objectPath;
        std::string file;
        bool partial;  // an override: sets only the fields it names
    };

    Engine& engine_;
    Scene& scene_;
    std::string label_;
    const json& doc_;
    std::unordered_map<std::string, std::shared_ptr<SceneObject>> templates_;
    std::set<std::string> building_;
    std::vector<std::shared_ptr<SceneObject>> templateObjects_;  // owners of template trees

    [[noreturn]] void fail(const std::string& file, const std::string& path, const std::string& what) {
        throw LoadError{file + ": object '" + path + "': " + what};
    }

    // An object's position, rotation or scale: [x, y] or [x, y, z] (z 0).
    Vec3 transformValue(const json& v, const std::string& file, const std::string& path, const char* key,
                        const char* what) {
        const std::string name = std::string("\"") + key + "\"";
        if (!v.is_array() || v.size() < 2 || v.size() > 3) fail(file, path, name + " must be " + what);
        float n[3] = {0, 0, 0};
        for (size_t i = 0; i < v.size(); ++i) {
            NumberFit fit = fitFloat(v[i], n[i]);
            if (fit == NumberFit::NotANumber) fail(file, path, name + " must be " + what);
            if (fit != NumberFit::Ok) fail(file, path, name + ": " + v[i].dump() + " does not fit a 32-bit float");
        }
        return {n[0], n[1], n[2]};
    }

    // Returns the built object; `templateRoot` is non-null inside a template.
    SceneObject* buildObject(const json& def, SceneObject* parent, const std::string& parentPath,
                             const std::string& file, SceneObject* templateRoot,
                             std::vector<Pending>& pending, bool inTemplate, int depth,
                             const std::string& defaultName = {}) {
        if (!def.is_object()) fail(file, parentPath.empty() ? "(root)" : parentPath, "an object must be a JSON object");
        // The builder recurses per level: a bound keeps a hostile file off the stack's end.
        if (depth >= kMaxDepth)
            fail(file, parentPath, "objects nested deeper than " + std::to_string(kMaxDepth) + " levels");
        std::string name = def.value("name", defaultName);
        if (name.empty() && def.contains("template") && def["template"].is_string())
            name = def["template"].get<std::string>();
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        if (name.empty()) fail(file, path.empty() ? "(unnamed)" : path, "an object needs a \"name\"");
        if (name.find('/') != std::string::npos) fail(file, path, "a name may not hold '/'");
        // A copy of a template may also name components of its own root (see overrideFields).
        if (!def.contains("template"))
            for (auto it = def.begin(); it != def.end(); ++it)
                if (!objectKeys().count(it.key())) fail(file, path, "unknown key '" + it.key() + "'");
        if (def.contains("overrides") && !def.contains("template"))
            fail(file, path, "\"overrides\" change a copy of a template: the object needs a \"template\"");

        SceneObject* obj = nullptr;
        std::string tname;
        size_t firstAdopted = SceneBuilder::objectCount(scene_);
        if (def.contains("template")) {
            if (!def["template"].is_string()) fail(file, path, "\"template\" must be a template name");
            tname = def["template"].get<std::string>();
            auto proto = templateNamed(tname, file, path);
            if (depth + templateHeights_[proto.get()] > kMaxDepth)
                fail(file, path, "objects nested deeper than " + std::to_string(kMaxDepth) +
                                     " levels (with template '" + tname + "')");
            std::vector<std::shared_ptr<SceneObject>> owned;
            auto root = cloneTree(*proto, &scene_, owned);
            for (auto& o : owned) place(o, inTemplate);
            obj = root.get();
            obj->name = name;
            if (parent) obj->setParent(parent, false);
        } else {
            auto o = std::make_shared<SceneObject>(name, &scene_);
            place(o, inTemplate);
            obj = o.get();
            if (parent) obj->setParent(parent, false);
        }
        if (!templateRoot && inTemplate) templateRoot = obj;
        if (!tname.empty()) {
            overrideFields(def, objectKeys(), *obj, tname, path, file, pending);
            if (def.contains("overrides"))
                applyOverrides(def["overrides"], *obj, tname, path, file, templateRoot, pending, inTemplate, depth);
        }
        applyObjectKeys(def, *obj, file, path);
        if (def.contains("components")) {
            const json& comps = def["components"];
            if (!comps.is_array()) fail(file, path, "\"components\" must be a list");
            for (auto& c : comps) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    fail(file, path, "each component needs a \"type\"");
                std::string ctype = c["type"].get<std::string>();
                const ComponentType* t = ComponentRegistry::instance().find(ctype);
                if (!t) fail(file, path, "unknown component type '" + ctype + "'");
                auto comp = t->create();
                Component* raw = attach(*obj, std::move(comp), t);
                pending.push_back({raw, &c, path, file, false});
            }
        }
        if (def.contains("children")) {
            const json& kids = def["children"];
            if (!kids.is_array()) fail(file, path, "\"children\" must be a list");
            for (auto& k : kids) buildObject(k, obj, path, file, templateRoot, pending, inTemplate, depth + 1);
        }
        // Overrides add children after the copied objects: keep the scene's order the tree's.
        if (!tname.empty() && !inTemplate) SceneBuilder::inTreeOrder(scene_, firstAdopted, *obj);
        return obj;
    }

    static const std::set<std::string>& objectKeys() {
        static const std::set<std::string> keys{"name", "tag", "active", "position", "rotation", "scale",
                                                "components", "children", "template", "overrides", "comment"};
        return keys;
    }
    static const std::set<std::string>& overrideKeys() {
        static const std::set<std::string> keys{"tag", "active", "position", "rotation", "scale", "children",
                                                "comment"};
        return keys;
    }

    // Every key of `change` outside `keys` names a component `target` carries
    // and holds the fields to set on it.
    void overrideFields(const json& change, const std::set<std::string>& keys, SceneObject& target,
                        const std::string& tname, const std::string& where, const std::string& file,
                        std::vector<Pending>& pending) {
        for (auto k = change.begin(); k != change.end(); ++k) {
            const std::string& key = k.key();
            if (keys.count(key)) continue;
            if (!ComponentRegistry::instance().find(key))
                fail(file, where, "'" + key + "' is neither an object key nor a component type");
            Component* found = nullptr;
            for (auto& have : target.components())
                if (have->type().name == key) { found = have.get(); break; }
            if (!found) fail(file, where, "no component '" + key + "' here in template '" + tname + "'");
            if (!k.value().is_object()) fail(file, where, "component '" + key + "': expected an object of field: value");
            pending.push_back({found, &k.value(), where, file, true});
        }
    }

    // The keys an object definition and an override share.
    void applyObjectKeys(const json& def, SceneObject& obj, const std::string& file, const std::string& path) {
        if (def.contains("tag")) {
            if (!def["tag"].is_string()) fail(file, path, "\"tag\" must be text");
            obj.tag = def["tag"].get<std::string>();
        }
        if (def.contains("active")) {
            if (!def["active"].is_boolean()) fail(file, path, "\"active\" must be true or false");
            obj.setActive(def["active"].get<bool>());
        }
        if (def.contains("position"))
            obj.setLocalPosition(transformValue(def["position"], file, path, "position", "[x, y, z]"));
        if (def.contains("rotation"))
            obj.setLocalEulerAngles(transformValue(def["rotation"], file, path, "rotation", "[x, y, z] in degrees"));
        if (def.contains("scale")) {
            const json& s = def["scale"];
            float k = 0;
            if (!s.is_number()) obj.setLocalScale(transformValue(s, file, path, "scale", "[x, y, z] or a number"));
            else if (fitFloat(s, k) == NumberFit::Ok) obj.setLocalScale(Vec3::one() * k);
            else fail(file, path, "\"scale\": " + s.dump() + " does not fit a 32-bit float");
        }
    }

    // Per-instance overrides of a copy of template `tname`: each names an object
    // below the copy by its path and holds what changes there. Every target is
    // found before any is changed, so an override reaches only objects that
    // came from the template.
    void applyOverrides(const json& overrides, SceneObject& copy, const std::string& tname,
                        const std::string& path, const std::string& file, SceneObject* templateRoot,
                        std::vector<Pending>& pending, bool inTemplate, int depth) {
        if (!overrides.is_object())
            fail(file, path, "\"overrides\" must be an object of path: changes");
        std::vector<std::pair<SceneObject*, std::string>> targets;
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            const std::string& rel = it.key();
            if (rel.empty() || rel[0] == '.')
                fail(file, path, "overrides: '" + rel + "': name objects below the copy by their path in the "
                                 "template (the copy's own keys change its root)");
            SceneObject* target = copy.findChild(rel);
            if (!target) fail(file, path, "overrides: template '" + tname + "' has no object '" + rel + "'");
            targets.emplace_back(target, path + "/" + rel);
        }
        size_t i = 0;
        for (auto it = overrides.begin(); it != overrides.end(); ++it, ++i) {
            const json& change = it.value();
            SceneObject& target = *targets[i].first;
            const std::string& where = targets[i].second;
            if (!change.is_object()) fail(file, where, "an override must be a JSON object");
            applyObjectKeys(change, target, file, where);
            overrideFields(change, overrideKeys(), target, tname, where, file, pending);
            if (change.contains("children")) {
                const json& kids = change["children"];
                if (!kids.is_array()) fail(file, where, "\"children\" must be a list");
                // Below the copy by the levels of its path.
                const int below = depth + 1 + static_cast<int>(std::count(it.key().begin(), it.key().end(), '/')) + 1;
                for (auto& k : kids) buildObject(k, &target, where, file, templateRoot, pending, inTemplate, below);
            }
        }
    }

    void place(const std::shared_ptr<SceneObject>& o, bool inTemplate) {
        if (inTemplate) {
            templateObjects_.push_back(o);
            SceneBuilder::keepTemplateObject(scene_, o);
            markTemplate(*o, true);
        } else {
            markTemplate(*o, false);
            adoptInto(o);
        }
    }

    // Access to private members through the builder's friend.
    static void markTemplate(SceneObject& o, bool t);
    static Component* attach(SceneObject& o, std::unique_ptr<Component> c, const ComponentType* t);
    void adoptInto(const std::shared_ptr<SceneObject>& o);

    // `where` leads the messages about the name itself (the field that gives it).
    std::shared_ptr<SceneObject> templateNamed(const std::string& name, const std::string& file,
                                               const std::string& path, const std::string& where = "") {
        if (auto it = templates_.find(name); it != templates_.end()) return it->second;
        if (building_.count(name)) fail(file, path, where + "template '" + name + "' contains itself");
        const json* def = nullptr;
        std::string tfile = label_;
        if (doc_.contains("templates") && doc_["templates"].contains(name)) {
            def = &doc_["templates"][name];
        } else {
            if (!validName(name)) fail(file, path, where + "bad template name '" + name + "'");
            auto p = engine_.contentDir() / "templates" / (name + ".json");
            tfile = "templates/" + name + ".json";
            FileRead r;
            std::string problem;
            auto doc = ParsedFiles::instance().get(p, tfile, r, problem);
            if (r == FileRead::Missing) fail(file, path, where + "no template named '" + name + "'");
            if (!doc) fail(file, path, where + "template '" + name + "': " + problem);
            externalDocs_.push_back(std::move(doc));
            def = externalDocs_.back().get();
        }
        building_.insert(name);
        std::vector<Pending> pending;
        size_t first = templateObjects_.size();
        SceneObject* root = buildObject(*def, nullptr, "", tfile, nullptr, pending, true, 0, name);
        resolveAll(pending, root);
        building_.erase(name);
        std::shared_ptr<SceneObject> rootPtr;
        for (size_t i = first; i < templateObjects_.size(); ++i)
            if (templateObjects_[i].get() == root) rootPtr = templateObjects_[i];
        templates_[name] = rootPtr;
        templateHeights_[root] = height(*root);
        registerTemplate(name, rootPtr);
        return rootPtr;
    }
    void registerTemplate(const std::string& name, const std::shared_ptr<SceneObject>& root);
    // Levels of a built tree (bounded by kMaxDepth, so the recursion is too).
    static int height(const SceneObject& o) {
        int h = 0;
        for (const SceneObject* c : o.children()) h = std::max(h, height(*c));
        return h + 1;
    }
    std::unordered_map<const SceneObject*, int> templateHeights_;
    std::vector<std::shared_ptr<const json>> externalDocs_;

    SceneObject* resolvePath(const json& v, SceneObject* templateRoot) {
        if (v.is_null()) return nullptr;
        if (!v.is_string()) fail("expected an object path");
        const std::string& p = v.get_ref<const std::string&>();
        if (p.empty()) return nullptr;
        SceneObject* found = nullptr;
        if (p == "." || p.rfind("./", 0) == 0) {
            if (!templateRoot) fail("'" + p + "' is relative, but only templates may use relative paths");
            found = p == "." ? templateRoot : templateRoot->findChild(p.substr(2));
        } else {
            if (templateRoot) fail("a template may refer only inside itself ('./...'), not to '" + p + "'");
            found = scene_.findPath(p);
        }
        if (!found) fail("no object at '" + p + "'");
        return found;
    }

    void resolveAll(std::vector<Pending>& pending, SceneObject* templateRoot) {
        for (auto& p : pending) resolve(p, templateRoot);
    }

    // The field being read, for the codecs' questions and the loader's messages.
    struct Reading {
        const Pending* pending = nullptr;
        const FieldInfo* field = nullptr;
        SceneObject* templateRoot = nullptr;
    } reading_;

    std::string fieldPrefix() const {
        return "component '" + reading_.pending->comp->type().name + "': field '" + reading_.field->name + "': ";
    }
    [[noreturn]] void fail(const std::string& what) override {
        fail(reading_.pending->file, reading_.pending->objectPath, fieldPrefix() + what);
    }
    [[noreturn]] void expected() override { fail("expected " + reading_.field->kind()); }
    SceneObject* object(const json& path) override { return resolvePath(path, reading_.templateRoot); }
    TemplateRef templateNamed(const std::string& name) override {
        return TemplateRef{templateNamed(name, reading_.pending->file, reading_.pending->objectPath, fieldPrefix()),
                           name};
    }

    void resolve(const Pending& p, SceneObject* templateRoot) {
        // A template field builds its template, whose fields are read in turn.
        const Reading outer = reading_;
        const ComponentType& t = p.comp->type();
        const std::string& file = p.file;
        const std::string& path = p.objectPath;
        for (auto& f : t.fields)
            if (f.required && !p.partial && !p.def->contains(f.name))
                fail(file, path, "component '" + t.name + "': field '" + f.name + "' is required");
        for (auto it = p.def->begin(); it != p.def->end(); ++it) {
            const std::string& key = it.key();
            if (key == "type" || key == "comment") continue;
            const FieldInfo* f = t.field(key);
            if (!f) fail(file, path, "component '" + t.name + "': unknown field '" + key + "'");
            reading_ = {&p, f, templateRoot};
            void* value = f->address(*p.comp);
            f->read(it.value(), value, *this);
            if (f->required && f->empty && f->empty(value)) fail("is required and may not be empty");
        }
        reading_ = outer;
    }
};

}  // namespace

namespace {
void Builder::markTemplate(SceneObject& o, bool t) { SceneBuilder::markTemplate(o, t); }
Component* Builder::attach(SceneObject& o, std::unique_ptr<Component> c, const ComponentType* t) {
    return SceneBuilder::attach(o, std::move(c), t);
}
void Builder::adoptInto(const std::shared_ptr<SceneObject>& o) { SceneBuilder::adopt(scene_, o); }
void Builder::registerTemplate(const std::string& name, const std::shared_ptr<SceneObject>& root) {
    SceneBuilder::addTemplate(scene_, name, root);
}
}  // namespace

namespace {
std::unique_ptr<Scene> buildScene(Engine& engine, const std::string& name, const std::string& fileLabel,
                                  const std::function<std::shared_ptr<const json>()>& parse, std::string& error) {
    try {
        std::shared_ptr<const json> doc = parse();
        auto scene = std::make_unique<Scene>(name, &engine);
        Builder b(engine, *scene, fileLabel, *doc);
        b.build();
        return scene;
    } catch (const LoadError& e) {
        error = e.message;
    } catch (const std::exception& e) {
        error = fileLabel + ": " + e.what();
    }
    return nullptr;
}
}  // namespace

std::unique_ptr<Scene> buildSceneFromText(Engine& engine, const std::string& name, const std::string& fileLabel,
                                          const std::string& text, std::string& error) {
    return buildScene(engine, name, fileLabel,
                      [&] { return std::make_shared<const json>(parseOrThrow(fileLabel, text)); }, error);
}

std::unique_ptr<Scene> loadSceneFile(Engine& engine, const std::string& name, std::string& error) {
    if (!validName(name)) {
        error = "no scene named '" + name + "'";
        return nullptr;
    }
    auto p = engine.sceneFile(name);
    const std::string label = "scenes/" + name + ".json";
    return buildScene(engine, name, label, [&] {
        FileRead r;
        std::string problem;
        auto doc = ParsedFiles::instance().get(p, label, r, problem);
        if (r == FileRead::Missing) throw LoadError{"no scene named '" + name + "' (looked for " + p.string() + ")"};
        if (!doc) throw LoadError{"scene '" + name + "': " + problem};
        return doc;
    }, error);
}

} // namespace dw
