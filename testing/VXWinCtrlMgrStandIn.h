/*
 * Answers the control factory's interface with fixed values: null for objects, false for creation
 * and registration, zero for colors, sounds and font ids. No setter stores its argument, so what a
 * getter answers doesn't depend on earlier calls. Interface lookup falls back to the system
 * service base, which also keeps the reference count.
 */
#pragma once

// A control factory that keeps nothing and builds nothing, for tests of code below the controls: each test
// overrides the few calls it needs. Header-only.

#include <cstdint>

#include "framework/KJSystemService.h"
#include "framework/KJWinProcInterfaces.h"

namespace vx::testing {

class WinCtrlMgrStandIn : public cKJSystemService, public cIVXWinCtrlMgr {
public:
    WinCtrlMgrStandIn() : cKJSystemService(cIVXWinCtrlMgr::kServiceID, 0) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        // The cast selects the cIVXWinCtrlMgr part of the object, whose address can differ from
        // that of the service part; a void pointer can't be adjusted afterwards.
        if (iid == cIVXWinCtrlMgr::kIID) {
            *out = static_cast<cIVXWinCtrlMgr*>(this);
            // The pointer handed out carries its own reference, which the caller has to Release.
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    // Forwarded so that references taken through either base change the same count.
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    // True, unlike the other bool answers here, so that code checking the result of start-up goes
    // on.
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    // Null even after SetSystemFont: the font passed there is dropped without a reference being
    // taken.
    cIVXFont* SystemFont(uint32_t) override { return nullptr; }
    void SetSystemFont(uint32_t, cIVXFont*) override {}
    cIVXBuffer* SystemBMP(uint32_t) override { return nullptr; }
    void SetSystemBMP(uint32_t, cIVXBuffer*) override {}
    // The two CreateButton overloads are independent: a test that replaces this one still gets
    // null from the one with a single leading number.
    cIVXWinBtn* CreateButton(uint32_t, uint32_t, const cIVXString&, cIVXBuffer*, const cKJRect*,
                             uint32_t) override {
        return nullptr;
    }
    cIVXWinBtn* CreateButton(uint32_t, const cIVXString&, cIVXBuffer*, const cKJRect*, uint32_t) override {
        return nullptr;
    }
    cIVXWinBtn* CreateToggleButton(uint32_t, const cIVXString&, cIVXBuffer*, const cKJRect*,
                                   uint32_t) override {
        return nullptr;
    }
    cIVXWinBtn* CreateRadioCheck(uint32_t, const cIVXString&, cIVXBuffer*, const cKJRect*,
                                 uint32_t) override {
        return nullptr;
    }
    cIVXWinText* CreateLabel(uint32_t, const cIVXString&) override { return nullptr; }
    cIVXWinOptGrp* CreateOptGrp(uint32_t, const cIVXString&, const cKJRect*) override { return nullptr; }
    cIVXWinBMP* CreateWinBMP(uint32_t, cIVXBuffer*, bool) override { return nullptr; }
    cIVXWinSlider* CreateSlider(uint32_t, int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
    cIVXWinScrollbar* CreateScrollbar(uint32_t, int32_t, int32_t, int32_t, int32_t) override {
        return nullptr;
    }
    cIVXWinSpinner* CreateSpinner(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {
        return nullptr;
    }
    cIVXWinLineInput* CreateLineInput(uint32_t, bool) override { return nullptr; }
    cIVXWinBtn* CreateFixedButton(uint32_t, const cIVXString&, cIVXBuffer*, const cKJRect*,
                                  uint32_t) override {
        return nullptr;
    }
    cIVXWinBtn* CreateFixedToggleButton(uint32_t, const cIVXString&, cIVXBuffer*, const cKJRect*,
                                        uint32_t) override {
        return nullptr;
    }
    cIVXWinBtn* CreateCheckBox(uint32_t, const cIVXString&, cIVXBuffer*, const cKJRect*, uint32_t) override {
        return nullptr;
    }
    cIVXWinBtn* CreateRadioButton(uint32_t, const cIVXString&, cIVXBuffer*, const cKJRect*,
                                  uint32_t) override {
        return nullptr;
    }
    // False tells the caller that the creator was not taken; no reference to it is kept, and
    // CreateCtrl never consults it.
    bool RegisterCtrlCreator(cIVXCtrlCreator*) override { return false; }
    bool RemoveCtrlCreator(cIVXCtrlCreator*) override { return false; }
    // The caller's pointer is left as it was, so after false it still holds whatever it held
    // before the call.
    bool CreateCtrl(uint32_t, uint32_t, cKJAutoRefCount<cIVXUnknown>&) override { return false; }
    void SetSystemSndVol(int32_t) override {}
    // Stays 0 whatever was set: SetSystemSndVol(50) followed by this call gives 0.
    int32_t GetSystemSndVol() override { return 0; }
    uint32_t SystemSndID(int32_t) override { return 0; }
    void SetSystemSndID(int32_t, uint32_t) override {}
    uint32_t DefaultColor(uint32_t) override { return 0; }
    void SetDefaultColor(uint32_t, uint32_t) override {}
    void SetDefaultColor(uint32_t, uint8_t, uint8_t, uint8_t) override {}
    // Writes all three outputs, so a caller that passes uninitialized bytes reads black, in line
    // with the 0 of the packed overload.
    void DefaultColor(uint32_t, uint8_t& red, uint8_t& green, uint8_t& blue) override {
        red = green = blue = 0;
    }
    cIVXString* DefaultText(uint32_t) override { return nullptr; }
    void SetDefaultText(uint32_t, const cIVXString*) override {}
    cIVXString* GetFontMapping(uint32_t) override { return nullptr; }
    int32_t GetFontMappingID(const cIVXString*) override { return 0; }
    void SetFontMapping(uint32_t, const cIVXString*) override {}
    // A nonzero time, so two clicks 400 ms apart still fall within it; setting another value
    // doesn't change it.
    uint32_t GetDoubleClickTimeMilliseconds() override { return 750; }
    void SetDoubleClickTimeMilliseconds(uint32_t) override {}
    bool CreateDefaultCtrl(uint32_t, uint32_t, void**) override { return false; }
};

} // namespace vx::testing
