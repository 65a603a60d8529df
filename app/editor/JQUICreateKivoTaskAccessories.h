#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "app/editor/JQTaskPanel.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVLID.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"

namespace nPendra {

// The accessories panel of modes 31 to 35 (interface 0x4D287A4D): the texture and mesh overlays of face
// accessories, two kinds of facial hair, full-face make-up and eyebrows that fit the character, in five
// categories chosen by a radio group, as a paged strip whose first cell (the none cell) takes off every
// overlay of the category. Thumbnails are rendered on the character's head from the request queue, one
// every second Paint, and the face is put back after each. A click switches an overlay on or off through
// a face overlay action; the worn overlays are shown pressed; the delete button takes a worn user-made
// overlay out of the catalogs and off the disk. Child 2 of a cell is its button, child 3 the mask, child 4
// the picture, child 5 the badge of user-made overlays. Main thread only.
class cJQUICreateKivoTaskAccessories final : public cJQTaskPanel {
public:
    static constexpr uint32_t kIID = 0x4D287A4D;
    static constexpr uint32_t kBinTypes = 16;
    static constexpr uint32_t kNoneImage = 0xF860A300;
    static constexpr uint32_t kGrid = 0x4901;
    static constexpr uint32_t kLeft = 0x4902;
    static constexpr uint32_t kRight = 0x4903;
    static constexpr uint32_t kScrollBar = 0x4904;
    static constexpr uint32_t kDelete = 0x4905;
    // The skin tone every thumbnail is rendered with.
    static constexpr const char* kThumbnailSkinTone = "b9a94827-7544-450c-a8f4-6f643ae89a71";

    // A category: its radio button, the overlays it lists (sub type and bin index, -1 any), which are also
    // what its none cell takes off, and the thumbnail camera of its requests.
    struct tCategory {
        uint32_t button;
        uint32_t subType;
        int32_t bin;
        uint8_t camera;
    };
    // In the order the current category is looked for.
    static constexpr tCategory kCategories[5] = {{0x4233, 5, -1, 17},
                                                 {0x4236, 0, 1, 17},
                                                 {0x4232, 4, -1, 17},
                                                 {0x4235, 0, 2, 17},
                                                 {0x4234, 1, -1, 11}};

    cJQUICreateKivoTaskAccessories();
    static cIJQUICreateKivoTask* Make() { return new cJQUICreateKivoTaskAccessories(); }

    bool OnCommand(cIJQUICreateKivo* editor, uint32_t type, uint32_t data) override;
    // Lists again when the character's age, gender, active category, skin or hair colour changed since the
    // last listing; lays the page out in every case.
    void OnChange(cIJQUICreateKivo* editor) override;

    // The first pressed category button's category; null when none is pressed.
    const tCategory* CurrentCategory() const;

    const std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase>>& Entries() const { return mEntries; }
    // A hash of resource keys for the maps whose order is never read.
    struct tKeyHash {
        std::size_t operator()(const cVXPersistResourceKey& key) const {
            uint64_t hash = key.type;
            hash = hash * 0x9E3779B97F4A7C15ull ^ key.group;
            hash = hash * 0x9E3779B97F4A7C15ull ^ key.instance;
            hash = hash * 0x9E3779B97F4A7C15ull ^ key.resource;
            return std::size_t(hash ^ (hash >> 29));
        }
    };
    // The fragment through which an entry was last listed, and the number of that listing.
    struct tFound {
        cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
        uint32_t listing = 0;
    };
    using tFragmentMap = std::unordered_map<cVXPersistResourceKey, tFound, tKeyHash>;

    // Entry key → the fragment through which it was last listed; a hash map, since its order is never read
    // and a listing of thousands looks each key up. The listing number tells a key met again in the same
    // listing, which is skipped.
    const tFragmentMap& FragmentMap() const { return mFragments; }

protected:
    uint32_t OwnIID() const override { return kIID; }
    std::size_t EntryCount() const override { return mEntries.size(); }
    void ClearEntries() override { mEntries.clear(); }
    void ListEntries() override;
    void ShowEntry(std::size_t position, cIVXWin* button) override;
    // The none cell: shown with its image, no request.
    void ShowOwnCell(cIVXWin* button) override;
    // Puts the character's face back after a thumbnail was rendered on it.
    void ThumbnailRendered() override;

private:
    void OnCategoryButton(uint32_t id);
    void OnCell(cIJQUICreateKivo* editor, uint32_t id);
    // Presses exactly the worn overlays' cells and lets the delete button follow the last worn one.
    void ShowWorn();
    void OnDelete(cIJQUICreateKivo* editor);

    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase>> mEntries;
    tFragmentMap mFragments;
    uint32_t mListing = 0;
    // The character when the entries were last listed.
    cQVLID mSkinColor;
    cQVLID mHairColor;
    uint32_t mAge = 0;
    uint32_t mGender = 0;
    uint16_t mActiveCategory = 0;
};

} // namespace nPendra
