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
//         { "type": "uirank", "lugar": 1, "scoretx": "Canvas/Score" } ] },
//     { "name": "Enemy1", "template": "bullet", "position": [1, 0, 2] }
//   ]
// }
//
// An object: "name", "tag", "active", "position", "rotation" (Euler degrees),
// "scale", "components" (each with "type" and its fields), "children", and
// "template" to place a copy of a template. Object fields name objects by path
// from the scene's roots ("Canvas/Score"); inside a template, by a path from the
// template's root starting with "." ("./Body/Head"). Objects nest at most 100
// levels deep, a template's own levels included. Each field's type reads its
// own format (engine/data/field_codec.h): "[x, y]" for 2-D values, "[x, y, width,
// height]" for rectangles, names for choices ("shape": "capsule"); a number a
// 32-bit field cannot hold (1e39, 2^31) is an error, never rounded. Any error
// fails the whole load with one message naming the file, the object path and
// the field.
//
// A copy of a template (an object with "template") takes the template's name
// unless it has its own, and may change what it copies:
//
//   { "name": "Fighter07", "template": "fighter", "position": [0, 0, 4],
//     "KitCharacter": { "moveSpeed": 1.4 },
//     "overrides": {
//       "Gun":    { "position": [0.3, 1.3, 0.45], "Weapon": { "kind": "largeGun", "damage": 26 } },
//       "Bodies": { "children": [ { "name": "Body0", "template": "body" } ] } } }
//
// Its own "tag", "active", "position", "rotation" and "scale" replace the
// template's, its "components" and "children" are added after the template's,
// and any other key names a component of the copy's root (the first of that
// type) and sets the fields it lists (a list value replaces the whole list). "overrides" does the same for
// the objects below, each keyed by its path in the template: placement keys,
// component keys, and "children" to add. A path the template does not have, a
// component the object does not carry and a field the component does not know
// are errors. A template may itself be such a copy ("templates": { "Fighter07":
// { "template": "fighter", ... } }); each template is its own object tree, and
// its copies are built from it, not from its definition.
#include <memory>
#include <string>

#include "engine/core/scene.h"

namespace dw {

std::unique_ptr<Scene> loadSceneFile(Engine& engine, const std::string& name, std::string& error);
std::unique_ptr<Scene> buildSceneFromText(Engine& engine, const std::string& name,
                                          const std::string& fileLabel, const std::string& text,
                                          std::string& error);

} // namespace dw
