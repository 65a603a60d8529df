/*
 * Keeps a folder-backed segment's key table in step with the files on disk by polling. Turning
 * detection on arms a one-shot timer; its callback lists the folder, compares the names with
 * mKeyTable, passes the differences to AddFile and arms the timer again, so the polling is a chain
 * of single shots. The settings, the table and mInitialised are used under the segment lock, which
 * is released while the folder is listed.
 */
#include <string>
#include <unordered_map>

#include "resdb/VXDBSegmentDirectoryFiles.h"

namespace {

constexpr uint32_t kMillisecondsPerSecond = 1000;

// Moves the std::string base out of the local copy, so the lowered characters aren't copied a
// second time.
std::string Lowered(const cKJString& text) {
    cKJString lowered(text);
    lowered.MakeLower();
    return std::move(static_cast<std::string&>(lowered));
}

} // namespace

uint32_t cVXDBSegmentDirectoryFiles::GetRefreshInterval() {
    cKJLock lock(GetSegmentLock());
    return mRefreshInterval;
}

bool cVXDBSegmentDirectoryFiles::GetFileChangeDetection() {
    cKJLock lock(GetSegmentLock());
    return mChangeDetection;
}

bool cVXDBSegmentDirectoryFiles::SetFileChangeDetection(bool on, uint32_t seconds) {
    cKJLock lock(GetSegmentLock());
    // A new interval takes effect when the timer is next armed; a run already waiting keeps its
    // old delay.
    mRefreshInterval = seconds < kMinimumRefreshInterval ? kMinimumRefreshInterval : seconds;
    if (on != mChangeDetection) {
        mChangeDetection = on;
        // Before initialisation only the flag is stored and no timer starts.
        if (on && mInitialised) {
            StartRefreshTimer();
        } else if (!on) {
            StopRefreshTimer();
        }
    }
    return true;
}

void cVXDBSegmentDirectoryFiles::StartRefreshTimer() {
    if (mRefreshTimer.IsRunning()) {
        return;
    }
    const auto interval = static_cast<int32_t>(mRefreshInterval);
    // The random spread keeps segments with the same interval from polling in step: an interval of
    // 30 gives a delay between 30 and 60 seconds.
    const int32_t delay = mRandom.RandomSint32RangeUniform(interval, 2 * interval);
    mRefreshTimer.SetCallbackFunction(&RefreshTimerCallback, static_cast<void*>(this));
    // The run holds a reference, so the pass never meets a destroyed segment.
    mRefreshTimer.StartOneShot(static_cast<uint32_t>(delay) * kMillisecondsPerSecond, AsIDBSegment());
}

void cVXDBSegmentDirectoryFiles::StopRefreshTimer() {
    mRefreshTimer.Stop();
}

void cVXDBSegmentDirectoryFiles::RefreshTimerCallback(void* segment) {
    static_cast<cVXDBSegmentDirectoryFiles*>(segment)->DoFileChangeCheck();
}

// With null names the result is the table size, so a caller can size its array first. Otherwise
// the caller supplies the string objects, and filling stops at count, at the first null slot or at
// the table's end.
uint32_t cVXDBSegmentDirectoryFiles::EnumerateRecordFiles(cIVXString** names, uint32_t count) {
    cKJLock lock(GetSegmentLock());
    LazyOpen();
    if (names == nullptr) {
        return static_cast<uint32_t>(mKeyTable.size());
    }
    uint32_t filled = 0;
    for (auto entry = mKeyTable.begin(); entry != mKeyTable.end() && filled < count; ++entry) {
        if (names[filled] == nullptr) {
            break;
        }
        names[filled]->Copy(entry->second.fileName);
        ++filled;
    }
    return filled;
}

bool cVXDBSegmentDirectoryFiles::DoFileChangeCheck() {
    cKJString folder;
    {
        cKJLock lock(GetSegmentLock());
        if (!mInitialised) {
            // Returning here also skips the re-arming below, which ends the polling chain.
            return false;
        }
        folder = mPath;
    }
    // The listing is the slow part and needs no lock.
    std::vector<std::string> listed;
    const bool listedAny = ListFolder(folder, listed);

    bool changed = false;
    cKJLock lock(GetSegmentLock());
    // The lock was released during the listing, so mInitialised is tested again.
    if (listedAny && mInitialised) {
        std::vector<cKJString> valid;
        valid.reserve(listed.size());
        for (std::string& name : listed) {
            cKJString fileName(std::move(name));
            if (IsFileNameValid(fileName)) {
                valid.push_back(std::move(fileName));
            }
        }
        // With either side empty nothing is compared and the result stays false.
        if (!valid.empty() && !mKeyTable.empty()) {
            // Names are paired without regard to letter case; what is added keeps the case found on disk.
            std::unordered_multimap<std::string, const cKJString*> stored;
            stored.reserve(mKeyTable.size());
            for (const auto& [key, data] : mKeyTable) {
                stored.emplace(Lowered(data.fileName), &data.fileName);
            }
            std::vector<cKJString> added;
            for (cKJString& name : valid) {
                // A match uses up one stored entry. With "A.dat" and "b.dat" stored and "a.DAT"
                // and "c.dat" listed, the first pair matches, "c.dat" is added and "b.dat" is left
                // over as removed.
                auto pair = stored.find(Lowered(name));
                if (pair != stored.end()) {
                    stored.erase(pair);
                } else {
                    added.push_back(std::move(name));
                }
            }
            // The stored pointers refer to strings inside mKeyTable, so the names are copied
            // before AddFile can alter the table.
            std::vector<cKJString> removed;
            removed.reserve(stored.size());
            for (const auto& [lowered, name] : stored) {
                removed.push_back(*name);
            }
            for (const cKJString& name : removed) {
                AddFile(name, false);
            }
            for (const cKJString& name : added) {
                AddFile(name, true);
            }
            changed = !removed.empty() || !added.empty();
        }
    }
    // This also runs after a failed listing, so the folder is tried again later.
    if (mChangeDetection && mInitialised) {
        StartRefreshTimer();
    }
    return changed;
}
