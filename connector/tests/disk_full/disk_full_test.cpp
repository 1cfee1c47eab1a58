// Saves onto a full disk: a small tmpfs that the scene does not fit. Every failed save keeps the earlier file, leaves
// nothing else behind and says why on standard error.
#include "vexo_plugin.h"

#include "temp_folder.h"
#include "private_mounts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Floats that deflate cannot shrink, so that the archive is as large as the stream.
std::vector<float> noise(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<float> values(count);
    for (float& v : values) {
        const uint32_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
    }
    return values;
}

class DiskFullTest : public ::testing::Test {
protected:
    void SetUp() override {
        h = CreateSession();
        std::filesystem::create_directories(disk);
        // One mesh of about 1.2 MB, the stream's size, placed once.
        const size_t vertices = 60000;
        const std::vector<float> positions = noise(vertices * 3, 1), uvs = noise(vertices * 2, 2);
        AddMesh(h, u"noise", positions.data(), int(positions.size()), nullptr, 0, uvs.data(), int(uvs.size()), nullptr,
                0, nullptr, 0);
        MaxBeginNode(h, u"N", kIdentity);
        const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        MaxAddTriangle(h, u"M", triangle, nullptr, nullptr);
        MaxEndNode(h);
    }
    void TearDown() override { DestroySession(h); }

    // Mounts a tmpfs of that size on the disk folder and puts the earlier files on it.
    bool mountDisk(size_t bytes) {
        fileSystem = std::make_unique<SmallFileSystem>(disk, bytes);
        if (!fileSystem->refusal().empty())
            return false;
        for (const char* name : {"scene.vexomesh", "vexomaterial.xml", "scene.vxp"})
            writeFile(disk + "/" + name, std::string("earlier ") + name);
        return true;
    }
    void expectEarlierFilesOnly() {
        EXPECT_EQ(treeContents(disk), (std::set<std::string>{"scene.vexomesh", "vexomaterial.xml", "scene.vxp"}));
        for (const char* name : {"scene.vexomesh", "vexomaterial.xml", "scene.vxp"})
            EXPECT_EQ(readFile(disk + "/" + name), std::string("earlier ") + name);
    }
    std::u16string target(const char* name) const { return widePath(disk + "/" + name); }
    std::string noSpace() const { return std::string("\": ") + std::strerror(ENOSPC) + "\n"; }

    VexoHandle h = nullptr;
    TempFolder folder;
    std::string disk = folder / "disk";
    std::unique_ptr<SmallFileSystem> fileSystem;
};

#define MOUNT_DISK_OR_SKIP(bytes)                                                                                      \
    if (!mountDisk(bytes))                                                                                             \
    GTEST_SKIP() << "cannot mount a small file system: " << fileSystem->refusal()

TEST_F(DiskFullTest, ModelAndMaterialFiles) {
    MOUNT_DISK_OR_SKIP(256 << 10);
    AddMaterial(h, u"Big", widePath("<Big>" + std::string(1 << 20, 'x') + "</Big>").c_str());
    struct Case {
        const char* name;
        std::function<void()> save;
        const char* file;
    };
    const Case cases[] = {
        {"raw", [&] { VexoSaveRawToFile(h, target("scene.vexomesh").c_str()); }, "scene.vexomesh"},
        {"processed", [&] { VexoSaveProcessedToFile(h, target("scene.vexomesh").c_str()); }, "scene.vexomesh"},
        {"material", [&] { VexoSaveMaterialToFile(h, target("vexomaterial.xml").c_str()); }, "vexomaterial.xml"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        c.save();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot save \"" + disk + "/" + c.file + noSpace()) << c.name;
        expectEarlierFilesOnly();
    }
}

TEST_F(DiskFullTest, ArchiveWorkFolder) {
    MOUNT_DISK_OR_SKIP(256 << 10);
    const std::string modelLine = "cannot save \"" + disk + "/__vexo_export_temp\\.\\w{6}/1\\.vexomesh" + noSpace();
    for (const bool processed : {false, true}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(processed ? VexoSaveProcessedToVxp(h, target("scene.vxp").c_str())
                               : VexoSaveRawToVxp(h, target("scene.vxp").c_str()));
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(std::regex_match(message, std::regex(modelLine))) << message;
        expectEarlierFilesOnly();
    }

    // Textures that do not fit.
    writeFile(folder / "big.png", std::string(1 << 20, 't'));
    VexoSetMaterialVersion(h, 1);
    VexoAddMaterial(h, u"Textured");
    VexoSetMaterialStringProperty(h, u"Textured", u"Map", widePath(folder / "big.png").c_str());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(VexoSaveRawToVxp(h, target("scene.vxp").c_str()));
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::regex_match(message, std::regex("copy texture fail!\n\"" + disk +
                                                     "/__vexo_export_temp\\.\\w{6}/textures/big\\.png" + noSpace())))
        << message;
    expectEarlierFilesOnly();
}

// Room for the work folder but not for the zip beside it.
TEST_F(DiskFullTest, ArchiveZip) {
    MOUNT_DISK_OR_SKIP(1800 << 10);
    for (const bool external : {false, true}) {
        if (external)
            writeFile(folder / "model.fbx",
                      std::string(reinterpret_cast<const char*>(noise(300000, 3).data()), 300000 * sizeof(float)));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(external ? VexoSaveExtToVxp(h, widePath(folder / "model.fbx").c_str(), target("scene.vxp").c_str())
                              : VexoSaveRawToVxp(h, target("scene.vxp").c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "compress file fail!\n\"" + disk + "/scene.vxp" + noSpace());
        expectEarlierFilesOnly();
    }
}

} // namespace
