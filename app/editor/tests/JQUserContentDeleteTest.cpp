// The delete of a user-made package refuses packages that do not hold the key or lie outside the user data.
#include "app/editor/JQUserContentDelete.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/editor/tests/JQEditorTestHost.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/tools/QVSampleEditorContent.h"

namespace nJQEditorTest {
namespace {

// Calls DeleteUserContent with one key per case and expects false each time, with both of the
// sample game's editor packages still on disk afterwards.
class EditorUserContentDelete : public EditorTest {};

TEST_F(EditorUserContentDelete, OnlyAUserDataPackageHoldingTheKeyIsDeleted) {
    const nQVSampleGame::tLayout& layout = program->Layout();
    const std::string items = layout.localeDir + nQVSampleGame::kEditorItemsPackage;
    const std::string tones = layout.userDataDir + nQVSampleGame::kEditorTonesPackage;
    struct tCase {
        const char* name;
        cVXPersistResourceKey key;
    };
    // The two keys differ only in their instance: 0x03 is held by a package outside the user data,
    // 0x7E by none, so each case meets a different ground for refusal.
    const tCase kCases[] = {
        {"a built-in tone in the game data",
         {nQVMKRCore::kSkinToneResourceType, nQVSampleGame::kEditorGroup, 0x03, 0}},
        {"a key no package holds", {nQVMKRCore::kSkinToneResourceType, nQVSampleGame::kEditorGroup, 0x7E, 0}},
    };
    for (const tCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const uint32_t types[] = {nQVMKRCore::kSkinToneResourceType};
        EXPECT_FALSE(nPendra::DeleteUserContent(c.key, types, nullptr));
        // The files are checked besides the result, so a call that returned false but still
        // removed a package would fail here.
        EXPECT_TRUE(std::filesystem::exists(items));
        EXPECT_TRUE(std::filesystem::exists(tones));
    }
}

} // namespace
} // namespace nJQEditorTest
