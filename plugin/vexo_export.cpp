#include "vexo_export.h"

#include "core_message_box.h"
#include "export_session.h"

#include "vxr_core.h"

#include <exception>

namespace maxlinker {

namespace {

void endSession() {
    ExportSession& session = GetExportSession();
    if (session.begun) {
        session.request = nullptr;
        session.begun = false;
    }
}

} // namespace

VexoExport::~VexoExport() = default;

int VexoExport::ExtCount() {
    return 1;
}

const MCHAR* VexoExport::Ext(int) {
    return L"VXP";
}

const MCHAR* VexoExport::LongDesc() {
    return L"Trimble SketchUp Scene File";
}

const MCHAR* VexoExport::ShortDesc() {
    return L"Export .vxp File";
}

const MCHAR* VexoExport::AuthorName() {
    return L"Vexo";
}

const MCHAR* VexoExport::CopyrightMessage() {
    return L"Copyright Vexo";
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

int VexoExport::DoExport(const MCHAR* name, ExpInterface* ei, Interface* i, BOOL suppressPrompts, DWORD options) {
    if (!GetExportSession().begun)
        return 0;
    try {
        const int result = InternalDoExport(name, ei, i, suppressPrompts, options);
        endSession();
        return result;
    } catch (const std::exception& error) {
        endSession();
        ShowExceptionMessage(L"DoExport", error.what());
    } catch (...) {
        endSession();
    }
    return 0;
}

BOOL VexoExport::SupportsOptions(int, DWORD options) {
    return options == 1 ? TRUE : FALSE;
}

} // namespace maxlinker
