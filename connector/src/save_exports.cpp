// The save exports: the model stream, the material file and the scene archive of a session.
#include "vexo_plugin.h"

#include "export_guard.h"
#include "material_file.h"
#include "model_stream.h"
#include "scene_archive.h"
#include "session.h"
#include "utilities.h"

using namespace vexo;

namespace {

// A file save that failed keeps the earlier file; the caller learns of it on standard error.
template <typename Save> void saveFile(const char* function, VexoHandle h, const char16_t* path, Save save) {
    sessionExport(function, h, [&](Session& s) {
        FileError error;
        if (!save(*s.context, textArg(path), &error))
            reportUnsaved(error);
    });
}

} // namespace

extern "C" {

void VexoSaveRawToFile(VexoHandle h, const char16_t* path) {
    saveFile(__func__, h, path, VexoSync::saveRawToFile);
}

// One function under both names.
void SaveToFile(VexoHandle h, const char16_t* path) __attribute__((alias("VexoSaveRawToFile")));

void VexoSaveProcessedToFile(VexoHandle h, const char16_t* path) {
    saveFile(__func__, h, path, VexoSync::saveProcessedToFile);
}

void VexoSaveMaterialToFile(VexoHandle h, const char16_t* path) {
    saveFile(__func__, h, path, VexoSync::saveMaterialXml);
}

bool VexoSaveRawToVxp(VexoHandle h, const char16_t* path) {
    return sessionExport(__func__, h, false,
                         [&](Session& s) { return VexoSync::saveToArchive(*s.context, textArg(path), false); });
}

bool VexoSaveProcessedToVxp(VexoHandle h, const char16_t* path) {
    return sessionExport(__func__, h, false,
                         [&](Session& s) { return VexoSync::saveToArchive(*s.context, textArg(path), true); });
}

bool VexoSaveExtToVxp(VexoHandle h, const char16_t* external, const char16_t* path) {
    return sessionExport(__func__, h, false, [&](Session& s) {
        return VexoSync::saveExternalToArchive(*s.context, textArg(external), textArg(path));
    });
}

} // extern "C"
