// The export dialog's kind and the option record it hands to the plug-in.
#pragma once

// Kind of the export dialog: 0 exports a renderer scene archive (.vxp); any other value a SketchUp file (.skp).
enum DiologType {
    DiologVxp = 0,
    DiologSkp = 1,
};

// Everything the export dialog collected, handed out once per "Export" press through a direct connection.
// filePath points into storage of the dialog that lives only while the signal is delivered: a receiver that keeps
// the path copies it during the call. Not registered with the meta-type system on purpose, so that the record
// cannot travel through a queued connection.
struct QExportOptions {
    bool originToCenter = false;
    bool hideAllEdges = false;
    bool modeFlag = false;
    bool includeHidden = false;
    bool selectedOnly = false;
    bool mergeCoplanar = false;
    const char* extraText = "";
    const char* filePath = "";
    bool keepGroup = false;
    bool notCollapse = false;
    int bitmapIndex = 0;
    int groupTiers = 1;
};
