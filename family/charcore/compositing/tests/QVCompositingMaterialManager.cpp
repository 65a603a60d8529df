/*
 * Keeps a list of material definitions for the compositing tests and hands out positions in that
 * list as handles. Names are compared without regard to case. A lookup by name loads the
 * definition on first use or creates a placeholder, while registering puts a given definition
 * under its own name. Entries are appended or replaced in place and not removed here, so a handle
 * once given keeps its meaning.
 */
#include "family/charcore/compositing/tests/QVCompositingMaterialManager.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "framework/KJNullRandomAccessIterator.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nQVCompositingTest {

uint32_t cCompositingMaterialManager::Find(const char* name) const {
    for (size_t k = 0; k < entries.size(); ++k) {
        if (name != nullptr && strcasecmp(entries[k].name.c_str(), name) == 0) {
            return static_cast<uint32_t>(k);
        }
    }
    return kNullHandle;
}

uint32_t cCompositingMaterialManager::HandleForMaterial(const char* name) {
    if (name == nullptr) {
        return kNullHandle;
    }
    // Known names return first, so a material is loaded at most once and a placeholder stays until
    // something is registered over it.
    const uint32_t found = Find(name);
    if (found != kNullHandle) {
        return found;
    }
    cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition> definition;
    if (cIVXPersistResourceManager* manager = KJ::RM()) {
        cVXPersistResourceKey key;
        const std::string resource = std::string(name) + "_txmt";
        nKJSceneGraph::CreateKeyFromName(&key, resource.c_str(), nVXSceneGraph::cMaterialDefinition::kCLSID,
                                         nullptr);
        manager->GetResource(key, nVXSceneGraph::cIMaterialDefinition::kIID, definition.AsPPVoidParam(), 0,
                             nullptr);
    }
    uint32_t flags = 0;
    if (definition == nullptr) {
        // For a name such as "#0x1!body" without a resource, the part after the last '!' is looked
        // up instead. That part holds no further '!', so this recurses only once, and no entry is
        // made under the full name.
        const char* bang = std::strrchr(name, '!');
        if (name[0] == '#' && bang != nullptr && std::strcmp(bang + 1, name) != 0) {
            return HandleForMaterial(bang + 1);
        }
        definition =
            static_cast<nVXSceneGraph::cIMaterialDefinition*>(new nVXSceneGraph::cMaterialDefinition());
        definition->SetMaterialName(name);
        // Includes bit 4, by which HasRegisteredMaterialDefinitionByName tells placeholders from
        // loaded entries, whose flags are 0.
        flags = 7;
    }
    entries.push_back({definition, name, flags});
    return static_cast<uint32_t>(entries.size() - 1);
}

uint32_t
cCompositingMaterialManager::RegisterMaterialDefinition(nVXSceneGraph::cIMaterialDefinition* definition,
                                                        uint32_t flags) {
    if (definition == nullptr || definition->MaterialName() == nullptr) {
        return kNullHandle;
    }
    const uint32_t found = Find(definition->MaterialName());
    if (found != kNullHandle) {
        // Replacing in place lets handles given out earlier, even for a placeholder, lead to the
        // new definition.
        entries[found].definition = definition;
        entries[found].flags = flags;
        return found;
    }
    entries.push_back({definition, definition->MaterialName(), flags});
    return static_cast<uint32_t>(entries.size() - 1);
}

bool cCompositingMaterialManager::HasRegisteredMaterialDefinitionByName(const char* name) const {
    // Uses Find and not HandleForMaterial, so asking neither loads nor adds anything.
    const uint32_t found = Find(name);
    return found != kNullHandle && (entries[found].flags & 4) == 0;
}

nVXSceneGraph::cIMaterialManager::tMaterialInfoRecord
cCompositingMaterialManager::MaterialInfoFromHandle(uint32_t handle) const {
    // Covers any handle past the end of the list with an empty record.
    if (handle >= entries.size()) {
        return {};
    }
    tMaterialInfoRecord record;
    record.name = entries[handle].name.c_str();
    record.definition = entries[handle].definition;
    return record;
}

nVXSceneGraph::cIMaterialManager::tHandleRange cCompositingMaterialManager::AllocatedHandles() const {
    // Built from null iterators rather than from the entries, so stored handles are not listed.
    return tHandleRange(new cKJNullRandomAccessIterator<uint32_t>(),
                        new cKJNullRandomAccessIterator<uint32_t>());
}

nVXSceneGraph::cIMaterialManager::tRenderShaderContextRange
cCompositingMaterialManager::RenderShaderContexts(uint32_t) const {
    std::abort();
}

nVXSceneGraph::cIMaterialManager::tShaderRange cCompositingMaterialManager::Shaders() const {
    std::abort();
}

} // namespace nQVCompositingTest
