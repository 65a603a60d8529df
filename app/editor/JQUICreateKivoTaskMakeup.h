#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "app/editor/JQTaskPanel.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"

namespace nPendra {

// The make-up panel of mode 30 (interface 0xED262E05): the texture overlays of blush, eye make-up and lip
// colour that fit the character, in four kinds chosen by a radio group, as a paged strip whose first
// cell (the none cell) takes off every overlay of the kind. A click switches an overlay on or off
// through a face overlay action; the worn overlays are shown pressed; the delete button takes a worn
// user-made make-up out of the catalogs and off the disk. Child 2 of a cell is its button, child 3 the
// mask (whose picture shapes the thumbnail), child 4 the picture, child 5 the badge of user-made
// make-up, as in the swatch panels' cell script. Main thread only.
class cJQUICreateKivoTaskMakeup final : public cJQTaskPanel {
public:
    static constexpr uint32_t kIID = 0xED262E05;
    static constexpr uint32_t kBinTypes = 16;
    static constexpr uint32_t kNoneImage = 0xF860A300;
    static constexpr uint32_t kGrid = 0x4A03;
    static constexpr uint32_t kLeft = 0x4A01;
    static constexpr uint32_t kRight = 0x4A02;
    static constexpr uint32_t kScrollBar = 0x4A04;
    static constexpr uint32_t kDelete = 0x4A05;

    // A make-up kind: its radio button, the number HasEntriesForBin takes, and the overlays it lists
    // (sub type and bin index, -1 any), which are also what its none cell takes off.
    struct tKind {
        uint32_t button;
        uint32_t number;
        uint32_t subType;
        int32_t bin;
    };
    // In the order the current kind is looked for.
    static constexpr tKind kKinds[4] = {
        {0x4A07, 1, 6, -1}, {0x4A08, 2, 7, 7}, {0x4A06, 3, 2, -1}, {0x4A09, 4, 7, 6}};

    cJQUICreateKivoTaskMakeup();
    static cIJQUICreateKivoTask* Make() { return new cJQUICreateKivoTaskMakeup(); }

    bool OnCommand(cIJQUICreateKivo* editor, uint32_t type, uint32_t data) override;
    // Enables the kind buttons anew and lists the pressed kind again (its button stays pressed, also when
    // it was just disabled).
    void OnChange(cIJQUICreateKivo* editor) override;

    // Whether an overlay of the kind numbered 1 to 4 fits the character; false for any other number.
    bool HasEntriesForBin(uint32_t kind) const;
    // The first pressed kind button's kind; null when none is pressed.
    const tKind* CurrentKind() const;

    const std::vector<cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry>>& Entries() const {
        return mEntries;
    }
    // Entry key → the key of its cell's image, for the entries of the last listing.
    const std::map<cVXPersistResourceKey, cVXPersistResourceKey>& IconMap() const { return mIcons; }
    // Entry key → the fragment through which it was last listed, for every entry listed while the panel
    // lives.
    const std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>>&
    FragmentMap() const {
        return mFragments;
    }

protected:
    uint32_t OwnIID() const override { return kIID; }
    // The opening before the first listing: the kind buttons enabled by their entries, the first enabled
    // one pressed alone.
    void Prepare() override;
    std::size_t EntryCount() const override { return mEntries.size(); }
    void ClearEntries() override;
    void ListEntries() override;
    void ShowEntry(std::size_t position, cIVXWin* button) override;
    // The none cell.
    void ShowOwnCell(cIVXWin* button) override;

private:
    // Calls visit(overlay, fragment) for every overlay of the kind that fits the character, in bin and
    // fragment order, until it answers false; false when it was stopped.
    template <typename Visit> bool WalkFitting(const tKind& kind, Visit visit) const;
    void EnableKindButtons();
    void OnKindButton(uint32_t id);
    void OnCell(cIJQUICreateKivo* editor, uint32_t id);
    // Presses exactly the worn overlays' cells and lets the delete button follow the last worn one.
    void ShowWorn();
    void OnDelete(cIJQUICreateKivo* editor);

    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry>> mEntries;
    std::map<cVXPersistResourceKey, cVXPersistResourceKey> mIcons;
    std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>> mFragments;
};

} // namespace nPendra
