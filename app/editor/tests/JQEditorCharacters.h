#pragma once

// The sample installation's characters and entries as the edit and outfit tests use them: the sample
// character (SavedKivos/SampleKivo.package, outfit 1) copied into the recording controller's preview, the
// catalog's skins by number, outfit snapshots for comparison and test actions of the four action kinds.
// Header-only.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/editor/JQActionKinds.h"
#include "app/editor/tests/JQEditorRecorders.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/common/QVPersistSystem.h"
#include "text/KJString.h"

namespace nJQEditorTest {

constexpr uint32_t kOutfitType = 0xAC598EAC;
// "C-NN" of the sample catalog.
inline cQVLID SampleId(uint32_t number) {
    return cQVLID(nQVSampleGame::kCharacterGroup, 0, 0, number);
}
inline cVXPersistResourceKey SampleSkinKey(uint32_t number) {
    return cVXPersistResourceKey(nQVMKRCore::kSkinResourceType, nQVSampleGame::kCharacterGroup, number, 0);
}
inline cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> LoadSkin(const cVXPersistResourceKey& key) {
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> entry;
    if (cIQVPersistSystem* persist = QV::PersistSystem()) {
        persist->GetResource(key, nQVMKRCore::cIQVSkinEntry::kIID, entry.AsPPVoidParam(), 0, nullptr);
    }
    return entry;
}

// Copies the sample character into a fresh preview record of the controller, opening its package in
// `package` when the persistence system does not have it yet; false when it does not load.
inline bool UseSampleCharacter(EditorProgram& program, cKJAutoRefCount<cIVXPersistDBSegment>& package) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr) {
        return false;
    }
    const cVXPersistResourceKey key(kOutfitType, nQVSampleGame::kSavedKivoGroup, 1, 0);
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> saved;
    if (!persist->GetResource(key, nQVMKRCore::cIQVKivoOutfitData::kIID, saved.AsPPVoidParam(), 0, nullptr)) {
        const std::string folder = program.Layout().userDataDir + "SavedKivos/";
        if (!persist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1,
                                            cKJString(folder.c_str()), cKJString("SampleKivo"),
                                            cIQVPersistSystem::kSegmentTypePackage, true) ||
            !persist->GetResource(key, nQVMKRCore::cIQVKivoOutfitData::kIID, saved.AsPPVoidParam(), 0,
                                  nullptr)) {
            return false;
        }
    }
    if (saved == nullptr) {
        return false;
    }
    RecordingController& controller = program.Controller();
    controller.mPreview = new nQVMKRCore::cQVKivoOutfitData();
    controller.mPreview->SetValidParts(0);
    controller.mPreview->MergeOutfits(saved);
    return true;
}

// Everything of an outfit the outfit operations set, in a form tests compare and print.
inline std::string Snapshot(const nQVMKRCore::cIQVKivoOutfitData& outfit) {
    std::string text = "age " + std::to_string(outfit.Age()) + " gender " + std::to_string(outfit.Gender()) +
                       " fitness " + std::to_string(outfit.FitnessLevel()) + " category " +
                       std::to_string(outfit.ActiveCategory()) + " valid " +
                       std::to_string(outfit.ValidParts()) + " stretch " + std::to_string(outfit.Stretch()) +
                       " skeleton " + std::to_string(outfit.SkeletonKey().instance) + " skin " +
                       outfit.SkinColor().ToString() + " hair " + outfit.HairColor().ToString() + " eyes " +
                       outfit.EyeColor().ToString();
    for (uint16_t part : {1, 2, 4, 8, 16, 32}) {
        for (uint16_t bit = 0; bit < 16; ++bit) {
            const nQVMKRCore::tResourceKeyList* keys = outfit.GetEntryList(part, uint16_t(1u << bit));
            if (keys == nullptr || keys->empty()) {
                continue;
            }
            text += "\n  part " + std::to_string(part) + " category " + std::to_string(1u << bit) + ":";
            for (const cVXPersistResourceKey& key : *keys) {
                text += " " + std::to_string(key.type) + "/" + std::to_string(key.group) + "/" +
                        std::to_string(key.instance);
            }
        }
    }
    return text;
}

// The instances of the keys an outfit wears for the part in the category.
inline std::vector<uint32_t> Worn(const nQVMKRCore::cIQVKivoOutfitData& outfit, uint16_t part,
                                  uint16_t category) {
    std::vector<uint32_t> instances;
    if (const nQVMKRCore::tResourceKeyList* keys = outfit.GetEntryList(part, category)) {
        for (const cVXPersistResourceKey& key : *keys) {
            instances.push_back(key.instance);
        }
    }
    return instances;
}

// A tone action of either tone kind, as the panels' will be: the editor's set-current call with the new
// tone on Apply and Redo and with the old one on Undo; Redo is noted in the log as "<name>.Redo".
template <typename Kind> class ToneAction final : public nPendra::cJQActionBaseOf<Kind> {
public:
    ToneAction(std::string name, const cQVLID& newTone, const cQVLID& oldTone)
        : mName(std::move(name)), mNew(newTone), mOld(oldTone) {}

    void Apply(nPendra::cIJQUICreateKivo* editor) override { Set(editor, mNew); }
    void Undo(nPendra::cIJQUICreateKivo* editor) override { Set(editor, mOld); }
    void Redo(nPendra::cIJQUICreateKivo* editor) override {
        Log().push_back(mName + ".Redo");
        Apply(editor);
    }
    bool IsUndoable() override { return true; }
    bool IsCollapsible() override { return false; }
    cQVLID GetValue() override { return mNew; }
    const cQVLID& NewTone() override { return mNew; }
    const cQVLID& OldTone() override { return mOld; }
    void SetNewTone(const cQVLID& tone) override { mNew = tone; }
    void SetOldTone(const cQVLID& tone) override { mOld = tone; }

protected:
    uint32_t OwnIID() const override { return Kind::kIID; }

private:
    void Set(nPendra::cIJQUICreateKivo* editor, const cQVLID& tone) {
        if constexpr (Kind::kIID == nPendra::cIJQActionEyeColor::kIID) {
            editor->SetCurrentEyeColor(tone);
        } else {
            editor->SetCurrentSkinTone(tone);
        }
    }

    std::string mName;
    cQVLID mNew;
    cQVLID mOld;
};
using EyeColorAction = ToneAction<nPendra::cIJQActionEyeColor>;
using SkinToneAction = ToneAction<nPendra::cIJQActionSkinTone>;

// A hair action holding its two entries; Apply and Undo only note themselves.
class HairAction final : public nPendra::cJQActionBaseOf<nPendra::cIJQActionChangeHair> {
public:
    HairAction(std::string name, nQVMKRCore::cIQVSkinEntry* newEntry, nQVMKRCore::cIQVSkinEntry* oldEntry)
        : mName(std::move(name)), mNew(newEntry), mOld(oldEntry) {}

    void Apply(nPendra::cIJQUICreateKivo*) override { Log().push_back(mName + ".Apply"); }
    void Undo(nPendra::cIJQUICreateKivo*) override { Log().push_back(mName + ".Undo"); }
    void Redo(nPendra::cIJQUICreateKivo*) override { Log().push_back(mName + ".Redo"); }
    bool IsUndoable() override { return true; }
    bool IsCollapsible() override { return false; }
    nQVMKRCore::cIQVSkinEntry* NewEntry() override { return mNew; }
    nQVMKRCore::cIQVSkinEntry* OldEntry() override { return mOld; }
    void SetNewEntry(nQVMKRCore::cIQVSkinEntry* entry) override { mNew = entry; }
    void SetOldEntry(nQVMKRCore::cIQVSkinEntry* entry) override { mOld = entry; }

protected:
    uint32_t OwnIID() const override { return kIID; }

private:
    std::string mName;
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> mNew;
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> mOld;
};

// A clothing action holding its six key vectors; Apply and Undo only note themselves.
class ClothingAction final : public nPendra::cJQActionBaseOf<nPendra::cIJQActionChangeClothing> {
public:
    using Keys = std::vector<cVXPersistResourceKey>;
    ClothingAction(std::string name, std::vector<Keys> six) : mName(std::move(name)), mKeys(std::move(six)) {
        mKeys.resize(6);
    }

    void Apply(nPendra::cIJQUICreateKivo*) override { Log().push_back(mName + ".Apply"); }
    void Undo(nPendra::cIJQUICreateKivo*) override { Log().push_back(mName + ".Undo"); }
    void Redo(nPendra::cIJQUICreateKivo*) override { Log().push_back(mName + ".Redo"); }
    bool IsUndoable() override { return true; }
    bool IsCollapsible() override { return false; }
    Keys& Tops() override { return mKeys[0]; }
    Keys& Bottoms() override { return mKeys[1]; }
    Keys& FullBodies() override { return mKeys[2]; }
    Keys& PreviousTops() override { return mKeys[3]; }
    Keys& PreviousBottoms() override { return mKeys[4]; }
    Keys& PreviousFullBodies() override { return mKeys[5]; }
    const std::vector<Keys>& All() const { return mKeys; }

protected:
    uint32_t OwnIID() const override { return kIID; }

private:
    std::string mName;
    std::vector<Keys> mKeys;
};

} // namespace nJQEditorTest
