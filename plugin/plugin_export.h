// Marks what the plug-in library exports to the host; everything else stays hidden.
#pragma once

#define MAXLINKER_EXPORT __attribute__((visibility("default")))
