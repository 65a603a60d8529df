/*
 * Marks one picker cell for the item it holds. The badge in the button's cell is shown for user
 * content and hidden for the rest, and the button's tip becomes the caption that the item's
 * fragment points to in its string set.
 */
#include "app/pickers/internal/JQItemCells.h"

#include "app/projects/support/JQOutfitHelpers.h"
#include "family/common/QVPersistSystem.h"
#include "family/persist/QVStringSet.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/VXWin.h"

namespace nPendra::nPickers {

namespace {

constexpr uint32_t kUserMadeBadge = 5;

} // namespace

void MarkItemCell(cIVXWin* button, const cVXPersistResourceKey& key, const tFragmentMap& fragments) {
    if (button == nullptr) {
        return;
    }
    const bool userMade = IsKeyUserContent(key);
    cIVXWin* cell = button->GetParentWin();
    if (cIVXWin* badge = cell != nullptr ? cell->GetChildWindowFromIDRecursive(kUserMadeBadge) : nullptr) {
        badge->SetFlag(cIVXWin::kWinFlagVisible, userMade);
    }
    cKJAutoRefCount<cIVXWinBtn> tipped;
    if (!button->QueryInterface(cIVXWinBtn::kIID, tipped.AsPPVoidParam()) || tipped == nullptr) {
        return;
    }
    // Cleared before the lookups so that a button reused for another item cannot keep the old
    // caption: if the key has no fragment, is not user content or its string does not load, the
    // tip stays empty.
    tipped->SetTipText(cKJString(""));
    auto fragment = fragments.find(key);
    cIQVPersistSystem* persist = QV::PersistSystem();
    cKJAutoRefCount<cIQVStringSet> strings;
    cKJString caption;
    if (userMade && fragment != fragments.end() && fragment->second != nullptr && persist != nullptr &&
        persist->GetResource(fragment->second->StringSetKey(), cIQVStringSet::kIID, strings.AsPPVoidParam(),
                             0, nullptr) &&
        strings != nullptr && strings->GetString(caption, fragment->second->StringIndex(), -1)) {
        tipped->SetTipText(caption);
    }
}

} // namespace nPendra::nPickers
