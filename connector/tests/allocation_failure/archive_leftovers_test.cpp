// An archive save that runs out of memory, at whichever of its allocations, leaves no work folder and no temporary
// file in the target's folder.
#include "vexo_plugin.h"

#include "test_support/scratch.h"
#include "failing_allocation.h"
#include "text_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace allocation_failure;

TEST(ArchiveLeftovers, AFailedAllocationLeavesNothingBehind) {
    vexo::test::ScratchFolder folder{"allocation-archive"};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    VexoHandle h = CreateSession();
    AddMaterial(h, u"M", u"<M/>");
    MaxBeginNode(h, u"A", identity);
    MaxAddTriangle(h, u"M", triangle, nullptr, nullptr);
    MaxEndNode(h);
    const std::u16string target = vexo::utf8ToWide(folder / "scene.vxp");
    long runsWithLeftovers = 0;
    // The messages that the failed saves write to standard error are captured and dropped.
    testing::internal::CaptureStderr();
    // Each run fails the index-th allocation, counting up from the first, until a run meets no
    // failure. That run must save.
    for (long index = 0;; ++index) {
        arm(index);
        bool saved = false;
        try {
            saved = VexoSaveRawToVxp(h, target.c_str());
        } catch (const std::bad_alloc&) {
        }
        const bool met = failureMet();
        disarm();
        std::string leftovers;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            // Work folders and temporary files are recognised by the "__vexo_" prefix.
            if (entry.path().filename().string().rfind("__vexo_", 0) == 0)
                leftovers += " " + entry.path().filename().string();
        }
        if (!leftovers.empty()) {
            // Only the first three runs with leftovers are reported. The folder is then emptied so
            // that the next run starts from nothing.
            if (runsWithLeftovers++ < 3)
                ADD_FAILURE() << "allocation " << index << " failed; left:" << leftovers;
            std::filesystem::remove_all(folder.path());
            std::filesystem::create_directories(folder.path());
        }
        if (!met) {
            EXPECT_TRUE(saved) << "the save that met no failure, after " << index;
            break;
        }
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(runsWithLeftovers, 0);
    DestroySession(h);
}

} // namespace
