// The model stream: exact bytes of small scenes, the info JSON, the records, and saves that fail.
#include "vexo_plugin.h"

#include "export_guard.h"
#include "model_stream.h"
#include "test_support/model_stream_reader.h"
#include "session.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

using namespace vexo;

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kTriangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// Builds expected stream bytes record by record.
struct Bytes {
    std::string data;
    // Appends the value's bytes in host order; the byte literal in the first test checks that this
    // matches the little-endian stream.
    Bytes& u32(uint32_t v) { return raw(&v, 4); }
    // A string is its length in UTF-16 units followed by two bytes per unit, with no terminator; a
    // float array is its element count followed by four bytes per element.
    Bytes& str(const std::u16string& s) { return u32(uint32_t(s.size())).raw(s.data(), s.size() * 2); }
    Bytes& floats(const std::vector<float>& v) { return u32(uint32_t(v.size())).raw(v.data(), v.size() * 4); }
    Bytes& raw(const void* p, size_t n) {
        data.append(static_cast<const char*>(p), n);
        return *this;
    }
};

class ModelStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The plugin info is set without a session handle, so it outlives a session and is reset
        // on both sides of each test.
        VexoSetDccPluginInfo(u"");
        h = CreateSession();
    }
    void TearDown() override {
        DestroySession(h);
        VexoSetDccPluginInfo(u"");
    }
    SceneContext& context() { return *sessionOf(h)->context; }
    Model& model() { return context().model(); }
    // Saves the raw model through the exported entry point and returns the bytes of the written
    // file.
    std::string saveRaw() {
        VexoSaveRawToFile(h, widePath(folder / "1.vexomesh").c_str());
        return readFile(folder / "1.vexomesh");
    }
    ModelStream streamOf(const std::string& bytes) { return ModelStreamReader(bytes).read(); }
    void addTriangleNode(const char16_t* node, const char16_t* material, const float* m = kIdentity) {
        MaxBeginNode(h, node, m);
        MaxAddTriangle(h, material, kTriangle, nullptr, nullptr);
        MaxEndNode(h);
    }

    TempFolder folder;
    VexoHandle h = nullptr;
};

TEST_F(ModelStreamTest, EmptySessionIs174Bytes) {
    const std::u16string info =
        u"{\"dccPluginInfo\":\"\",\"materialVersion\":1,\"textureFolder\":\"\",\"triangleCount\":0}";
    ASSERT_EQ(info.size(), 77u);
    // 4 bytes of header, 4 for the info's length, 154 for its 77 UTF-16 units, and three empty
    // counts of 4 bytes each: 174 bytes.
    const std::string expected = Bytes().u32(11).str(info).u32(0).u32(0).u32(0).data;
    const std::string bytes = saveRaw();
    EXPECT_EQ(bytes.size(), 174u);
    EXPECT_EQ(bytes, expected);
    // Little-endian: the header 11 is 0x0b and the info length 77 is 0x4d.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x0b\0\0\0\x4d\0\0\0", 8));
}

TEST_F(ModelStreamTest, OneTriangleNodeGivesEveryRecordInOrder) {
    addTriangleNode(u"A", u"M");
    const std::u16string info =
        u"{\"dccPluginInfo\":\"\",\"materialVersion\":1,\"textureFolder\":\"\",\"triangleCount\":1}";
    const int32_t indices[3] = {0, 1, 2};
    // After the info come the materials (name, text), then the instances (mesh name, material
    // name, 64-byte matrix), then the meshes (name, vertices, normals, uvs, face byte count,
    // indices), each group led by its count. Here the triangle gets an empty normal array and six
    // zero uv floats.
    const std::string expected = Bytes()
                                     .u32(11)
                                     .str(info)
                                     .u32(1)
                                     .str(u"M")
                                     .str(defaultMaterialXml)
                                     .u32(1)
                                     .str(u"A_M")
                                     .str(u"M")
                                     .raw(kIdentity, 64)
                                     .u32(1)
                                     .str(u"A_M")
                                     .floats(std::vector<float>(kTriangle, kTriangle + 9))
                                     .floats({})
                                     .floats(std::vector<float>(6, 0.0f))
                                     .u32(0)
                                     .u32(3)
                                     .raw(indices, 12)
                                     .data;
    const std::string bytes = saveRaw();
    ASSERT_EQ(bytes.size(), 1312u);
    EXPECT_EQ(bytes, expected);
    // The three counts sit at 162 = 4 + 4 + 154, at 1122 = 166 + 6 for the name + 950 for the
    // 473-unit default text, and at 1206 = 1122 + 4 + 10 + 6 + 64.
    uint32_t at162, at1122, at1206;
    std::memcpy(&at162, bytes.data() + 162, 4);
    std::memcpy(&at1122, bytes.data() + 1122, 4);
    std::memcpy(&at1206, bytes.data() + 1206, 4);
    EXPECT_EQ(at162, 1u);
    EXPECT_EQ(at1122, 1u);
    EXPECT_EQ(at1206, 1u);
}

TEST_F(ModelStreamTest, InfoJsonCarriesVersionFolderAndPluginInfo) {
    struct Case {
        uint32_t version;
        const char16_t* folder;
        const char16_t* plugin;
        const char16_t* json;
    };
    // In these cases materialVersion is the set version plus one, wrapping from 0xFFFFFFFF to 0;
    // the folder's backslash and quote are escaped, while U+00E9 and U+1F600 stay as they are.
    const Case cases[] = {
        {1, u"", u"", u"{\"dccPluginInfo\":\"\",\"materialVersion\":2,\"textureFolder\":\"\",\"triangleCount\":0}"},
        {0xFFFFFFFF, u"", u"",
         u"{\"dccPluginInfo\":\"\",\"materialVersion\":0,\"textureFolder\":\"\",\"triangleCount\":0}"},
        {0, u"C:\\tex/\u00e9\"", u"Max \U0001F600",
         u"{\"dccPluginInfo\":\"Max \U0001F600\",\"materialVersion\":1,\"textureFolder\":\"C:\\\\tex/\u00e9\\\"\","
         u"\"triangleCount\":0}"},
        // A lone surrogate cannot reach the JSON library: it arrives as U+FFFD.
        {0, u"", u"x\xD800y",
         u"{\"dccPluginInfo\":\"x\uFFFDy\",\"materialVersion\":1,\"textureFolder\":\"\",\"triangleCount\":0}"},
    };
    for (const auto& c : cases) {
        VexoSetMaterialVersion(h, c.version);
        SetTextureFolder(h, c.folder);
        VexoSetDccPluginInfo(c.plugin);
        EXPECT_EQ(streamOf(saveRaw()).info, c.json);
    }
}

TEST_F(ModelStreamTest, TriangleCountFollowsTheInstances) {
    // Twelve vertex floats are four vertices, matched by eight uv floats, two per vertex.
    const std::vector<float> v(12, 0.0f), uv(8, 0.0f);
    model().addMesh(u"six", v, {}, uv, {}, {0, 1, 2, 0, 2, 3});
    model().addMesh(u"seven", v, {}, uv, {}, {0, 1, 2, 0, 2, 3, 1});
    model().addMesh(u"unused", v, {}, uv, {}, {0, 1, 2});
    model().addMesh(u"none", v, {}, uv, {}, {});
    AddMaterial(h, u"M", u"<x/>");
    Matrix identity;
    std::memcpy(identity.data(), kIdentity, 64);
    for (const char16_t* mesh : {u"six", u"six", u"seven", u"none"})
        ASSERT_NE(model().addInstanceOf(mesh, u"M", identity, u""), 0u);
    // Triangles are counted per instance, one per whole three indices: six gives 2 twice, seven
    // drops its seventh index for 2, none gives 0, so 6 in all. The unused mesh has no instance
    // and adds nothing.
    EXPECT_EQ(VexoSync::triangleCount(model()), 6u);
    const ModelStream stream = streamOf(saveRaw());
    EXPECT_NE(stream.info.find(u"\"triangleCount\":6}"), std::u16string::npos);
    // The raw stream still holds all four meshes, the unused one included.
    EXPECT_EQ(stream.meshes.size(), 4u);
    EXPECT_EQ(stream.instances.size(), 4u);
    EXPECT_EQ(stream.materials.at(u"M"), u"<x/>");
}

TEST_F(ModelStreamTest, RecordsKeepTheirData) {
    const float normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    const float uvs[6] = {0.5f, 1, 0, 0, 1, 0};
    const uint8_t faceBytes[2] = {7, 0};
    const int32_t indices[3] = {2, 1, 0};
    AddMesh(h, u"n\U0001F600", kTriangle, 9, normals, 9, uvs, 6, faceBytes, 2, indices, 3);
    const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1};
    AddMaterial(h, u"A&B", u"<Material>\r\n\u4e2d</Material>");
    ASSERT_NE(context().addInstance(u"n\U0001F600", u"A&B", m, u"id"), 0u);
    const std::string bytes = saveRaw();
    const ModelStream stream = streamOf(bytes);
    // A non-BMP character is two UTF-16 units in the count.
    EXPECT_NE(bytes.find(std::string("\x03\0\0\0n\0", 6)), std::string::npos);
    const StreamMesh& mesh = stream.meshes.at(u"n\U0001F600");
    EXPECT_EQ(mesh.normals, std::vector<float>(normals, normals + 9));
    EXPECT_EQ(mesh.uvs, std::vector<float>(uvs, uvs + 6));
    EXPECT_EQ(mesh.faceBytes, std::vector<uint8_t>(faceBytes, faceBytes + 2));
    EXPECT_EQ(mesh.indices, std::vector<int32_t>(indices, indices + 3));
    ASSERT_EQ(stream.instances.size(), 1u);
    EXPECT_EQ(stream.instances[0].material, u"A&B");
    // The matrix is compared bytewise, so it must come back exactly as given, its translation 5,
    // 6, 7 included.
    EXPECT_EQ(std::memcmp(stream.instances[0].matrix.data(), m, 64), 0);
    EXPECT_EQ(stream.materials.at(u"A&B"), u"<Material>\r\n\u4e2d</Material>");
}

// Each count and each array is one writer call, and nothing is written for an empty array.
TEST(ModelStreamWriter, WritesArraysInOneCallFromTheirStorage) {
    Mesh mesh;
    mesh.name = u"m";
    mesh.vertices.assign(300, 1.0f);
    mesh.uvs.assign(200, 0.0f);
    mesh.indices.assign(100, 0);
    std::vector<uint64_t> sizes;
    VexoSync::writeMesh(mesh, [&](const void*, uint64_t size) { sizes.push_back(size); });
    // Name length 4 and its 2 bytes, vertex count 4 and 300 × 4 = 1200 bytes, an empty normal
    // count with no array, uv count 4 and 800 bytes, an empty face byte count, and index count 4
    // with 400 bytes.
    EXPECT_EQ(sizes, (std::vector<uint64_t>{4, 2, 4, 1200, 4, 4, 800, 4, 4, 400}));
}

TEST_F(ModelStreamTest, ProcessedSaveMergesACopy) {
    addTriangleNode(u"A", u"M");
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    addTriangleNode(u"B", u"M", moved);
    VexoSaveProcessedToFile(h, widePath(folder / "p.vexomesh").c_str());
    // The session is unchanged: the merge works on a copy, so the session keeps two instances and
    // two meshes.
    EXPECT_EQ(VexoInstanceCount(h), 2u);
    EXPECT_EQ(model().meshes().size(), 2u);
    const ModelStream stream = streamOf(readFile(folder / "p.vexomesh"));
    ASSERT_EQ(stream.instances.size(), 1u);
    EXPECT_EQ(stream.instances[0].mesh, u"M_vexo_merged");
    EXPECT_EQ(stream.meshes.size(), 3u);
    const StreamMesh& merged = stream.meshes.at(u"M_vexo_merged");
    // Eighteen floats are the two triangles' six vertices, and their indices are renumbered 0 to 5
    // within the one mesh.
    EXPECT_EQ(merged.vertices.size(), 18u);
    EXPECT_EQ(merged.indices, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_NE(stream.info.find(u"\"triangleCount\":2}"), std::u16string::npos);
}

TEST_F(ModelStreamTest, SaveIntoAMissingFolderWritesNothing) {
    addTriangleNode(u"A", u"M");
    const std::string path = folder / "missing/1.vexomesh";
    VexoSaveRawToFile(h, widePath(path).c_str());
    VexoSaveProcessedToFile(h, widePath(path).c_str());
    SaveToFile(h, widePath(path).c_str());
    // None of the three save entry points creates the missing folder.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    EXPECT_FALSE(VexoSync::saveRawToFile(context(), widePath(path)));
    EXPECT_FALSE(VexoSync::saveProcessedToFile(context(), widePath(path)));
    // The failed processed save leaves the session's single instance in place.
    EXPECT_EQ(VexoInstanceCount(h), 1u);
}

TEST_F(ModelStreamTest, BackslashesSeparateFolders) {
    std::filesystem::create_directories(folder / "sub");
    // Backslashes in the given path are taken as folder separators, so the file lands in sub.
    VexoSaveRawToFile(h, widePath(folder.path() + "\\sub\\s.vexomesh").c_str());
    EXPECT_EQ(readFile(folder / "sub/s.vexomesh").size(), 174u);
}

// A save that cannot be written whole keeps the earlier file as it was, leaves no other file, and says so.
TEST_F(ModelStreamTest, ShortWriteKeepsTheEarlierFile) {
    // The earlier file is the 174-byte empty-session stream.
    const std::string earlier = saveRaw();
    addTriangleNode(u"A", u"M");
    const std::u16string path = widePath(folder / "1.vexomesh");
    const std::string line = "cannot save \"" + (folder / "1.vexomesh") + "\": " + std::strerror(EFBIG) + "\n";
    for (auto save : {VexoSaveRawToFile, VexoSaveProcessedToFile, SaveToFile}) {
        testing::internal::CaptureStderr();
        {
            // A 1000-byte limit is below the 1312 bytes of the one-triangle raw save, and it lasts
            // only for this block.
            FileSizeLimit limit(1000);
            save(h, path.c_str());
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
        EXPECT_EQ(readFile(folder / "1.vexomesh"), earlier);
        // One entry in the folder means the failed save left no temporary file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    }
    EXPECT_TRUE(VexoSync::saveRawToFile(context(), path));
    // With the limit gone, the same scene saves whole.
    EXPECT_EQ(readFile(folder / "1.vexomesh").size(), 1312u);
}

// The file is replaced, not rewritten: it keeps its permission bits, and a link to it stays a link.
TEST_F(ModelStreamTest, ReplacedFileKeepsItsModeAndLinks) {
    writeFile(folder / "real.vexomesh", "old");
    ASSERT_EQ(::chmod((folder / "real.vexomesh").c_str(), 0640), 0);
    std::filesystem::create_symlink("real.vexomesh", folder / "link.vexomesh");
    // The save goes through the link, so the bytes reach real.vexomesh while link.vexomesh stays a
    // symbolic link.
    VexoSaveRawToFile(h, widePath(folder / "link.vexomesh").c_str());
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.vexomesh"));
    EXPECT_EQ(readFile(folder / "real.vexomesh").size(), 174u);
    struct stat info;
    ASSERT_EQ(::stat((folder / "real.vexomesh").c_str(), &info), 0);
    // The replacement keeps the 0640 permission bits set above.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

} // namespace
