/*
 * Holds a tree of variable namespaces, each with its own variables, children and name heap. The
 * keys of both maps point into that heap, so a name is cloned when it is first inserted, and the
 * maps are emptied before the heap is. A locked child is emptied in place rather than deleted, so
 * pointers to it stay valid.
 */
#include "cmdparser/VXCommandParserVariableScope.h"

#include <cstring>
#include <vector>

namespace nVXCommandParser {

cVariableScope::~cVariableScope() {
    Reset(true);
}

void cVariableScope::Reset(bool all) {
    // Children on the scope stack survive with their names; their names move into a fresh heap, since the
    // old one is freed with everything else.
    std::vector<std::pair<std::string, std::unique_ptr<cVariableScope>>> kept;
    for (auto& [name, child] : mNamespaces) {
        if (!all && child->mLockCount != 0) {
            child->Reset(false);
            // The name is copied out as a string because its bytes are about to be freed with the
            // heap.
            kept.emplace_back(std::string(name.View()), std::move(child));
        }
    }
    mNamespaces.clear();
    mVariables.clear();
    mNames.Clear();
    for (auto& [name, child] : kept) {
        cSubString key = mNames.Clone(name.data(), static_cast<uint32_t>(name.size()));
        mNamespaces.emplace(key, std::move(child));
    }
}

void cVariableScope::SetVariable(const cSubString& name, const std::string& value) {
    // Overwriting keeps the old key, so repeated assignments do not make the heap grow.
    auto found = mVariables.find(name);
    if (found != mVariables.end()) {
        found->second = value;
        return;
    }
    mVariables.emplace(mNames.Clone(name), value);
}

const std::string* cVariableScope::FindVariable(const cSubString& name) const {
    // The pointer outlasts the insertion of other variables but not the removal of this one.
    auto found = mVariables.find(name);
    return found == mVariables.end() ? nullptr : &found->second;
}

cVariableScope* cVariableScope::CreateNamespace(const cSubString& name) {
    auto found = mNamespaces.find(name);
    if (found != mNamespaces.end()) {
        return found->second.get();
    }
    auto child = std::make_unique<cVariableScope>();
    cVariableScope* result = child.get();
    mNamespaces.emplace(mNames.Clone(name), std::move(child));
    return result;
}

cVariableScope* cVariableScope::FindNamespace(const cSubString& name) const {
    auto found = mNamespaces.find(name);
    return found == mNamespaces.end() ? nullptr : found->second.get();
}

bool cVariableScope::LookupNamespace(const char* path, cVariableScope*& parent, cSubString& entry) {
    const char* colon = std::strchr(path, ':');
    // For "a:b", child "a" is found and "b" is resolved inside it, giving parent "a" and entry
    // "b". A trailing colon is ignored, so "a:" means "a". The entry points into `path`, and on
    // failure neither output is set.
    cSubString name(path, colon == nullptr ? static_cast<uint32_t>(std::strlen(path))
                                           : static_cast<uint32_t>(colon - path));
    cVariableScope* child = FindNamespace(name);
    if (child == nullptr) {
        return false;
    }
    if (colon != nullptr && colon[1] != '\0') {
        return child->LookupNamespace(colon + 1, parent, entry);
    }
    parent = this;
    entry = name;
    return true;
}

void cVariableScope::DestroyNamespace(const char* path) {
    cVariableScope* parent = nullptr;
    cSubString entry;
    if (!LookupNamespace(path, parent, entry)) {
        return;
    }
    // This cannot miss, as the lookup has just found the entry in this parent.
    auto found = parent->mNamespaces.find(entry);
    if (found->second->mLockCount != 0) {
        // It stands on the scope stack, which must stay valid.
        found->second->Reset(false);
        return;
    }
    parent->mNamespaces.erase(found);
}

} // namespace nVXCommandParser
