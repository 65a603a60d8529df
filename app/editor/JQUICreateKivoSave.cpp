// Saving the character: the preview character written into a package of its own (a new one in the
// saved-characters folder, or the bin character's own), its bin entry, its thumbnail and the return to the
// character bin screen.
#include <cstdio>
#include <string>

#include "app/core/JQImageGenData.h"
#include "app/core/JQUIController.h"
#include "app/editor/JQUICreateKivo.h"
#include "app/editor/internal/JQEditorOutfits.h"
#include "app/editor/internal/JQEditorSaveNames.h"
#include "app/projects/JQProjectIds.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQPackageWriter.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVContentRegistry.h"
#include "family/common/QVPersistSystem.h"
#include "family/persist/QVPersistResKeyList.h"
#include "files/KJDirectory.h"
#include "files/KJFile.h"
#include "files/KJHash.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "draw/VXBuffer.h"
#include "resdb/VXPersistDB.h"
#include "system/KJStd.h"
#include "text/KJString.h"

namespace nPendra {

namespace {

constexpr uint32_t kSavedKivosDir = 0xAD58CE39;
constexpr int32_t kPackageLocation = 1;
constexpr const char* kPackageExtension = ".package";
// A new character's name is drawn again while its file exists; past this many draws the save fails.
constexpr int kNameTries = 16;

// Type and instance are fixed, so within a group a later save finds the earlier key list by these
// two values and purges it.
constexpr uint32_t kKeyListClass = 0xAC506764;
constexpr uint32_t kKeyListInstance = 0x43464B4B;
constexpr uint32_t kOutfitType = 0xAC598EAC;
constexpr uint32_t kOutfitInstance = 1;
constexpr uint32_t kSkinEntryType = 0xEBCF3E27;
constexpr uint32_t kFragmentClass = 0x0C560F39;
constexpr uint32_t kBinClass = 0x6C4F359D;
constexpr uint32_t kBinInstance = 1;
// The user's own characters.
constexpr uint32_t kCharacterBinType = 1;
// What an earlier save of the same character wrote besides its outfit: the faces' material definitions,
// geometry nodes, geometry data containers, facial data, resource nodes, skin entries and shapes.
constexpr uint32_t kFaceTypes[] = {0x49596978, 0x7BA3838C, 0xAC4F8687, 0xCCCEF852,
                                   0xE519C933, 0xEBCF3E27, 0xFC6EB1F7};
// The outfit parts a category that is not worn loses, in the order they are cleared.
constexpr uint16_t kClearedParts[] = {1, 2, 4, 16, 8, 32};
constexpr uint16_t kFacePart = 2;

// The thumbnail of a saved character.
constexpr uint8_t kThumbnailCamera = 18;
constexpr uint8_t kThumbnailKind = 0;
constexpr uint16_t kThumbnailSize = 256;
// Every stored copy and the operation stacks of the face system.
constexpr uint32_t kPurgeAfterSave = 7;

constexpr const char* kLogGroup = "JQEditor";
constexpr int32_t kLogError = 2;

using tPersist = cKJSysServPtr<cIQVPersistSystem, cIQVPersistSystem::kIID, cIQVPersistSystem::kServiceID>;
using tBinCatalog = cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                                  nQVMKRCore::cQVBinCatalog::kServiceID>;
using tSkinCatalog = cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                                   nQVMKRCore::cQVSkinCatalog::kServiceID>;
using tRegistry =
    cKJSysServPtr<cIQVContentRegistry, cIQVContentRegistry::kIID, cIQVContentRegistry::kServiceID>;
using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

void LogSaveFailure(const char* reason) {
    cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
        .LogSprintf(kLogGroup, kLogError, "The character cannot be saved (%s); staying in the editor\n",
                    reason);
}

// Answers null when there is no COM object or the class cannot be made, so each caller has to test
// the result before using it.
template <typename Interface> cKJAutoRefCount<Interface> Create(uint32_t classId) {
    cKJAutoRefCount<Interface> made;
    cIVXCOM* com = VXCOM();
    if (com == nullptr || !com->GetClassObject(classId, Interface::kIID, made.AsPPVoidParam())) {
        return cKJAutoRefCount<Interface>();
    }
    return made;
}

// The next sort index after the last of a sorted list; 1 for an empty one. The largest index stays
// `largest`: a wrap to 0 would put the new record first.
uint32_t NextSortIndex(bool empty, uint32_t last, uint32_t largest) {
    if (empty) {
        return 1;
    }
    // A last index of 7 gives 8. With `largest` 0xFFFFFFFE, a last index of 0xFFFFFFFE or
    // 0xFFFFFFFF gives 0xFFFFFFFE, so records at the top may share an index.
    return last >= largest ? largest : last + 1;
}

} // namespace

// Answers the bare name without folder or extension, or an empty string when a draw fails or all
// tries hit existing files. `folder` must end in a slash because the name is appended directly. A
// hash of 0x1a2b and an id of 0xff give "1a2b_ff", and the file looked for is that name with
// ".package" after it.
std::string FreePackageName(const std::string& folder, uint32_t creatorHash,
                            const std::function<bool(uint32_t*)>& draw, int tries) {
    for (int attempt = 0; attempt < tries; ++attempt) {
        uint32_t id = 0;
        if (!draw(&id)) {
            break;
        }
        cKJString name;
        name.Sprintf("%x_%x", creatorHash, id);
        if (!cKJFile::FileExists(cKJString((folder + name.ToChar() + kPackageExtension).c_str()))) {
            return name.ToChar();
        }
    }
    return std::string();
}

// Handles three cases: an edited character goes back into its own package, a new one gets a
// package and an entry in the user bin, and a new studio one gets a package with a bin of its own.
// The order matters: checks first, then faces, then the outfit that refers to them, then bin entry
// and key list, and the catalogs only after the flush. For an edited character, every exit through
// `fail` lies before the first purge, so a refused save leaves its stored records alone.
void cJQUICreateKivo::SaveKivo() {
    // The user stays in the editor with the character as it is and may press save again once what was
    // missing is there.
    const auto fail = [this](const char* reason) {
        LogSaveFailure(reason);
        // Only the failing path clears the flag here; a save that succeeds ends by switching to
        // another screen.
        mSavePosted = false;
    };
    // All services are fetched before any work starts, so a missing one cannot stop the save
    // halfway.
    const tPersist persist;
    const tBinCatalog bins;
    const tSkinCatalog skins;
    const tRegistry registry;
    const tFaceSystem faces;
    if (persist == nullptr || bins == nullptr || skins == nullptr || registry == nullptr ||
        faces == nullptr) {
        return fail("a service is missing");
    }
    if (mController == nullptr) {
        return fail("no UI controller");
    }
    const cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> preview(Preview());
    if (preview == nullptr) {
        return fail("no preview character");
    }
    const cKJAutoRefCount<cIQVPersistResKeyList> keyList = Create<cIQVPersistResKeyList>(kKeyListClass);
    const cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit = CreateOutfitRecord();
    if (keyList == nullptr || outfit == nullptr) {
        return fail("no key list or outfit record");
    }
    // A target segment means that the character came from an existing package. `studio` is asked
    // separately and changes the creator id and, for a new character, which bin is used.
    const bool edited = mTargetSegment != nullptr;
    const bool studio = mController->SaveZanduKivo();
    nQVMKRCore::cIQVBinInfo* userBin = nullptr;
    // The user bin is needed only for a new character outside studio mode; the other two cases go
    // on with `userBin` null.
    if (!edited && !studio) {
        userBin = bins->GetUserBin(nQVMKRCore::eBITypeFlags(kCharacterBinType));
        if (userBin == nullptr) {
            return fail("no user bin");
        }
    }
    // The list is filled from the preview now but saved near the end, when the group for its key
    // is known.
    BuildCustomListFromOutfit(preview, keyList->Data());

    cKJString folder;
    if (!QV::Dir(kSavedKivosDir, &folder, true, false)) {
        return fail("no saved-characters folder");
    }
    cKJDirectory::EnsureDirectoryExists(folder);
    std::string folderPath = folder.ToChar();
    // FreePackageName joins folder and name without a separator, so "saved" has to become "saved/"
    // here. An empty path is left empty, since back() must not be called on it.
    if (!folderPath.empty() && folderPath.back() != '/') {
        folderPath += '/';
    }

    // This is the starting value. For an edited character the creator found in the stored outfit
    // replaces it below, so that editing does not change whose character it is; if no stored
    // outfit can be read, this value stays.
    cQVLID creator = studio ? cQVLID::EmptyId : mController->GetCreatorId();
    // Holds its own reference to the target segment. For a new character it starts null and is
    // filled by CreateWritablePackage.
    cKJAutoRefCount<cIQVPersistDBSegment> package(mTargetSegment);
    uint32_t group = 0;
    if (edited) {
        // Under the character's own group, which its bin entry names, whatever the package's default.
        group = mTargetGroupId != 0 ? mTargetGroupId : package->GetDefaultGroupId();
        // The keys are collected before the loop, which then purges by key while walking this
        // separate list.
        cVXPersistResourceKeyList keys;
        package->AsIVXPersistDBSegment()->GetResourceKeyList(&keys, nullptr);
        for (const cVXPersistResourceKey& key : keys) {
            // Records under another group in the same package do not belong to this character and
            // must survive the save.
            if (key.group != group) {
                continue;
            }
            bool face = false;
            for (uint32_t type : kFaceTypes) {
                face = face || key.type == type;
            }
            if (face || (key.type == kKeyListClass && key.instance == kKeyListInstance)) {
                // SaveAllFaces writes the faces anew below. Old skin entries left here could be
                // picked up by the later search for face skins and end up in the outfit beside the
                // new ones.
                persist->PurgeResource(key);
            } else if (key.type == kOutfitType) {
                // The stored outfit is read rather than purged, because its creator id has to be
                // carried over. Should the group hold several outfits, the last one read decides.
                cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> stored;
                if (persist->GetResource(key, nQVMKRCore::cIQVKivoOutfitData::kIID, stored.AsPPVoidParam(), 0,
                                         nullptr) &&
                    stored != nullptr) {
                    creator = stored->CreatorId();
                }
            }
        }
    } else {
        // The name is built from the controller's creator id even in studio mode, where the id
        // written into the outfit is the empty one.
        const uint32_t creatorHash = nKJHash::CRC32(mController->GetCreatorId().ToString().c_str(), true);
        // CreateGameDataSegment opens a package that exists: another character would be overwritten.
        const std::string name = FreePackageName(folderPath, creatorHash, CreateUintGUID, kNameTries);
        // What the user can mend (the saved-characters folder) is told; the rest is logged only.
        if (name.empty()) {
            // `fail` comes first so that the reason is logged and the save flag cleared before the
            // dialog is shown.
            fail("no free package name");
            return TellSaveFailed();
        }
        if (!CreateWritablePackage(*persist, kPackageLocation, folderPath.c_str(), name.c_str(), true,
                                   package)) {
            fail("the package cannot be written in the saved-characters folder");
            return TellSaveFailed();
        }
        // A new package has no earlier group to respect, so its default group is used for
        // everything written below.
        group = package->GetDefaultGroupId();
    }
    cIVXPersistDBSegment* segment = package->AsIVXPersistDBSegment();

    outfit->SetValidParts(0);
    outfit->MergeOutfits(preview);
    outfit->SetValidParts(0xFFFFFFFF);
    // Type, instance and group make up the outfit's key. They have to be set before the record is
    // saved and before GetKey is used for the bin entry and the thumbnail. For an edited character
    // they name the group's outfit with instance 1.
    outfit->SetType(kOutfitType);
    outfit->SetInstance(kOutfitInstance);
    outfit->SetGroup(group);
    outfit->SetCreatorId(creator);
    // The faces go into the package before the outfit record, because the search below reads their
    // skin entries back from the segment and puts the keys into the outfit.
    outfit->SaveAllFaces(segment, group, false, true, nullptr, nullptr);
    segment->Flush();

    // Collects the skin entries in the package whose age and gender equal the outfit's. This is
    // equality of the low eight bits, not an overlap, so an entry made for several ages is passed
    // over when the outfit has just one of them. Entries that cannot be loaded are skipped without
    // stopping the save.
    std::vector<cVXPersistResourceKey> faceSkins;
    {
        cVXPersistResourceKeyList keys;
        segment->GetResourceKeyList(&keys, nullptr);
        for (const cVXPersistResourceKey& key : keys) {
            if (key.type != kSkinEntryType) {
                continue;
            }
            cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> entry;
            if (!persist->GetResource(key, nQVMKRCore::cIQVSkinEntry::kIID, entry.AsPPVoidParam(), 0,
                                      nullptr) ||
                entry == nullptr) {
                continue;
            }
            const nQVMKRCore::cIQVSkinEntryBase* base = entry->AsIQVSkinEntryBase();
            if (base != nullptr && uint8_t(base->Age()) == uint8_t(outfit->Age()) &&
                uint8_t(base->Gender()) == uint8_t(outfit->Gender())) {
                faceSkins.push_back(key);
            }
        }
    }
    const uint32_t naked = skins->GetNakedCategory();
    // Each category is handled by whether it shares a bit with the active ones. With 0x6 active,
    // categories 0x2 and 0x4 have their face part replaced by the saved skins, while 0x8 loses all
    // the parts in kClearedParts. The naked category is left as merged.
    for (uint32_t category : skins->GetCategoryValues()) {
        if (category == naked) {
            continue;
        }
        const uint16_t value = uint16_t(category);
        if ((category & outfit->ActiveCategory()) != 0) {
            // The old face entries are removed first; otherwise the ones merged from the preview
            // would stay beside the new keys.
            outfit->ClearEntries(kFacePart, value);
            for (const cVXPersistResourceKey& key : faceSkins) {
                outfit->AddEntry(kFacePart, value, key);
            }
        } else {
            for (uint16_t part : kClearedParts) {
                outfit->ClearEntries(part, value);
            }
        }
    }
    // Saved only now, since the loop above changes the entries the record has to contain.
    persist->SaveResource(outfit, segment);

    // An edited character gets no new fragment, so saving it again does not list it twice.
    if (!edited) {
        const cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment =
            Create<nQVMKRCore::cIQVKivoFragment>(kFragmentClass);
        // Without a fragment the save still goes on: the character is in its package but gets no
        // bin entry here.
        if (fragment != nullptr) {
            // Starts as the user bin, which is null in studio mode, and is then replaced by the
            // new bin.
            cKJAutoRefCount<nQVMKRCore::cIQVBinInfo> bin(userBin);
            if (studio) {
                bin = Create<nQVMKRCore::cIQVBinInfo>(kBinClass);
                if (bin != nullptr) {
                    bin->SetBinType(kCharacterBinType);
                    nQVMKRCore::tBinList sorted;
                    bins->GetSortedBins(sorted, kCharacterBinType);
                    // The list is sorted, so its last element has the highest index and the new
                    // bin goes after it. back() is called only on a list that is not empty.
                    bin->SetSortIndex(NextSortIndex(
                        sorted.empty(), sorted.empty() ? 0 : sorted.back()->SortIndex(), 0xFFFFFFFE));
                    bin->SetType(kBinClass);
                    bin->SetGroup(group);
                    bin->SetInstance(kBinInstance);
                    persist->SaveResource(bin, segment);
                }
            }
            if (bin != nullptr) {
                // The fragment ties the two records together by key: the bin it is listed in and
                // the outfit it stands for. Both keys must be final by now.
                fragment->SetBinKey(bin->GetKey());
                fragment->SetObjectKey(outfit->GetKey());
                nQVMKRCore::tFragmentList sorted;
                bins->GetSortedFragments(bin, sorted);
                fragment->SetSortIndex(NextSortIndex(
                    sorted.empty(), sorted.empty() ? 0 : sorted.back()->SortIndex(), 0xFFFFFFFF));
                fragment->SetGroup(group);
                uint32_t instance = 0;
                CreateUintGUID(&instance);
                fragment->SetInstance(instance);
                bins->AddFragment(fragment, segment);
                // Drops the controller's cached fragments of this bin, which were gathered before
                // the new one was added.
                mController->ClearBinFragmentCache(bin->GetKey());
            }
        }
    }

    cIVXPersistResource* listResource = keyList->AsIVXPersistResource();
    // GetKey's result is edited as a copy and handed back through SetKey. The group is the
    // outfit's, so the purge of a later save, which looks in that group, finds this list again.
    cVXPersistResourceKey listKey = listResource->GetKey();
    listKey.type = kKeyListClass;
    listKey.group = outfit->GetGroup();
    listKey.instance = kKeyListInstance;
    listResource->SetKey(listKey);
    keyList->Save();
    // The key list, and for a new character the bin entry, came after the first flush, so the
    // segment is flushed again before the catalogs are told of it.
    segment->Flush();

    if (!edited) {
        // A new package has to be announced to the bin catalog and the content registry. In studio
        // mode the catalog is parsed as well, because the new bin was written straight to the
        // segment and not through the catalog.
        bins->AddSegment(segment);
        if (studio) {
            bins->ParseCatalog();
        }
        registry->UpdateOnSegmentAddition(segment);
    }

    cJQImageGenData request;
    request.cameraSetting = kThumbnailCamera;
    request.imageKind = kThumbnailKind;
    // The picture is asked for by the saved outfit's key, so the request has to follow the saving
    // of that record.
    request.itemKey = outfit->GetKey();
    request.width = kThumbnailSize;
    request.height = kThumbnailSize;
    request.age = uint8_t(outfit->Age());
    request.gender = uint8_t(outfit->Gender());
    request.categoryFlags = outfit->ActiveCategory();
    cIVXBuffer* thumbnail = nullptr;
    // The picture itself is not used here; the buffer is released at once because the call hands
    // over a reference. A thumbnail that cannot be made does not undo the save.
    if (mController->GetImage(request, true, &thumbnail, 0) && thumbnail != nullptr) {
        thumbnail->Release();
    }
    // Comes after the thumbnail, the last step here that may still need the faces.
    faces->PurgeMemory(kPurgeAfterSave);
    // The mode change is the last step, and nothing after it touches the editor's members.
    mController->SetUIMode(cIJQUIController::kUIModeKivoBin);
}

} // namespace nPendra
