// Saves onto a full disk: a small tmpfs that the scene does not fit. Every failed save keeps the earlier file, leaves
// nothing else behind and says why on standard error.
#include "vexo_plugin.h"

#include "noise.h"
#include "temp_folder.h"
#include "private_mounts.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// Saves through symbolic links beside the disk that name files on it, relative to the links' folder: one to a file
// not made yet, one to an earlier file. A failed save leaves nothing at the end of the first and the earlier file
// byte for byte as it was; the links stay.
TEST_F(DiskFullTest, SavesThroughLinks) {
    MOUNT_DISK_OR_SKIP(256 << 10);
    AddMaterial(h, u"Big", widePath("<Big>" + std::string(1 << 20, 'x') + "</Big>").c_str());
    writeFile(folder / "model.fbx",
              std::string(reinterpret_cast<const char*>(noise(300000, 3).data()), 300000 * sizeof(float)));
    struct Case {
        const char* what;
        std::function<void(const std::u16string&)> save;
        const char* line;
        const char* file; // the earlier file, or the one that a save through a dangling link would make
    };
    const Case cases[] = {
        {"model file", [&](const std::u16string& link) { VexoSaveRawToFile(h, link.c_str()); }, "cannot save ",
         "scene.vexomesh"},
        {"material file", [&](const std::u16string& link) { VexoSaveMaterialToFile(h, link.c_str()); }, "cannot save ",
         "vexomaterial.xml"},
        {"raw archive", [&](const std::u16string& link) { EXPECT_FALSE(VexoSaveRawToVxp(h, link.c_str())); },
         "compress file fail!\n", "scene.vxp"},
        {"external archive",
         [&](const std::u16string& link) {
             EXPECT_FALSE(VexoSaveExtToVxp(h, widePath(folder / "model.fbx").c_str(), link.c_str()));
         },
         "compress file fail!\n", "scene.vxp"},
    };
    for (const auto& c : cases) {
        for (const bool dangling : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (dangling ? " through a dangling link" : " through a link"));
            const std::string link = folder / "link";
            const std::string end = std::string("disk/") + (dangling ? "new-" : "") + c.file;
            ASSERT_EQ(::symlink(end.c_str(), link.c_str()), 0);
            testing::internal::CaptureStderr();
            c.save(widePath(link));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line + ("\"" + link) + noSpace());
            if (dangling) {
                struct stat info;
                const bool left = ::stat((folder / end).c_str(), &info) == 0;
                std::printf("[  FIGURE  ] a failed %s save through a dangling link leaves %s\n", c.what,
                            left ? (std::to_string(info.st_size) + " bytes").c_str() : "no file");
            }
            expectEarlierFilesOnly();
            char read[256] = {};
            EXPECT_EQ(::readlink(link.c_str(), read, sizeof read - 1), static_cast<ssize_t>(end.size()));
            EXPECT_EQ(read, end);
            ::unlink(link.c_str());
            if (dangling) // what a failed save left, so that the next one starts with the same room
                ::unlink((folder / end).c_str());
        }
    }
}

// Takes the file permission overrides out of this thread's effective capabilities for the object's life, so that a
// folder without write permission takes no new files from it, as it takes none from a user who is not root; they
// come back at the end. Empty when dropped, else why not.
class WithoutFileOverrides {
public:
    WithoutFileOverrides() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) {
            refusal_ = std::string("capget: ") + std::strerror(errno);
            return;
        }
        __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            dropped[cap / 32].effective &= ~(1u << (cap % 32));
        if (::syscall(SYS_capset, &header_, dropped) != 0)
            refusal_ = std::string("capset: ") + std::strerror(errno);
    }
    ~WithoutFileOverrides() {
        if (refusal_.empty())
            ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutFileOverrides(const WithoutFileOverrides&) = delete;
    WithoutFileOverrides& operator=(const WithoutFileOverrides&) = delete;

    const std::string& refusal() const { return refusal_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    std::string refusal_;
};

// A folder that takes no new files holds a writable model file and material file, which a save must then write in
// place. On a full disk the save fails before it changes a byte of them; with room, it leaves exactly the new
// content, also when that is shorter than the old.
TEST_F(DiskFullTest, InPlaceSaveInAClosedFolder) {
    MOUNT_DISK_OR_SKIP(2 << 20);
    AddMaterial(h, u"Big", widePath("<Big>" + std::string(1 << 20, 'x') + "</Big>").c_str());
    const std::string closed = disk + "/closed";
    std::filesystem::create_directories(closed);
    const std::string oldModel(1576, 'm'), oldMaterial(580, 'x');
    writeFile(closed + "/scene.vexomesh", oldModel);
    writeFile(closed + "/vexomaterial.xml", oldMaterial);
    ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
    // The rest of the disk taken by a file beside the folder.
    writeFile(disk + "/filler", std::string(4 << 20, 'f'));
    struct Case {
        const char* name;
        std::function<void(VexoHandle)> save;
        const char* file;
        const std::string& old;
    };
    const Case cases[] = {
        {"raw", [&](VexoHandle s) { VexoSaveRawToFile(s, target("closed/scene.vexomesh").c_str()); }, "scene.vexomesh",
         oldModel},
        {"processed", [&](VexoHandle s) { VexoSaveProcessedToFile(s, target("closed/scene.vexomesh").c_str()); },
         "scene.vexomesh", oldModel},
        {"material", [&](VexoHandle s) { VexoSaveMaterialToFile(s, target("closed/vexomaterial.xml").c_str()); },
         "vexomaterial.xml", oldMaterial},
    };
    {
        WithoutFileOverrides unprivileged;
        if (!unprivileged.refusal().empty())
            GTEST_SKIP() << "cannot drop the file permission overrides: " << unprivileged.refusal();
        std::FILE* probe = std::fopen((closed + "/probe").c_str(), "w");
        if (probe) {
            std::fclose(probe);
            GTEST_SKIP() << "the folder takes new files all the same";
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            testing::internal::CaptureStderr();
            c.save(h);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot save \"" + closed + "/" + c.file + noSpace());
            const std::string after = readFile(closed + "/" + c.file);
            std::printf("[  FIGURE  ] %s save in place on a full disk: %zu bytes before, %zu after, %s\n", c.name,
                        c.old.size(), after.size(), after == c.old ? "unchanged" : "changed");
            EXPECT_TRUE(after == c.old);
        }
        // With room again: the new content exactly, shorter than the old one for the model file of an empty
        // session, longer for the material file; as a save into an open folder writes it.
        std::filesystem::remove(disk + "/filler");
        VexoHandle empty = CreateSession();
        cases[0].save(empty);
        VexoSaveRawToFile(empty, widePath(folder / "open.vexomesh").c_str());
        DestroySession(empty);
        cases[2].save(h);
        VexoSaveMaterialToFile(h, widePath(folder / "open.xml").c_str());
        EXPECT_TRUE(readFile(closed + "/scene.vexomesh") == readFile(folder / "open.vexomesh"));
        EXPECT_TRUE(readFile(closed + "/vexomaterial.xml") == readFile(folder / "open.xml"));
        EXPECT_EQ(readFile(folder / "open.vexomesh").size(), 174u);
    }
    ::chmod(closed.c_str(), 0755);
    EXPECT_EQ(treeContents(closed), (std::set<std::string>{"scene.vexomesh", "vexomaterial.xml"}));
}

} // namespace
