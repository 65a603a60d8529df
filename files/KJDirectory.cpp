/*
 * Lists one folder through the host's find calls and hands the result out as an indexed entry list
 * or as plain string lists. Every listing goes through one search helper, which gets the folder
 * path joined to the wildcard filter, so the path must end with a separator before a search runs.
 * Reading entries replaces the stored list and resets the cursor that indexed access steps along.
 * The string-list readers search afresh and leave the stored entries alone, except the recursive
 * one, which moves this object from folder to folder.
 */
#include "files/KJDirectory.h"

#include <iterator>

namespace {

constexpr char kAllEntries[] = "*";
constexpr char kDot[] = ".";
constexpr char kDotDot[] = "..";

bool EndsWithSeparator(const cKJString& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

struct Found {
    cKJString name;
    bool isFolder;
};

// One search of `pattern`: "." and ".." only when asked for, then the folders and files asked for, in the
// host's order. `sawDot` and `sawDotDot` tell whether the host reported them at all. False when the
// search finds nothing.
bool Collect(const cKJString& pattern, bool dot, bool dotDot, bool folders, bool files, ilist<Found>& found,
             bool& sawDot, bool& sawDotDot) {
    sawDot = false;
    sawDotDot = false;
    KJFileFindData* search = KJFileFindFirst(pattern);
    if (!search)
        return false;
    // The search already holds its first entry when it is made, so the body runs before the first
    // step.
    do {
        if (search->isFolder && search->name == kDot) {
            sawDot = true;
            if (dot)
                found.push_back({search->name, true});
        } else if (search->isFolder && search->name == kDotDot) {
            sawDotDot = true;
            // An unwanted ".." ends here: if it fell through to the folder test below, it would be
            // listed as an ordinary folder, and a caller that descends into folders would climb
            // out of the tree.
            if (dotDot)
                found.push_back({search->name, true});
        } else if (search->isFolder ? folders : files) {
            found.push_back({search->name, search->isFolder});
        }
    } while (KJFileFindNext(search));
    KJFileFindFinish(search);
    return true;
}

} // namespace

cKJDirectory::cKJDirectory(const cIVXString& path, bool readNow, bool includeDotDot, bool includeDot)
    : mPath(path), mFilter(kAllEntries), mIncludeDotDot(includeDotDot), mIncludeDot(includeDot),
      mCursor(mEntries.end()) {
    MakeSurePathEndsWithSeparator();
    if (readNow)
        ReadDirectoryEntries();
}

cKJDirectory::~cKJDirectory() = default;

cKJString cKJDirectory::GetPath() const {
    return mPath;
}

uint32_t cKJDirectory::GetDirectoryEntryCount() const {
    return mEntryCount;
}

bool cKJDirectory::ReadDirectoryEntries() {
    mEntries.clear();
    mEntryCount = 0;
    // Clearing the list invalidates the cursor, so index and iterator are reset with it; a search
    // that fails then leaves a count of 0 and no entry to reach.
    mCursorIndex = -1;
    mCursor = mEntries.end();

    ilist<Found> found;
    bool sawDot = false;
    bool sawDotDot = false;
    cKJString pattern(mPath);
    pattern.Append(mFilter);
    if (!Collect(pattern, mIncludeDot, mIncludeDotDot, true, true, found, sawDot, sawDotDot))
        return false;
    for (const Found& entry : found)
        mEntries.emplace_back(this, entry.name,
                              entry.isFolder ? cKJDirectoryEntry::kKindFolder : cKJDirectoryEntry::kKindFile);
    // A listing of everything begins ".", ".." when they are wanted, whatever the host reported.
    if (mFilter == kAllEntries) {
        // ".." goes to the front before ".", so that "." ends up first when both are added.
        if (mIncludeDotDot && !sawDotDot && !DoesDirectoryListContainEntry(cKJString(kDotDot)))
            mEntries.emplace_front(this, cKJString(kDotDot), cKJDirectoryEntry::kKindFolder);
        if (mIncludeDot && !sawDot && !DoesDirectoryListContainEntry(cKJString(kDot)))
            mEntries.emplace_front(this, cKJString(kDot), cKJDirectoryEntry::kKindFolder);
    }
    mEntryCount = static_cast<uint32_t>(mEntries.size());
    return true;
}

const cKJDirectoryEntry* cKJDirectory::GetNthEntry(uint32_t index) {
    if (index >= mEntryCount)
        return nullptr;
    // A jump walks the list from the front, so the last position is kept. After entry 5, asking
    // for 6 or 4 moves one step, asking for 5 again moves none, and asking for 20 walks 20 steps.
    const int64_t wanted = index;
    if (mCursorIndex >= 0 && wanted == mCursorIndex + 1) {
        ++mCursor;
    } else if (mCursorIndex >= 0 && wanted == mCursorIndex - 1) {
        --mCursor;
    } else if (wanted != mCursorIndex) {
        mCursor = std::next(mEntries.begin(), index);
    }
    mCursorIndex = static_cast<int32_t>(index);
    return &*mCursor;
}

bool cKJDirectory::SetNewDirectoryEntryFilter(const cIVXString& filter, bool reread) {
    mFilter.Copy(filter);
    if (mFilter.empty())
        mFilter = kAllEntries;
    return reread ? ReadDirectoryEntries() : true;
}

void cKJDirectory::MakeSurePathEndsWithSeparator() {
    if (!EndsWithSeparator(mPath))
        mPath.push_back('\\');
}

bool cKJDirectory::ChangeDirectory(const cIVXString& path, bool reread) {
    // Without a reread the old entries stay, yet their GetPath already joins them to the new path.
    mPath.Copy(path);
    MakeSurePathEndsWithSeparator();
    if (reread)
        ReadDirectoryEntries();
    return true;
}

bool cKJDirectory::DoesDirectoryListContainEntry(const cIVXString& name) const {
    for (const cKJDirectoryEntry& entry : mEntries) {
        if (entry.GetName().IsEqual(name, cIVXString::kCaseSensitive))
            return true;
    }
    return false;
}

bool cKJDirectory::ReadDirectorySpecificEntriesIntoStringList(ilist<cKJString>& list, uint32_t selection) {
    const bool folders = (selection & kSelectFolders) != 0;
    const bool dot = folders && (selection & kSelectDot);
    const bool dotDot = folders && (selection & kSelectDotDot);
    ilist<Found> found;
    bool sawDot = false;
    bool sawDotDot = false;
    cKJString pattern(mPath);
    pattern.Append(mFilter);
    if (!Collect(pattern, dot, dotDot, folders, (selection & kSelectFiles) != 0, found, sawDot, sawDotDot))
        return false;
    for (const Found& entry : found)
        list.push_back(entry.name);
    if (mFilter == kAllEntries) {
        // Looks at names that were in the list before this call too, so a ".." already there keeps
        // a second one from being added.
        auto listed = [&list](const char* name) {
            for (const cKJString& text : list) {
                if (text == name)
                    return true;
            }
            return false;
        };
        if (dotDot && !sawDotDot && !listed(kDotDot))
            list.push_front(cKJString(kDotDot));
        if (dot && !sawDot && !listed(kDot))
            list.push_front(cKJString(kDot));
    }
    return true;
}

bool cKJDirectory::ReadDirectoryFileEntriesIntoStringList(ilist<cKJString>& list) {
    return ReadDirectorySpecificEntriesIntoStringList(list, kSelectFiles);
}

bool cKJDirectory::ReadDirectoryDirectoryEntriesIntoStringList(ilist<cKJString>& list, uint32_t selection) {
    // Masking drops every bit but the two dot bits: kSelectFiles | kSelectDot (9) becomes
    // kSelectDot | kSelectFolders (5).
    return ReadDirectorySpecificEntriesIntoStringList(list, (selection & (kSelectDot | kSelectDotDot)) |
                                                                kSelectFolders);
}

bool cKJDirectory::ReadDirectoryFileEntriesIntoStringListRecursive(const cIVXString& folder,
                                                                   ilist<cKJString>& list,
                                                                   bool includeTopFiles) {
    // The outermost call runs at depth 1 and its subfolders at 2 and more, which tells the top
    // folder's files apart. The count must drop again before returning.
    ++mRecursionDepth;
    // The result is not needed: when the filter matches nothing here, mEntries is empty and the
    // subfolders are still searched.
    ChangeDirectory(folder, true);
    cKJString base(folder);
    if (!EndsWithSeparator(base))
        base.push_back('\\');

    if (includeTopFiles || mRecursionDepth > 1) {
        // Files are taken before descending, since each nested call replaces mEntries and the
        // path; `base` is a local copy for the same reason.
        for (const cKJDirectoryEntry& entry : mEntries) {
            if (!entry.IsFolder())
                list.push_back(base + entry.GetName());
        }
    }

    // Subfolders are found whatever the filter, which applies to files only.
    const cKJString filter(mFilter);
    mFilter = kAllEntries;
    ilist<cKJString> subfolders;
    ReadDirectorySpecificEntriesIntoStringList(subfolders, kSelectFolders);
    // Restored before descending, because the nested calls list their files with it.
    mFilter = filter;

    for (const cKJString& name : subfolders) {
        cKJString subfolder(base + name);
        subfolder.push_back('\\');
        ReadDirectoryFileEntriesIntoStringListRecursive(subfolder, list, includeTopFiles);
    }
    --mRecursionDepth;
    return true;
}
