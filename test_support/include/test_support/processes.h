// The stand-in renderer's side of a test: its fake installation, its fixed mapping names, and a renderer that a
// launcher started (not our child) stopped through the pid file it leaves. Also the descriptors this process holds.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vexo::test {

// Lays out a fake renderer installation in `folder` with the installer tool, passing it the further options.
// False when the tool fails.
bool installRenderer(const std::string& folder, const std::vector<std::string>& options = {});

// Removes the renderer's three shared-memory names, also after a renderer was killed.
void removeRendererMappingNames();

// The process id that the file holds, or -1 when it holds none.
pid_t pidInFile(const std::string& pidFile);

// Stops the process whose id the file holds: SIGTERM, and SIGKILL when it still lives after ten seconds. Nothing
// when the file holds no id.
void stopProcessOfPidFile(const std::string& pidFile);

// The number of file descriptors this process has open.
size_t openDescriptors();

} // namespace vexo::test
