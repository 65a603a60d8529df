#pragma once

#include <cstdint>

#include "app/projects/JQProjectTextureOverlay.h"
#include "app/screens/previews/JQAgeGenderPanel.h"
#include "app/screens/previews/JQUIPreviewPrj.h"

namespace nPendra {

// A preview screen kind with the age-and-gender panel (the make-up and full-face screens): the panel shown
// from the catalog after the common state, and Continue refused with message 8/13 while no button is pressed.
template <typename tInterface> class cJQUIPreviewAgeGenderScreen : public cJQUIPreviewScreen<tInterface> {
public:
    // The common part, then the age-and-gender panel from the catalog (never from masks written before).
    void SetUIState(int32_t state) override {
        cJQUIPreviewPrj::SetUIState(state);
        if (cJQUIPreviewPrjScript* table = this->GetControlTable()) {
            nAgeGenderPanel::ShowForProject(*table,
                                            this->template CurrentProjectAs<cIJQProjectTextureOverlay>());
        }
    }

protected:
    ~cJQUIPreviewAgeGenderScreen() override = default;

    // Some button pressed: the five masks written into the project (not when it has no template). None:
    // message 8/13, and nothing is written.
    bool CheckContinue() override {
        if (!nAgeGenderPanel::StoreIntoProject(
                this->GetControlTable(), this->template CurrentProjectAs<cIJQProjectTextureOverlay>())) {
            this->ShowMessage(kMessageSet, kNoAgeGenderIndex);
            return false;
        }
        return true;
    }

private:
    static constexpr int16_t kMessageSet = 8;
    static constexpr int16_t kNoAgeGenderIndex = 13;
};

} // namespace nPendra
