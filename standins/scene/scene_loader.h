// Reads real model files into the neutral scene.
#pragma once

#include "scene.h"

#include <stdexcept>
#include <string>

namespace standin {

// A model file that cannot be read; the message names the file and the reader's reason.
class SceneLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a model file in any format the importer knows into a scene in the host's Z-up space. Polygons are
// triangulated, points and lines left out, and nodes left without triangles are not part of the scene. Nodes that
// use the same source meshes share one SceneMesh. Names are taken as UTF-8; invalid bytes become U+FFFD.
Scene loadScene(const std::string& path);

} // namespace standin
