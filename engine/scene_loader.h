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
#include <memory>
#include <string>

#include "engine/scene.h"

namespace dw {

std::unique_ptr<Scene> loadSceneFile(Engine& engine, const std::string& name, std::string& error);
std::unique_ptr<Scene> buildSceneFromText(Engine& engine, const std::string& name,
                                          const std::string& fileLabel, const std::string& text,
                                          std::string& error);

} // namespace dw
