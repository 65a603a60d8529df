/*
 * Walks data folders and turns packages and certain folders into registered segments.
 * BuildGroupMap sets the existing segments aside, runs ScanFolder over the directories of each
 * chosen scan class, and afterwards resets the storage and saves the group map cache. For each
 * match ScanFolder takes back a stored segment with the same path or creates one, which
 * assign_segment_data sets up before it is initialised, registered and opened. AddDirToGroupMap
 * and ScanLocationForGameDataSegment run the same walk for a single folder. ScanFolder takes no
 * lock, so its callers hold GetSegmentLock during the whole walk.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "family/common/QVAppCommon.h"
#include "family/persist/QVPersistDirectory.h"
#include "family/persist/QVPersistSystemService.h"
#include "family/persist/QVSceneGraphFileNameToResKeyConverter.h"
#include "files/KJFile.h"
#include "files/KJPath.h"
#include "files/KJPathFunctions.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "text/KJNumberText.h"

// The data-folder scan: the game's and the user's data folders become segments, grouped by their keys'
// groups.

namespace {

constexpr uint32_t kPackageClass = 0x9AF5E892;
constexpr uint32_t kFolderClass = 0x9AF5E881;
constexpr uint32_t kObjectsDirectory = 0x2BD0234D;
constexpr uint32_t kKivos3DDirectory = 0xCC4368F3;
constexpr uint32_t kNoNamespace = 0xFFFFFFFF;

// One row of the scan table: which directories are walked together, and how.
struct tScanClass {
    // A class is chosen when the caller's flags share at least one bit with this mask: 0x000000F1
    // picks the first two rows. The whole mask is also the key under which stop folders are looked
    // up.
    uint32_t mask;
    std::vector<uint32_t> directories;
    // Passed unchanged to each segment created for this class.
    int32_t location;
    // Besides allowing the walk into subfolders, this decides how the fixed folder names are
    // treated: only a class that does not descend makes segments of them.
    bool descend;
};

// The scan classes in the order a build handles them.
const std::vector<tScanClass>& ScanClasses() {
    static const std::vector<tScanClass> sClasses = {
        {0x0000000F, {0x2BD0234D, 0x2BD051F9, 0x8C4F2DBA, 0xCBE2F142, 0xAC4F3639, 0x2C891701}, 2, true},
        {0x000000F0, {0xCDD17ED5, 0xCC4368F3}, 2, false},
        {0x00000F00, {0x2BCFCE83}, 1, true},
        {0x0000F000, {0xCC9F6E91, 0x6CBE1CA3}, 2, true},
        {0x000F0000, {0xCCBE1C05}, 2, true},
        {0x00F00000, {0x4E36C5A3}, 2, true},
    };
    return sClasses;
}

struct tAssociation {
    uint32_t type;
    const char* extension;
};

// The extensions of a folder of fixed kind, in the order they are added.
constexpr tAssociation kFixedAssociations[] = {
    {0x25232B11, "5sc"}, {0xE519C933, "5cr"}, {0xFC6EB1F7, "5sh"}, {0xC9C81B9B, "5al"}, {0xC9C81BA3, "5dl"},
    {0xC9C81BA9, "5pl"}, {0xC9C81BAD, "5sl"}, {0x6A97042F, "5el"}, {0xBCA76DDC, "5vr"}, {0x7BA3838C, "5gn"},
    {0xAC4F8687, "5gd"}, {0x49596978, "5tm"}, {0x1C4A276C, "6tx"}, {0xED534136, "6li"}, {0xFB00791D, "5an"},
    {0xFB00791E, "6an"}, {0x499743E5, "5as"}, {0x4D51F042, "5cs"}, {0x6AEDE879, "6ty"},
};

// Compared with lowercased names, so entries here must be lowercase.
constexpr const char* kFixedFolderNames[] = {"mkrface", "lightrigs", "objects", "kivos", "textures"};

std::string Text(const cIVXString& text) {
    return std::string(text.Data(), text.Strlen());
}

// Changes ASCII letters only, so the result does not depend on the locale and the bytes of other
// characters stay as they are.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool EndsWith(const std::string& text, const char* suffix) {
    const std::string tail(suffix);
    // The length test must come first: with a shorter text the unsigned subtraction would wrap
    // round and compare would throw. The comparison is case-sensitive.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsLink(const std::string& path) {
    std::string bare = path;
    // With a trailing slash lstat would follow the link and report the folder behind it, so
    // slashes are removed first. The root "/" keeps its only character.
    while (bare.size() > 1 && bare.back() == '/') {
        bare.pop_back();
    }
    struct stat status {};
    return ::lstat(bare.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// The folders of a registered directory: with `generalFirst` the general ones (for a locale-specific
// directory) before the list the directory gives, else after it.
std::vector<cKJString> Folders(uint32_t id, bool generalFirst) {
    std::vector<cKJString> general;
    std::vector<cKJString> listed;
    if (QV::IsLocaleSpecific(id)) {
        QV::DirList(id, &general, true, true);
    }
    QV::DirList(id, &listed, true, false);
    std::vector<cKJString>& first = generalFirst ? general : listed;
    std::vector<cKJString>& second = generalFirst ? listed : general;
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

bool IsInsideAny(const std::vector<cKJString>& folders, const cKJString& path) {
    // Empty folder names are passed over, so a directory without a path cannot count as a parent.
    return std::any_of(folders.begin(), folders.end(),
                       [&path](const cKJString& folder) { return folder.Strlen() > 0 && IsSubdirectory(folder, path); });
}

// The type an extension (without its dot) names: over four characters its hexadecimal value, else its
// characters as bytes, first most significant, "_" standing for "#".
uint32_t TypeOfExtension(const std::string& extension) {
    if (extension.size() > 4) {
        return KJAtoUint32HexA(extension.c_str());
    }
    uint32_t type = 0;
    for (char c : extension) {
        // Each character shifts the earlier ones up by a byte: "st_" becomes 0x73, 0x74, 0x23 and
        // so 0x00737423. Four characters fill the 32 bits, which is why longer extensions are read
        // as hexadecimal.
        type = (type << 8) | static_cast<uint8_t>(c == '_' ? '#' : c);
    }
    return type;
}

} // namespace

// Must run before the segment's Init. It sets path, namespace, location, default group and, for
// folders, the link between file extensions and types.
void cQVPersistSystem::assign_segment_data(const std::string& path, const std::string& name, int32_t location,
                                           int32_t segmentType, cIQVPersistDBSegment& game) {
    cIVXPersistDBSegment* segment = game.AsIVXPersistDBSegment();
    // ScanFolder passes the lowercased name without its last extension, so "Foo.package" and
    // "foo.package" get the same group.
    const uint32_t group = GetGroupId(name.c_str());
    const cKJString pathText(path);
    segment->SetPath(pathText);

    cKJAutoRefCount<cIVXPersistDBSegmentNamespace> keyNamespace;
    if (segment->QueryInterface(cIVXPersistDBSegmentNamespace::kIID, keyNamespace.AsPPVoidParam()) &&
        keyNamespace != nullptr) {
        const std::vector<cKJString> kivos3D = Folders(kKivos3DDirectory, true);
        const std::vector<cKJString> objects = Folders(kObjectsDirectory, false);
        uint32_t id = group;
        // The first match decides. A path inside the first set of folders gets 0 even if it ends
        // in ".bundle.package"; anything that matches no case uses the group of its own name as
        // namespace.
        if (IsInsideAny(kivos3D, pathText)) {
            id = 0;
        } else if (IsInsideAny(objects, pathText) && group == GetGroupId("objects")) {
            id = kNoNamespace;
        } else if (EndsWith(path, ".bundle.package")) {
            id = kNoNamespace;
        }
        keyNamespace->SetNamespaceID(id);
    }

    game.SetLocation_DEPRECATED(static_cast<uint32_t>(location));
    game.SetDefaultGroupId(group);
    if (EndsWith(path, ".string.package") || EndsWith(path, ".string.files")) {
        game.AddTypeAffinity(0x53545223, 2);
        game.AddTypeAffinity(0x43545353, 3);
        game.AddTypeAffinity(0x54544173, 3);
        game.AddTypeAffinity(0xFFFFFFFF, 0);
    }

    cKJAutoRefCount<cIVXDBSegmentPackedFile> package;
    if (segment->QueryInterface(cIVXDBSegmentPackedFile::kIID, package.AsPPVoidParam()) && package != nullptr) {
        package->EnableLegacyPromotions(true);
        package->EnableLegacyDemotions(true);
    }
    cKJAutoRefCount<cIVXPersistDBSegmentDirectoryFiles> folder;
    if (segment->QueryInterface(cIVXPersistDBSegmentDirectoryFiles::kIID, folder.AsPPVoidParam()) &&
        folder != nullptr) {
        folder->EnableLegacyPromotions(true);
        folder->EnableLegacyDemotions(true);
        if (segmentType == kSegmentTypeFixedFolder) {
            // Replaces the name-based default group set above, on the folder interface and on the
            // segment alike. The namespace chosen earlier stays as it is.
            folder->SetDefaultGroupId(kLocalGroup);
            game.SetDefaultGroupId(kLocalGroup);
            for (const tAssociation& association : kFixedAssociations) {
                folder->AddExtensionAssociation(association.type, cKJString(association.extension));
            }
            cKJAutoRefCount<cIVXFileNameToResKeyConverter> converter(new cQVSceneGraphFileNameToResKeyConverter());
            folder->SetFileNameConverter(converter);
        } else {
            // This kind of folder has no fixed table, so its extensions are learned from the
            // entries present at this moment.
            folder->SetDefaultGroupId(group);
            cQVPersistDirectory listing(pathText, this);
            for (bool more = listing.Reset(); more; more = listing.Advance()) {
                const std::string entry = listing.EntryName();
                const size_t dot = entry.rfind('.');
                // Skips names without a dot and names that end in one, as neither has an extension
                // to register. In "a.b.txt" only "txt" counts.
                if (dot == std::string::npos || dot + 1 >= entry.size()) {
                    continue;
                }
                const std::string extension = entry.substr(dot + 1);
                folder->AddExtensionAssociation(TypeOfExtension(extension), cKJString(extension));
            }
        }
    }
}

bool cQVPersistSystem::ScanLocationForGameDataSegment(int32_t location, const cIVXString& folder, bool descend,
                                                      const tStopList* stops, tSegmentList* created) {
    cKJLock lock(GetSegmentLock());
    return ScanFolder(location, Text(folder), descend, stops, created, 0);
}

bool cQVPersistSystem::ScanFolder(int32_t location, const std::string& folder, bool descend, const tStopList* stops,
                                  tSegmentList* created, uint32_t depth) {
    cQVPersistDirectory listing(cKJString(folder), this);
    for (bool more = listing.Reset(); more; more = listing.Advance()) {
        std::string entryPath = Text(listing.EntryPath());
        // Later steps split the path and look segments up by it, so separators are made uniform
        // first.
        std::replace(entryPath.begin(), entryPath.end(), '\\', '/');
        cKJString nameText;
        cKJString extensionText;
        Splitpath(cKJString(entryPath), nullptr, nullptr, &nameText, &extensionText);
        std::string name = Text(nameText);
        const std::string extension = Lower(Text(extensionText));
        const bool isFolder = (listing.EntryType() & 0xF) == cQVPersistDirectory::kEntryFolder;

        // Zero means the entry is no segment; it then remains a candidate for descending.
        int32_t type = 0;
        uint32_t clsid = 0;
        if (isFolder) {
            const std::string lower = Lower(name);
            const bool fixedName =
                extension.empty() &&
                std::any_of(std::begin(kFixedFolderNames), std::end(kFixedFolderNames),
                            [&lower](const char* fixed) { return lower == fixed; });
            if (extension == ".files") {
                // For "Foo.files" the extension is split off, so the segment's name, and with it
                // its group, comes from "foo".
                type = kSegmentTypeFolder;
            } else if (lower == "thumbnails" || (fixedName && !descend)) {
                // "thumbnails" becomes a segment in every scan. A folder such as "objects" does so
                // only when the scan does not descend; otherwise it is walked like an ordinary
                // folder.
                type = kSegmentTypeFixedFolder;
            }
            if (type != 0) {
                name = lower;
                clsid = kFolderClass;
                entryPath += "/";
            }
        } else if (extension == ".package") {
            type = kSegmentTypePackage;
            clsid = kPackageClass;
            name = Lower(name);
        }
        // A package opens writable when its file may be written; folders always do.
        auto writable = [type, &entryPath]() {
            return type != kSegmentTypePackage || ::access(entryPath.c_str(), W_OK) == 0;
        };
        if (type != 0) {
            cKJAutoRefCount<cIVXPersistDBSegment> stored;
            // A stored segment with this path is used again, which keeps the object that others
            // may hold, but its contents are reset and scanned afresh.
            if (restore_segment(entryPath, stored)) {
                // A segment still open from the last build stays open as it is.
                AppendRegistered(stored, stored->IsOpen() ? stored->IsWritable() : writable());
                reset_segment(*stored);
                rescan_segment(*stored);
            } else if (!is_in_secondary_storage(entryPath)) {
                cKJAutoRefCount<cIQVPersistDBSegment> game;
                if (VXCOM() == nullptr ||
                    !VXCOM()->GetClassObject(clsid, cIQVPersistDBSegment::kIID, game.AsPPVoidParam()) ||
                    game == nullptr) {
                    // A segment that cannot be created costs only this entry; the scan goes on
                    // with the next one.
                    continue;
                }
                cIVXPersistDBSegment* segment = game->AsIVXPersistDBSegment();
                segment->SetSegmentCache(GetSegmentCacheSegment());
                assign_segment_data(entryPath, name, location, type, *game);
                if (type == kSegmentTypePackage) {
                    AddPackageTranslations(*game);
                }
                // Only a segment that initialises is registered, opened and stored under its path
                // for a later build.
                if (segment->Init()) {
                    RegisterDBSegment(segment);
                    segment->AutoOpen(true, writable());
                    store_segment_secondary(entryPath, segment);
                }
                // Lists newly created segments, whether or not Init succeeded; restored ones are
                // not added.
                if (created != nullptr) {
                    created->emplace_back(segment);
                }
            }
            // A segment folder ends here, so the walk does not look for further segments inside
            // it.
            continue;
        }
        // Folder links are never followed, and the walk stops at a depth limit, so a link that leads back
        // cannot make the scan endless.
        if (isFolder && descend && depth < kMaxScanDepth && !IsLink(entryPath)) {
            // Name and extension are joined again because a stop name is a whole folder name:
            // "Old.Data" is compared as "old.data". The stop list travels down with the recursion
            // and holds at every depth, but it does not keep a matching segment folder from being
            // registered above.
            const std::string lower = Lower(Text(nameText) + Text(extensionText));
            if (stops == nullptr || std::find(stops->begin(), stops->end(), lower) == stops->end()) {
                ScanFolder(location, entryPath + "/", true, stops, created, depth + 1);
            }
        }
    }
    return true;
}

// Names are kept in lowercase to match the test in ScanFolder, and they stay in force for later
// builds. The scan class has to equal a full mask of the scan table, such as 0x0000000F; a single
// bit of it would be stored but not found.
void cQVPersistSystem::AddBuildGroupMapRecurseStopDir(tDirType scanClass, const char* folderName) {
    if (folderName == nullptr) {
        return;
    }
    cKJLock lock(GetSegmentLock());
    mRecurseStopDirs[scanClass].push_back(Lower(folderName));
}

// Rebuilds the segments of the chosen scan classes under one lock. The order matters: the old
// segments are stored before the scan so that ScanFolder can take them back, and the storage is
// reset only when all folders are done.
bool cQVPersistSystem::BuildGroupMap(uint32_t scanClasses) {
    cKJLock lock(GetSegmentLock());
    mBuildUserRoot.clear();
    mBuildGameRoot.clear();
    mBuildUserRoot = CanonicalRoot(kUserDataRoot);
    mBuildGameRoot = CanonicalRoot(kGameDataRoot);
    // Stays set until the cache has been saved; the two root paths are likewise kept only for the
    // length of the build.
    mBuilding = true;
    FlushCacheOnOwnerThread();
    store_all_segments();
    load_groupmap_cache();
    bool result = true;
    for (const tScanClass& scanClass : ScanClasses()) {
        if ((scanClasses & scanClass.mask) == 0) {
            continue;
        }
        auto stopEntry = mRecurseStopDirs.find(scanClass.mask);
        const tStopList* stops = stopEntry != mRecurseStopDirs.end() ? &stopEntry->second : nullptr;
        for (uint32_t id : scanClass.directories) {
            std::vector<cKJString> paths;
            // These ids name a single folder, which is left out if it cannot be resolved; the
            // others can give several.
            if (id == kUserDataRoot || id == 0x4E36C5A3) {
                cKJString path;
                if (QV::Dir(id, &path, true, false)) {
                    paths.push_back(path);
                }
            } else {
                paths = Folders(id, true);
            }
            for (const cKJString& path : paths) {
                // The scan stands left of the && on purpose: the other way round, one false result
                // would keep all later folders from being scanned.
                result = ScanFolder(scanClass.location, Text(path), scanClass.descend, stops, nullptr, 0) && result;
            }
        }
    }
    reset_segment_storage();
    save_groupmap_cache();
    mBuilding = false;
    mBuildUserRoot.clear();
    mBuildGameRoot.clear();
    return result;
}

// Adds one folder to the present segments without setting them aside or touching the group map
// cache. An empty or missing folder gives false.
bool cQVPersistSystem::AddDirToGroupMap(const cIVXString& folder) {
    if (folder.Strlen() == 0 || !cKJPath::DirectoryExists(folder)) {
        return false;
    }
    cKJLock lock(GetSegmentLock());
    FlushCacheOnOwnerThread();
    tSegmentList created;
    // No service of this system takes the new groups further, so the scan's answer is the result.
    return ScanFolder(2, Text(folder), true, nullptr, &created, 0);
}
