// The converter core's scene walk: describes every node of a scene to the connector through its exported functions
// only, as the converter core does with a host scene. Later the plug-in links this against the shared connector.
#pragma once

#include "scene.h"

#include "vexo_plugin.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// The axis order sent with every triangle batch. The host is right-handed with Z up, the renderer left-handed with
// Z up: exchanging X and Y (order 2, yxz) turns one into the other. It is the "X/Y" coordinate switch, the host
// link's default coordinate mode. Node matrices get the same exchange (see toRendererAxes).
constexpr int32_t hostToRendererOrder = 2;

// What one walk sent.
struct WalkSummary {
    size_t nodes = 0;      // nodes described with their triangles
    size_t duplicates = 0; // nodes sent as duplicates of an earlier node with the same mesh
    size_t batches = 0;    // triangle batches, one per material of each described node
    size_t triangles = 0;  // triangles in those batches
};

// A host matrix in the renderer's axes: P M P^-1 for the exchange P of hostToRendererOrder, so that a position
// exchanged by the connector and placed by this matrix lands where the host shows it, seen in the renderer's axes.
Matrix4 toRendererAxes(const Matrix4& host);

// Describes every node with geometry: begin (with the largest material's triangle count as hint), one batch per
// material, end. A node whose mesh an earlier node of this walk described is sent as a duplicate of that node. Node
// names are made unique and non-empty on the way (a clash gets " 2", " 3", ... appended): the connector ignores a
// node without a name, and nodes whose names agree once "_" is read as "@" would overwrite each other's meshes.
// Throws std::length_error for a material of 2^31 triangles or more, before the node is begun.
WalkSummary describeScene(VexoHandle session, const Scene& scene);

// The names describeScene gives the nodes it sends, in the order it sends them: one per node with geometry, whether
// described or sent as a duplicate.
std::vector<std::u16string> connectorNodeNames(const Scene& scene);

} // namespace standin
