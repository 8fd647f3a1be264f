#pragma once
// Scene files: JSON under content/scenes/<name>.json, templates under
// content/templates/<name>.json or in the scene's own "templates" section.
//
// {
//   "templates": { "bullet": { "name": "bullet", "components": [ ... ] } },
//   "objects": [
//     { "name": "Canvas", "children": [
//         { "name": "Score", "components": [ { "type": "Text", "text": "0" } ] } ] },
//     { "name": "Game", "components": [
//         { "type": "waves", "pontos": "Canvas/Score", "inimigo": "bullet" } ] },
//     { "name": "Enemy1", "template": "bullet", "position": [1, 0, 2] }
//   ]
// }
//
// An object: "name", "tag", "active", "position", "rotation" (Euler degrees),
// "scale", "components" (each with "type" and its fields), "children", and
// "template" to place a copy of a template. Object fields name objects by path
// from the scene's roots ("Canvas/Score"); inside a template, by a path from the
// template's root starting with "." ("./Body/Head"). Any error fails the whole
// load with one message naming the file, the object path and the field.
//
// A copy of a template takes the template's name unless it has its own; its
// "components" and "children" are added after the template's, and its other
// keys replace the template's values. "overrides" change the copy's own objects
// before that, each keyed by its path in the template ("." for the copy itself):
//
//   { "name": "Fighter07", "template": "fighter",
//     "overrides": {
//       ".":   { "components": [ { "type": "KitCharacter", "moveSpeed": 1.4 } ] },
//       "Gun": { "position": [0.3, 1.3, 0.45],
//                "components": [ { "type": "Weapon", "kind": 2, "damage": 26 } ] },
//       "Bodies": { "children": [ { "name": "Body0", "template": "body" } ] } } }
//
// An override holds "tag", "active", "position", "rotation", "scale" (replaced),
// "components" (each sets the named fields of the object's first component of
// that "type"; a list value replaces the whole list) and "children" (added after
// the template's). A path the template does not have, a component the object
// does not carry and a field the component does not know are errors. A template
// may itself be a copy of another with overrides ("templates": { "Fighter07":
// { "template": "fighter", ... } }); each such template is its own object tree.
#include <memory>
#include <string>

#include "engine/scene.h"

namespace dw {

std::unique_ptr<Scene> loadSceneFile(Engine& engine, const std::string& name, std::string& error);
std::unique_ptr<Scene> buildSceneFromText(Engine& engine, const std::string& name,
                                          const std::string& fileLabel, const std::string& text,
                                          std::string& error);

} // namespace dw
