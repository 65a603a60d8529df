/*
 * Keeps two tables of folder ids, general and locale, and resolves an id to a path by joining its
 * own text to that of its parents. RegisterDir fills the tables; Dir and DirList clear the output
 * and leave the work to recursive helpers, which look up each id through FindEntry. Dir uses the
 * newest path of each id, while DirList gives the combinations of an id's paths with its parents'.
 * Pieces are joined without a separator, so a parent's text must end in one.
 */
#include "family/common/QVAppCommon.h"

#include "files/KJPathFunctions.h"

cQVAppCommonImpl::~cQVAppCommonImpl() {
    mGeneral.clear();
    mLocale.clear();
}

// A refusal leaves *out untouched; success adds a reference that the caller must release.
bool cQVAppCommonImpl::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || iid != cIQVAppCommon::kIID) {
        return false;
    }
    *out = static_cast<cIQVAppCommon*>(this);
    AddRef();
    return true;
}

const char* cQVAppCommonImpl::GameDataDir() {
    return mGameDataDir.ToChar();
}

const char* cQVAppCommonImpl::ViewerDataDir() {
    return mViewerDataDir.ToChar();
}

const char* cQVAppCommonImpl::AppDataDir() {
    return mAppDataDir.ToChar();
}

const char* cQVAppCommonImpl::AppDir() {
    return mAppDir.ToChar();
}

void cQVAppCommonImpl::SetModuleName(const char*) {}

void cQVAppCommonImpl::RegisterDir(uint32_t id, uint32_t parentId, const char* relativePath,
                                   bool localeSpecific) {
    tTable& table = localeSpecific ? mLocale : mGeneral;
    if (relativePath == nullptr) {
        // Removes all the id's paths and its parent, from this table only. Since later
        // registrations keep the first parent, this is also the way to give an id a new one.
        table.erase(id);
        return;
    }
    auto found = table.find(id);
    if (found != table.end()) {
        // A later registration wins in Dir but keeps the parent of the first.
        found->second.paths.emplace_front(relativePath);
        return;
    }
    tEntry& entry = table[id];
    entry.parentId = parentId;
    entry.paths.emplace_back(relativePath);
}

// A locale entry hides the general one completely; their paths are not merged. The pointer stays
// valid until the id is removed from its table.
const cQVAppCommonImpl::tEntry* cQVAppCommonImpl::FindEntry(uint32_t id, bool generalOnly) const {
    if (!generalOnly) {
        auto found = mLocale.find(id);
        if (found != mLocale.end()) {
            return &found->second;
        }
    }
    auto found = mGeneral.find(id);
    return found != mGeneral.end() ? &found->second : nullptr;
}

bool cQVAppCommonImpl::Dir(uint32_t id, cIVXString* out, bool carry, bool generalOnly) {
    if (out == nullptr) {
        return false;
    }
    out->FromChar("");
    return ImplDir(id, out, carry, generalOnly);
}

// Recursing before appending puts the outermost folder first: "Res/" under a parent "Game/" gives
// "Game/Res/". Here generalOnly applies to the parents as well. An id that is its own parent is
// appended 33 times, at depths 0 to 32.
bool cQVAppCommonImpl::ImplDir(uint32_t id, cIVXString* out, bool carry, bool generalOnly, uint32_t depth) {
    const tEntry* entry = FindEntry(id, generalOnly);
    if (entry == nullptr || entry->paths.empty()) {
        return entry != nullptr;
    }
    if (entry->parentId != 0 && depth < kMaxParentDepth) {
        // A parent that resolves nowhere contributes nothing.
        ImplDir(entry->parentId, out, carry, generalOnly, depth + 1);
    }
    out->Append(entry->paths.front());
    return true;
}

bool cQVAppCommonImpl::DirList(uint32_t id, std::vector<cKJString>* out, bool carry, bool generalOnly) {
    if (out == nullptr) {
        return false;
    }
    out->clear();
    return ImplDirList(id, out, carry, generalOnly);
}

// Own paths form the outer loop and parents the inner one, so two paths under three parent folders
// give six results, the newest own path's three first. A path whose parent yields no folder is
// left out, yet the result is still true.
bool cQVAppCommonImpl::ImplDirList(uint32_t id, std::vector<cKJString>* out, bool carry, bool generalOnly,
                                   uint32_t depth) {
    const tEntry* entry = FindEntry(id, generalOnly);
    if (entry == nullptr) {
        return false;
    }
    for (const cKJString& relative : entry->paths) {
        if (entry->parentId == 0) {
            out->push_back(relative);
            continue;
        }
        if (depth >= kMaxParentDepth) {
            continue;
        }
        // Parents of a list always prefer their locale entry, whatever the caller asked for.
        std::vector<cKJString> parents;
        ImplDirList(entry->parentId, &parents, carry, false, depth + 1);
        for (const cKJString& parent : parents) {
            cKJString joined(parent);
            joined.Append(relative);
            out->push_back(std::move(joined));
        }
    }
    return true;
}

bool cQVAppCommonImpl::IsLocaleSpecific(uint32_t id) {
    return mLocale.count(id) != 0;
}

cKJString cQVAppCommonImpl::NormalizeFolder(const cIVXString& path) {
    cKJString folder(path);
    CanonicalizeDirectory(folder, '/');
    return folder;
}

bool cQVAppCommonImpl::IsLocaleSafe(uint32_t id) {
    cKJString path;
    // Only the general table is asked, so an id's locale entry is not compared with itself. An id
    // without a general entry counts as safe.
    if (!Dir(id, &path, true, true)) {
        return true;
    }
    return IsLocaleSafe(path);
}

bool cQVAppCommonImpl::IsLocaleSafe(const cIVXString& path) {
    const cKJString folder = NormalizeFolder(path);
    // Each locale id is resolved with Dir, so just its newest path takes part in the test.
    for (const auto& [id, entry] : mLocale) {
        cKJString localeFolder;
        if (Dir(id, &localeFolder, true, false) && IsSubdirectory(folder, localeFolder)) {
            return false;
        }
    }
    return true;
}
