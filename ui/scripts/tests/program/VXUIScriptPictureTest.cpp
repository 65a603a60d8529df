/*
 * Generates a script of nine windows nested in one another, runs it through a script service of
 * its own, and compares one frame of the shared program with the stored picture. The outermost
 * window fills the 160 x 120 screen, so a single frame shows the whole tree. The set is released
 * before the service is shut down.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXWindowProgram.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptService.h"

namespace {

// Nine custom windows, each inside the one before, 8 by 6 pixels in from its edges, with fill colours.
std::string NestedCustomScript() {
    static const char* const kColours[] = {"(32,48,64)",   "(200,40,40)",   "(40,160,60)",
                                           "(40,60,200)",  "(230,200,40)",  "(160,40,160)",
                                           "(40,180,180)", "(250,250,250)", "(10,10,10)"};
    std::string script;
    int width = 160;
    int height = 120;
    for (int level = 0; level < 9; ++level) {
        // Areas are relative to the parent, so the offset is the same at every level below the
        // first while the size shrinks by twice that offset. Level 1 becomes 144 x 108 with area
        // (8,6,152,114), and level 8 ends at 32 x 24.
        const int left = level == 0 ? 0 : 8;
        const int top = level == 0 ? 0 : 6;
        width -= 2 * left;
        height -= 2 * top;
        script += "<LEGACY clsid=0x478D1E6F id=" + std::to_string(level + 1) + " area=(" +
                  std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(left + width) +
                  "," + std::to_string(top + height) + ") fillcolor=" + kColours[level] +
                  " winflag_pbuff=0 winflag_pbufftrans=0 winflag_pbufferase=0>";
        // The innermost window has no children, so eight blocks are opened, matching the eight
        // closed below.
        if (level < 8) {
            script += "<children>";
        }
    }
    for (int level = 0; level < 8; ++level) {
        script += "</children>";
    }
    return script;
}

TEST(VXUIScriptPicture, NineNestedCustomWindowsPaintTheirFillColours) {
    vx::testing::WindowProgram* program = vx::testing::WindowProgram::Shared();
    ASSERT_NE(program, nullptr) << "the program did not start: run the tests under xvfb-run -a";
    // A static initialiser runs once per process, so repeating this test does not chain the
    // directors again.
    static const bool sChained = [] {
        KJGetCOMDllDirector()->AddDirector(GetVXScriptCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXUIScriptCOMDirector());
        return true;
    }();
    (void)sChained;
    cIVXWin* main = program->Manager()->GetMainWindow();
    ASSERT_NE(main, nullptr);
    main->SetArea(0, 0, vx::testing::WindowProgram::kWidth, vx::testing::WindowProgram::kHeight);

    cKJAutoRefCount<cVXUIScriptService> service(new cVXUIScriptService());
    service->Init();
    cKJAutoRefCount<cIVXScriptableControlSet> set;
    *set.AsPPTypeParam() = service->ExecuteScriptString(cKJString(NestedCustomScript()));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetSize(), 9u);
    ASSERT_NE(set->GetByIDAsIVXWin(9), nullptr);
    // Ids are level + 1, so window 9 must sit directly in window 8. This checks the nesting
    // itself, which a flat list of nine windows would fail.
    EXPECT_EQ(set->GetByIDAsIVXWin(9)->GetParentWin(), set->GetByIDAsIVXWin(8));
    main->SetBufferToDrawToRecursive();
    vx::testing::ExpectPicture(program->Frame(), "custom_tree");
    set = nullptr;
    service->Shutdown();
}

} // namespace
