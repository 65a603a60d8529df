#pragma once

// What the tree view's and the grid's script tests share: the text kinds' fixture (32-bit ARGB screen), a
// control factory with font mappings, a package with two test images, the words of kinds not built here
// borrowed into the shared vocabulary, and the written tags.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "ui/scripts/tests/VXScriptBorrowedViewWords.h"
#include "ui/scripts/tests/VXScriptFramesTestSupport.h"
#include "ui/scripts/tests/VXScriptTextKindsTestSupport.h"

namespace vx::scripttest {

// A control factory with font mappings (names by id) and no fonts.
class FontMappingCtrlMgr : public BitmapCtrlMgr {
public:
    cIVXString* GetFontMapping(uint32_t id) override {
        const auto found = mNames.find(id);
        return found != mNames.end() ? &found->second : nullptr;
    }
    int32_t GetFontMappingID(const cIVXString* name) override {
        for (auto& [id, mapped] : mNames) {
            if (name != nullptr && mapped.IsEqual(*name, true)) {
                return int32_t(id);
            }
        }
        return 0;
    }
    void SetFontMapping(uint32_t id, const cIVXString* name) override {
        mNames[id] = cKJString(name != nullptr ? name->ToChar() : "");
    }

private:
    std::map<uint32_t, cKJString> mNames;
};

constexpr uint32_t kMain9FontID = 0x11;
constexpr uint32_t kTestImageGroup = 0xA;

class ViewKindsTest : public TextKindsTest {
protected:
    void SetUp() override {
        TextKindsTest::SetUp();
        ASSERT_TRUE(mFramework.AddSystemService(mFactory));
        KJ::ResetServiceCaches();
        const cKJString main9("main9");
        mFactory->SetFontMapping(kMain9FontID, &main9);
        mWords = std::make_unique<BorrowedViewWords>();
        ASSERT_TRUE(mWords->Ready());
        AddImagePackage(
            mResources, mDir / "images.package",
            {{cVXPersistResourceKey(kImageType, kTestImageGroup, 0xB, 0),
              vx::testing::BitmapFile(40, 12, [](uint32_t, uint32_t y) { return y * 0x101010u; })},
             {cVXPersistResourceKey(kImageType, kTestImageGroup, 0xC, 0),
              vx::testing::BitmapFile(16, 16, [](uint32_t x, uint32_t) { return x * 0x0F0F0Fu; })}});
    }
    void TearDown() override {
        mSet = nullptr;
        mWords.reset();
        mFramework.RemoveSystemService(mFactory);
        TextKindsTest::TearDown();
    }
    // The kind's part of a written tag: after the common properties, which end with the "wparam" items
    // or the area; the tests compare texts after the first word of the kind.
    static std::string After(const std::string& text, const std::string& word) {
        const size_t at = text.find(word);
        return at == std::string::npos ? std::string() : text.substr(at);
    }

    cKJAutoRefCount<FontMappingCtrlMgr> mFactory{new FontMappingCtrlMgr()};
    std::unique_ptr<BorrowedViewWords> mWords;
};

} // namespace vx::scripttest
