/*
 * Hands out small integer bits for render group names and turns a bit back into its name. A name
 * is looked up in a map that ignores case, and a new one gets the next index, stored both in the
 * map and in a vector indexed by bit. The two containers grow together and nothing is removed, so
 * a bit keeps its meaning for the manager's lifetime.
 */
#include <cctype>

#include "scenegraph/geometry/VXSGRenderGroupManagerClass.h"

namespace nVXSceneGraph {

bool cRenderGroupManager::cLessStringNoCase::operator()(const std::string& a, const std::string& b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // The cast to unsigned char is required because tolower is undefined for negative values
        // other than EOF, which a signed char above 127 would produce.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) {
            return ca < cb;
        }
    }
    return a.size() < b.size();
}

cRenderGroupManager::cRenderGroupManager() {
    RenderGroupBit("Practical");
}

bool cRenderGroupManager::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXUnknown::kIID || iid == cIRenderGroupManager::kIID) {
        *out = static_cast<cIRenderGroupManager*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32_t cRenderGroupManager::AddRef() {
    return ++mReferenceCount;
}

uint32_t cRenderGroupManager::Release() {
    if (--mReferenceCount != 0) {
        return mReferenceCount;
    }
    delete this;
    return 0;
}

uint32_t cRenderGroupManager::RenderGroupBit(const char* groupName) {
    const std::string name = groupName != nullptr ? groupName : "";
    const auto found = mIndexByName.find(name);
    if (found != mIndexByName.end()) {
        return found->second;
    }
    // Existing names are found before this check, so they still resolve when the table is full.
    if (mIndexByName.size() >= kMaxGroups) {
        return 0;
    }
    // The index is the count before insertion: the first name gets 0 and the 32nd gets 31, the
    // highest bit of a 32-bit mask.
    const auto index = static_cast<uint32_t>(mIndexByName.size());
    mIndexByName.emplace(name, index);
    if (mNames.size() < index + 1) {
        mNames.resize(index + 1);
    }
    mNames[index] = name;
    return index;
}

uint32_t cRenderGroupManager::NumRenderGroups() {
    return static_cast<uint32_t>(mNames.size());
}

const char* cRenderGroupManager::GroupName(uint32_t bit) {
    if (bit >= mNames.size() || mNames[bit].empty()) {
        return nullptr;
    }
    return mNames[bit].c_str();
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecRenderGroupManager() {
    return static_cast<nVXSceneGraph::cIRenderGroupManager*>(new nVXSceneGraph::cRenderGroupManager());
}
