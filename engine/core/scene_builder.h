#pragma once
// Internal: the loader's and the cloner's access to private object state.
#include <algorithm>

#include "engine/core/scene.h"

namespace dw {

class SceneBuilder {
public:
    static void markTemplate(SceneObject& o, bool t) { o.isTemplate_ = t; }
    static Component* attach(SceneObject& o, std::unique_ptr<Component> c, const ComponentType* t) {
        c->object_ = &o;
        c->type_ = t;
        Component* raw = c.get();
        o.components_.push_back(std::move(c));
        return raw;
    }
    static void adopt(Scene& s, const std::shared_ptr<SceneObject>& o) { s.adopt(o); }
    static size_t objectCount(const Scene& s) { return s.objects_.size(); }
    // Puts the objects adopted since `from` (all of `root`'s tree) in the tree's
    // order, as if the tree had been written out object by object.
    static void inTreeOrder(Scene& s, size_t from, SceneObject& root) {
        std::vector<std::shared_ptr<SceneObject>> ordered;
        std::vector<SceneObject*> stack{&root};
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            ordered.push_back(o->shared_from_this());
            for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
        }
        if (ordered.size() == s.objects_.size() - from)
            std::copy(ordered.begin(), ordered.end(), s.objects_.begin() + static_cast<std::ptrdiff_t>(from));
    }
    static void addTemplate(Scene& s, const std::string& n, const std::shared_ptr<SceneObject>& root) {
        s.templates_[n] = root;
    }
    static void keepTemplateObject(Scene& s, const std::shared_ptr<SceneObject>& o) {
        s.templateObjects_.push_back(o);
    }
    static void copyObject(const SceneObject& src, SceneObject& dst) {
        dst.tag = src.tag;
        dst.activeSelf_ = src.activeSelf_;
        dst.localPos_ = src.localPos_;
        dst.localRot_ = src.localRot_;
        dst.localScale_ = src.localScale_;
        dst.isTemplate_ = true;  // until a scene adopts it
        for (auto& c : src.components_) {
            auto copy = c->type().clone(*c);
            copy->object_ = &dst;
            copy->type_ = c->type_;
            copy->awoken_ = copy->started_ = copy->dead_ = false;
            dst.components_.push_back(std::move(copy));
        }
    }
    static void link(SceneObject& parent, SceneObject& child) {
        child.parent_ = &parent;
        parent.children_.push_back(&child);
    }
};

} // namespace dw
