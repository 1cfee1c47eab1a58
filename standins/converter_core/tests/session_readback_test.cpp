/*
 * Checks the reader that turns model stream bytes back into records, and the read-back of a live
 * session's node instances. StreamBytes builds a stream field by field, so oneTriangleStream
 * yields one known, whole stream. The parse tests check every field of that stream, then feed it
 * every shorter prefix, an extra byte, a repeated material name and an impossible count, each of
 * which must throw std::runtime_error. The session test builds two nodes through the exported
 * calls and lists their instances by name twice.
 */
#include "session_readback.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace standin;

namespace {

// Builds model stream bytes by hand (little-endian, as on the machines the stream is made on).
class StreamBytes {
public:
    // Writes the four bytes in the host's own order, which matches the stream's little-endian
    // layout on such machines.
    StreamBytes& u32(uint32_t value) { return raw(&value, sizeof value); }
    StreamBytes& string(const std::u16string& text) { return array(std::vector<char16_t>(text.begin(), text.end())); }
    // Every array is its element count as a u32 followed by the raw elements, so a string's count
    // is in UTF-16 units, not bytes: u"A_M" becomes 3 followed by 6 bytes.
    template <typename T> StreamBytes& array(const std::vector<T>& values) {
        u32(static_cast<uint32_t>(values.size()));
        return raw(values.data(), values.size() * sizeof(T));
    }
    StreamBytes& raw(const void* data, size_t size) {
        bytes_.append(static_cast<const char*>(data), size);
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// One material, one instance and one mesh.
std::string oneTriangleStream() {
    Matrix4 matrix;
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i);
    StreamBytes stream;
    // Records in stream order: the header and info string, the material count with name and
    // definition pairs, the instance count with mesh name, material name and 16 matrix floats, and
    // the mesh count with each mesh's name and arrays.
    stream.u32(11).string(u"{}");
    stream.u32(1).string(u"M").string(u"<x/>");
    stream.u32(1).string(u"A_M").string(u"M").raw(matrix.data(), sizeof matrix);
    stream.u32(1).string(u"A_M");
    // Mesh arrays in order: nine vertex floats, empty normals, six uv floats, an empty byte array,
    // and the three indices of one triangle.
    stream.array(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}).array(std::vector<float>{});
    stream.array(std::vector<float>(6, 0.5f)).array(std::vector<uint8_t>{}).array(std::vector<int32_t>{0, 1, 2});
    return stream.bytes();
}

} // namespace

TEST(ModelStreamParse, ReadsEveryRecord) {
    const ModelStream model = parseModelStream(oneTriangleStream());
    EXPECT_EQ(model.header, 11u);
    EXPECT_EQ(model.info, u"{}");
    EXPECT_EQ(model.materials, (std::map<std::u16string, std::u16string>{{u"M", u"<x/>"}}));
    ASSERT_EQ(model.instances.size(), 1u);
    EXPECT_EQ(model.instances[0].mesh, u"A_M");
    EXPECT_EQ(model.instances[0].material, u"M");
    EXPECT_EQ(model.instances[0].matrix[14], 14.0f);
    ASSERT_EQ(model.meshes.size(), 1u);
    const StreamMesh& mesh = model.mesh(u"A_M");
    EXPECT_EQ(mesh.vertices.size(), 9u);
    EXPECT_TRUE(mesh.normals.empty());
    EXPECT_EQ(mesh.uvs, std::vector<float>(6, 0.5f));
    EXPECT_EQ(mesh.indices, (std::vector<int32_t>{0, 1, 2}));
    // Three indices and nine vertex floats both describe exactly one triangle.
    EXPECT_EQ(mesh.triangleCount(), 1u);
}

TEST(ModelStreamParse, RefusesStreamsThatAreNotWhole) {
    const std::string whole = oneTriangleStream();
    // Every proper prefix, the empty string included, must be refused, so the reader has to check
    // the bytes left before each field rather than read past the end.
    for (size_t size = 0; size < whole.size(); ++size)
        EXPECT_THROW(parseModelStream(whole.substr(0, size)), std::runtime_error) << size << " bytes";
    EXPECT_THROW(parseModelStream(whole + '\0'), std::runtime_error) << "a byte after the last mesh";

    // Two materials both named "M" with empty definitions, then zero instances and zero meshes, so
    // the repeated name is the only thing that can be refused.
    StreamBytes twice;
    twice.u32(11).string(u"{}").u32(2).string(u"M").string(u"").string(u"M").string(u"").u32(0).u32(0);
    EXPECT_THROW(parseModelStream(twice.bytes()), std::runtime_error) << "a material named twice";
    // A count larger than the bytes left is refused before anything is allocated for it.
    StreamBytes huge;
    // The second u32 sits where the info string's length goes, and its value asks for far more
    // UTF-16 units than the four bytes that remain.
    huge.u32(11).u32(0xFFFFFFFFu);
    EXPECT_THROW(parseModelStream(huge.bytes()), std::runtime_error);
}

// The node lists through duplication: the scratch node stays apart from a node of the scratch node's name, and
// reading again lists the same.
TEST(SessionReadBack, NodeInstancesAreListedByName) {
    // Each of the two nodes gets one triangle under Glass and one under Metal, so each should list
    // two instances.
    VexoHandle session = CreateSession();
    const Matrix4 identity = identityMatrix();
    const std::vector<float> triangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (const char16_t* node : {u"readback", u"Lamp"}) {
        MaxBeginNode(session, node, identity.data());
        for (const char16_t* material : {u"Glass", u"Metal"})
            MaxAddTriangles(session, material, 1, triangle.data(), nullptr, nullptr, 0);
        MaxEndNode(session);
    }

    // The listing is read twice to show that reading leaves the session as it was.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // The unknown name gets an empty list at its own position, so results stay aligned with
        // the names asked for.
        const auto listed = readBackNodeInstances(session, {u"Lamp", u"unknown", u"readback"});
        ASSERT_EQ(listed.size(), 3u);
        ASSERT_EQ(listed[0].size(), 2u);
        EXPECT_EQ(listed[0][0].mesh.substr(0, 5), u"Lamp_");
        EXPECT_EQ(listed[0][1].mesh.substr(0, 5), u"Lamp_");
        EXPECT_TRUE(listed[1].empty());
        ASSERT_EQ(listed[2].size(), 2u);
        // The node named readback keeps its own instances, whose mesh names begin with its own
        // name.
        EXPECT_EQ(listed[2][0].mesh.substr(0, 9), u"readback_");
    }
    DestroySession(session);
}
