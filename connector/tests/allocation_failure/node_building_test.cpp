// Building nodes when memory runs out: every allocation of a batch or of a node's end is made to fail in turn,
// through the replaceable global operator new of this program. A failed batch adds nothing, and a failed end leaves
// the model and the open node as they were.
#include "vexo_plugin.h"

#include "test_support/model_stream_reader.h"
#include "export_guard.h"
#include "failing_allocation.h"
#include "model_bytes.h"
#include "model_stream.h"
#include "session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace allocation_failure;
using namespace vexo;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kPositions[18] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0, 1, 2, 0};
const float kNormals[18] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
const float kUvs[12] = {0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1, 0};
const int32_t kIndices[6] = {0, 1, 2, 2, 1, 0};

// What the open node holds: its name, its materials and their arrays, and the ids its name has collected.
std::string openNodeOf(VexoHandle h) {
    NodeBuilder& builder = *sessionOf(h)->nodeBuilder;
    std::string out(reinterpret_cast<const char*>(builder.nodeName().data()), builder.nodeName().size() * 2);
    const auto add = [&](const auto& v) {
        out += '|';
        out.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
    };
    for (const auto& [material, mesh] : builder.gathered()) {
        add(material);
        add(mesh.name);
        add(mesh.vertices);
        add(mesh.normals);
        add(mesh.uvs);
        add(mesh.indices);
    }
    const NodeIds* ids = builder.idsOf(builder.nodeName());
    out += ids ? std::to_string(ids->size()) : "none";
    return out;
}

// A node whose end updates one existing mesh, adds two new meshes, creates one new material, reuses another,
// generates indices for two submeshes and drops the normals of one.
void describe(VexoHandle h) {
    AddMaterial(h, u"Kept", u"<Material/>");
    MaxBeginNode(h, u"N", kIdentity);
    MaxAddTriangle(h, u"Old", kPositions, nullptr, nullptr);
    MaxEndNode(h);

    MaxBeginNode(h, u"N", kIdentity);
    MaxAddTriangles(h, u"Old", 2, kPositions, kNormals, kUvs, 2);
    MaxAddTriangles(h, u"New/one", 2, kPositions, kNormals, kUvs, 1);
    MaxAddTriangles(h, u"New/one", 1, kPositions, nullptr, kUvs, 1);
    MaxAddIndexTriangles(h, u"Kept", 2, kPositions, kNormals, nullptr, 6, kIndices, 0);
}

TEST(NodeEndAllocationFailure, LeavesTheModelAndTheOpenNodeAsTheyWere) {
    VexoHandle reference = CreateSession();
    describe(reference);
    MaxEndNode(reference);
    const std::string expected = modelBytes(reference);
    DestroySession(reference);

    VexoHandle h = CreateSession();
    describe(h);
    const std::string modelBefore = modelBytes(h);
    const std::string nodeBefore = openNodeOf(h);
    NodeBuilder& builder = *sessionOf(h)->nodeBuilder;

    long failures = 0;
    for (long index = 0;; ++index) {
        arm(index);
        bool failed = false;
        try {
            builder.endNode();
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        disarm();
        if (!failed)
            break;
        ++failures;
        ASSERT_TRUE(modelBytes(h) == modelBefore) << "the model changed when allocation " << index << " failed";
        ASSERT_TRUE(openNodeOf(h) == nodeBefore) << "the open node changed when allocation " << index << " failed";
    }
    EXPECT_GT(failures, 0) << "the end allocates";
    EXPECT_TRUE(modelBytes(h) == expected) << "the end that succeeded differs from one that never failed";
    EXPECT_EQ(VexoInstanceCount(h), 4u);
    EXPECT_TRUE(builder.nodeName().empty());
    DestroySession(h);
}

// Runs `call` with each of its allocations failing in turn. A failure must leave the node as if the call had not been
// made: ending it gives the model of `prefix` and an end alone. The call that meets no failure gives the model of
// `prefix`, `call` and an end.
void failEachAllocation(const SessionStep& prefix, const SessionStep& call) {
    allocation_failure::failEachAllocation(prefix, call, [](VexoHandle h) {
        MaxEndNode(h);
        return modelBytes(h);
    });
}

TEST(NodeBatchAllocationFailure, AddsNothing) {
    float many[60 * 9], manyUvs[60 * 6];
    for (int i = 0; i < 60 * 9; ++i)
        many[i] = float(i);
    for (int i = 0; i < 60 * 6; ++i)
        manyUvs[i] = float(i) / 7;
    // A node with small batches of one material waiting to go into its arrays, and earlier batches in them.
    const auto open = [&](VexoHandle h) {
        MaxBeginNode(h, u"N", kIdentity);
        MaxAddTriangles(h, u"Big", 60, many, many, manyUvs, 2);
        for (int i = 0; i < 32; ++i)
            MaxAddTriangles(h, u"Small", 2, kPositions, kNormals, kUvs, 2);
    };
    struct Case {
        const char* what;
        std::function<void(VexoHandle)> call;
    };
    const Case cases[] = {
        {"small batch of a new material",
         [](VexoHandle h) { MaxAddTriangles(h, u"Another material", 1, kPositions, nullptr, kUvs, 5); }},
        {"small batch that fills the waiting ones",
         [](VexoHandle h) { MaxAddTriangles(h, u"Small", 2, kPositions, kNormals, nullptr, 0); }},
        {"large batch of a material with triangles",
         [&](VexoHandle h) { MaxAddTriangles(h, u"Big", 60, many, nullptr, manyUvs, 1); }},
        {"indexed batch of a new material",
         [](VexoHandle h) { MaxAddIndexTriangles(h, u"Indexed", 2, kPositions, kNormals, kUvs, 6, kIndices, 3); }},
        {"end", [](VexoHandle h) { MaxEndNode(h); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        failEachAllocation(open, c.call);
    }
}

} // namespace
