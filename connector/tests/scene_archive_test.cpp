// The scene archive: entries, "info.json", textures, the external flavour, and every way a save can fail.
#include "vexo_plugin.h"

#include "export_guard.h"
#include "material_file.h"
#include "model_stream.h"
#include "test_support/model_stream_reader.h"
#include "scene_archive.h"
#include "session.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace vexo;

namespace {

// kMoved differs from kIdentity only in element 12, so nodes placed with it get another transform
// while using the same triangle.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kMoved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
// Three vertices of three floats each, passed as the one triangle of every node.
const float kTriangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// Holds the central-directory fields the tests check, plus the entry's uncompressed bytes; madeBy
// is the zip "version made by" word.
struct ZipEntry {
    std::string name;
    unsigned long flag = 0, method = 0, madeBy = 0, externalAttributes = 0;
    std::string data;
};

// Reads every entry back; a CRC or structure error fails the test.
std::vector<ZipEntry> readZip(const std::string& path) {
    std::vector<ZipEntry> entries;
    // A null handle means the file is missing or is not a readable zip.
    unzFile zip = unzOpen64(path.c_str());
    if (!zip) {
        ADD_FAILURE() << "not a zip: " << path;
        return entries;
    }
    for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
        unz_file_info64 info;
        char name[1024];
        // Names longer than the 1024-byte buffer would be cut short, which is far beyond any name
        // these tests use.
        EXPECT_EQ(unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
        ZipEntry entry{name, info.flag, info.compression_method, info.version, info.external_fa, {}};
        EXPECT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
        char buffer[65536];
        // unzReadCurrentFile returns the byte count, 0 at the end of the entry, or a negative
        // error, which also stops the loop.
        for (int n; (n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0;)
            entry.data.append(buffer, n);
        // Closing after a full read is where minizip reports a CRC mismatch, so this check catches
        // corrupt entry data.
        EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK) << name;
        entries.push_back(entry);
    }
    unzClose(zip);
    return entries;
}

std::set<std::string> namesOf(const std::vector<ZipEntry>& entries) {
    std::set<std::string> names;
    for (const auto& e : entries)
        names.insert(e.name);
    return names;
}

const ZipEntry* find(const std::vector<ZipEntry>& entries, const std::string& name) {
    for (const auto& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

// Lists only the direct children of the folder, by bare name. Tests use it to prove no work folder
// or temporary zip is left behind.
std::set<std::string> folderContents(const std::string& path) {
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(path))
        names.insert(item.path().filename().string());
    return names;
}

// A fixed seed makes the bytes the same on every run. Each 32-bit output is cut to one char,
// giving data that deflate cannot shrink.
std::string randomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

// The line that follows a failed step's own line: the path in quotation marks and the system's reason.
std::string reasonLine(const std::string& path, int code) {
    // strerror gives the same text the code under test prints, so messages can be compared
    // exactly.
    return "\"" + path + "\": " + std::strerror(code) + "\n";
}

class SceneArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        VexoSetDccPluginInfo(u"");
        // Each test gets a fresh session, and TearDown destroys it.
        h = CreateSession();
        std::filesystem::create_directories(out);
    }
    void TearDown() override { DestroySession(h); }
    SceneContext& context() { return *sessionOf(h)->context; }
    // With an id the node is begun through VexoBeginNode; without one, through MaxBeginNode.
    // Either way the node gets one triangle in the given material.
    void node(const char16_t* name, const char16_t* material, const float* m = kIdentity,
              const char16_t* idText = nullptr) {
        if (idText)
            VexoBeginNode(h, name, m, idText);
        else
            MaxBeginNode(h, name, m);
        MaxAddTriangle(h, material, kTriangle, nullptr, nullptr);
        MaxEndNode(h);
    }
    std::u16string target(const std::string& name = "scene.vxp") { return widePath(out + "/" + name); }

    TempFolder folder;
    // Archives go into a subfolder, so reference files written to the folder root never show up in
    // folderContents(out).
    std::string out = folder / "out";
    VexoHandle h = nullptr;
};

TEST_F(SceneArchiveTest, RawArchiveHoldsTheSceneFiles) {
    node(u"A", u"M", kIdentity, u"idA");
    ASSERT_TRUE(VexoSaveRawToVxp(h, target().c_str()));
    EXPECT_EQ(folderContents(out), std::set<std::string>{"scene.vxp"});

    const auto entries = readZip(out + "/scene.vxp");
    // A raw save with no textures still holds the empty "textures/" folder entry.
    EXPECT_EQ(namesOf(entries), (std::set<std::string>{"textures/", "1.vexomesh", "vexomaterial.xml", "info.json"}));
    // The archived stream and material file must match, byte for byte, what the direct save
    // functions write for the same context.
    ASSERT_TRUE(VexoSync::saveRawToFile(context(), widePath(folder / "direct.vexomesh")));
    EXPECT_EQ(find(entries, "1.vexomesh")->data, readFile(folder / "direct.vexomesh"));
    ASSERT_TRUE(VexoSync::saveMaterialXml(context(), widePath(folder / "direct.xml")));
    EXPECT_EQ(find(entries, "vexomaterial.xml")->data, readFile(folder / "direct.xml"));
    // Each instance id is written as the node's id, a slash, then the material name; productID is
    // 32 uppercase hex digits.
    EXPECT_TRUE(std::regex_match(find(entries, "info.json")->data,
                                 std::regex(R"(\{"instanceIdArray":\["idA/M"\],"productID":"[0-9A-F]{32}"\})")));

    for (const auto& e : entries) {
        const bool isFolder = e.name == "textures/";
        // High byte 3 is the Unix host; low byte 20 is zip spec version 2.0.
        EXPECT_EQ(e.madeBy, (3u << 8) | 20u) << e.name;
        // Bit 11 marks UTF-8 names on every entry. Bit 1 is set only on deflated entries, as the
        // maximum-compression option.
        EXPECT_EQ(e.flag, isFolder ? 0x0800u : 0x0802u) << e.name;
        EXPECT_EQ(e.method, isFolder ? 0u : unsigned(Z_DEFLATED)) << e.name;
        EXPECT_EQ(e.externalAttributes >> 28, isFolder ? 04u : 010u) << e.name; // S_IFDIR, S_IFREG
        // The low byte holds the MS-DOS attributes, where 0x10 marks a directory.
        EXPECT_EQ((e.externalAttributes & 0x10) != 0, isFolder) << e.name;
    }
}

TEST_F(SceneArchiveTest, ArchiveGetsTheModeOfANewFile) {
    ASSERT_TRUE(VexoSaveRawToVxp(h, target().c_str()));
    // umask can only be read by setting it, so it is set to 0 and then restored at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info;
    ASSERT_EQ(::stat((out + "/scene.vxp").c_str(), &info), 0);
    // With no earlier file, the archive gets 0666 less the umask, like any newly created file.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

// An archive saved again ends as a rewrite in place would leave it: the link to it stays a link and the archive
// keeps its permissions.
TEST_F(SceneArchiveTest, ArchiveSavedAgainKeepsItsLinkAndMode) {
    node(u"A", u"M", kIdentity, u"idA");
    ASSERT_TRUE(VexoSaveRawToVxp(h, target("real.vxp").c_str()));
    // A mode unlike the default, so a save that created a fresh file would show up as a change.
    ASSERT_EQ(::chmod((out + "/real.vxp").c_str(), 0640), 0);
    // The link is relative and sits beside its target. The second save goes through the link name.
    std::filesystem::create_symlink("real.vxp", out + "/scene.vxp");
    ASSERT_TRUE(VexoSaveProcessedToVxp(h, target().c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(out + "/scene.vxp"));
    EXPECT_NE(find(readZip(out + "/real.vxp"), "1.vexomesh"), nullptr);
    struct stat info;
    ASSERT_EQ(::stat((out + "/real.vxp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(out))
        names.insert(item.path().filename().string());
    // Only the real archive and the link remain: no temporary file replaced the link.
    EXPECT_EQ(names, (std::set<std::string>{"real.vxp", "scene.vxp"}));
}

TEST_F(SceneArchiveTest, InfoJsonListsTheSessionsOwnInstances) {
    // A session with no instances writes info.json without an instanceIdArray key.
    EXPECT_TRUE(VexoSaveRawToVxp(h, target().c_str()));
    EXPECT_TRUE(std::regex_match(find(readZip(out + "/scene.vxp"), "info.json")->data,
                                 std::regex(R"(\{"productID":"[0-9A-F]{32}"\})")));

    // Nodes made without an id text are listed as "/M", with an empty id.
    node(u"A", u"M");
    // The non-ASCII id appears as its UTF-8 bytes in info.json, not as a JSON escape.
    node(u"B", u"M", kMoved, u"b\u00e9");
    // The duplicate's entry shows up third, as "//M"; entries follow creation order.
    MaxDuplicateNode(h, u"A", u"C", kMoved);
    ASSERT_TRUE(VexoSaveProcessedToVxp(h, target().c_str()));
    const auto entries = readZip(out + "/scene.vxp");
    EXPECT_TRUE(std::regex_match(find(entries, "info.json")->data,
                                 std::regex("\\{\"instanceIdArray\":\\[\"/M\",\"b\xc3\xa9/M\",\"//M\"\\],"
                                            "\"productID\":\"[0-9A-F]{32}\"\\}")));
    const ModelStream stream = ModelStreamReader(find(entries, "1.vexomesh")->data).read();
    // A and its duplicate share a mesh; only B's mesh has one instance, so nothing merges.
    EXPECT_EQ(stream.instances.size(), 3u);
    // The session's own count agrees with the stream.
    EXPECT_EQ(VexoInstanceCount(h), 3u);
}

TEST_F(SceneArchiveTest, ProcessedArchiveHoldsTheMergedStream) {
    node(u"A", u"M", kIdentity, u"a");
    // Two nodes of one material with different transforms are merged by the processed save into a
    // single instance.
    node(u"B", u"M", kMoved, u"b");
    ASSERT_TRUE(VexoSaveProcessedToVxp(h, target().c_str()));
    const auto entries = readZip(out + "/scene.vxp");
    const ModelStream stream = ModelStreamReader(find(entries, "1.vexomesh")->data).read();
    ASSERT_EQ(stream.instances.size(), 1u);
    // The merged mesh takes the material name with the "_vexo_merged" suffix.
    EXPECT_EQ(stream.instances[0].mesh, u"M_vexo_merged");
    // info.json still lists each node's id, and the session still counts two instances after the
    // merge.
    EXPECT_TRUE(std::regex_match(find(entries, "info.json")->data,
                                 std::regex(R"(\{"instanceIdArray":\["a/M","b/M"\],"productID":"[0-9A-F]{32}"\})")));
    EXPECT_EQ(VexoInstanceCount(h), 2u);
}

TEST_F(SceneArchiveTest, ExternalModelIsStoredUnderItsExtension) {
    struct Case {
        std::string file;
        std::string entry;
    };
    // The entry is "1." plus the text after the last dot of the file name. A name with no dot is
    // used whole, and a dot in a folder name is ignored.
    const Case cases[] = {{"city.fbx", "1.fbx"}, {"m.d/model", "1.model"}, {"a.b.obj", "1.obj"}};
    for (const auto& c : cases) {
        std::filesystem::create_directories(std::filesystem::path(folder / c.file).parent_path());
        writeFile(folder / c.file, "model:" + c.file);
        ASSERT_TRUE(VexoSaveExtToVxp(h, widePath(folder / c.file).c_str(), target("e.vxp").c_str())) << c.file;
        const auto entries = readZip(out + "/e.vxp");
        // An external archive has no info.json; the model is stored with its bytes unchanged.
        EXPECT_EQ(namesOf(entries), (std::set<std::string>{"textures/", c.entry, "vexomaterial.xml"}));
        EXPECT_EQ(find(entries, c.entry)->data, "model:" + c.file);
    }
    // Windows separators in both paths.
    std::string external = folder.path() + "\\city.fbx";
    // Backslashes in both paths are accepted as separators and reach the same files.
    std::string archive = out + "\\w.vxp";
    ASSERT_TRUE(VexoSaveExtToVxp(h, widePath(external).c_str(), widePath(archive).c_str()));
    EXPECT_NE(find(readZip(out + "/w.vxp"), "1.fbx"), nullptr);
}

TEST_F(SceneArchiveTest, MissingExternalModelFailsTheSave) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(VexoSaveExtToVxp(h, widePath(folder / "none.fbx").c_str(), target().c_str()));
    // Passing a folder as the model fails with EISDIR rather than creating an archive.
    EXPECT_FALSE(VexoSaveExtToVxp(h, widePath(folder.path()).c_str(), target().c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "copy file fail!\n" + reasonLine(folder / "none.fbx", ENOENT) +
                                                          "copy file fail!\n" + reasonLine(folder.path(), EISDIR));
    // Neither failure leaves an archive or a work folder in the output folder.
    EXPECT_TRUE(folderContents(out).empty());
}

TEST_F(SceneArchiveTest, TexturesAreCopiedAtMaterialVersionOne) {
    std::filesystem::create_directories(folder / "t1");
    std::filesystem::create_directories(folder / "t2");
    writeFile(folder / "t1/wood.png", "wood");
    writeFile(folder / "t1/same.png", "first");
    writeFile(folder / "t2/same.png", "second");
    writeFile(folder / "t1/\u00e9.png", "accent");
    writeFile(folder / "t1/empty.png", "");
    // Random, repeated and random data together, more than 4 MiB, so the entry spans many read
    // buffers and mixes stored and compressible runs.
    const std::string big = randomBytes(1 << 20, 1) + std::string(3 << 20, 'x') + randomBytes(12345, 2);
    writeFile(folder / "t1/big.bin", big);
    // A FIFO would block a reader that opened it. Like the missing file, the folder and the "..",
    // it must not become an entry.
    ASSERT_EQ(::mkfifo((folder / "t1/fifo.png").c_str(), 0666), 0);

    VexoSetMaterialVersion(h, 1);
    node(u"A", u"M");
    const auto set = [&](const char16_t* property, const std::string& path) {
        VexoSetMaterialStringProperty(h, u"M", property, widePath(path).c_str());
    };
    set(u"Diffuse", folder / "t1/wood.png");
    set(u"Same1", folder.path() + "\\t1\\same.png");
    set(u"Same2", folder / "t2/same.png");
    set(u"Accent", folder / "t1/\u00e9.png");
    set(u"Empty", folder / "t1/empty.png");
    set(u"Big", folder / "t1/big.bin");
    set(u"Twice", folder / "t1/wood.png");
    set(u"Missing", folder / "t1/missing.png");
    set(u"Folder", folder / "t1");
    set(u"Dots", folder / "t1/..");
    set(u"Fifo", folder / "t1/fifo.png");
    // A material given as XML text also counts. Its map is wood.png, already listed, so it adds no
    // entry.
    AddMaterial(h, u"Text", widePath("<Material><Map>" + (folder / "t1/wood.png") + "</Map></Material>").c_str());
    VexoAddMaterial(h, u"Other");
    // A second material whose map has the same file name as Same1 but comes from another folder;
    // the archive keeps one same.png.
    VexoSetMaterialStringProperty(h, u"Other", u"Map", widePath(folder / "t2/same.png").c_str());

    ASSERT_TRUE(VexoSaveRawToVxp(h, target().c_str()));
    const auto entries = readZip(out + "/scene.vxp");
    // Entries are named by file name alone, so wood.png set twice and the two same.png files each
    // give one entry.
    EXPECT_EQ(namesOf(entries), (std::set<std::string>{"textures/", "textures/wood.png", "textures/same.png",
                                                       "textures/\u00e9.png", "textures/empty.png", "textures/big.bin",
                                                       "1.vexomesh", "vexomaterial.xml", "info.json"}));
    EXPECT_EQ(find(entries, "textures/wood.png")->data, "wood");
    // A non-ASCII texture name also gets the UTF-8 name flag.
    EXPECT_EQ(find(entries, "textures/\u00e9.png")->flag, 0x0802u);
    EXPECT_EQ(find(entries, "textures/empty.png")->data, "");
    EXPECT_EQ(find(entries, "textures/big.bin")->data, big);
    const std::string same = find(entries, "textures/same.png")->data;
    EXPECT_TRUE(same == "first" || same == "second");
    // The material file keeps the paths as the properties hold them.
    EXPECT_NE(find(entries, "vexomaterial.xml")->data.find(folder.path() + "\\t1\\same.png"), std::string::npos);

    // Material version 0 copies no textures at all.
    VexoSetMaterialVersion(h, 0);
    ASSERT_TRUE(VexoSaveRawToVxp(h, target().c_str()));
    EXPECT_EQ(namesOf(readZip(out + "/scene.vxp")).count("textures/wood.png"), 0u);
}

TEST_F(SceneArchiveTest, FailedTextureCopyFailsTheSave) {
    writeFile(folder / "tex.bin", std::string(20000, 't'));
    VexoSetMaterialVersion(h, 1);
    VexoAddMaterial(h, u"M");
    VexoSetMaterialStringProperty(h, u"M", u"Map", widePath(folder / "tex.bin").c_str());
    testing::internal::CaptureStderr();
    {
        // FileSizeLimit caps the size of files written while it is in scope. The 20000-byte
        // texture cannot be copied under a 10000-byte cap, so the write fails with EFBIG.
        FileSizeLimit limit(10000);
        EXPECT_FALSE(VexoSaveRawToVxp(h, target().c_str()));
    }
    EXPECT_TRUE(std::regex_match(
        testing::internal::GetCapturedStderr(),
        std::regex("copy texture fail!\n\"" + out +
                   "/__vexo_export_temp\\.\\w{6}/textures/tex\\.bin\": " + std::strerror(EFBIG) + "\n")));
    // After the failure the work folder is removed and no archive is made.
    EXPECT_TRUE(folderContents(out).empty());
}

// Any step that cannot write its file whole fails the save and leaves the earlier archive as it was.
TEST_F(SceneArchiveTest, ShortWritesFailTheSaveAndKeepTheOldArchive) {
    node(u"A", u"M");
    ASSERT_TRUE(VexoSaveRawToVxp(h, target().c_str()));
    const std::string earlier = readFile(out + "/scene.vxp");

    // Random arrays make a stream that deflate cannot shrink, so the zip is bigger than the stream.
    std::vector<float> positions(300000), uvs(200000);
    const std::string noise = randomBytes((positions.size() + uvs.size()) * 4, 3);
    std::memcpy(positions.data(), noise.data(), positions.size() * 4);
    std::memcpy(uvs.data(), noise.data() + positions.size() * 4, uvs.size() * 4);
    // Adding the noise mesh makes the stream far larger than the first archive and keeps it
    // incompressible.
    AddMesh(h, u"noise", positions.data(), int(positions.size()), nullptr, 0, uvs.data(), int(uvs.size()), nullptr, 0,
            nullptr, 0);
    // Saving the same context directly measures the exact stream size the limits below are set
    // around.
    ASSERT_TRUE(VexoSync::saveRawToFile(context(), widePath(folder / "size.vexomesh")));
    const rlim_t streamSize = readFile(folder / "size.vexomesh").size();

    const std::string modelLine = "cannot save \"" + out + "/__vexo_export_temp\\.\\w{6}/1\\.vexomesh\": ";
    struct Case {
        rlim_t limit;
        bool processed;
        std::string message;
    };
    // One byte under the stream size fails while writing the stream, for raw and processed saves
    // alike. Sixteen bytes over lets the stream through, but the zip, larger than its stream,
    // fails.
    const Case cases[] = {
        {streamSize - 1, false, modelLine + std::strerror(EFBIG) + "\n"},
        {streamSize - 1, true, modelLine + std::strerror(EFBIG) + "\n"},
        {streamSize + 16, false, "compress file fail!\n" + reasonLine(out + "/scene.vxp", EFBIG)},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        {
            FileSizeLimit limit(c.limit);
            EXPECT_FALSE(c.processed ? VexoSaveProcessedToVxp(h, target().c_str())
                                     : VexoSaveRawToVxp(h, target().c_str()));
        }
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(std::regex_match(message, std::regex(c.message))) << message;
        // The earlier archive must survive every failed save byte for byte.
        EXPECT_TRUE(readFile(out + "/scene.vxp") == earlier);
        // Neither the work folder nor a temporary zip is left beside the archive.
        EXPECT_EQ(folderContents(out), std::set<std::string>{"scene.vxp"});
    }

    ASSERT_TRUE(VexoSaveRawToVxp(h, target().c_str()));
    // Without a limit the same save succeeds and replaces the earlier archive.
    EXPECT_FALSE(readFile(out + "/scene.vxp") == earlier);
    EXPECT_EQ(folderContents(out), std::set<std::string>{"scene.vxp"});
}

TEST_F(SceneArchiveTest, InfoJsonReportsAShortWrite) {
    node(u"A", u"M");
    const std::u16string path = widePath(folder / "info.json");
    {
        // A 20-byte cap is too small for this info.json, so the short write must be reported as
        // failure.
        FileSizeLimit limit(20);
        EXPECT_FALSE(VexoSync::writeInfoJson(context(), path));
    }
    // A missing parent folder is not created here, and the write fails.
    EXPECT_FALSE(VexoSync::writeInfoJson(context(), widePath(folder / "missing/info.json")));
    EXPECT_TRUE(VexoSync::writeInfoJson(context(), path));
}

TEST_F(SceneArchiveTest, ExistingArchiveIsReplaced) {
    writeFile(out + "/scene.vxp", "old content");
    ASSERT_TRUE(VexoSaveRawToVxp(h, target().c_str()));
    // A file that is not a zip is replaced by a full four-entry archive, not opened or merged.
    EXPECT_EQ(namesOf(readZip(out + "/scene.vxp")).size(), 4u);
}

// Targets that can never become the archive fail with the line of the zip step before anything is created: an empty
// target, one that ends in a separator or names a folder, one without a folder (its parent would be itself, so the
// work folder would make it a folder), and one without a native name. A name too long for the system fails at the
// zip step; its work folder goes too.
TEST_F(SceneArchiveTest, TargetsThatCannotBeTheArchiveLeaveNothing) {
    std::filesystem::create_directories(out + "/folder/inside");
    const std::string longName(300, 'n');
    struct Case {
        std::u16string target;
        std::string reason;
    };
    const Case cases[] = {
        {u"", reasonLine("", ENOENT)},
        {target("new") + u"/", reasonLine(out + "/new/", EISDIR)},
        {target("new") + u"\\", reasonLine(out + "/new/", EISDIR)},
        {target("folder"), reasonLine(out + "/folder", EISDIR)},
        {u"bare.vxp", reasonLine("bare.vxp", EINVAL)},
        {target() + u'\xD800', reasonLine(out + "/scene.vxp\xEF\xBF\xBD", EILSEQ)},
        {target(longName), reasonLine(out + "/" + longName, ENAMETOOLONG)},
    };
    writeFile(folder / "m.obj", "model");
    const auto cwd = std::filesystem::current_path();
    std::filesystem::create_directories(folder / "cwd");
    // Working from an empty folder proves a relative target such as "bare.vxp" leaves nothing
    // where it would resolve.
    std::filesystem::current_path(folder / "cwd");
    for (const auto& c : cases) {
        for (const bool external : {false, true}) {
            testing::internal::CaptureStderr();
            EXPECT_FALSE(external ? VexoSaveExtToVxp(h, widePath(folder / "m.obj").c_str(), c.target.c_str())
                                  : VexoSaveRawToVxp(h, c.target.c_str()));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "compress file fail!\n" + c.reason);
            // The output tree must still hold only the folders made above, for each target and for
            // both raw and external saves.
            EXPECT_EQ(treeContents(out), (std::set<std::string>{"folder", "folder/inside"}));
            EXPECT_TRUE(folderContents(folder / "cwd").empty());
        }
    }
    // The working directory is restored so later tests resolve relative paths as before.
    std::filesystem::current_path(cwd);
}

// The work folder keeps to the same length rule as the folders a save creates: a parent that leaves no room for
// "\__vexo_export_temp\textures\" within 259 units fails at once; one that does is saved and cleaned up.
TEST_F(SceneArchiveTest, LongParentFoldersFailAtOnceOrAreCleanedUp) {
    // The suffix "\__vexo_export_temp\textures\" is 29 units. For example 230 + 29 = 259 fits and
    // saves, while 231 + 29 = 260 already fails.
    for (const size_t length : {size_t(230), size_t(231), size_t(240), size_t(258)}) {
        std::string parent = out + "/" + std::to_string(length);
        while (parent.size() < length) {
            // room counts the units left after a separator. At 0 a lone "q" ends the name, since
            // "/" with nothing after would add an empty part.
            const size_t room = length - parent.size() - 1;
            parent += room == 0 ? std::string("q") : "/" + std::string(std::min<size_t>(100, room), 'p');
        }
        ASSERT_EQ(parent.size(), length);
        std::filesystem::create_directories(parent);
        const std::u16string archive = widePath(parent + "/a.vxp");
        testing::internal::CaptureStderr();
        const bool saved = VexoSaveRawToVxp(h, archive.c_str());
        const std::string message = testing::internal::GetCapturedStderr();
        if (length <= 230) {
            EXPECT_TRUE(saved);
            EXPECT_EQ(message, "");
            EXPECT_EQ(folderContents(parent), std::set<std::string>{"a.vxp"});
        } else {
            EXPECT_FALSE(saved) << length;
            // The message names the parent folder, and nothing is left in it.
            EXPECT_EQ(message, "create texture dir fail!\n" + reasonLine(parent, ENAMETOOLONG));
            EXPECT_TRUE(folderContents(parent).empty()) << length;
        }
    }
}

TEST_F(SceneArchiveTest, MissingTargetFolderIsCreated) {
    // Both missing folders above the archive are created by the save.
    ASSERT_TRUE(VexoSaveRawToVxp(h, widePath(out + "/new/deeper/scene.vxp").c_str()));
    EXPECT_EQ(folderContents(out + "/new/deeper"), std::set<std::string>{"scene.vxp"});
}

TEST_F(SceneArchiveTest, UsersFoldersAreNeitherPackedNorDeleted) {
    // A folder already using the work folder's base name belongs to the user, and the save's own
    // work folder must not be it.
    std::filesystem::create_directories(out + "/__vexo_export_temp/textures");
    writeFile(out + "/__vexo_export_temp/keep.txt", "mine");
    writeFile(out + "/__vexo_export_temp/textures/keep.png", "mine");
    ASSERT_TRUE(VexoSaveRawToVxp(h, target().c_str()));
    EXPECT_EQ(namesOf(readZip(out + "/scene.vxp")),
              (std::set<std::string>{"textures/", "1.vexomesh", "vexomaterial.xml", "info.json"}));
    EXPECT_EQ(readFile(out + "/__vexo_export_temp/keep.txt"), "mine");
    EXPECT_EQ(readFile(out + "/__vexo_export_temp/textures/keep.png"), "mine");
    // The user's folder stays beside the archive, with its files unpacked and intact.
    EXPECT_EQ(folderContents(out), (std::set<std::string>{"scene.vxp", "__vexo_export_temp"}));
}

TEST_F(SceneArchiveTest, SavesIntoOneFolderAtOnceStayApart) {
    VexoHandle other = CreateSession();
    node(u"A", u"First");
    MaxBeginNode(other, u"B", kIdentity);
    MaxAddTriangle(other, u"Second", kTriangle, nullptr, nullptr);
    MaxEndNode(other);
    bool first = false, second = false;
    // Several rounds of two saves on two sessions, at once and into one folder, make a clash
    // between their work folders likely to show.
    for (int round = 0; round < 5; ++round) {
        std::thread a([&] { first = VexoSaveRawToVxp(h, target("a.vxp").c_str()); });
        std::thread b([&] { second = VexoSaveProcessedToVxp(other, target("b.vxp").c_str()); });
        a.join();
        b.join();
        ASSERT_TRUE(first && second);
        // Each archive lists only its own session's material, so neither save packed the other's
        // files.
        EXPECT_NE(find(readZip(out + "/a.vxp"), "info.json")->data.find("/First"), std::string::npos);
        EXPECT_NE(find(readZip(out + "/b.vxp"), "info.json")->data.find("/Second"), std::string::npos);
    }
    DestroySession(other);
    // After all rounds only the two archives remain.
    EXPECT_EQ(folderContents(out), (std::set<std::string>{"a.vxp", "b.vxp"}));
}

} // namespace
