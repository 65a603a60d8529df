#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <span>
#include <vector>

#include "app/editor/JQTaskPanel.h"
#include "app/editor/JQUndoable.h"
#include "family/common/QVLID.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"

namespace nPendra {

// The two swatch panels' shared design: the colours of one kind the character can take as a paged strip,
// the one it has pressed, a click giving it the colour through an undoable action. Child 2 of a cell is
// its button, child 3 the mask (whose picture shapes the swatch), child 4 the swatch, child 5 the badge
// of a user-made colour. Main thread only.

class cJQSwatchPanel : public cJQTaskPanel {
public:
    // One listed colour: the entry (its kind's interface), its family id and its resource key.
    struct tSwatch {
        cKJAutoRefCount<cIVXUnknown> entry;
        cQVLID family;
        cVXPersistResourceKey key;
    };

    bool OnCommand(cIJQUICreateKivo* editor, uint32_t type, uint32_t data) override;
    void OnChange(cIJQUICreateKivo*) override { UpdateThumbnails(); }

    const std::vector<tSwatch>& Entries() const { return mEntries; }

protected:
    explicit cJQSwatchPanel(const tTaskPanelLayout& layout) : cJQTaskPanel(layout) {}

    // The character's colour of the panel's kind; the empty id without a preview character.
    virtual cQVLID CharacterColour() const = 0;
    // Whether the action is of the panel's kind and gives the tone; a new action of the kind (count 0).
    virtual bool CurrentGives(cIJQUndoable* current, const cQVLID& tone) const = 0;
    virtual cIJQUndoable* MakeAction(const cQVLID& newTone, const cQVLID& oldTone) const = 0;
    // The colour a deleted one is replaced by, never `deleted`; false when there is none.
    virtual bool FindReplacement(const cQVLID& deleted, cQVLID& replacement) const = 0;
    // The editor's replace of the kind, old colour by new in the history.
    virtual void Replace(cIJQUICreateKivo* editor, const cQVLID& deleted,
                         const cQVLID& replacement) const = 0;
    // The catalog entry types of the kind a delete takes out of the skin catalog.
    virtual std::span<const uint32_t> DeletedTypes() const = 0;
    // Appends a colour unless its key is listed already; false when it was.
    bool Append(cIVXUnknown* entry, const cQVLID& family, const cVXPersistResourceKey& key,
                const cVXPersistResourceKey& swatch, cIVXUnknown* fragment);
    bool IsListed(const cVXPersistResourceKey& key) const;

    std::size_t EntryCount() const override { return mEntries.size(); }
    void ClearEntries() override;
    void ShowEntry(std::size_t position, cIVXWin* button) override;

private:
    void OnCell(cIJQUICreateKivo* editor, uint32_t id);
    // The caption of a colour found in a bin: its fragment's string in the current language.
    bool Caption(const cVXPersistResourceKey& key, cIVXString& caption) const;
    // Asks, then replaces the pressed user-made colour on the character and deletes its package.
    void OnDelete(cIJQUICreateKivo* editor);

    std::vector<tSwatch> mEntries;
    // Hash maps: their order is never read, and listing thousands of colours looks each key up.
    struct tKeyHash {
        std::size_t operator()(const cVXPersistResourceKey& key) const {
            uint64_t hash = key.type;
            hash = hash * 0x9E3779B97F4A7C15ull ^ key.group;
            hash = hash * 0x9E3779B97F4A7C15ull ^ key.instance;
            hash = hash * 0x9E3779B97F4A7C15ull ^ key.resource;
            return std::size_t(hash ^ (hash >> 29));
        }
    };
    std::unordered_map<cVXPersistResourceKey, cVXPersistResourceKey, tKeyHash> mSwatches;
    // The fragments (cIQVKivoFragment) through which the bins' colours were found.
    std::unordered_map<cVXPersistResourceKey, cKJAutoRefCount<cIVXUnknown>, tKeyHash> mFragments;
};

// The skin-tone panel of mode 0x4211 (interface 0xED2249BD): the built-in tones 1 to 4 first, each with its
// fixed swatch, then the tones of the bins of type 8 (a tone whose flag bit 0 is set is left out).
class cJQUICreateKivoTaskSkinTone final : public cJQSwatchPanel {
public:
    static constexpr uint32_t kIID = 0xED2249BD;
    static constexpr uint32_t kBinTypes = 8;
    // The swatch images of the built-in tones 1, 2, 3 and 4 (type 0x856DDBAC, group 0x499DB772).
    static constexpr uint32_t kSwatchType = 0x856DDBAC;
    static constexpr uint32_t kSwatchGroup = 0x499DB772;
    static constexpr uint32_t kSwatches[4] = {0xCA2A0240, 0xCA2A0235, 0xCA2A0230, 0xCA2A0225};

    cJQUICreateKivoTaskSkinTone();
    static cIJQUICreateKivoTask* Make() { return new cJQUICreateKivoTaskSkinTone(); }

protected:
    uint32_t OwnIID() const override { return kIID; }
    void ListEntries() override;
    cQVLID CharacterColour() const override;
    bool CurrentGives(cIJQUndoable* current, const cQVLID& tone) const override;
    cIJQUndoable* MakeAction(const cQVLID& newTone, const cQVLID& oldTone) const override;
    bool FindReplacement(const cQVLID& deleted, cQVLID& replacement) const override;
    void Replace(cIJQUICreateKivo* editor, const cQVLID& deleted, const cQVLID& replacement) const override;
    std::span<const uint32_t> DeletedTypes() const override;
};

// The eye-colour panel of mode 0x4212 (interface 0x4D2260F3): the eye colours (texture overlays of sub-type
// 3) of the bins of type 16, those made for one skin tone only while the character has it.
class cJQUICreateKivoTaskEyeColor final : public cJQSwatchPanel {
public:
    static constexpr uint32_t kIID = 0x4D2260F3;
    static constexpr uint32_t kBinTypes = 16;

    cJQUICreateKivoTaskEyeColor();
    static cIJQUICreateKivoTask* Make() { return new cJQUICreateKivoTaskEyeColor(); }

protected:
    uint32_t OwnIID() const override { return kIID; }
    void ListEntries() override;
    cQVLID CharacterColour() const override;
    bool CurrentGives(cIJQUndoable* current, const cQVLID& tone) const override;
    cIJQUndoable* MakeAction(const cQVLID& newTone, const cQVLID& oldTone) const override;
    bool FindReplacement(const cQVLID& deleted, cQVLID& replacement) const override;
    void Replace(cIJQUICreateKivo* editor, const cQVLID& deleted, const cQVLID& replacement) const override;
    std::span<const uint32_t> DeletedTypes() const override;
};

} // namespace nPendra
