#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"

class cIQVPersistSystem;

namespace nVXSceneGraph {
class cICompositionTreeNode;
class cIGeometryNode;
class cIShape;
class cIShapeRefNode;
} // namespace nVXSceneGraph

// The helpers of the character-data records: the cached service look-ups, the positions of keys in a
// record's key list and the walks over composition trees. Main thread only.
namespace nQVMKRCore {

class cIQVSkinCatalog;

// The skin catalog (service 0x4BCF1BB0) and the persistence system (service 0x056B906E), found once and
// kept until the framework shuts its services down; null while there is none, and then asked again at
// the next call. Borrowed: no reference for the caller.
cIQVSkinCatalog* OutfitSkinCatalog();
cIQVPersistSystem* OutfitPersistSystem();

// The position of `key` in `keys`: 0 for a null list; else the first position whose key is equal in all
// four words; else the key is appended and its new position returned.
uint32_t GetKeyIndex(const cVXPersistResourceKey& key, tResourceKeyList* keys);

// The positions GetKeyIndex gives, for many keys in a row: a hash of the list's keys kept beside it, so
// each key costs the same however long the list grows. The list must change only through this object
// while it lives.
class cQVKeyIndex {
public:
    // Indexes the keys the list already holds (null: every position is 0).
    explicit cQVKeyIndex(tResourceKeyList* keys);

    uint32_t IndexOf(const cVXPersistResourceKey& key);

private:
    static size_t Hash(const cVXPersistResourceKey& key);
    // Makes room for twice the listed keys and puts them in again.
    void Grow();
    // The slot of `key`, or of the empty slot where it belongs.
    size_t Find(const cVXPersistResourceKey& key) const;

    tResourceKeyList* mKeys;
    // Open addressing over the list: each slot holds a position plus one, 0 for an empty slot; the size
    // is a power of two kept above twice the list's length.
    std::vector<uint32_t> mSlots;
};

using tCompositionNodeList = std::vector<nVXSceneGraph::cICompositionTreeNode*>;
using tShapeList = std::vector<nVXSceneGraph::cIShape*>;

// Appends every node of the tree below `root` (itself included), depth first, a node before its
// children; null appends nothing. No references are added.
void AppendTreeNodes(nVXSceneGraph::cICompositionTreeNode* root, tCompositionNodeList& nodes);
// Appends, in the same order, the shapes of every shape-reference node of the tree (each node's shapes in
// its order). No references are added.
void AppendTreeShapes(nVXSceneGraph::cICompositionTreeNode* root, tShapeList& shapes);

// The first shape of `node`, in its order, whose most detailed geometry has a subset named `name`
// (compared without case), with that geometry. False, with the out pointers untouched, when none has;
// the results are borrowed.
bool FindNamedShape(nVXSceneGraph::cIShapeRefNode* node, const char* name, nVXSceneGraph::cIShape** shape,
                    nVXSceneGraph::cIGeometryNode** geometry);

// Loads the material definition of `materialKey` through the persistence system and asks it to preload,
// in the definition's parameter order, the image of every parameter that has a value and whose name
// contains "texturename" in any case: the key of the value with "_txtr" appended, and when that key's
// group is not the default one, the same key in the default group as well. False, with nothing asked,
// when there is no persistence system or the definition cannot be loaded.
bool PreloadMaterialTextures(const cVXPersistResourceKey& materialKey);

} // namespace nQVMKRCore
