// The plug-in's scene exporter for ".vxp" files: the host runs it for the placeholder file of a command, and it
// has the converter core perform the command begun in the export session.
#pragma once

#include "scene_export.h"

namespace maxlinker {

class VexoExport : public SceneExport {
public:
    ~VexoExport() override;
    int ExtCount() override;
    const MCHAR* Ext(int n) override;
    const MCHAR* LongDesc() override;
    const MCHAR* ShortDesc() override;
    const MCHAR* AuthorName() override;
    const MCHAR* CopyrightMessage() override;
    const MCHAR* OtherMessage1() override;
    const MCHAR* OtherMessage2() override;
    unsigned int Version() override;
    void ShowAbout(HWND owner) override;
    // Runs the core only while a session is begun (0 otherwise: an export the user started through the host's
    // own export menu has no request), then ends the session. An exception ends in the error box: the host gets 0.
    int DoExport(const MCHAR* name, ExpInterface* ei, Interface* i, BOOL suppressPrompts = FALSE,
                 DWORD options = 0) override;
    // Only "export selected" (1) is supported.
    BOOL SupportsOptions(int ext, DWORD options) override;
};

} // namespace maxlinker
