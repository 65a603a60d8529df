#pragma once

#include <cstring>
#include <string>

#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"

namespace nQVMKRCore {

// The material definition of a resource key through the game's resource persistence, tried once more in
// the default material group 0x1C0532FA when the key's own group has none; null when neither has one.
inline cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition> MaterialOfKey(const cVXPersistResourceKey& key) {
    constexpr uint32_t kDefaultMaterialGroup = 0x1C0532FA;
    cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition> found;
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr) {
        return found;
    }
    persist->GetResource(key, nVXSceneGraph::cIMaterialDefinition::kIID, found.AsPPVoidParam(), 0, nullptr);
    if (found == nullptr && key.group != kDefaultMaterialGroup) {
        cVXPersistResourceKey retry = key;
        retry.group = kDefaultMaterialGroup;
        persist->GetResource(retry, nVXSceneGraph::cIMaterialDefinition::kIID, found.AsPPVoidParam(), 0,
                             nullptr);
    }
    return found;
}

// The material name of the key's definition without a trailing "_txmt"; empty when there is none.
inline std::string LayerNameOf(const cVXPersistResourceKey& key) {
    const cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition> found = MaterialOfKey(key);
    const char* name = found != nullptr ? found->MaterialName() : nullptr;
    std::string layer = name != nullptr ? name : "";
    constexpr const char* kSuffix = "_txmt";
    const size_t suffix = std::strlen(kSuffix);
    if (layer.size() >= suffix && layer.compare(layer.size() - suffix, suffix, kSuffix) == 0) {
        layer.resize(layer.size() - suffix);
    }
    return layer;
}

} // namespace nQVMKRCore
