#pragma once

#include <cstdint>

#include "scenegraph/core/VXSGCompositionTreeTraversal.h"

class cIVXOStream;

namespace nVXSceneGraph {

// Decides which nodes a tree dump shows; reference counted.
class cICompositionTreeNodeFilter : public cIVXUnknown {
public:
    // `depth` is the node's depth below the dump's root (the root at 0); true prints the node.
    virtual bool IsNodeIncluded(const cICompositionTreeNode* node, int32_t depth) const = 0;

protected:
    ~cICompositionTreeNodeFilter() = default;
};

// The composition-tree printer (class id 0xBBF93BBE): a read-only traversal whose TraverseOver writes a
// text dump of a branch to its stream, one line per node with the details the display state selects,
// followed by the number of nodes and a count per node-type mask bit. Without a stream set, the first dump
// makes a text stream to the debugger output and keeps it.
//
// The class, cPrintCompositionTree, reads the shape, geometry, light and viewer interfaces of the geometry
// library, which this one does not see: it is built with scenegraph/util/ (one link group with this
// library), in KJSceneGraphTreePrinter.h; the class table's row names the factory pair declared here.
class cIPrintCompositionTree : public cICompositionTreeReadOnlyTraversal {
public:
    static constexpr uint32_t kIID = 0xDBF9676A;

    // Display-state bits.
    enum tDisplayBits : uint32_t {
        kMaskBits = 0x1,
        kAddresses = 0x2,
        kRefCounts = 0x4,
        kExtensionNames = 0x8,
        kExtensionData = 0x10,
        kArrayAttributes = 0x20,
        kPartitioning = 0x40,
        kRenderGroups = 0x80,
        kTransforms = 0x100,
        kPartFormats = 0x200,
        kSubsetMaterials = 0x400,
        kTags = 0x800,
        kBoneIDs = 0x1000,
        kBoundingBoxes = 0x2000,
        kGeomDisplayListFlags = 0x4000,
        kViewerInfo = 0x8000,
        kLightInfo = 0x10000,
        kShapeCounts = 0x20000,
        kGeometryStorage = 0x40000,
    };
    static constexpr uint32_t kDefaultDisplayState = 0x7DA80;

    // Holds the stream (with a reference) in place of the old one.
    virtual void SetStream(cIVXOStream* stream) = 0;
    virtual void SetDisplayState(uint32_t state) = 0;
    // Holds the filter in place of the old one; null prints every node.
    virtual void SetNodeFilter(cICompositionTreeNodeFilter* filter) = 0;
    virtual uint32_t DisplayState() const = 0;

protected:
    ~cIPrintCompositionTree() = default;
};

} // namespace nVXSceneGraph

// A new printer with count 0 (defined with the class in scenegraph/util/).
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecPrintCompositionTree();
uint32_t VXCOM_nVXSceneGraph_cPrintCompositionTreeCLSID();
