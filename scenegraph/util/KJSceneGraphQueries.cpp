/*
 * Helpers that read and edit composition trees without keeping state of their own, apart from the
 * display list pointer cached once per process. Data lists are walked with NextDataList, which
 * resumes after the list it last returned and hands out borrowed pointers; RemoveDataListsByName
 * is built on that resumption. The two filters answer take, skip node or skip branch for the
 * tree's BranchNodes walks. SetAttributesInBranch splits finding from writing: the caller's finder
 * remembers the nodes carrying one attribute, and AttributeIndexByName then picks the entry to
 * write in each.
 */
#include "scenegraph/util/KJSceneGraphQueries.h"

#include <strings.h>

#include <atomic>

#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGCompositionTreeTraversal.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGFindTraversals.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"

namespace nKJSceneGraph {
namespace {

// A null name matches nothing, not even another null name.
bool SameName(const char* a, const char* b) {
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

} // namespace

bool IsAncestorOf(const nVXSceneGraph::cICompositionTreeNode* ancestor,
                  const nVXSceneGraph::cICompositionTreeNode* node) {
    // A null node is treated as a chain that has already ended, so only a null ancestor matches
    // it.
    if (node == nullptr) {
        return ancestor == nullptr;
    }
    const nVXSceneGraph::cICompositionTreeNode* parent = node->Parent();
    // Nodes are compared by identity, and the climb begins at the parent, so passing the same node
    // twice gives false unless both are null.
    while (parent != nullptr && parent != ancestor) {
        parent = parent->Parent();
    }
    return parent == ancestor;
}

const char* NodeTypeMaskBitDisplayName(uint32_t bit) {
    static constexpr const char* kNames[] = {
        "TransformNode",  "BoundedNode",   "LightRefNode", "ResourceNode",      "ShapeRefNode",
        "RenderableNode", "PartitionNode", "SceneNode",    "ViewerRefNodeBase", "ExplicitBoundNode"};
    // The bit is the position in the table, so the order of the names matters: bit 7 gives
    // "SceneNode", and bit 10 is past the end and gives "UNKNOWN".
    return bit < sizeof kNames / sizeof kNames[0] ? kNames[bit] : "UNKNOWN";
}

int32_t AttributeIndexByName(const nVXSceneGraph::cICompositionTreeNode& node, uint32_t attribute,
                             const char* firstName, const char* secondName) {
    auto names = node.ArrayAttributeNames(attribute);
    // The index counts the entries read so far, so it is a position in the attribute's own order.
    // With entries (a, x), (b, x), (B, X), asking for first name "b" and second name "x" gives 1,
    // not 2.
    for (int32_t index = 0; !names.AtEnd(); ++index) {
        const nVXSceneGraph::cArrayAttributeEntryName entry = names.ReadNext();
        if (SameName(secondName, entry.second) && SameName(firstName, entry.first)) {
            return index;
        }
    }
    return -1;
}

bool SetAttributesInBranch(nVXSceneGraph::cICompositionTreeNode* root, uint32_t maskBitPosition,
                           uint32_t attribute, const char* firstName, const char* secondName,
                           const nVXEvent::cIEventHeader& value,
                           nVXSceneGraph::cIFindAttributeNodesTraversal** finder) {
    if (finder == nullptr) {
        return false;
    }
    if (*finder == nullptr) {
        cIVXCOM* com = VXCOM();
        void* made = nullptr;
        if (com == nullptr ||
            !com->GetClassObject(nVXSceneGraph::cFindAttributeNodesTraversal::kCLSID,
                                 nVXSceneGraph::cIFindAttributeNodesTraversal::kIID, &made) ||
            made == nullptr) {
            return false;
        }
        *finder = static_cast<nVXSceneGraph::cIFindAttributeNodesTraversal*>(made);
        (*finder)->SetMaskBitPosition(static_cast<int32_t>(maskBitPosition));
    }
    nVXSceneGraph::cIFindAttributeNodesTraversal* nodes = *finder;
    if (nodes->AttributeGUID() != attribute) {
        // The nodes found for the previous attribute are dropped before the new one is recorded,
        // so a list never stands under an attribute it was not gathered for.
        nodes->ClearAttributeNodeList();
        nodes->SetAttributeGUID(attribute);
        if (root != nullptr) {
            nodes->TraverseOver(root);
        }
    }
    bool written = false;
    for (int32_t i = 0; i < nodes->NumAttributeNodes(); ++i) {
        nVXSceneGraph::cICompositionTreeNode* node = nodes->AttributeNode(i);
        // The entry is looked up afresh in each node, because the same pair of names may sit at
        // different indices in different nodes.
        const int32_t index =
            node != nullptr ? AttributeIndexByName(*node, attribute, firstName, secondName) : -1;
        if (index != -1) {
            node->WriteAttribute(attribute, static_cast<uint32_t>(index), value);
            written = true;
        }
    }
    return written;
}

uint32_t cBranchNodesIIDFilter::Test(const nVXSceneGraph::cICompositionTreeNode* node) const {
    return node != nullptr && node->Supports(mIID) ? kTake : kSkipNode;
}

uint32_t cBranchNodesMaskBitAndIIDFilter::Test(const nVXSceneGraph::cICompositionTreeNode* node) const {
    if (node == nullptr) {
        return kSkipNode;
    }
    // The mask bit is tested before the interface, so a node that has both is left out with its
    // branch instead of being taken.
    if (node->TestMaskBit(mMaskBit)) {
        return kSkipBranch;
    }
    return node->Supports(mIID) ? kTake : kSkipNode;
}

nVXSceneGraph::cIDataListExtension* NextDataList(const nVXSceneGraph::cIObjectGraphNode* node,
                                                 const char* name,
                                                 const nVXSceneGraph::cIDataListExtension* after) {
    if (node == nullptr) {
        return nullptr;
    }
    // QIExtension is the node's only search by interface; it changes nothing but the reference it adds,
    // which is dropped at once.
    auto* searched = const_cast<nVXSceneGraph::cIObjectGraphNode*>(node);
    nVXSceneGraph::cIExtension* start = nullptr;
    if (after != nullptr) {
        start = const_cast<nVXSceneGraph::cIDataListExtension*>(after)->NextExtension();
        // A null start makes the search begin at the node's first extension. Passing it on from
        // the last one would return earlier lists again, and callers that loop would never finish.
        if (start == nullptr) {
            return nullptr;
        }
    }
    for (;;) {
        nVXSceneGraph::cIDataListExtension* found = nullptr;
        if (!searched->QIExtension(nVXSceneGraph::cIDataListExtension::kIID, reinterpret_cast<void**>(&found),
                                   start) ||
            found == nullptr) {
            return nullptr;
        }
        found->Release();
        if (SameName(found->Name(), name)) {
            return found;
        }
        // The search includes its start, so it must move past the list just rejected or it would
        // find that one again.
        start = found->NextExtension();
        if (start == nullptr) {
            return nullptr;
        }
    }
}

void RemoveDataListsByName(nVXSceneGraph::cIObjectGraphNode* node, const char* name) {
    nVXSceneGraph::cIDataListExtension* current = NextDataList(node, name, nullptr);
    while (current != nullptr) {
        // The successor is found while current is still linked, since its position in the chain is
        // lost once it is removed.
        nVXSceneGraph::cIDataListExtension* next = NextDataList(node, name, current);
        node->RemoveExtension(current);
        current = next;
    }
}

nVXSceneGraph::cIDisplayList* DisplayList() {
    static std::atomic<nVXSceneGraph::cIDisplayList*> sCached{nullptr};
    if (nVXSceneGraph::cIDisplayList* cached = sCached.load(std::memory_order_acquire)) {
        return cached;
    }
    using nVXSceneGraph::cISceneGraphSystem;
    cKJSysServPtr<cISceneGraphSystem, cISceneGraphSystem::kIID, cISceneGraphSystem::kServiceID> system;
    cISceneGraphSystem* service = system;
    nVXSceneGraph::cIDisplayList* found = service != nullptr ? service->DisplayList() : nullptr;
    // Only a found list is cached, so a call made before the service exists does not fix the
    // answer at null. Threads that race here each do the lookup and store what they found.
    if (found != nullptr) {
        sCached.store(found, std::memory_order_release);
    }
    return found;
}

void RemoveExtensionsByIID(uint32_t iid, nVXSceneGraph::cIObjectGraphNode* node) {
    if (node == nullptr) {
        return;
    }
    nVXSceneGraph::cIExtension* extension = node->Extensions();
    while (extension != nullptr) {
        // The link is read before the removal, which may drop the last reference to the extension.
        nVXSceneGraph::cIExtension* next = extension->NextExtension();
        if (extension->Supports(iid)) {
            node->RemoveExtension(extension);
        }
        extension = next;
    }
}

void RemoveExtensionsFromBranch(uint32_t iid, nVXSceneGraph::cICompositionTreeNode* root) {
    if (root == nullptr) {
        return;
    }
    auto nodes = root->BranchNodes(nVXSceneGraph::cICompositionTreeNode::kPreorder, nullptr);
    while (!nodes.AtEnd()) {
        RemoveExtensionsByIID(iid, nodes.ReadNext());
    }
}

} // namespace nKJSceneGraph
