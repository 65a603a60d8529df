#pragma once

#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "ui/scripts/VXLegacyControl.h"

namespace vx::scripttest {

// The outline's "node", added to the shared vocabulary under the id its own vocabulary gives it (the first
// definition stays, so both agree once that kind is there).
class BorrowedViewWords {
public:
    BorrowedViewWords() {
        if (VXCOM() != nullptr &&
            VXCOM()->GetClassObject(cVXLegacyControl::kCLSID, cIVXScriptableControl::kIID,
                                    mHolder.AsPPVoidParam()) &&
            mHolder->GetControlVocabulary() != nullptr) {
            mHolder->GetControlVocabulary()->AddTranslation("node", 0x1102);
        }
    }
    bool Ready() const { return mHolder != nullptr && mHolder->GetControlVocabulary() != nullptr; }

private:
    cKJAutoRefCount<cIVXScriptableControl> mHolder;
};

} // namespace vx::scripttest
