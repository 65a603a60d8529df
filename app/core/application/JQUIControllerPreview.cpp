#include "app/core/application/JQUIController.h"

#include "family/charcore/outfits/QVKivoOutfitData.h"

// The preview scene, camera and frame composition, and the preview character, of the UI controller.
namespace nPendra {

void cJQUIController::SetupScene() {}

void cJQUIController::ShutdownScene() {}

void cJQUIController::MergeWithPreviewKivo(nQVMKRCore::cIQVKivoOutfitData*) {}

void cJQUIController::UpdatePreviewKivo(int32_t, bool, bool) {}

void cJQUIController::SetAgeGender(uint32_t, uint32_t, bool) {}

void cJQUIController::EnableAgeGenderButtons(bool) {}

void cJQUIController::EnableAgeButtons(bool) {}

void cJQUIController::EnableGenderButtons(bool) {}

void cJQUIController::EnableFitnessButtons(bool) {}

void cJQUIController::UpdateIndicators() {}

void cJQUIController::ResetKivoRotation() {}

const cQVLID& cJQUIController::GetMannequinTone() {
    return mMannequinTone;
}

void cJQUIController::SetMannequinTone(const cQVLID&) {}

void cJQUIController::ReadCameraFOV() {}

nQVMKRCore::cIQVKivoOutfitData* cJQUIController::GetPreviewKivo() {
    return mPreviewKivo;
}

void cJQUIController::SetLookatTarget(uint32_t, uint32_t, uint32_t) {}

void cJQUIController::SetLightingState(bool) {}

bool cJQUIController::ProcessCursorMessage(cVXMessage& message) {
    return cVXWin::ProcessCursorMessage(message);
}

bool cJQUIController::VXPaint() {
    return cVXWin::VXPaint();
}

bool cJQUIController::Plot(cVXWinPlotContext& context) {
    return cVXWin::Plot(context);
}

void cJQUIController::SetAge(uint32_t) {}

void cJQUIController::SetGender(uint32_t) {}

void cJQUIController::SetFitnessLevel(uint32_t) {}

void cJQUIController::SetRotateAmount(float) {}

void cJQUIController::SetOrbitDefaults() {}

void cJQUIController::UpdateOrbitCamera() {}

void cJQUIController::PrepareSceneForDialog() {}

bool cJQUIController::DoSceneKey(cVXMessage&, bool&) {
    return false;
}

void cJQUIController::ReleasePreviewKivo() {
    mPreviewKivo = nullptr;
}

} // namespace nPendra
