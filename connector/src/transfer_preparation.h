// The adjustments made to a model around every transfer, and their undoing: pending deletions; instances whose
// matrix the renderer cannot take are baked into world-space meshes (and restored after); with generated material
// instances, a tiny carrier triangle and one instance of it per material, removed again after.
#pragma once

#include <memory>

namespace vexo {

class IVexoMaterial;
class Model;
struct Mesh;
class SceneContext;

namespace VexoSync {

void prepareTransfer(SceneContext& context);
void fixInstanceTransforms(SceneContext& context, Model& model);
Mesh* addCarrierTriangle(SceneContext& context, Model& model);
void addMaterialCarrier(SceneContext& context, Model& model, const std::shared_ptr<IVexoMaterial>& material,
                        const Mesh& carrier);
void removeGeneratedInstances(SceneContext& context, Model& model);

} // namespace VexoSync
} // namespace vexo
