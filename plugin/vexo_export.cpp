/*
 * Implements the host's scene-export interface for a single "VXP" extension, with English
 * description texts whatever the host's language. DoExport hands over to the converter core only
 * while an export session is begun.
 */
#include "vexo_export.h"

#include "export_session.h"
#include "host_support.h"
#include "string_table.h"

#include "vxr_core.h"

namespace maxlinker {

VexoExport::~VexoExport() = default;

int VexoExport::ExtCount() {
    return 1;
}

const MCHAR* VexoExport::Ext(int) {
    return L"VXP";
}

const MCHAR* VexoExport::LongDesc() {
    return EnglishText(TextId::ExporterLongDescription);
}

const MCHAR* VexoExport::ShortDesc() {
    return EnglishText(TextId::ExporterShortDescription);
}

const MCHAR* VexoExport::AuthorName() {
    return EnglishText(TextId::ExporterAuthor);
}

const MCHAR* VexoExport::CopyrightMessage() {
    return EnglishText(TextId::ExporterCopyright);
}

const MCHAR* VexoExport::OtherMessage1() {
    return L"";
}

const MCHAR* VexoExport::OtherMessage2() {
    return L"";
}

unsigned int VexoExport::Version() {
    return 100;
}

void VexoExport::ShowAbout(HWND) {}

// The session check comes first, so an export without a session never reaches the core or ends a
// session.
int VexoExport::DoExport(const MCHAR* name, ExpInterface* ei, Interface* i, BOOL suppressPrompts, DWORD options) {
    if (!GetExportSession().begun)
        return 0;
    // If the lambda throws before it assigns, result keeps 0.
    int result = 0;
    GuardHostBoundary(L"DoExport", FailureReport::Box, [&] {
        // The session ends however the core returns, before any error is shown.
        struct SessionEnd {
            ~SessionEnd() { EndExportSession(); }
        } end;
        result = InternalDoExport(name, ei, i, suppressPrompts, options);
    });
    return result;
}

BOOL VexoExport::SupportsOptions(int, DWORD options) {
    // Any other value, including 0 for a full-scene export, gives FALSE.
    return options == 1 ? TRUE : FALSE;
}

} // namespace maxlinker
