#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/editor/JQTaskPanel.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"

namespace nQVMKRCore {
class cIQVKivoFragment;
class cIQVSkinEntry;
} // namespace nQVMKRCore

namespace nPendra {

// The hair panel of mode 0x4213 (interface 0x2D23370B): the hairs of the hair bins the character can wear
// for its age, gender, skin tone and active category in the tone of the pressed tone button (JQHairTones.h),
// as a paged strip of thumbnails drawn one every second paint. A click gives the character that hair, a
// tone button the worn style in that tone, and the delete button takes a worn user-made hair out with its
// package, moving every hair change of the history onto a default hair. Every change is a
// cJQActionChangeHair (JQHairAction.h). Child 2 of a cell is its button, 3 the mask, 4 the picture, 5 the
// badge of a user-made hair. Main thread only.
class cJQUICreateKivoTaskHair final : public cJQTaskPanel {
public:
    static constexpr uint32_t kIID = 0x2D23370B;
    static constexpr uint32_t kDeleteButton = 0x4605;
    // The thumbnail request: hair camera, a skin entry on the character, the hair part.
    static constexpr uint8_t kHairCamera = 15;
    static constexpr uint8_t kSkinEntryImage = 1;
    static constexpr uint8_t kHairPart = 1;

    cJQUICreateKivoTaskHair();
    ~cJQUICreateKivoTaskHair() override;
    static cIJQUICreateKivoTask* Make() { return new cJQUICreateKivoTaskHair(); }

    bool OnCommand(cIJQUICreateKivo* editor, uint32_t type, uint32_t data) override;
    // A change of the hair alone moves the selection; a change of the tone, age, gender or category lists
    // again (an elder crossing or a gender change resets the tone buttons from the hair colour).
    void OnChange(cIJQUICreateKivo* editor) override;

    // The tone index of the pressed tone button (1 for none).
    int ActiveTone() const;
    // The tone buttons for the character (SetHairToneState of JQHairTones.h).
    void SetUIState(int state);
    // Whether the entry is the character's current hair (a key of its hair list of the active category).
    bool IsSelected(nQVMKRCore::cIQVSkinEntry* entry) const;
    // The worn style in the tone of the index: the last of its family in that tone, else the first hair
    // of that tone marked as a default (flag 0x4); nothing when neither exists.
    void ChangeTone(int toneIndex, cIJQUICreateKivo* editor);

    const std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>>& Entries() const { return mEntries; }
    // The hair the character wears, or null.
    nQVMKRCore::cIQVSkinEntry* Selected() const { return mSelected; }
    // The tone index the list was last built for.
    int ListedTone() const { return mTone; }

protected:
    uint32_t OwnIID() const override { return kIID; }
    void Prepare() override { SetUIState(0); }
    std::size_t EntryCount() const override { return mEntries.size(); }
    void ClearEntries() override;
    void ListEntries() override;
    void ShowEntry(std::size_t position, cIVXWin* button) override;
    // The render changed the face: its skin tone, material and the preview are put back.
    void ThumbnailRendered() override;

private:
    // The character's current hair entry from its hair list of the active category; null without one.
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> CurrentHair() const;
    bool IsSelectedKey(const cVXPersistResourceKey& key) const;
    // Presses the cell button `pressedId` (0: the cells showing the selected hair), releases the others, and
    // enables the delete button only for a pressed user-made selected hair.
    void MarkSelected(uint32_t pressedId);
    void OnCell(cIJQUICreateKivo* editor, uint32_t id);
    // The caption of a listed hair: its first fragment's string in the current language.
    bool Caption(std::size_t position, cIVXString& caption) const;
    void OnDelete(cIJQUICreateKivo* editor);
    bool AskDelete() const;
    // The hair a deleted one is replaced by, never `deleted`; false when there is none.
    bool FindReplacement(const cVXPersistResourceKey& deleted, cVXPersistResourceKey& replacement) const;

    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>> mEntries;
    // Beside each listed hair, the fragment through which the latest scan first found it.
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>> mEntryFragments;
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> mSelected;
    uint32_t mAge = 0;
    uint32_t mGender = 0;
    uint16_t mCategory = 0;
    int mTone = 1;
};

} // namespace nPendra
