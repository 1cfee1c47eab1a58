// The shipped library exports exactly its interface, the decorated names under their C++ signatures.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

namespace {

// Every exported name, as the symbol table lists them: filled lines rather than one name a line.
// clang-format off
const std::set<std::string> kExports = {
    "CreateSession", "DestroySession", "SetModelFilePath", "SetRelevantModelFilePath", "SetTextureFolder",
    "SetGenMatInstances", "VexoSetMaterialVersion", "VexoSetDccPluginInfo", "VexoInstanceCount",
    "VexoGetPluginVersion", "_Z7AddMeshPvPKDsPKfiS3_iS3_iPKhiPKii", "_Z18VexoDeleteInstancePvm",
    "MaxBeginNode", "MaxBeginNodeHint", "MaxAddTriangle", "MaxAddTriangles", "MaxAddIndexTriangles", "MaxEndNode",
    "MaxDuplicateNode", "MaxDeleteNode", "VexoBeginNode", "VexoBeginNodeHint", "VexoEndNode", "VexoDuplicateNode",
    "VexoDeleteNode", "AddMaterial", "VexoAddMaterial", "VexoResetMaterial", "VexoSetMaterialType",
    "VexoSetMaterialIntProperty", "VexoSetMaterialFloatProperty", "VexoSetMaterialStringProperty",
    "VexoRemoveMaterialProperty", "VexoSaveRawToFile", "SaveToFile", "VexoSaveProcessedToFile",
    "VexoSaveMaterialToFile", "VexoSaveRawToVxp", "VexoSaveProcessedToVxp", "VexoSaveExtToVxp",
    "SetVexoRenderPath", "VexoGetRenderVersion", "VexoGetCid", "VexoGetLogDir", "VexoRenderWindowSize",
    "GetVexoRenderStatus", "StartLinkVexoRender", "Connect", "VexoRawSyncConnect", "VexoProcessedSyncConnect",
    "_Z20VexoGroupSyncConnectPv", "DisConnect", "HasConnected", "AddScene", "SendScenes", "SendCameraTransformFov",
    "SendLightsDataXml", "GetSendModelType", "VexoGetMetaData",
    "VexoAddScene", "VexoDeleteScene", "VexoClearScenes", "VexoAddLight", "VexoDeleteLight", "VexoClearLights",
    "VexoSetPathElementName", "VexoDeletePathElementName", "VexoClearPathElementNames", "VexoSetEntityIntProperty",
    "VexoSetEntityFloatProperty", "VexoSetEntityFloatArrayProperty", "VexoSetEntityStringProperty",
    "VexoResetEntityProperty", "VexoDeleteEntityProperty", "VexoSendScenes", "VexoSendLights", "VexoSendCamera",
    "VexoSendMetaData", "_ZN16VexoAnimPropertyC1Eddddd", "_ZN16VexoAnimPropertyaSERKS_",
    "_ZN16VexoAnimPropertyaSEOS_", "VexoAddCameraAnims", "VexoDeleteCameraAnims", "VexoClearCameraAnims",
    "VexoSendCameraAnims", "VexoAddAnimEntityFrame", "VexoFindAnimEntityFrame", "VexoDeleteAnimEntityFrame",
    "VexoClearAnimEntityFrames", "VexoSetAnimProperty", "VexoSetAnimArrayProperty", "VexoResetAnimProperty",
    "VexoDeleteAnimProperty", "VexoResetAllAnimProperty", "VexoDeleteAllAnimProperty",
    "VexoSendRaw", "SendModel", "VexoSendProcessed",
};
// clang-format on

struct Library {
    // RTLD_NOW resolves every symbol while opening, so an unresolved dependency makes the open
    // fail. RTLD_LOCAL keeps the library's names out of the global lookup. When the open fails,
    // handle is null and dlerror gives the reason.
    Library() : handle(dlopen(VEXO_PLUGIN_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
    // Closes the library only when the open succeeded.
    ~Library() {
        if (handle)
            dlclose(handle);
    }
    void* handle;
};

TEST(ExportedNames, EveryNameResolves) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    // Every listed name must resolve, the mangled C++ ones included.
    for (const auto& name : kExports)
        EXPECT_NE(dlsym(lib.handle, name.c_str()), nullptr) << name;
}

TEST(ExportedNames, EndNodeIsOneFunctionUnderTwoNames) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr);
    // Both names resolve to one address, so they are a single definition exported twice.
    EXPECT_EQ(dlsym(lib.handle, "MaxEndNode"), dlsym(lib.handle, "VexoEndNode"));
}

// Functions and data that the library defines, apart from the weak instantiations of standard templates
// that hidden visibility cannot hide.
TEST(ExportedNames, NothingElseIsExported) {
    // nm -D reads the dynamic symbol table, and --defined-only drops the symbols that the library
    // imports.
    const std::string command = std::string("nm -D --defined-only ") + VEXO_PLUGIN_LIBRARY;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> strong;
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        // Each buffer is one longer than the width in the format, so sscanf cannot overrun it. A
        // line that does not split into three fields is skipped.
        char address[64], type[8], name[900];
        if (sscanf(line, "%63s %7s %899s", address, type, name) != 3)
            continue;
        const std::string t = type;
        // Only strong global kinds are kept: T text, D data, B bss and R read-only data. Weak
        // kinds such as W and V fall out, and so do local lowercase kinds.
        if (t == "T" || t == "D" || t == "B" || t == "R")
            strong.insert(name);
    }
    // A nonzero status means nm failed or could not run, so the set may be incomplete.
    ASSERT_EQ(pclose(pipe), 0);
    std::set<std::string> unexpected;
    // set_difference needs both ranges sorted by the same order, which both std::set containers
    // provide.
    std::set_difference(strong.begin(), strong.end(), kExports.begin(), kExports.end(),
                        std::inserter(unexpected, unexpected.end()));
    // The message is only built on failure, when the set is not empty, and it names the first
    // unexpected symbol in sorted order.
    EXPECT_TRUE(unexpected.empty()) << "unexpected export: " << *unexpected.begin();
    std::set<std::string> missing;
    std::set_difference(kExports.begin(), kExports.end(), strong.begin(), strong.end(),
                        std::inserter(missing, missing.end()));
    // The reverse difference catches listed names that are missing, or are exported only as weak
    // or local symbols.
    EXPECT_TRUE(missing.empty()) << "missing export: " << *missing.begin();
}

} // namespace
