#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/core/VXWin.h"

namespace nPendra {

// The controls of a project preview screen, found by id below the screen. Every preview screen builds the
// whole table, the groups it hides included. Each entry but the placeholder-cleared flag holds its control
// under the entry's interface (the window itself for the plain windows); an entry stays null when the
// script has no such control, and every use of an entry checks it. Main thread only.
struct cJQUIPreviewPrjScript {
    // The common part.
    cKJAutoRefCount<cIVXWin> mPreviewPanel;            // 0x1500
    cKJAutoRefCount<cIVXWinText> mInstructionText;     // 0x1505, receives the project folder
    cKJAutoRefCount<cIVXWinTextEdit> mDescriptionEdit; // 0x1504, the project's tooltip text
    bool mPlaceholderCleared = false;                  // the focus filter's once-only flag
    cKJAutoRefCount<cIVXWinBtn> mImportButton;         // 0x1506
    cKJAutoRefCount<cIVXWinBtn> mContinueButton;       // 0x1508
    cKJAutoRefCount<cIVXWinBtn> mBackButton;           // 0x1509
    cKJAutoRefCount<cIVXWinText> mProjectNameText;     // 0x1507
    // The skin-tone screen's group.
    cKJAutoRefCount<cIVXWin> mSkinToneGroup;                // 0x1600
    cKJAutoRefCount<cIVXWinBMP> mSkinToneMask;              // 0x1623
    cKJAutoRefCount<cIVXWinBMP> mSkinToneSwatch;            // 0x1624
    cKJAutoRefCount<cIVXWinBtn> mSkinToneAgeButtons[6];     // 0x1601 to 0x1606
    cKJAutoRefCount<cIVXWinBtn> mSkinToneGenderButtons[2];  // 0x1610, 0x1611
    cKJAutoRefCount<cIVXWinBtn> mSkinToneFitnessButtons[3]; // 0x1620 to 0x1622
    // The hair screen's group.
    cKJAutoRefCount<cIVXWin> mHairGroup;            // 0x1700
    cKJAutoRefCount<cIVXWin> mHairGrid;             // 0x1710
    cKJAutoRefCount<cIVXWin> mHairScrollBar;        // 0x1720
    cKJAutoRefCount<cIVXWinBtn> mHairBackButton;    // 0x1730
    cKJAutoRefCount<cIVXWinBtn> mHairForwardButton; // 0x1740
    // The facial-hair and full-face screens' group.
    cKJAutoRefCount<cIVXWin> mFaceGroup;        // 0x1800
    cKJAutoRefCount<cIVXWinBMP> mFaceMask;      // 0x1810
    cKJAutoRefCount<cIVXWinBMP> mFaceThumbnail; // 0x1811
    // The make-up screen's group.
    cKJAutoRefCount<cIVXWin> mMakeupGroup;         // 0x1A00
    cKJAutoRefCount<cIVXWinBMP> mMakeupBitmaps[2]; // 0x1A11, 0x1A10
    // The eye-colour screen's group.
    cKJAutoRefCount<cIVXWin> mEyeColorGroup;        // 0x1900
    cKJAutoRefCount<cIVXWinBMP> mEyeColorMask;      // 0x1910
    cKJAutoRefCount<cIVXWinBMP> mEyeColorThumbnail; // 0x1911
    // The clothing screen's group.
    cKJAutoRefCount<cIVXWin> mClothingGroup;         // 0x1B00
    cKJAutoRefCount<cIVXWinBMP> mClothingMask;       // 0x1B10
    cKJAutoRefCount<cIVXWinBMP> mClothingThumbnail;  // 0x1B11
    cKJAutoRefCount<cIVXWinBtn> mCategoryButtons[6]; // 0x1B20 to 0x1B25
    // The accessories screen's group.
    cKJAutoRefCount<cIVXWin> mAccessoriesGroup;        // 0x1C00
    cKJAutoRefCount<cIVXWinBMP> mAccessoriesMask;      // 0x1C10
    cKJAutoRefCount<cIVXWinBMP> mAccessoriesThumbnail; // 0x1C11
    // The age and gender group of the make-up and full-face screens.
    cKJAutoRefCount<cIVXWin> mAgeGenderGroup;          // 0x1D00
    cKJAutoRefCount<cIVXWinBtn> mAgeGenderButtons[12]; // 0x1D10, 0x1D20, 0x1D11, 0x1D21 ... 0x1D25

    static constexpr size_t kEntryCount = 60;
    // The entries' control ids in table order (the flag left out).
    static const uint32_t kEntryIDs[kEntryCount];

    // Calls `visit(index, id, holder)` for every held entry in table order; `holder` is the entry's
    // cKJAutoRefCount of its own interface type. `index` counts from 0 over the 60 held entries.
    template <typename tVisit> void ForEachEntry(tVisit&& visit);

    // The instruction text's caption with its first "%D" replaced by the path, or, without one, with "\n"
    // and the path appended. Nothing when the instruction text is not held.
    void SetProjectPath(const cKJString& path);
};

template <typename tVisit> void cJQUIPreviewPrjScript::ForEachEntry(tVisit&& visit) {
    size_t index = 0;
    const auto one = [&](auto& holder) {
        visit(index, kEntryIDs[index], holder);
        ++index;
    };
    const auto all = [&](auto& holders) {
        for (auto& holder : holders) {
            one(holder);
        }
    };
    one(mPreviewPanel);
    one(mInstructionText);
    one(mDescriptionEdit);
    one(mImportButton);
    one(mContinueButton);
    one(mBackButton);
    one(mProjectNameText);
    one(mSkinToneGroup);
    one(mSkinToneMask);
    one(mSkinToneSwatch);
    all(mSkinToneAgeButtons);
    all(mSkinToneGenderButtons);
    all(mSkinToneFitnessButtons);
    one(mHairGroup);
    one(mHairGrid);
    one(mHairScrollBar);
    one(mHairBackButton);
    one(mHairForwardButton);
    one(mFaceGroup);
    one(mFaceMask);
    one(mFaceThumbnail);
    one(mMakeupGroup);
    all(mMakeupBitmaps);
    one(mEyeColorGroup);
    one(mEyeColorMask);
    one(mEyeColorThumbnail);
    one(mClothingGroup);
    one(mClothingMask);
    one(mClothingThumbnail);
    all(mCategoryButtons);
    one(mAccessoriesGroup);
    one(mAccessoriesMask);
    one(mAccessoriesThumbnail);
    one(mAgeGenderGroup);
    all(mAgeGenderButtons);
}

} // namespace nPendra
