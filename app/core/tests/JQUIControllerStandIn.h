/*
 * Supplies default bodies for a wide controller interface so that a test can derive from it and
 * write only a few methods. Most bodies ignore their arguments and return a constant. The ones
 * that touch a caller's data are GetImage, which clears the output pointer, and PutRenderTarget,
 * which releases the handle. The only state is one id that is never changed here, so calls can
 * come in any order.
 */
#pragma once

// A base for the tests' UI controllers: every operation of cIJQUIController but the three of cIVXUnknown does
// nothing and answers empty, so that a stand-in overrides only what its test reaches. Header-only.

#include "app/core/JQUIController.h"

namespace nPendra::testing {

class UIControllerStandInBase : public cIJQUIController {
public:
    cIVXWin* AsIVXWin() override { return nullptr; }
    void SetupScene() override {}
    void ShutdownScene() override {}
    void SetUIMode(eUIModes) override {}
    void MergeWithPreviewKivo(nQVMKRCore::cIQVKivoOutfitData*) override {}
    void UpdatePreviewKivo(int32_t, bool, bool) override {}
    void SetAgeGender(uint32_t, uint32_t, bool) override {}
    void EnableAgeGenderButtons(bool) override {}
    void EnableAgeButtons(bool) override {}
    void EnableGenderButtons(bool) override {}
    void EnableFitnessButtons(bool) override {}
    void UpdateIndicators() override {}
    void ResetKivoRotation() override {}
    void SetCurrentProject(cIJQProject*) override {}
    cIJQProject* GetCurrentProject() override { return nullptr; }
    void Fade() override {}
    // The output is set to null as well as returning false, so a caller that looks only at the
    // pointer finds no buffer. A null out is accepted.
    bool GetImage(cJQImageGenData&, bool, cIVXBuffer** out, uint32_t) override {
        if (out != nullptr) {
            *out = nullptr;
        }
        return false;
    }
    // The interface returns a reference, so the id has to be a member that outlives the call.
    // GetMannequinTone returns the same object, and SetMannequinTone does not change it.
    const cQVLID& GetCreatorId() override { return mEmptyId; }
    tFragmentList GetBinFragments(const cVXPersistResourceKey&) override { return {}; }
    void ClearBinFragmentCache(const cVXPersistResourceKey&) override {}
    const cQVLID& GetMannequinTone() override { return mEmptyId; }
    void SetMannequinTone(const cQVLID&) override {}
    bool IsShutdownPending() override { return false; }
    void ReadCameraFOV() override {}
    bool SaveZanduKivo() override { return false; }
    nKJSceneGraph::cTextureHandleRef GetRenderTarget(uint32_t, uint32_t) override { return {}; }
    // The handle comes by reference, so this releases the caller's own handle and not a copy.
    void PutRenderTarget(nKJSceneGraph::cTextureHandleRef& handle) override { handle.Release(); }
    void SetEditKivoSegment(uint32_t, cIQVPersistDBSegment*) override {}
    nQVMKRCore::cIQVKivoOutfitData* GetPreviewKivo() override { return nullptr; }
    // This is the one bool operation here that answers true.
    bool OnTick(uint32_t) override { return true; }
    const char* GetAppVersion() override { return ""; }
    void SetLookatTarget(uint32_t, uint32_t, uint32_t) override {}
    void SetLightingState(bool) override {}

private:
    cQVLID mEmptyId;
};

} // namespace nPendra::testing
