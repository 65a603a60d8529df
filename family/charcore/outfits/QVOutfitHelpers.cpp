/*
 * Supplies the outfit code with service look-ups, key positions, scene tree walks and texture
 * preloading. Key positions come either from a plain scan or from a hash index that lives beside
 * the list and gives the same answers. The tree functions share one stackless walk and differ in
 * what they collect at each node. Texture preloading goes through the persistence system: it loads
 * a material definition, turns its texture values into image keys and asks for those images
 * without waiting for them.
 */
#include "family/charcore/outfits/QVOutfitHelpers.h"

#include <strings.h>

#include <string>

#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/QVPersistSystem.h"
#include "family/common/QVServiceAccessors.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nQVMKRCore {

using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cIGeometryNode;
using nVXSceneGraph::cIShape;
using nVXSceneGraph::cIShapeRefNode;

cIQVSkinCatalog* OutfitSkinCatalog() {
    // The slot must be static, since Find keeps its result there between calls.
    static void* sCatalog = nullptr;
    // The cast is valid because Find is asked for this very interface ID; the two have to change
    // together.
    return static_cast<cIQVSkinCatalog*>(
        nQVServiceAccessors::Find(&sCatalog, cQVSkinCatalog::kServiceID, cIQVSkinCatalog::kIID));
}

cIQVPersistSystem* OutfitPersistSystem() {
    return QV::PersistSystem();
}

uint32_t GetKeyIndex(const cVXPersistResourceKey& key, tResourceKeyList* keys) {
    if (keys == nullptr) {
        // A caller cannot tell this 0 from the position of the first key.
        return 0;
    }
    for (size_t position = 0; position < keys->size(); ++position) {
        if ((*keys)[position] == key) {
            return uint32_t(position);
        }
    }
    keys->push_back(key);
    return uint32_t(keys->size() - 1);
}

// Multiplying before each word is mixed in makes the order of the words count, so swapping group
// and instance generally gives another hash.
size_t cQVKeyIndex::Hash(const cVXPersistResourceKey& key) {
    uint64_t hash = key.type;
    hash = hash * 0x9E3779B97F4A7C15ULL ^ key.group;
    hash = hash * 0x9E3779B97F4A7C15ULL ^ key.instance;
    hash = hash * 0x9E3779B97F4A7C15ULL ^ key.resource;
    hash *= 0x9E3779B97F4A7C15ULL;
    // Find keeps only the low bits, so the high half is folded into them.
    return size_t(hash ^ (hash >> 32));
}

cQVKeyIndex::cQVKeyIndex(tResourceKeyList* keys) : mKeys(keys) {
    // With a null list the table stays empty, and Find must not run on it; IndexOf returns before
    // reaching it.
    if (mKeys != nullptr) {
        Grow();
    }
}

// Picks the smallest power of two, from 16 up, that is at least twice the key count plus two:
// seven keys fit in 16 slots, eight need 18 and so get 32. All keys are placed anew because a
// key's slot depends on the table size.
void cQVKeyIndex::Grow() {
    size_t size = 16;
    while (size < mKeys->size() * 2 + 2) {
        size *= 2;
    }
    mSlots.assign(size, 0);
    for (size_t position = 0; position < mKeys->size(); ++position) {
        // A key listed twice keeps its first position, as the scan of GetKeyIndex finds it.
        const size_t slot = Find((*mKeys)[position]);
        if (mSlots[slot] == 0) {
            mSlots[slot] = uint32_t(position + 1);
        }
    }
}

// Probes slot by slot from the hashed position, wrapping at the end. The mask works only for a
// power of two, and the loop ends only because Grow and IndexOf keep empty slots in the table.
size_t cQVKeyIndex::Find(const cVXPersistResourceKey& key) const {
    const size_t mask = mSlots.size() - 1;
    size_t slot = Hash(key) & mask;
    while (mSlots[slot] != 0 && (*mKeys)[mSlots[slot] - 1] != key) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

uint32_t cQVKeyIndex::IndexOf(const cVXPersistResourceKey& key) {
    if (mKeys == nullptr) {
        return 0;
    }
    size_t slot = Find(key);
    if (mSlots[slot] != 0) {
        return mSlots[slot] - 1;
    }
    // The key goes into the list first, as Grow indexes what the list holds and so places the new
    // key too. With 16 slots the seventh key still fits, and the eighth triggers the growth.
    mKeys->push_back(key);
    if (mKeys->size() * 2 + 2 > mSlots.size()) {
        Grow();
    } else {
        // The slot found before the append is still right, as the table has not changed. The new
        // size equals the key's position plus one, which is the form slots store.
        mSlots[slot] = uint32_t(mKeys->size());
    }
    return uint32_t(mKeys->size() - 1);
}

namespace {

// Visits the tree below `root` in pre-order along the tree links, so that a deep tree needs no stack.
template <typename Visit> void WalkTree(cICompositionTreeNode* root, Visit&& visit) {
    cICompositionTreeNode* node = root;
    while (node != nullptr) {
        // The links are read after the visit, so a visitor that moves or unlinks the node would
        // derail the walk.
        visit(node);
        if (cICompositionTreeNode* child = node->FirstChild()) {
            node = child;
            continue;
        }
        // Climbs from a finished branch to the nearest ancestor with a next sibling. Stopping at
        // the root keeps the walk out of the root's own siblings.
        while (node != root && node->NextSibling() == nullptr) {
            node = node->Parent();
        }
        node = node == root ? nullptr : node->NextSibling();
    }
}

} // namespace

void AppendTreeNodes(cICompositionTreeNode* root, tCompositionNodeList& nodes) {
    WalkTree(root, [&](cICompositionTreeNode* node) { nodes.push_back(node); });
}

void AppendTreeShapes(cICompositionTreeNode* root, tShapeList& shapes) {
    WalkTree(root, [&](cICompositionTreeNode* node) {
        cKJAutoRefCount<cIShapeRefNode> shapeNode;
        if (!node->QueryInterface(cIShapeRefNode::kIID, shapeNode.AsPPVoidParam()) || shapeNode == nullptr) {
            return;
        }
        for (cIShapeRefNode::tShapeSequence each = shapeNode->Shapes(); !each.AtEnd(); each.Next()) {
            // Null shapes are not filtered out, so callers check each one, as ResourcesLoaded
            // does.
            shapes.push_back(each.Current());
        }
    });
}

bool FindNamedShape(cIShapeRefNode* node, const char* name, cIShape** shape, cIGeometryNode** geometry) {
    if (node == nullptr || name == nullptr) {
        return false;
    }
    for (cIShapeRefNode::tShapeSequence each = node->Shapes(); !each.AtEnd(); each.Next()) {
        cIShape* candidate = each.Current();
        cIGeometryNode* detailed =
            candidate != nullptr ? candidate->GeometryRepresentationForHighestLOD() : nullptr;
        if (detailed == nullptr) {
            continue;
        }
        // The cast selects the const form of SubsetNames.
        for (cIGeometryNode::tSubsetNameSequence subsets =
                 static_cast<const cIGeometryNode*>(detailed)->SubsetNames();
             !subsets.AtEnd(); subsets.Next()) {
            const char* subset = subsets.Current();
            if (subset != nullptr && strcasecmp(subset, name) == 0) {
                // Either out pointer may be null when the caller does not need that result.
                if (shape != nullptr) {
                    *shape = candidate;
                }
                if (geometry != nullptr) {
                    *geometry = detailed;
                }
                return true;
            }
        }
    }
    return false;
}

namespace {

// Whether `name` contains "texturename" without regard to case.
bool NamesATexture(const char* name) {
    return name != nullptr && strcasestr(name, "texturename") != nullptr;
}

} // namespace

// True means that the definition was loaded, even when none of its parameters led to a request.
bool PreloadMaterialTextures(const cVXPersistResourceKey& materialKey) {
    cIQVPersistSystem* persist = OutfitPersistSystem();
    if (persist == nullptr) {
        return false;
    }
    cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition> definition;
    if (!persist->GetResource(materialKey, nVXSceneGraph::cIMaterialDefinition::kIID,
                              definition.AsPPVoidParam(), 0, nullptr) ||
        definition == nullptr) {
        return false;
    }
    // The values the outfit code preloads every image with, neither private nor followed.
    constexpr uint32_t kFirst = 0;
    constexpr uint32_t kSecond = 60000;
    for (uint32_t index = 0; index < definition->NumParameters(); ++index) {
        const auto [name, value] = definition->Parameter(index);
        if (value == nullptr || *value == '\0' || !NamesATexture(name)) {
            continue;
        }
        // A value of "skin" asks for the image named "skin_txtr".
        const std::string imageName = std::string(value) + "_txtr";
        cVXPersistResourceKey image;
        nKJSceneGraph::CreateKeyFromName(&image, imageName.c_str(), 0, nullptr);
        persist->RequestPreload(image, kFirst, kSecond, false, false);
        // The image may be stored under the default group instead, so both keys are requested. A
        // key already in that group is asked for once.
        if (image.group != nKJSceneGraph::kDefaultGroup) {
            image.group = nKJSceneGraph::kDefaultGroup;
            persist->RequestPreload(image, kFirst, kSecond, false, false);
        }
    }
    return true;
}

} // namespace nQVMKRCore
