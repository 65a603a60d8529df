#pragma once

#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "ui/scripts/VXLegacyControl.h"

namespace vx::scripttest {

// Words of the outline and the file browser, added to the shared vocabulary under the ids their own
// vocabularies give them (the first definition stays, so both agree once those kinds are there).
class BorrowedViewWords {
public:
    BorrowedViewWords() {
        if (VXCOM() != nullptr &&
            VXCOM()->GetClassObject(cVXLegacyControl::kCLSID, cIVXScriptableControl::kIID,
                                    mHolder.AsPPVoidParam()) &&
            mHolder->GetControlVocabulary() != nullptr) {
            cIVXScriptVocab* vocabulary = mHolder->GetControlVocabulary();
            vocabulary->AddTranslation("node", 0x1102);
            vocabulary->AddTranslation("rowheight", 0x1336);
            vocabulary->AddTranslation("backgroundcolor", 0x133F);
        }
    }
    bool Ready() const { return mHolder != nullptr && mHolder->GetControlVocabulary() != nullptr; }

private:
    cKJAutoRefCount<cIVXScriptableControl> mHolder;
};

} // namespace vx::scripttest
