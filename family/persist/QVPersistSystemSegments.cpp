/*
 * Keeps track of the data segments that are in use, from creation to deletion. A registered
 * segment sits in three structures that must change together: the list mRegisteredSegments, the
 * pointer set mRegisteredSet and the path index mPathIndex. Creating a segment settles its type
 * and path, reuses one already indexed there, or makes the file or folder and registers a new
 * object. Unregistering undoes this in the order resources, group lists, tables, base manager.
 * Commits and rollbacks walk a caller's list and touch the segments that have a checkpoint set.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "family/common/QVAppCommon.h"
#include "family/persist/QVKeyXlate.h"
#include "family/persist/QVPersistDirectory.h"
#include "family/persist/QVPersistSystemService.h"
#include "files/KJAtomicFile.h"
#include "files/KJDirectory.h"
#include "files/KJFile.h"
#include "files/KJPath.h"
#include "files/KJPathFunctions.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXDBSegmentPackedFile.h"

// The segments this system makes, registers, makes writable, deletes, and commits or rolls back as lists,
// and the two stores that carry segments across a group-map build.

namespace {

// CreateGameDataSegment asks VXCOM for one of these two classes; both folder types use the folder
// class.
constexpr uint32_t kPackageClass = 0x9AF5E892;
constexpr uint32_t kFolderClass = 0x9AF5E881;
constexpr uint32_t kLocalKeyGroup = 0xFFFFFFFF;
constexpr uint32_t kOtherLocalKeyGroup = 0xFFFFFFFE;
// Counted in bytes, since the check uses strlen.
constexpr size_t kMaxComponentLength = 255;

std::string Text(const cIVXString& text) {
    return std::string(text.Data(), text.Strlen());
}

// Returns a copy, so a caller can go on using the path after the segment has been closed or
// unregistered.
std::string SegmentPath(cIVXPersistDBSegment& segment) {
    cKJString path;
    segment.GetPath(path);
    return Text(path);
}

// Tells the kind of a segment by asking for an interface, not by its file name or type number. The
// reference gained by the query is dropped again when face goes out of scope.
template <class tInterface> bool Has(cIVXUnknown& object) {
    cKJAutoRefCount<tInterface> face;
    return object.QueryInterface(tInterface::kIID, face.AsPPVoidParam()) && face != nullptr;
}

bool IsPackage(cIVXPersistDBSegment& segment) {
    return Has<cIVXDBSegmentPackedFile>(segment);
}

bool IsFolder(cIVXPersistDBSegment& segment) {
    return Has<cIVXPersistDBSegmentDirectoryFiles>(segment);
}

// A name given for a new segment must be one bare component.
bool IsBareComponent(const char* name) {
    if (name == nullptr) {
        return false;
    }
    // The names "." and ".." are turned away because joined to a folder they would mean the folder
    // itself or its parent.
    const size_t length = std::strlen(name);
    if (length == 0 || length > kMaxComponentLength || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // fail the test against 0x20. With it they pass, so names outside ASCII are accepted.
        // Either slash is refused because it would make more than one component.
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') {
            return false;
        }
    }
    return true;
}

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// Drops drive and directory and joins the name and extension again, so that group ids are worked
// out from the file name alone.
cKJString FileNamePart(const cIVXString& name) {
    cKJString file;
    cKJString extension;
    Splitpath(name, nullptr, nullptr, &file, &extension);
    file.Append(extension);
    return file;
}

} // namespace

bool cQVPersistSystem::IsRegistered(cIVXPersistDBSegment* segment) const {
    return mRegisteredSet.count(segment) != 0;
}

// Does not test for duplicates; its callers check IsRegistered first, or the list would hold the
// segment twice. The index key is taken from the path as it is now, and RemoveRegistered works it
// out again, so the path must not change while the segment is registered.
void cQVPersistSystem::AddRegistered(cIVXPersistDBSegment* segment) {
    mRegisteredSegments.emplace_back(segment);
    mRegisteredSet.insert(segment);
    mPathIndex.emplace(PathKey(SegmentPath(*segment)), segment);
}

void cQVPersistSystem::RemoveRegistered(cIVXPersistDBSegment* segment) {
    const std::string key = PathKey(SegmentPath(*segment));
    auto range = mPathIndex.equal_range(key);
    for (auto indexed = range.first; indexed != range.second; ++indexed) {
        // Entries under an equal key can belong to another segment, so the pointer decides which
        // one goes.
        if (indexed->second == segment) {
            mPathIndex.erase(indexed);
            break;
        }
    }
    mRegisteredSet.erase(segment);
    auto held = std::find(mRegisteredSegments.begin(), mRegisteredSegments.end(), segment);
    if (held != mRegisteredSegments.end()) {
        mRegisteredSegments.erase(held);
    }
}

void cQVPersistSystem::ClearRegistered() {
    mRegisteredSegments.clear();
    mRegisteredSet.clear();
    mPathIndex.clear();
}

// Folds a path so that different spellings of one place meet in the index: slashes become
// backslashes, ASCII capitals become small, and a closing backslash is added if missing.
// "Data/Lot1", "data\lot1" and "DATA/Lot1/" all give "data\lot1\". An empty path gives a lone
// backslash.
std::string cQVPersistSystem::PathKey(const std::string& path) {
    std::string key = path;
    for (char& c : key) {
        if (c == '/') {
            c = '\\';
        }
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (key.empty() || key.back() != '\\') {
        key += '\\';
    }
    return key;
}

// Lets keys inside a package use a local group in place of the package's own. With default group
// 0x1234, local groups 0xFFFFFFFF and 0xFFFFFFFE both become 0x1234 on the way out, while 0x1234
// becomes 0xFFFFFFFF on the way in. The group id is read once here, so it must be set before this
// call.
void cQVPersistSystem::AddPackageTranslations(cIQVPersistDBSegment& segment) {
    const uint32_t group = segment.GetDefaultGroupId();
    cKJAutoRefCount<cIQVPersistKeyTranslation> first(new cQVKeyXlate(kLocalKeyGroup, group));
    cKJAutoRefCount<cIQVPersistKeyTranslation> second(new cQVKeyXlate(group, kLocalKeyGroup));
    cKJAutoRefCount<cIQVPersistKeyTranslation> third(new cQVKeyXlate(kOtherLocalKeyGroup, group));
    segment.AddLocalToGlobalKeyTranslation(first);
    segment.AddGlobalToLocalKeyTranslation(second);
    segment.AddLocalToGlobalKeyTranslation(third);
}

// Gate for the two operations that alter files on disk by rule: making a segment writable and
// deleting it. Answers false when the user data folder can't be found, so both operations then
// leave the files alone.
bool cQVPersistSystem::IsInsideUserData(const std::string& path) {
    cKJString root;
    if (!QV::Dir(kUserDataRoot, &root, true, false) || root.Strlen() == 0) {
        return false;
    }
    // No step out of the folder.
    const std::string canonical = "/" + CanonicalizePath(path) + "/";
    // The slashes added at both ends let one search find ".." at the start, middle or end of the
    // path, while a name such as "a..b" doesn't match.
    if (canonical.find("/../") != std::string::npos) {
        return false;
    }
    // The root itself is refused, so that a delete can't take the whole user data folder.
    return IsSubdirectory(root, cKJString(path)) && CanonicalizePath(path) != CanonicalizePath(Text(root));
}

// Enters a segment in the tables only: it gets no segment id here and the base manager is not
// told. The opening is asked for even when the segment is already registered.
void cQVPersistSystem::AppendRegistered(cIVXPersistDBSegment* segment, bool writable) {
    segment->AutoOpen(true, writable);
    if (!IsRegistered(segment)) {
        AddRegistered(segment);
    }
}

bool cQVPersistSystem::RegisterDBSegment(cIVXPersistDBSegment* segment) {
    return RegisterDBSegmentFront(segment);
}

// Has the same effect as registering at the front; all three entry points share that one path.
bool cQVPersistSystem::RegisterDBSegmentBack(cIVXPersistDBSegment* segment) {
    return RegisterDBSegmentFront(segment);
}

bool cQVPersistSystem::RegisterDBSegmentFront(cIVXPersistDBSegment* segment) {
    if (segment == nullptr) {
        return false;
    }
    // Holds a reference throughout, because unregistering from the base manager below may drop the
    // one that kept the segment alive.
    cKJAutoRefCount<cIVXPersistDBSegment> held(segment);
    cKJLock lock(GetSegmentLock());
    // A segment the manager lists without this system's tables (set aside by a build) moves instead of
    // appearing twice.
    if (!IsRegistered(segment) && TestDBSegment(segment)) {
        // Calls the base version directly: this class's own UnregisterDBSegment returns false at
        // once for a segment missing from its tables and would leave the old listing in place.
        cVXPersistResourceManager::UnregisterDBSegment(segment);
    }
    const bool result = cVXPersistResourceManager::RegisterDBSegmentFront(segment);
    const std::string path = SegmentPath(*segment);
    const cKJString text(path);
    // A folder always counts as writable here. For a file, either the segment's own state or the
    // file's is enough.
    const bool writable = cKJFile::GetAttribute(text, cKJFile::kAttributeDirectory) || segment->IsWritable() ||
                          cKJFile::IsFileWritable(text);
    segment->AutoOpen(true, writable);
    if (!IsRegistered(segment)) {
        // The id is given once, at first entry into the tables. The group lists are keyed by it,
        // so a segment registered again keeps the one it has.
        segment->SetSegmentID(mNextSegmentID++);
        AddRegistered(segment);
    }
    // Both steps also run for a segment that was already registered, so registering it again
    // rescans it.
    reset_segment(*segment);
    rescan_segment(*segment);
    return result;
}

// Works in three stages: check under the lock, drop the segment's resources without taking the
// lock, then take the lock again to clear the tables. Returns false for null or for a segment that
// is not registered.
bool cQVPersistSystem::UnregisterDBSegment(cIVXPersistDBSegment* segment) {
    if (segment == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBSegment> held(segment);
    {
        cKJLock lock(GetSegmentLock());
        if (!IsRegistered(segment)) {
            return false;
        }
    }
    FlushPreloadQueue();
    // Must come before the Close further down, since keys are listed only from an open segment.
    if (segment->IsOpen()) {
        cVXPersistResourceKeyList keys;
        if (ListSegmentKeys(*segment, &keys, nullptr) > 0) {
            for (const cVXPersistResourceKey& key : keys) {
                UnregisterResource(key);
            }
        }
    }
    {
        cKJLock lock(GetSegmentLock());
        // Asked a second time because another thread may have unregistered the segment while this
        // method was not holding the lock.
        if (IsRegistered(segment)) {
            auto lists = mSegmentGroupLists.find(segment->GetSegmentID());
            if (lists != mSegmentGroupLists.end()) {
                // A null group list counts as an empty one, which leaves only the map entry itself
                // to erase.
                const std::vector<uint32_t> groups = lists->second != nullptr ? *lists->second
                                                                              : std::vector<uint32_t>();
                for (uint32_t group : groups) {
                    auto entry = mGroupMap.find(group);
                    if (entry == mGroupMap.end()) {
                        continue;
                    }
                    tSegmentList& list = entry->second;
                    // Takes the segment out of the group and keeps the order of the rest: A, S, B
                    // becomes A, B. A group that held only S is erased from the map, so no empty
                    // group stays behind.
                    list.erase(std::remove(list.begin(), list.end(), segment), list.end());
                    if (list.empty()) {
                        mGroupMap.erase(entry);
                    }
                }
                mSegmentGroupLists.erase(lists);
                mUncheckedGroupLists.erase(segment->GetSegmentID());
                if (segment->IsOpen()) {
                    segment->Close();
                }
            }
            RemoveRegistered(segment);
        }
    }
    return cVXPersistResourceManager::UnregisterDBSegment(segment);
}

// Copies both strings so that the overload below gets terminated C text that lives until it
// returns.
bool cQVPersistSystem::CreateGameDataSegment(uint32_t iid, void** out, int32_t location, const cIVXString& folder,
                                             const cIVXString& name, int32_t segmentType, bool addExtension) {
    const cKJString folderText(folder);
    const cKJString nameText(name);
    return CreateGameDataSegment(iid, out, location, folderText.ToChar(), nameText.ToChar(), segmentType,
                                 addExtension);
}

// Makes the segment for folder plus name, or finds the one already registered there, and hands it
// out through the interface asked for. The two texts are joined as they stand, so the folder must
// bring its own separator: "Lots/" and "A1" as a package with extension give "Lots/A1.package". A
// null folder counts as empty.
bool cQVPersistSystem::CreateGameDataSegment(uint32_t iid, void** out, int32_t location, const char* folder,
                                             const char* name, int32_t segmentType, bool addExtension) {
    if (!IsBareComponent(name)) {
        return false;
    }
    const std::string folderText = folder != nullptr ? folder : "";
    // Held to the end, so that no other thread can register the same path between the lookup and
    // the registration. RegisterDBSegment takes this lock again on the same thread, which relies
    // on it being re-entrant.
    cKJLock lock(GetSegmentLock());
    int32_t type = segmentType;
    // A caller that names no type gets a package inside the neighborhoods folder and the system's
    // default type elsewhere.
    if (type == kSegmentTypeDefault) {
        cKJString canonical(folderText);
        CanonicalizeDirectory(canonical, '/');
        cKJString neighborhoods;
        const bool inside = QV::Dir(kNeighborhoodsDirectory, &neighborhoods, true, false) &&
                            neighborhoods.Strlen() > 0 && IsSubdirectory(neighborhoods, canonical);
        type = inside ? kSegmentTypePackage : mDefaultSegmentType;
    }
    // When packages are the default, as ReadSignedData makes them, a fixed folder becomes a
    // package too. This has to be settled before the extension and the class are chosen from the
    // type.
    if (type == kSegmentTypeFixedFolder && mDefaultSegmentType == kSegmentTypePackage) {
        type = kSegmentTypePackage;
    }
    std::string full = folderText + name;
    if (addExtension) {
        // A fixed folder gets no extension; it gets a closing slash below instead.
        full += type == kSegmentTypePackage ? ".package" : type == kSegmentTypeFolder ? ".files" : "";
    }
    if (type == kSegmentTypeFixedFolder && !EndsWithSeparator(full)) {
        full += "/";
    }
    const cKJString fullText(full);
    auto indexed = mPathIndex.find(PathKey(full));
    // One path is served by one segment. The existing one is returned as it is, so the location
    // and type asked for have no effect on it.
    if (indexed != mPathIndex.end()) {
        indexed->second->AutoOpen(true, cKJFile::IsFileWritable(fullText));
        return indexed->second->QueryInterface(iid, out);
    }
    uint32_t clsid = 0;
    switch (type) {
    case kSegmentTypePackage:
        // Creates the file only when there is none, so the contents of an existing package are
        // kept.
        if (!cKJFile::FileExists(fullText)) {
            cKJFile::FileCreate(fullText, false);
        }
        clsid = kPackageClass;
        break;
    case kSegmentTypeFolder:
        cKJDirectory::CreateDirectory(fullText);
        clsid = kFolderClass;
        break;
    case kSegmentTypeFixedFolder:
        cKJDirectory::EnsureDirectoryExists(fullText);
        clsid = kFolderClass;
        break;
    default:
        // An unknown type ends here, before anything is made on disk.
        return false;
    }
    cKJAutoRefCount<cIQVPersistDBSegment> game;
    if (VXCOM() == nullptr || !VXCOM()->GetClassObject(clsid, cIQVPersistDBSegment::kIID, game.AsPPVoidParam()) ||
        game == nullptr) {
        return false;
    }
    // A plain pointer into the object that game keeps alive until this method returns.
    cIVXPersistDBSegment* segment = game->AsIVXPersistDBSegment();
    segment->SetSegmentCache(GetSegmentCacheSegment());
    // Comes before the translations, which read the default group id from the segment, and before
    // Init and registration, which need its path.
    assign_segment_data(full, name, location, type, *game);
    if (type == kSegmentTypePackage) {
        AddPackageTranslations(*game);
    }
    // If Init fails, the segment is not registered but is still handed out. A true result
    // therefore means that the interface was obtained, not that the segment is in the tables.
    if (segment->Init()) {
        RegisterDBSegment(segment);
        segment->AutoOpen(true, true);
    }
    return game->QueryInterface(iid, out);
}

// Answers from the group map alone and does not look at the disk. Fixed folders are looked up in
// the local group, and for them the name plays no part; the other types use the group of the name.
bool cQVPersistSystem::GameDataSegmentExists(const cIVXString& folder, const cIVXString& name,
                                             int32_t segmentType) {
    cKJLock lock(GetSegmentLock());
    const uint32_t group = segmentType == kSegmentTypeFixedFolder ? kLocalGroup : GetGroupId(name);
    const tSegmentList list = GroupList(group);
    for (cIVXPersistDBSegment* segment : list) {
        bool qualifies = false;
        switch (segmentType) {
        case kSegmentTypeDefault:
            qualifies = true;
            break;
        case kSegmentTypePackage:
            qualifies = IsPackage(*segment);
            break;
        case kSegmentTypeFolder:
        case kSegmentTypeFixedFolder:
            qualifies = IsFolder(*segment);
            break;
        default:
            break;
        }
        // An empty folder puts no limit on the place, so the type alone decides.
        if (qualifies && folder.Strlen() > 0) {
            cKJString component;
            if (!GetDataSegmentComponentName(*segment, component)) {
                continue;
            }
            std::string text = Text(component);
            // With its closing separator a folder segment's own name would count as part of the
            // directory. "Lots/A1/" is cut to "Lots/A1", so that "Lots/" is what gets compared.
            if (EndsWithSeparator(text)) {
                text.pop_back();
            }
            qualifies = cKJPath(cKJString(text)).CompareDriveAndDirectory(cKJPath(folder), true) == 0;
        }
        if (qualifies) {
            return true;
        }
    }
    return false;
}

// Leaves folders and segments that are already writable alone, so only a read-only package goes
// further.
void cQVPersistSystem::MakeSegmentWritable(cIVXPersistDBSegment& segment) {
    if (IsFolder(segment) || IsDataSegmentWritable(segment)) {
        return;
    }
    // Only the user's own files are ever made writable; the game's stay as installed.
    const std::string path = SegmentPath(segment);
    if (!IsInsideUserData(path)) {
        return;
    }
    // Pending changes are written and the file let go before its attribute changes; opening it
    // again then asks for write access, which the earlier opening lacked.
    segment.Flush();
    segment.Close();
    cKJFile::SetAttribute(cKJString(path), cKJFile::kAttributeWritable, true);
    segment.AutoOpen(true, true);
}

// Reaches each segment in the group of that file name, whatever directory the given name carries.
void cQVPersistSystem::MakeSegmentWritable(const cIVXString& name) {
    cKJLock lock(GetSegmentLock());
    const tSegmentList list = GroupList(GetGroupId(FileNamePart(name)));
    for (cIVXPersistDBSegment* segment : list) {
        MakeSegmentWritable(*segment);
    }
}

// A package is judged by its own state or its file, a folder by the files in it, and any other
// kind is not writable. In a folder one writable file is enough: one out of three gives true,
// three read-only ones give false.
bool cQVPersistSystem::IsDataSegmentWritable(cIVXPersistDBSegment& segment) {
    if (IsPackage(segment)) {
        return segment.IsWritable() || cKJFile::IsFileWritable(cKJString(SegmentPath(segment)));
    }
    if (!IsFolder(segment)) {
        return false;
    }
    cQVPersistDirectory listing(cKJString(SegmentPath(segment)), this);
    bool sawFile = false;
    for (bool more = listing.Reset(); more; more = listing.Advance()) {
        // The low four bits of the entry type hold the kind. Subfolders are passed over and don't
        // count as files.
        if ((listing.EntryType() & 0xF) == cQVPersistDirectory::kEntryFolder) {
            continue;
        }
        sawFile = true;
        if (cKJFile::IsFileWritable(listing.EntryPath())) {
            return true;
        }
    }
    // A folder with no files, or with subfolders only, counts as writable, since nothing in it is
    // read-only.
    return !sawFile;
}

// Adds to the caller's list without clearing it first.
void cQVPersistSystem::GetWritableSegmentList(tSegmentList& segments) {
    cKJLock lock(GetSegmentLock());
    const auto registered = mRegisteredSegments;
    for (cIVXPersistDBSegment* segment : registered) {
        if (IsDataSegmentWritable(*segment)) {
            segments.emplace_back(segment);
        }
    }
}

// Sets a checkpoint on each segment that supports rollback and has none yet; an existing one is
// left, so its earlier restore point stays valid. Stops at the first failure, and the checkpoints
// set before it remain.
bool cQVPersistSystem::SetCheckpointOnSegmentList(const tSegmentList& segments) {
    bool result = true;
    for (size_t i = 0; result && i < segments.size(); ++i) {
        cKJAutoRefCount<cIQVPersistDBSegmentWithRollback> rollback;
        if (segments[i] == nullptr ||
            !segments[i]->QueryInterface(cIQVPersistDBSegmentWithRollback::kIID, rollback.AsPPVoidParam()) ||
            rollback == nullptr || rollback->IsCheckpointSet()) {
            continue;
        }
        result = rollback->SetCheckpoint();
    }
    return result;
}

uint64_t cQVPersistSystem::GetFreeDiskSpace(const cIVXString& path) {
    return cKJFile::GetFreeDiskSpace(path);
}

// Commits the segments in list order and stops at the first failure. When disk space is low,
// packages with more than trivial changes are first copied into memory, so that they can be put
// back if this commit or a later one fails.
bool cQVPersistSystem::CommitChangesOnSegmentList(const tSegmentList& segments, bool diskCheck) {
    struct tBackup {
        cKJAutoRefCount<cIVXPersistDBSegment> segment;
        std::vector<uint8_t> bytes;
    };
    FlushPreloadQueue();
    bool lowDisk = false;
    if (!segments.empty() && diskCheck && segments.front() != nullptr) {
        // Only the first segment's path is measured, and it stands for the whole list. An empty
        // list or a null first entry skips the check.
        lowDisk = GetFreeDiskSpace(cKJString(SegmentPath(*segments.front()))) < kLowDiskSpace;
    }
    std::vector<tBackup> backups;
    bool result = true;
    for (size_t i = 0; result && i < segments.size(); ++i) {
        cIVXPersistDBSegment* segment = segments[i];
        cKJAutoRefCount<cIQVPersistDBSegmentWithRollback> rollback;
        if (segment == nullptr ||
            !segment->QueryInterface(cIQVPersistDBSegmentWithRollback::kIID, rollback.AsPPVoidParam()) ||
            rollback == nullptr || !rollback->IsCheckpointSet()) {
            continue;
        }
        if (lowDisk && !rollback->AreChangesTrivial() && IsPackage(*segment)) {
            const cKJString path(SegmentPath(*segment));
            cKJFile file;
            file.SetPath(path);
            tBackup backup;
            backup.segment = segment;
            // Opened with shared reading and writing because the segment itself may still have the
            // file open. If the copy can't be made, the result turns false and this segment is not
            // committed.
            if (!file.Open(cKJFile::kAccessRead, cKJFile::kOpenExisting, cKJFile::kShareReadWrite)) {
                result = false;
            } else {
                const int32_t length = cKJFile::GetLength(path);
                if (length < 0) {
                    result = false;
                } else {
                    backup.bytes.resize(static_cast<size_t>(length));
                    // An empty file needs no read and leaves an empty backup.
                    result = length == 0 || file.Read(backup.bytes.data(), static_cast<uint32_t>(length));
                }
                file.Close();
            }
            // Stored before the commit below, so that a package whose own commit fails is among
            // those put back.
            if (result) {
                backups.push_back(std::move(backup));
            }
        }
        if (result) {
            result = rollback->CommitChanges();
        }
    }
    // Segments that still have a checkpoint are rolled back first. The backup list is empty unless
    // space was low, and then the rollback is all that happens.
    if (!result) {
        DiscardChangesOnSegmentList(segments);
        // Each backed-up package goes back whole: written beside the file and renamed over it, so the
        // file is the backup or the committed one at every moment, never a cut one.
        for (tBackup& backup : backups) {
            const cKJString path(SegmentPath(*backup.segment));
            // Closed so that the segment doesn't hold the file while it is replaced, and opened
            // again afterwards to read what is there now.
            backup.segment->Close();
            cKJAtomicFile saved(path);
            // The rename happens only after a full write; otherwise the file in place is left as
            // it was.
            if (saved.Begin() && saved.Write(backup.bytes.data(), backup.bytes.size())) {
                saved.Commit();
            }
            backup.segment->Open(true, true);
        }
    }
    return result;
}

// Rolls back the segments that have a checkpoint and skips the others. Stops at the first failure,
// so those later in the list keep their changes and their checkpoints.
bool cQVPersistSystem::DiscardChangesOnSegmentList(const tSegmentList& segments) {
    FlushPreloadQueue();
    bool result = true;
    for (size_t i = 0; result && i < segments.size(); ++i) {
        cKJAutoRefCount<cIQVPersistDBSegmentWithRollback> rollback;
        if (segments[i] == nullptr ||
            !segments[i]->QueryInterface(cIQVPersistDBSegmentWithRollback::kIID, rollback.AsPPVoidParam()) ||
            rollback == nullptr || !rollback->IsCheckpointSet()) {
            continue;
        }
        result = rollback->DiscardChanges(false);
    }
    return result;
}

void cQVPersistSystem::ClearSegmentList() {
    cKJLock lock(GetSegmentLock());
    reset_groups_and_segments();
    while (!mRegisteredSegments.empty()) {
        // This reference keeps the segment alive for the Shutdown call after the tables have let
        // go of it.
        cKJAutoRefCount<cIVXPersistDBSegment> segment = mRegisteredSegments.front();
        UnregisterDBSegment(segment);
        segment->Shutdown();
        // The loop ends only when the list is empty, so a segment still registered at this point
        // is taken out by hand; otherwise the same front entry would come up forever.
        if (IsRegistered(segment)) {
            RemoveRegistered(segment);
        }
    }
    ClearRegistered();
}

// The segment's path is put in small letters but the prefix is not, and slashes are compared as
// they are. A caller must pass small letters: "c:/data/" matches "C:/Data/N1.package", while
// "C:/Data/" matches nothing. A null or empty prefix matches every segment.
void cQVPersistSystem::ClearSegmentsAtPath(const char* prefix) {
    const std::string start = prefix != nullptr ? prefix : "";
    cKJLock lock(GetSegmentLock());
    reset_groups();
    // A copy, because UnregisterDBSegment erases from the member list during the loop.
    const auto registered = mRegisteredSegments;
    for (cIVXPersistDBSegment* segment : registered) {
        std::string path = SegmentPath(*segment);
        for (char& c : path) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        if (path.compare(0, start.size(), start) == 0) {
            UnregisterDBSegment(segment);
        }
    }
}

// Returns true when the group had segments at all, even if each of them lay outside the user data
// folder and was left in place.
bool cQVPersistSystem::DeleteGroupSegments(const cIVXString& name) {
    cKJLock lock(GetSegmentLock());
    const tSegmentList list = GroupList(GetGroupId(FileNamePart(name)));
    if (list.empty()) {
        return false;
    }
    for (cIVXPersistDBSegment* segment : list) {
        const std::string path = SegmentPath(*segment);
        // The game's own files are never deleted: only segments in the user's data folder go.
        if (!IsInsideUserData(path)) {
            continue;
        }
        // Unregistered before its files go, so the tables don't list a segment that is no longer
        // on disk. The path was read beforehand for the same reason.
        UnregisterDBSegment(segment);
        const cKJString text(path);
        if (cKJPath::DirectoryExists(text)) {
            cKJDirectory::RemoveDirectory(text, true);
        } else {
            cKJFile::Remove(text);
        }
    }
    return true;
}

// Saves to the given segment, or with null to the preferred one for the key's group, and refuses a
// target that isn't writable.
bool cQVPersistSystem::SaveResource(cIVXPersistResource* resource, cIVXPersistDBSegment* segment) {
    if (resource == nullptr) {
        return false;
    }
    const cVXPersistResourceKey key = resource->GetKey();
    // Comes first, so the key is unregistered even when no target is found or the save fails.
    UnregisterResource(key);
    cKJAutoRefCount<cIVXPersistDBSegment> target(segment);
    if (target == nullptr &&
        !FindPreferredGameSegmentByGroup(key, cIVXPersistDBSegment::kIID, target.AsPPVoidParam())) {
        return false;
    }
    if (target == nullptr || !IsDataSegmentWritable(*target)) {
        return false;
    }
    if (!cVXPersistResourceManager::SaveResource(resource, key, target)) {
        return false;
    }
    // Sent only after the save has succeeded, so listeners don't hear of a key that was not
    // written.
    NotifyKeyStateChanged(*target, key, true);
    return true;
}

// Keyed by the adjusted path, so a second segment stored under the same path replaces the first.
void cQVPersistSystem::store_segment(const std::string& path, cIVXPersistDBSegment* segment) {
    mPrimaryStore[AdjustPath(path)] = segment;
}

// This store is only asked whether a path is in it; restore_segment does not read it.
void cQVPersistSystem::store_segment_secondary(const std::string& path, cIVXPersistDBSegment* segment) {
    mSecondaryStore[AdjustPath(path)] = segment;
}

// The entry stays in the store after it is handed out. On a miss the caller's reference is left
// unchanged.
bool cQVPersistSystem::restore_segment(const std::string& path, cKJAutoRefCount<cIVXPersistDBSegment>& segment) {
    auto stored = mPrimaryStore.find(AdjustPath(path));
    if (stored == mPrimaryStore.end()) {
        return false;
    }
    segment = stored->second;
    return true;
}

bool cQVPersistSystem::is_in_secondary_storage(const std::string& path) {
    return mSecondaryStore.count(AdjustPath(path)) != 0;
}

void cQVPersistSystem::store_all_segments() {
    for (cIVXPersistDBSegment* segment : mRegisteredSegments) {
        // The store takes each segment before ClearRegistered empties the tables. The base manager
        // is not told, which gives the state that RegisterDBSegmentFront sorts out when such a
        // segment comes back.
        store_segment(SegmentPath(*segment), segment);
    }
    ClearRegistered();
    reset_groups_and_segments();
}

void cQVPersistSystem::reset_segment_storage() {
    for (auto& [path, segment] : mPrimaryStore) {
        // Segments registered again in the meantime are skipped so they aren't listed twice. The
        // rest return to the tables with the ids they already had, since none is assigned here.
        if (!IsRegistered(segment)) {
            AddRegistered(segment);
            reset_segment(*segment);
            rescan_segment(*segment);
        }
    }
    mPrimaryStore.clear();
    mSecondaryStore.clear();
}
