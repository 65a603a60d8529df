#pragma once

// The fixture of the flat rectangle's, static text's, text editor's, list box's and combo box's script
// tests: the script test framework with a graphic system whose screen is 32-bit ARGB (so native colours
// are 0xFFRRGGBB), one-tag runs, and the tags written back.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "testing/VXFakeGraphicSystem.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/tests/VXUIScriptTestSupport.h"

namespace vx::scripttest {

// Makes a test class (a recording control) creatable under a class id of the tests' own, through one
// director chained under the module's, and lets scripts name it for the kind's interface.
class TestClassDirector : public cKJCOMDllDirector {
public:
    uint32_t GetDirectorID() override { return 0x7E57D1E0; }
};
inline void AddTestWindowClass(uint32_t clsid, uint32_t iid, cKJCOMDllDirector::CreateObjectFunction create) {
    static cKJCOMDllDirector* const sDirector = [] {
        auto* director = new TestClassDirector();
        KJGetCOMDllDirector()->AddDirector(director);
        return director;
    }();
    sDirector->AddCls(clsid, create);
    cVXLegacyControl::RegisterKind(clsid, iid, nullptr);
}

class TextKindsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        mGraphics.emplace(mFramework, cVXBufferColorType{cVXBufferColorType::kColorTypeARGB8888, 32});
        cKJAutoRefCount<cVXBuffer> screen(new cVXBuffer());
        ASSERT_TRUE(screen->Init(1, 1, {cVXBufferColorType::kColorTypeARGB8888, 32}));
        (*mGraphics)->SetActiveDrawBuffer(screen);
    }
    void TearDown() override {
        mSet = nullptr;
        mGraphics.reset();
        ScriptTest::TearDown();
    }

    // The window of a one-tag script (held by the fixture until the next call), or null.
    cIVXWin* Make(const std::string& tag) {
        mSet = Run(tag);
        return mSet != nullptr && mSet->GetSize() > 0 ? mSet->GetByIndexAsIVXWin(0) : nullptr;
    }
    // The window's interface (a reference the holder keeps), or null.
    template <typename Interface> cKJAutoRefCount<Interface> As(cIVXWin* window) {
        cKJAutoRefCount<Interface> kind;
        if (window != nullptr) {
            window->QueryInterface(Interface::kIID, kind.AsPPVoidParam());
        }
        return kind;
    }
    // The tag of the window as GetScriptFragment writes it.
    static std::string Written(cIVXWin* window) {
        cKJString text;
        ScriptFragmentLegacy(window, text);
        return text.ToChar();
    }
    // The tag of a one-tag script, written back.
    std::string WrittenOf(const std::string& tag) {
        cIVXWin* window = Make(tag);
        return window != nullptr ? Written(window) : std::string();
    }
    // Whether the text holds the item.
    static bool Has(const std::string& text, const std::string& item) {
        return text.find(item) != std::string::npos;
    }
    static uint32_t Native(uint8_t red, uint8_t green, uint8_t blue) {
        return 0xFF000000u | (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
    }
    // An unsigned window parameter, or nothing.
    static std::optional<uint32_t> Uint32Param(cIVXWin* window, uint32_t id) {
        cKJAutoRefCount<cIVXVariant> value;
        if (!window->GetParam(id, value.AsPPTypeParam()) || value == nullptr ||
            value->GetType() != tagKJVariant::kUint32) {
            return std::nullopt;
        }
        return value->AsUint32();
    }
    static bool HasParam(cIVXWin* window, uint32_t id) {
        cKJAutoRefCount<cIVXVariant> value;
        return window->GetParam(id, value.AsPPTypeParam()) && value != nullptr;
    }

    std::optional<vx::testing::FakeGraphicSystem::Install> mGraphics;
    cKJAutoRefCount<cIVXScriptableControlSet> mSet;
};

} // namespace vx::scripttest
