// The adjustments made to a model around a transfer, and their undoing.
#include "transfer_preparation.h"

#include "geometry.h"
#include "session.h"

#include <cmath>
#include <string>
#include <unordered_set>

namespace vexo {
namespace {

constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr const char16_t* kBakedMeshPrefix = u"@vexofix@";
constexpr const char16_t* kCarrierIdText = u"@vexo@gen@";

// Limits of a matrix the renderer takes as it is: axes perpendicular to within this dot product, and each axis
// between these lengths, both ends included.
constexpr float kMaxAxisDot = 1e-5f;
constexpr float kMinAxisLength = 0.001f;
constexpr float kMaxAxisLength = 100.0f;

constexpr float kFirstCarrierOffset = 0.00512052f;
constexpr float kMinCarrierOffset = 0.002f;

// True when the matrix's upper 3x3 part has perpendicular axes of acceptable length. Computed in single
// precision in exactly this order, so the thresholds fall where they always have. A NaN or infinite axis element
// fails; the translation is never read.
bool hasAcceptableAxes(const Matrix& m) {
    const float d01 = std::fabs((m[1] * m[5] + m[0] * m[4]) + m[2] * m[6]);
    const float d02 = std::fabs((m[9] * m[1] + m[8] * m[0]) + m[10] * m[2]);
    const float d12 = std::fabs((m[9] * m[5] + m[8] * m[4]) + m[10] * m[6]);
    const float l0 = std::sqrt((m[1] * m[1] + m[0] * m[0]) + m[2] * m[2]);
    const float l1 = std::sqrt((m[5] * m[5] + m[4] * m[4]) + m[6] * m[6]);
    const float l2 = std::sqrt((m[8] * m[8] + m[9] * m[9]) + m[10] * m[10]);
    auto inRange = [](float length) { return length >= kMinAxisLength && length <= kMaxAxisLength; };
    return d01 < kMaxAxisDot && d02 < kMaxAxisDot && d12 < kMaxAxisDot && inRange(l0) && inRange(l1) && inRange(l2);
}

// A coordinate at least 0.002 away from x, however coarse the float spacing near x: the step doubles, accumulating,
// until the gap is reached. NaN and infinite coordinates stop at once.
float carrierOffset(float x) {
    float step = kFirstCarrierOffset;
    float v = x + step;
    while (v - x < kMinCarrierOffset) {
        step *= 2;
        v += step;
    }
    return v;
}

std::u16string decimal(uint32_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

void VexoSync::prepareTransfer(SceneContext& context) {
    context.applyPendingDeletions();
}

void VexoSync::fixInstanceTransforms(SceneContext& context, Model& model) {
    uint32_t baked = 0;
    const auto snapshot = model.instances();
    for (const auto& instance : snapshot) {
        const Matrix& m = instance->matrix;
        if (VexoModelUtils::isIdentity(m) || hasAcceptableAxes(m))
            continue;
        const Mesh& mesh = *instance->mesh;
        // A mesh whose arrays were replaced without validation may hold incomplete triples; the transforms would
        // not cover them, and no valid mesh could be made from it. Such an instance is sent as it is.
        if (!Model::isValidMesh(mesh.vertices, mesh.normals, mesh.uvs))
            continue;
        const std::u16string name = kBakedMeshPrefix + decimal(baked++) + mesh.name;
        if (model.hasMesh(name))
            continue; // the instance keeps its own mesh rather than be left with none
        std::vector<float> normals;
        if (mesh.normals.size() >= 3)
            normals = VexoModelUtils::calcWorldNormal(mesh.normals, m.data());
        Mesh* world = model.addFixedMesh(name, VexoModelUtils::calcWorldVertex(mesh.vertices, m.data()),
                                         std::move(normals), mesh.uvs, mesh.faceBytes, mesh.indices);
        if (!world)
            continue;
        context.bakeInstance(*instance, world);
    }
}

Mesh* VexoSync::addCarrierTriangle(SceneContext&, Model& model) {
    float x = 0, y = 0, z = 0;
    if (!model.instances().empty()) {
        const std::vector<float>& first = model.instances().front()->mesh->vertices;
        if (first.size() >= 3) {
            x = first[0];
            y = first[1];
            z = first[2];
        }
    }
    const float x1 = carrierOffset(x);
    const float y1 = carrierOffset(y);
    const std::vector<float> vertices = {x, y, z, x1, y, z, x, y1, z};
    const std::vector<float> normals = {1, 0, 0, 1, 0, 0, 1, 0, 0};
    const std::vector<float> uvs = {1, 0, 1, 0, 1, 0};
    const std::u16string name = Model::carrierMeshName;
    if (!model.hasMesh(name))
        model.addMeshArrays(name, vertices, normals, uvs, {}, {0, 1, 2});
    else
        model.replaceMeshData(vertices, normals, uvs, {}, {0, 1, 2});
    return model.findMesh(name);
}

void VexoSync::addMaterialCarrier(SceneContext& context, Model& model, const std::shared_ptr<IVexoMaterial>& material,
                                  const Mesh& carrier) {
    const Matrix matrix = model.instances().empty() ? kIdentity : model.instances().front()->matrix;
    // Recorded as soon as it is in the model, or not added at all: a carrier the undo cannot find would stay.
    context.reserveGeneratedInstance();
    const InstanceId id = model.addInstanceOf(carrier.name, material->name(), matrix, kCarrierIdText);
    context.addGeneratedInstance(id);
}

void VexoSync::removeGeneratedInstances(SceneContext& context, Model& model) {
    // Without allocating, so that the undo of a failed send always takes the carriers out again. They are the tail
    // of the list; a stable removal keeps everything before them in order.
    context.sortGeneratedInstances();
    model.removeSortedInstances(context.generatedInstances());
    context.forgetGeneratedInstances();
}

} // namespace vexo
