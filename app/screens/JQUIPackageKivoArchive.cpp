// Packaging the selected character: the archive's name from the name dialog, the user-made parts and
// their packages, the other packages it needs, and the archive written while its packages are closed.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "app/projects/support/JQImageFiles.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/screens/JQTextMessageDialog.h"
#include "app/screens/JQUIPackageKivo.h"
#include "app/screens/JQUITeleportDialog.h"
#include "app/screens/internal/JQScreenSupport.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVArchiveWriter.h"
#include "family/common/QVCommonSystem.h"
#include "family/common/QVContentRegistry.h"
#include "family/common/QVPersistSystem.h"
#include "family/common/QVString.h"
#include "family/persist/QVPersistResKeyList.h"
#include "files/KJDirectory.h"
#include "files/KJFile.h"
#include "files/KJPath.h"
#include "files/KJPathFunctions.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"
#include "shell/Win32File.h"

namespace nPendra {
namespace {

using namespace nProjectScreens;
using tSegments = std::vector<cKJAutoRefCount<cIVXPersistDBSegment>>;
using tRegistry =
    cKJSysServPtr<cIQVContentRegistry, cIQVContentRegistry::kIID, cIQVContentRegistry::kServiceID>;

// The character's custom-content list beside its outfit.
constexpr uint32_t kKeyListType = 0xAC506764;
constexpr uint32_t kKeyListInstance = 0x43464B4B;
constexpr uint32_t kStringType = 0x2026960B;
// The texts of the packaging: the name refused, the file exists, the archive not written.
constexpr int16_t kPackagingSet = 8;
constexpr int16_t kNameRefused = 40;
constexpr int16_t kReplaceQuestion = 28;
constexpr int16_t kSaveFailed = 43;
// GetTempPathA never needs more than MAX_PATH + 1 = 261 bytes, so 1024 leaves ample room.
constexpr uint32_t kTempPathSize = 1024;
constexpr bool kOverwrite = true;

// A null segment gives an empty string, so callers can use the result as a map key or in a
// comparison without a check of their own.
cKJString PathOf(cIVXPersistDBSegment* segment) {
    cKJString path("");
    if (segment != nullptr) {
        segment->GetPath(path);
    }
    return path;
}

// The archive's file name is one path component: FixTroublesomeFilenames, then every byte a file name
// cannot hold and every control byte dropped, so that a pasted "../x" stays in the folder.
cKJString ArchiveFileName(const cKJString& typed) {
    cKJString fixed(typed);
    FixTroublesomeFilenames(fixed);
    std::string name;
    for (const char* byte = fixed.ToChar(); *byte != '\0'; ++byte) {
        // Compared as unsigned: where char is signed, a byte such as 0xE9 would be -23, fall below
        // 0x20 and be dropped, and accented letters would vanish from the name.
        const auto value = static_cast<unsigned char>(*byte);
        if (value >= 0x20 && value != 0x7F && IsValidFileNameChar(*byte)) {
            name += *byte;
        }
    }
    // Only dots left would name the folder itself or its parent.
    if (name.find_first_not_of('.') == std::string::npos) {
        // A typed ".." is emptied here, while "..x" has a character besides dots and is kept. A
        // name that lost all its bytes also arrives here, since the search finds nothing in an
        // empty string. PackageKivo treats the empty result as a refused name.
        name.clear();
    }
    return cKJString(name.c_str());
}

// Opened for reading and writing again, else for reading, so that the package stays in the search order.
void Reopen(cIVXPersistDBSegment* segment) {
    // The result of the second, read-only attempt is not reported: a package that opens neither
    // way stays closed.
    if (!segment->Open(true, true)) {
        segment->Open(true, false);
    }
}

} // namespace

// Runs in a fixed order: choose the folder, loop on the name dialog until a name is accepted,
// collect parts and packages, fill the writer, then close the packages, save and reopen them.
// Nothing is written before SaveArchive, so every earlier exit leaves at most a deleted temporary
// archive behind. Null alone does not tell success from failure: the desktop way returns it for
// both and tells the user by dialog.
cKJString* cJQUIPackageKivo::PackageKivo(bool forUpload) {
    if (mSelected == nullptr) {
        return nullptr;
    }
    cIVXWin* parent = DialogParent();
    // One error dialog serves both the missing folder here and every later failure through `fail`.
    cKJAutoRefCount<cTextMessageDialog> errors(new cTextMessageDialog(kMessageDialogScript));
    cKJString folder("");
    if (forUpload) {
        char buffer[kTempPathSize] = {};
        GetTempPathA(kTempPathSize, buffer);
        folder = buffer;
    } else if (!cKJDirectory::GetSpecialDirectoryOrHome(cKJDirectory::kDesktopDirectory, folder)) {
        // Without a desktop or a home folder the archive would land in the current folder, the game's.
        errors->SetMessageString(kPackagingSet, kSaveFailed, kTextGroup);
        errors->DoDialog(parent, true);
        return nullptr;
    }
    // Holds the folder for the whole loop; each round below replaces only the file name and the
    // extension.
    cKJPath path(folder);

    cKJAutoRefCount<cJQUITeleportDialog> names(new cJQUITeleportDialog(kNameDialogScript, true));
    names->SetOutfit(mSelected);
    // Leaves in three ways: an accepted name goes on to the packaging, while a cancel or a dialog
    // that cannot be shown returns null. Every other outcome leaves `accepted` false and asks
    // again.
    for (bool accepted = false; !accepted;) {
        const int32_t result = names->DoDialog(parent, true);
        if (result == cConfirmationDialog::kResultCancel) {
            names->Shutdown();
            return nullptr;
        }
        if (result == cConfirmationDialog::kResultYesOK) {
            const cKJString name = ArchiveFileName(names->UploadName());
            if (name.Strlen() == 0) {
                ShowMessage(parent, kPackagingSet, kNameRefused);
                // `accepted` is still false here, so the name dialog opens again after the
                // message.
                continue;
            }
            path.SetFileName(name, cKJPath::kTakeAsGiven);
            path.SetExtension(cKJString(nPackage::kArchiveExtension), cKJPath::kTakeAsGiven);
            const cKJString full = path.GetPath();
            if (forUpload) {
                // A leftover temporary archive of the same name is removed first, so an upload
                // normally raises no replace question. If the deletion fails, the file still
                // exists and the question below is asked after all.
                DeleteFileA(full.ToChar());
            }
            // The question is asked only when the file exists, because || stops at a true left
            // side. Any answer but yes leaves `accepted` false, and the user picks another name.
            accepted = !cKJFile::FileExists(full) ||
                       ShowMessage(parent, kPackagingSet, kReplaceQuestion, kTextGroup,
                                   kQuestionDialogScript) == cConfirmationDialog::kResultYesOK;
        } else if (result == cJQUITeleportDialog::kResultRefused && names->GetDialogWindow() != nullptr) {
            // The dialog still has its window, so it was really shown and only the input was
            // refused: after the message it is asked again.
            ShowMessage(parent, kPackagingSet, kNameRefused);
        } else if (result == cJQUITeleportDialog::kResultRefused || result < 0) {
            // The dialog could not be shown at all: asking again would never end.
            names->Shutdown();
            ShowMessage(parent, kPackagingSet, kNameRefused);
            return nullptr;
        }
    }
    names->Shutdown();
    const cKJString description(names->UploadDescription());

    std::vector<nPackage::cCustomPartInfo> parts;
    tSegments segments;
    CollectCustomParts(parts, segments);

    // The return type is spelled out because a bare `return nullptr` would make the lambda return
    // std::nullptr_t, which does not fit the declared purpose of standing in for PackageKivo's own
    // result.
    const auto fail = [&]() -> cKJString* {
        errors->SetMessageString(kPackagingSet, kSaveFailed, kTextGroup);
        errors->DoDialog(parent, true);
        return nullptr;
    };
    cIQVPersistSystem* persist = QV::PersistSystem();
    cKJAutoRefCount<cIVXPersistDBSegment> own;
    if (persist == nullptr ||
        !persist->FindPreferredGameSegment(mSelectedKey, cIVXPersistDBSegment::kIID, own.AsPPVoidParam()) ||
        own == nullptr) {
        // Without its own package there is no character to pack.
        return fail();
    }
    // With its own package in the list, GetPackageDependencies does not name it as a further
    // requirement, and the close and reopen loops below cover it too.
    segments.insert(segments.begin(), own);
    const tRegistry registry;
    cQVCrc128 checksum;
    if (registry != nullptr) {
        // Without a registry the checksum keeps its default value and the packaging goes on.
        registry->ComputeCRCForSegment(own, checksum);
    }

    cKJAutoRefCount<cIQVArchiveWriter> writer;
    cIVXCOM* com = VXCOM();
    if (com == nullptr ||
        !com->GetClassObject(cIQVArchiveWriter::kIID, cIQVArchiveWriter::kIID, writer.AsPPVoidParam()) ||
        writer == nullptr) {
        return fail();
    }
    writer->SetArchivePath(path.GetPath());
    writer->SetArchiveType(cKJString(nPackage::kArchiveType));
    cKJString versions("");
    cKJAutoRefCount<cIQVCommonSystem> common;
    if (KJGetFramework() != nullptr &&
        KJGetFramework()->GetSystemService(cIQVCommonSystem::kServiceID, cIQVCommonSystem::kIID,
                                           common.AsPPVoidParam()) &&
        common != nullptr) {
        // If the common system cannot be had, `versions` stays empty and is passed on as such.
        common->GetGameVersion(versions);
    }
    writer->AddRequiredProducts(versions);
    // The character's own package is added before the parts and carries the description typed in
    // the dialog; each part carries its localized name instead.
    writer->AddPackageFile(cKJString(nPackage::kKivoPackageType), PathOf(own), checksum, description);
    for (const nPackage::cCustomPartInfo& part : parts) {
        writer->AddPackageFile(cKJString(nPackage::kPartPackageType), part.packagePath, part.checksum,
                               part.name);
    }
    std::vector<cKJString> dependencies;
    GetPackageDependencies(segments, dependencies);
    for (const cKJString& name : dependencies) {
        writer->AddRequiredPackage(name);
    }

    for (const cKJAutoRefCount<cIVXPersistDBSegment>& segment : segments) {
        segment->Close();
    }
    // Overwriting is right at this point: the user has agreed to replace an existing file, or
    // there was none when the name was accepted.
    const bool saved = writer->SaveArchive(kOverwrite);
    for (const cKJAutoRefCount<cIVXPersistDBSegment>& segment : segments) {
        // Reopened before `saved` is looked at, so that a failed save also gives the running game
        // its packages back.
        Reopen(segment);
    }
    if (!saved) {
        return fail();
    }
    if (forUpload) {
        // The caller owns this string and must delete it.
        return new cKJString(writer->GetArchivePath());
    }
    cKJAutoRefCount<cTextMessageDialog> done(new cTextMessageDialog(kPackagedScript));
    done->SetMessageText(cKJPath(writer->GetArchivePath()).GetFileNameAndExtension());
    done->DoDialog(parent, true);
    return nullptr;
}

// Follows each key of the character's list to a fragment, from there to the catalog entry, and
// from the entry to the package that holds it. A key that breaks off at one of these steps is
// skipped and the rest still count. `parts` gets one element per part, `segments` one per package,
// so several parts can share a segment.
void cJQUIPackageKivo::CollectCustomParts(std::vector<nPackage::cCustomPartInfo>& parts,
                                          tSegments& segments) {
    // Emptied before the first early return, so a caller reusing its vectors never sees the parts
    // of an earlier character.
    parts.clear();
    segments.clear();
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (mSelected == nullptr || persist == nullptr) {
        return;
    }
    const cVXPersistResourceKey listKey(kKeyListType, mSelectedKey.group, kKeyListInstance, 0);
    cKJAutoRefCount<cIQVPersistResKeyList> list;
    const tRegistry registry;
    if (!persist->GetResource(listKey, cIQVPersistResKeyList::kIID, list.AsPPVoidParam(), 0, nullptr) ||
        list == nullptr || registry == nullptr) {
        return;
    }
    // Each package's checksum, computed once: it reads the whole package file.
    std::map<std::string, cQVCrc128> checksums;
    std::vector<cQVLID> families;
    // Answers true the first time an id is seen and records it, false from then on.
    const auto newFamily = [&families](const cQVLID& id) {
        if (std::find(families.begin(), families.end(), id) != families.end()) {
            return false;
        }
        families.push_back(id);
        return true;
    };
    for (const cVXPersistResourceKey& key : list->Data()) {
        cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
        if (!persist->GetResource(key, nQVMKRCore::cIQVKivoFragment::kIID, fragment.AsPPVoidParam(), 0,
                                  nullptr) ||
            fragment == nullptr) {
            continue;
        }
        const cVXPersistResourceKey objectKey = fragment->ObjectKey();
        cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase> entry;
        if (!persist->GetResource(objectKey, nQVMKRCore::cIQVSkinEntryBase::kIID, entry.AsPPVoidParam(), 0,
                                  nullptr) ||
            entry == nullptr) {
            continue;
        }
        const int32_t type = GetCustomPartType(entry);
        // Entries that are neither texture nor mesh overlays have no family to compare and stay
        // new, so each of them is kept. Of three overlays sharing one family, the first is kept
        // and the other two are skipped.
        bool isNew = true;
        cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> texture;
        cKJAutoRefCount<nQVMKRCore::cIQVMeshOverlayEntry> mesh;
        if (entry->QueryInterface(nQVMKRCore::cIQVTextureOverlayEntry::kIID, texture.AsPPVoidParam()) &&
            texture != nullptr) {
            isNew = newFamily(texture->FamilyId());
        } else if (entry->QueryInterface(nQVMKRCore::cIQVMeshOverlayEntry::kIID, mesh.AsPPVoidParam()) &&
                   mesh != nullptr) {
            isNew = newFamily(mesh->FamilyId());
        }
        if (!isNew) {
            continue;
        }
        cKJAutoRefCount<cIVXPersistDBSegment> segment;
        if (!persist->FindPreferredGameSegment(objectKey, cIVXPersistDBSegment::kIID,
                                               segment.AsPPVoidParam()) ||
            segment == nullptr) {
            // A part no package holds cannot travel with the character.
            continue;
        }
        nPackage::cCustomPartInfo part;
        part.partType = type;
        part.packagePath = PathOf(segment);
        // Inserts an empty checksum only if the path is new; `known` points to the map's slot
        // either way. With two parts in one package, the first adds the segment and fills the
        // slot, the second finds `added` false and just reads it.
        const auto [known, added] = checksums.try_emplace(part.packagePath.ToChar());
        if (added) {
            segments.push_back(segment);
            registry->ComputeCRCForSegment(segment, known->second);
        }
        part.checksum = known->second;
        const cVXPersistResourceKey& strings = fragment->StringSetKey();
        // The low 16 bits of the instance are the string set's number: 0x00010005 gives set 5.
        const cQVString name(int16_t(strings.instance & 0xFFFF), int16_t(fragment->StringIndex()),
                             strings.group, kStringType);
        // A part without a readable name is still packed, under an empty one.
        part.name = name.WasFound() ? cKJString(name.ToChar()) : cKJString("");
        part.key = objectKey;
        parts.push_back(part);
    }
}

// Results run from 0 to 14: tones give 0 and 1, skins 2 to 5, overlays 6 to 13, and 14 stands for
// whatever fits none of these, a null entry included.
int32_t cJQUIPackageKivo::GetCustomPartType(nQVMKRCore::cIQVSkinEntryBase* entry) {
    constexpr int32_t kOther = 14;
    if (entry == nullptr) {
        return kOther;
    }
    switch (entry->EntryType()) {
    case nQVMKRCore::kSEEntrySkin: {
        cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> skin;
        if (!entry->QueryInterface(nQVMKRCore::cIQVSkinEntry::kIID, skin.AsPPVoidParam()) ||
            skin == nullptr) {
            return kOther;
        }
        // Only the low byte counts and it must match exactly: 0x0104 is masked to 4 and gives 2,
        // but 12, which is 4 and 8 together, gives 14.
        switch (skin->Outfit() & 0xFF) {
        case 4:
            return 2;
        case 8:
            return 3;
        case 16:
            return 4;
        case 32:
            return 5;
        default:
            return kOther;
        }
    }
    case nQVMKRCore::kSEEntrySkinTone:
        return 0;
    case nQVMKRCore::kSEEntryHairTone:
        return 1;
    case nQVMKRCore::kSEEntryTextureOverlay:
    case nQVMKRCore::kSEEntryMeshOverlay: {
        // Starts above 7, so an entry that offers neither overlay interface ends as 14.
        uint32_t subType = 0xFFFFFFFF;
        cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> texture;
        cKJAutoRefCount<nQVMKRCore::cIQVMeshOverlayEntry> mesh;
        if (entry->QueryInterface(nQVMKRCore::cIQVTextureOverlayEntry::kIID, texture.AsPPVoidParam()) &&
            texture != nullptr) {
            subType = texture->SubType();
        } else if (entry->QueryInterface(nQVMKRCore::cIQVMeshOverlayEntry::kIID, mesh.AsPPVoidParam()) &&
                   mesh != nullptr) {
            subType = mesh->SubType();
        }
        // Subtype 0 gives 6 and 7 gives 13, just below kOther; 8 would collide with it and is
        // mapped to it anyway.
        return subType <= 7 ? int32_t(6 + subType) : kOther;
    }
    default:
        return kOther;
    }
}

void cJQUIPackageKivo::GetPackageDependencies(const tSegments& segments, std::vector<cKJString>& names) {
    // Starts with the packages that travel along and then also takes each path already reported,
    // so one set serves both exclusions. Paths are compared, not segment pointers.
    std::set<std::string> excluded;
    for (const cKJAutoRefCount<cIVXPersistDBSegment>& segment : segments) {
        excluded.insert(PathOf(segment).ToChar());
    }
    cKJString gameData("");
    QV::Dir(nQVDirectoryIds::kGameDataDir, &gameData, true, false);
    const std::string gameFolder = gameData.ToChar();
    tSegments used;
    GetSegmentsUsed(mSelected, used);
    for (const cKJAutoRefCount<cIVXPersistDBSegment>& segment : used) {
        const std::string path = PathOf(segment).ToChar();
        // The folder test comes first, so paths under the game's folder never enter the set. For
        // the rest, insert() answers false when the path is already there, either packed along or
        // named before.
        if (path.compare(0, gameFolder.size(), gameFolder) == 0 || !excluded.insert(path).second) {
            continue;
        }
        names.push_back(cKJPath(path.c_str()).GetFileNameAndExtension());
    }
}

} // namespace nPendra
