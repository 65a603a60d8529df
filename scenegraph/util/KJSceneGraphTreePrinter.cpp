/*
 * Writes a readable dump of a composition tree to a stream: a banner, an indented entry for each
 * node the filter lets through, then the totals. TraverseOver resets the counters and starts
 * PrintBranch, which hands the printer to each included node; the node answers by calling the
 * Traverse method for its kind. That method opens the entry with Begin and then runs the detail
 * sections, which print only what the bits of mDisplayState ask for. All of them share mStream and
 * mDepth, so the stream must exist and the depth must be set before a node prints.
 */
#include "scenegraph/util/KJSceneGraphTreePrinter.h"

#include <cinttypes>
#include <limits>
#include <new>

#include "files/KJTextODSStream.h"
#include "files/VXStream.h"
#include "framework/KJContainers.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "numerics/VXCompGeomPrimitives.h"
#include "numerics/VXQuaternion.h"
#include "scenegraph/core/VXSGBoundedNode.h"
#include "scenegraph/core/VXSGExtension.h"
#include "scenegraph/core/VXSGLight.h"
#include "scenegraph/core/VXSGRenderableNode.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGLightRefNode.h"
#include "scenegraph/geometry/VXSGLights.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"
#include "scenegraph/util/KJSceneGraphDisplayStrings.h"
#include "scenegraph/util/KJSceneGraphQueries.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

constexpr float kDegreesPerRadian = 57.295776f;
// A node whose BoneID equals this value gets no boneID tag.
constexpr uint32_t kNoBone = 0x7FFFFFFF;

const char* MaskBitName(uint32_t bit) {
    // The position in this table is the bit number, so the order must follow the mask bit
    // constants of the node interface.
    static constexpr const char* kNames[] = {"kTransformNodeMaskBit",
                                             "kBoundedNodeMaskBit",
                                             "kLightRefNodeMaskBit",
                                             "kResourceNodeMaskBit",
                                             "kShapeRefNodeMaskBit",
                                             "kRenderableNodeMaskBit",
                                             "kPartitionNodeMaskBit",
                                             "kSceneNodeMaskBit",
                                             "kViewerRefNodeBaseMaskBit",
                                             "kExplicitBoundNodeMaskBit",
                                             "kAddToDisplayListMaskBit",
                                             "kIncludeInPartitionMaskBit",
                                             "kCachedSpatialDataUpdateReqMaskBit",
                                             "kPartitioningUpdateReqMaskBit"};
    return bit < sizeof kNames / sizeof kNames[0] ? kNames[bit] : "Unknown App Bit";
}

// The node's face of interface T, or null. QueryInterface is not const; the reference it adds is dropped
// at once and nothing else changes.
template <typename T> const T* Face(const cICompositionTreeNode* node) {
    if (node == nullptr || !node->Supports(T::kIID)) {
        return nullptr;
    }
    T* face = nullptr;
    if (!const_cast<cICompositionTreeNode*>(node)->QueryInterface(T::kIID, reinterpret_cast<void**>(&face)) ||
        face == nullptr) {
        return nullptr;
    }
    // From here on the pointer is borrowed: it stays good only while something else, such as the
    // tree being walked, keeps the node alive.
    face->Release();
    return face;
}

// The count an object has, read as Release's answer right after an AddRef.
template <typename T> uint32_t RefCount(const T* object) {
    T* counted = const_cast<T*>(object);
    // AddRef has to come first, since a Release on its own could drop the last reference and
    // destroy the object. With a count of 3 the pair goes to 4 and back, and Release answers 3.
    counted->AddRef();
    return counted->Release();
}

// The array-attribute labels of the three node kinds that print them.
struct tLabel {
    uint32_t id;
    const char* label;
};
// Table order is print order: TraverseShapeRef asks for each id in turn, and an attribute with no
// entries on the node prints nothing.
constexpr tLabel kShapeRefAttributes[] = {{0x69C7EB40, "kMorphWeight"},
                                          {0x09F5FDB0, "kMaterialFloat1"},
                                          {0x09F5FDB6, "kMaterialFloat2"},
                                          {0x09F5FDBC, "kMaterialFloat3"},
                                          {0x09F5FDC0, "kMaterialFloat4"}};
constexpr tLabel kLightRefAttributes[] = {
    {0xE9D24D51, "kLightDiffuseScale"}, {0x69DE427A, "kLightRelSpecularScale"},
    {0x29DE3049, "kLightColor"},        {0x49E37821, "kLightFalloffRate"},
    {0x0A5622E9, "kLightRange"},        {0x29DE5328, "kLightConeAngle"},
    {0x49DE5331, "kLightConePenumbra"}};
constexpr tLabel kViewerRefAttributes[] = {{0x4D40C00F, "kViewerFOV"}, {0x4D40C014, "kViewerNearFarClip"}};

} // namespace

cPrintCompositionTree::cPrintCompositionTree() = default;

cPrintCompositionTree::~cPrintCompositionTree() = default;

bool cPrintCompositionTree::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIPrintCompositionTree::kIID) {
        *out = static_cast<cIPrintCompositionTree*>(this);
        AddRef();
        return true;
    }
    return cCompositionTreeReadOnlyTraversalT<cIPrintCompositionTree>::QueryInterface(iid, out);
}

void cPrintCompositionTree::SetStream(cIVXOStream* stream) {
    // With a null stream the next TraverseOver creates a default one.
    mStream = stream;
}

void cPrintCompositionTree::SetNodeFilter(cICompositionTreeNodeFilter* filter) {
    // A null filter lets every node through and selects the plain banner.
    mFilter = filter;
}

void cPrintCompositionTree::Text(const char* text) {
    // The stream is not tested here. TraverseOver makes sure there is one before it prints, so
    // code that reaches the Traverse methods another way must call SetStream first.
    mStream->SetKJCharStr(text);
}

void cPrintCompositionTree::Indent(int32_t levels) {
    // The line break comes before the text, so an entry stays open and later sections can append
    // to it until the next Indent. Each level is two spaces: at mDepth 2, Indent(1) writes six.
    Text("\n");
    for (int32_t i = 0; i < mDepth + levels; ++i) {
        Text("  ");
    }
}

void cPrintCompositionTree::TraverseOver(const cICompositionTreeNode* root) {
    if (root == nullptr) {
        return;
    }
    // The default stream is kept in mStream, so later walks use it again until SetStream replaces
    // it. If it cannot be allocated, nothing is printed and the counters keep their old values.
    if (mStream == nullptr) {
        mStream = new (std::nothrow) cKJTextODSStream();
        if (mStream == nullptr) {
            return;
        }
    }
    static const char* const kRule =
        "================================================================================\n";
    Text(kRule);
    Text(mFilter != nullptr
             ? "=                               Composition tree (filtered)                    =\n"
             : "=                               Composition tree                               =\n");
    Text(kRule);
    // The counters are members, so without this reset a second walk would add its nodes to those
    // of the first.
    mTotal = 0;
    for (int32_t& count : mCounts) {
        count = 0;
    }
    // The walk covers the root and what lies below it; siblings of the root are not visited.
    PrintBranch(root, 0);
    Text("\n\n[Total num nodes: ");
    // The total is raised in Begin, so it counts the nodes printed: those the filter rejected are
    // missing from it.
    mStream->SetUint32(static_cast<uint32_t>(mTotal));
    Text("]\n");
    Text("[Node counts by type]");
    // The count lines start from depth 0, wherever the walk ended.
    mDepth = 0;
    // The bound must match the loop in Count: both cover bits 0 to 9.
    for (uint32_t bit = 0; bit < 10; ++bit) {
        Indent(1);
        Text(nKJSceneGraph::NodeTypeMaskBitDisplayName(bit));
        Text(" count: ");
        mStream->SetUint32(static_cast<uint32_t>(mCounts[bit]));
    }
    Text("\n");
}

void cPrintCompositionTree::PrintBranch(const cICompositionTreeNode* node, int32_t depth) {
    // Must be set before the node prints, because Indent reads it. The subtree of an earlier
    // sibling leaves it deeper: after a descendant at depth 4, the next child at depth 1 would
    // otherwise be indented as if it were at 4.
    mDepth = depth;
    // The filter decides on this node alone. Its children are visited either way and keep their
    // real depth, so a child printed under a rejected parent is still indented one level further
    // than that parent would have been.
    if (mFilter == nullptr || mFilter->IsNodeIncluded(node, depth)) {
        node->TraverseNodeReadOnly(this);
    }
    // The recursion uses one stack frame per tree level, while siblings are handled by the loop.
    for (const cICompositionTreeNode* child = node->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        PrintBranch(child, depth + 1);
    }
}

void cPrintCompositionTree::Count(const cICompositionTreeNode* node) {
    ++mTotal;
    for (uint32_t bit = 0; bit < 10; ++bit) {
        // A node counts once for each kind bit it carries, so the counts by type can add up to
        // more than the total: a node with bits 0 and 1 raises two counters but mTotal only by
        // one.
        if (node->TestMaskBit(bit)) {
            ++mCounts[bit];
        }
    }
}

void cPrintCompositionTree::Begin(const cICompositionTreeNode* node, const char* word) {
    // Counting happens here, so a Traverse method must call Begin exactly once, and before its
    // other sections, which append to the heading line opened below.
    Count(node);
    Indent(0);
    Text(word);
}

// Appends the bracketed tags to the current line. `items` limits them: at 4, as nodes, shapes and
// geometry pass it, the extensions may follow, while lights pass 3 and so never list theirs.
void cPrintCompositionTree::ObjectInfo(const cIObjectGraphNode* node, int items) {
    cKJString text;
    if ((mDisplayState & kAddresses) != 0) {
        text.Sprintf(" [Addr 0x%08" PRIxPTR "]", reinterpret_cast<uintptr_t>(node));
        mStream->SetVXStr(text);
    }
    if ((mDisplayState & kRefCounts) != 0) {
        text.Sprintf(" [Ref %d]", static_cast<int>(RefCount(node)));
        mStream->SetVXStr(text);
    }
    if ((mDisplayState & kTags) != 0) {
        const char* tag = node->TagString();
        Text(" [Tag ");
        Text(tag != nullptr ? tag : "NULL");
        Text("]");
    }
    // Either extension bit opens the list and brings the names with it; the data string follows a
    // name only when kExtensionData is set.
    if (items >= 4 && (mDisplayState & (kExtensionNames | kExtensionData)) != 0 &&
        node->Extensions() != nullptr) {
        Text(" [Exts");
        for (const cIExtension* extension = node->Extensions(); extension != nullptr;
             extension = extension->NextExtension()) {
            Text(" ");
            Text(extension->ExtensionName());
            if ((mDisplayState & kExtensionData) != 0) {
                // A fresh string for each extension, so nothing of the previous one's data can
                // carry over.
                cKJString data;
                extension->ExtensionDataString(data);
                mStream->SetVXStr(data);
            }
        }
        Text("]");
    }
}

void cPrintCompositionTree::NodeInfo(const cICompositionTreeNode* node) {
    ObjectInfo(node, 4);
    if ((mDisplayState & kBoneIDs) != 0 && node->BoneID() != kNoBone) {
        Text(" [boneID ");
        mStream->SetUint32(node->BoneID());
        Text("]");
    }
    if ((mDisplayState & kBoundingBoxes) != 0) {
        Text(" [Bounding box: ");
        // Two conditions must hold for a box: the mask bit and the interface itself. If either is
        // missing the entry reads "None".
        const cIBoundedNode* bounded = node->TestMaskBit(cICompositionTreeNode::kBoundedNodeMaskBit)
                                           ? Face<cIBoundedNode>(node)
                                           : nullptr;
        if (bounded == nullptr) {
            Text("None");
        } else if (bounded->InfiniteSpatialExtent()) {
            Text("Infinite");
        } else {
            const nVXCompGeom::cBoundingBox box = bounded->NodeBoundingBox();
            const nVXNumerics::cVector3f& low = box.Minimum();
            const nVXNumerics::cVector3f& high = box.Maximum();
            // A box that reaches from the lowest to the highest float on every axis also reads as
            // infinite, even when the node's own flag does not say so. The comparison is exact, so
            // one smaller bound is enough to get numbers instead.
            constexpr float kMax = std::numeric_limits<float>::max();
            // One inverted axis makes the box empty: minimum (1, 0, 0) with maximum (0, 5, 5)
            // prints "Empty" because of x alone. Equal corners are not empty and print as a box of
            // no size.
            if (low[0] > high[0] || low[1] > high[1] || low[2] > high[2]) {
                Text("Empty");
            } else if (low == nVXNumerics::cVector3f(-kMax, -kMax, -kMax) &&
                       high == nVXNumerics::cVector3f(kMax, kMax, kMax)) {
                Text("Infinite");
            } else {
                const nVXNumerics::cVector3f* corners[2] = {&low, &high};
                const char* labels[2] = {"Min (", "Max ("};
                for (int c = 0; c < 2; ++c) {
                    Text(labels[c]);
                    for (int axis = 0; axis < 3; ++axis) {
                        if (axis > 0) {
                            Text(", ");
                        }
                        mStream->SetFloat32((*corners[c])[axis]);
                    }
                    Text(c == 0 ? ") " : ")");
                }
            }
        }
        Text("]");
    }
    if ((mDisplayState & kTransforms) != 0) {
        // Both transforms are copied first so that one loop can print them in the same layout, the
        // global one ahead of the local one. The labels below must keep the same order.
        const nVXCompGeom::cOrthogonalTransform transforms[2] = {node->GlobalTransform(), node->Transform()};
        const char* labels[2] = {" [Global Translation ", " [Translation "};
        for (int t = 0; t < 2; ++t) {
            Text(labels[t]);
            for (int axis = 0; axis < 3; ++axis) {
                if (axis > 0) {
                    Text(", ");
                }
                mStream->SetFloat32(transforms[t].Translation()[axis]);
            }
            Text(" Rot XYZ ");
            const nVXNumerics::cVector3f euler = nVXNumerics::QuaternionToEuler(transforms[t].Rotation());
            for (int axis = 0; axis < 3; ++axis) {
                if (axis > 0) {
                    Text(" ");
                }
                // The Euler angles are in radians and are printed in degrees: 1.5708 comes out as
                // about 90.
                mStream->SetFloat32(euler[axis] * kDegreesPerRadian);
            }
            Text("]");
        }
    }
    if ((mDisplayState & kMaskBits) != 0) {
        // The mask starts a line of its own and each set bit gets another, so whatever is meant
        // for the node's heading line has to be printed before this point.
        Indent(1);
        cKJString text;
        text.Sprintf("[Mask bits: 0x%08x]", node->Mask());
        mStream->SetVXStr(text);
        for (uint32_t bit = 0; bit < 32; ++bit) {
            if (!node->TestMaskBit(bit)) {
                continue;
            }
            Indent(3);
            // Bits 0 to 13 have names in the table; from 14 up the number is printed, as in "App
            // bit 14". The limit has to grow along with the table in MaskBitName.
            if (bit < 14) {
                Text(MaskBitName(bit));
            } else {
                Text("App bit ");
                mStream->SetUint32(bit);
            }
        }
    }
}

void cPrintCompositionTree::Partitioning(const cICompositionTreeNode* node) {
    if ((mDisplayState & kPartitioning) == 0) {
        return;
    }
    // Works from the general node type, so the caller need not know whether the node is bounded;
    // one without that interface prints nothing.
    const cIBoundedNode* bounded = Face<cIBoundedNode>(node);
    if (bounded == nullptr) {
        return;
    }
    Indent(1);
    cKJString text;
    // Only the address of the partition is printed and it is not dereferenced, so a node without a
    // partition shows zeros.
    text.Sprintf("[Partition Addr %08" PRIxPTR, reinterpret_cast<uintptr_t>(bounded->Partition()));
    mStream->SetVXStr(text);
    Text(", Handle ");
    mStream->SetUint32(bounded->PartitionInfoHandle());
    Text("]");
    Text(" [Partitioning ");
    mStream->SetUint8(node->TestMaskBit(cICompositionTreeNode::kIncludeInPartitionMaskBit) ? 1 : 0);
    Text(", Infinite ");
    mStream->SetUint8(bounded->InfiniteSpatialExtent() ? 1 : 0);
    Text("]");
}

// Prints one line per entry of an array attribute, under a heading with the label. The entry names
// decide how many lines there are, and the attribute's event type decides how many floats each
// line carries.
void cPrintCompositionTree::ArrayAttributes(const cICompositionTreeNode* node, uint32_t attribute,
                                            const char* label) {
    if ((mDisplayState & kArrayAttributes) == 0) {
        return;
    }
    auto names = node->ArrayAttributeNames(attribute);
    // Tested before the heading is written, so an attribute without entries leaves no empty
    // section behind.
    if (names.AtEnd()) {
        return;
    }
    Indent(1);
    Text("[");
    Text(label);
    Text(" attributes]");
    // The type belongs to the attribute as a whole, so it is looked up once and applies to all
    // entries.
    const uint32_t type = node->AttributeInfo(attribute).eventTypeID;
    // The index advances in step with the names, which is what ties the name just read to the
    // value fetched by ReadAttribute with the same i.
    for (uint32_t i = 0; !names.AtEnd(); ++i) {
        const cArrayAttributeEntryName entry = names.ReadNext();
        Indent(1);
        Text(" ");
        Text("#");
        mStream->SetUint32(i);
        Text(" ");
        // A null half of the name prints as nothing but the separator stays, so an entry with only
        // a first half "Arm" reads "Arm::".
        Text(entry.first != nullptr ? entry.first : "");
        Text("::");
        Text(entry.second != nullptr ? entry.second : "");
        Text(" ");
        float values[4] = {};
        int count = 0;
        switch (type) {
        case nVXEvent::cVector4fEvent::kTypeID: {
            nVXEvent::cVector4fEvent body;
            node->ReadAttribute(&body, attribute, i);
            for (int c = 0; c < 4; ++c) {
                values[c] = body.value[c];
            }
            count = 4;
            break;
        }
        case nVXEvent::cVector3fEvent::kTypeID: {
            nVXEvent::cVector3fEvent body;
            node->ReadAttribute(&body, attribute, i);
            for (int c = 0; c < 3; ++c) {
                values[c] = body.value[c];
            }
            count = 3;
            break;
        }
        case nVXEvent::cVector2fEvent::kTypeID: {
            nVXEvent::cVector2fEvent body;
            node->ReadAttribute(&body, attribute, i);
            values[0] = body.value[0];
            values[1] = body.value[1];
            count = 2;
            break;
        }
        case nVXEvent::cScalarEventFloat::kTypeID: {
            nVXEvent::cScalarEventFloat body;
            node->ReadAttribute(&body, attribute, i);
            values[0] = body.value;
            count = 1;
            break;
        }
        default:
            break;
        }
        if (count == 0) {
            Text("????");
        }
        for (int c = 0; c < count; ++c) {
            if (c > 0) {
                Text(" ");
            }
            mStream->SetFloat32(values[c]);
        }
    }
}

// `compareMode` matters only when `showMode` is true: 0 prints as ==, 1 as != and 2 as NA, and
// other values add nothing.
void cPrintCompositionTree::RenderGroups(const cIRenderableNode* node, uint8_t compareMode, bool showMode) {
    if ((mDisplayState & kRenderGroups) == 0) {
        return;
    }
    Indent(1);
    Text("[RenderGroupID #");
    mStream->SetUint32(node->RenderGroupInfo().first);
    if (showMode) {
        switch (compareMode) {
        case 0:
            Text(" ==");
            break;
        case 1:
            Text(" !=");
            break;
        case 2:
            Text(" NA");
            break;
        default:
            break;
        }
    }
    Text("]");
    // The names are asked for only when there are some, and each goes on its own line below the
    // id.
    if (node->NumRenderGroups() != 0) {
        for (auto names = node->RenderGroupNames(); !names.AtEnd();) {
            const char* name = names.ReadNext();
            Indent(1);
            Text(" ");
            Text(name != nullptr ? name : "");
        }
    }
    Indent(1);
    Text("[LastModifiedFrame #");
    mStream->SetUint32(node->LastModifiedFrame());
    Text("]");
}

void cPrintCompositionTree::SubsetRenderGroups(const cIShape* shape, const char* subset) {
    if ((mDisplayState & kRenderGroups) == 0) {
        return;
    }
    // Looks up the bindings of this one subset and prints the first; a subset without a binding
    // adds no line.
    auto bindings = shape->SubsetBindings(subset);
    if (bindings.AtEnd()) {
        return;
    }
    const cSubsetBinding binding = bindings.ReadNext();
    // Four levels place this below the subset line, which ShapeInfo prints at three.
    Indent(4);
    Text("[RenderGroupID #");
    mStream->SetUint32(binding.renderGroupID);
    Text("]");
    cKJString text;
    text.Sprintf(" [RenderGroups %08x]", binding.renderGroupMask);
    mStream->SetVXStr(text);
}

namespace {

void WriteSize(cIVXOStream& stream, uint32_t bytes, const char* small, const char* large) {
    // Sizes below 2048 are printed in bytes and larger ones in whole units of 1024, rounded down:
    // 2047 stays 2047, 2048 becomes 2 and 3000 also becomes 2. The suffix comes from the caller
    // because some uses need a closing bracket in it.
    if (bytes < 2048) {
        stream.SetUint32(bytes);
        stream.SetKJCharStr(small);
    } else {
        stream.SetUint32(bytes / 1024);
        stream.SetKJCharStr(large);
    }
}

} // namespace

// Descends from the node's shapes to their geometry per level of detail, then to subsets and
// parts, indenting one level more at each step. The display bits prune the descent, so work is
// done only for levels that will print something.
void cPrintCompositionTree::ShapeInfo(const cIShapeRefNode* node) {
    if ((mDisplayState & (kPartFormats | kSubsetMaterials | kShapeCounts | kGeometryStorage)) == 0) {
        return;
    }
    cKJString text;
    uint32_t k = 0;
    // The counter moves on for null shapes too, so the printed number is the shape's position in
    // the node's sequence and may skip values.
    for (auto shapes = node->Shapes(); !shapes.AtEnd(); ++k) {
        const cIShape* shape = shapes.ReadNext();
        if (shape == nullptr) {
            continue;
        }
        Indent(1);
        Text("->Shape #");
        mStream->SetUint32(k);
        ObjectInfo(shape, 4);
        if ((mDisplayState & kShapeCounts) != 0) {
            const cShapeInfo info = shape->Info();
            text.Sprintf(" [bones %d]", static_cast<int>(info.numPoseTransforms));
            mStream->SetVXStr(text);
            text.Sprintf(" [morphs %d]", static_cast<int>(info.numMorphTargets));
            mStream->SetVXStr(text);
            if (info.intersectionBounds != nullptr) {
                Text(info.numPoseTransforms != 0 ? " [boneIntersectionBounds]" : " [intersectionBounds]");
            }
        }
        // With only the shape counts requested, the geometry below is not touched at all.
        if ((mDisplayState & (kPartFormats | kSubsetMaterials | kGeometryStorage)) == 0) {
            continue;
        }
        ivector<int32_t> levels;
        shape->LODsInUse(levels);
        // j is the position in the list and level the LOD number found there: for levels 0 and 2
        // the second geometry prints as "#1" with "[LOD 2]". A level without geometry is skipped
        // without renumbering the rest.
        for (size_t j = 0; j < levels.size(); ++j) {
            const int32_t level = levels[j];
            const cIGeometryNode* geometry = shape->GeometryRepresentationForLOD(level);
            if (geometry == nullptr) {
                continue;
            }
            Indent(2);
            text.Sprintf("->Geometry #%d", static_cast<int>(j));
            mStream->SetVXStr(text);
            ObjectInfo(geometry, 4);
            const cIGeometryRender* render = geometry->AsIGeometryRender();
            // Geometry without a render interface is still listed with its subsets and part
            // numbers; only the details that come from part information are left out.
            const cGeomInfo* geometryInfo = render != nullptr ? render->Info() : nullptr;
            if (geometryInfo != nullptr && geometryInfo->numPoseTransforms != 0) {
                text.Sprintf(" [bones %d]", static_cast<int>(geometryInfo->numPoseTransforms));
                mStream->SetVXStr(text);
            }
            text.Sprintf(" [LOD %d]", static_cast<int>(level));
            mStream->SetVXStr(text);
            // Starts again for each geometry and grows as the parts are visited below, so a part
            // listed under two subsets is added twice.
            uint32_t total = 0;
            for (auto subsets = geometry->SubsetNames(); !subsets.AtEnd();) {
                const char* subset = subsets.ReadNext();
                Indent(3);
                Text("subset '");
                Text(subset != nullptr ? subset : "");
                Text("'");
                SubsetRenderGroups(shape, subset);
                for (auto parts = geometry->SubsetPartIndices(subset); !parts.AtEnd();) {
                    const int32_t part = parts.ReadNext();
                    Indent(4);
                    Text("part #");
                    mStream->SetUint32(static_cast<uint32_t>(part));
                    const cGeomPartInfo* partInfo =
                        render != nullptr ? render->PartInfo(static_cast<uint32_t>(part)) : nullptr;
                    // The part number is already on the line, so a part without information still
                    // shows up in the listing.
                    if (partInfo == nullptr) {
                        continue;
                    }
                    Text(partInfo->hardwareCompatible ? " [hwvp]" : " [swvp]");
                    if (partInfo->boneIndices != nullptr) {
                        Text(" [bonesUsed");
                        for (uint32_t b = 0; b < partInfo->numBoneIndices; ++b) {
                            Text(" ");
                            mStream->SetSint32(static_cast<int32_t>(partInfo->boneIndices[b]));
                        }
                        Text("]");
                    }
                    const nVXGraphic4::cIVertexFormat* format = partInfo->vertexFormat;
                    // The size is worked out for either bit, because the total at the end needs it
                    // even when the part's own storage tag is not printed.
                    if ((mDisplayState & (kPartFormats | kGeometryStorage)) != 0) {
                        uint32_t vertexSize = 0;
                        // Without a vertex format the vertex size stays 0 and the storage covers
                        // the indices alone.
                        if (format != nullptr) {
                            for (int32_t c = 0; c < format->NumComponents(); ++c) {
                                vertexSize += format->ComponentDataSize(c);
                            }
                        }
                        // Three indices of two bytes for each primitive, plus the vertices: 100
                        // primitives and 80 vertices of 32 bytes give 600 + 2560 = 3160, printed
                        // as 3K. The figure is an estimate from the counts that assumes triangle
                        // lists with 16-bit indices.
                        const uint32_t storage =
                            partInfo->numPrimitives * 3 * 2 + partInfo->numVertices * vertexSize;
                        total += storage;
                        if ((mDisplayState & kPartFormats) != 0) {
                            Text(" [");
                            cKJString name;
                            if (format != nullptr) {
                                format->DisplayName(&name);
                            }
                            mStream->SetVXStr(name);
                            Text("]");
                            Text(" [storage ");
                            WriteSize(*mStream, storage, "B]", "K]");
                        }
                    }
                    Text(" [#verts ");
                    mStream->SetUint32(partInfo->numVertices);
                    Text("]");
                    Text(" [#indices ");
                    mStream->SetSint32(static_cast<int32_t>(partInfo->numPrimitives * 3));
                    Text("]");
                }
            }
            if ((mDisplayState & kSubsetMaterials) != 0) {
                // The subset names are requested again because the loop above has read its
                // sequence to the end.
                for (auto subsets = geometry->SubsetNames(); !subsets.AtEnd();) {
                    const char* subset = subsets.ReadNext();
                    Indent(3);
                    Text("subset '");
                    Text(subset != nullptr ? subset : "");
                    const char* material = shape->BoundMaterialName(subset);
                    if (material != nullptr) {
                        Text("' bound to '");
                        Text(material);
                        Text("'");
                    } else {
                        Text("' not bound");
                    }
                }
            }
            // The same bit switches on the sum in the part loop, so the total is filled in
            // whenever this line is printed.
            if ((mDisplayState & kGeometryStorage) != 0) {
                Indent(3);
                Text("Total geom storage: ");
                WriteSize(*mStream, total, "B", "K");
            }
        }
    }
}

void cPrintCompositionTree::LightInfo(const cILightRefNode* node) {
    if ((mDisplayState & kLightInfo) == 0) {
        return;
    }
    const cILight* light = node->Light();
    // A light reference may hold no light; the section then prints nothing.
    if (light == nullptr) {
        return;
    }
    Indent(1);
    Text("->Light ");
    ObjectInfo(light, 3);
    Indent(2);
    Text("[");
    Text(nKJSceneGraph::LightTypeAsDisplayString(light->Type()));
    Text("]");
    const cIStandardLight* standard = light->AsIStandardLight();
    // Colours and ranges come from the standard light interface, so any other light ends after its
    // type.
    if (standard == nullptr) {
        return;
    }
    const nVXGraphic4::cColorRGB c = standard->Color();
    const float d = standard->DiffuseScale();
    const float s = standard->RelSpecularScale();
    // The specular colour is scaled from this product, not from the raw colour. Colour (1, 0.5, 0)
    // with a diffuse scale of 2 and a specular scale of 0.5 prints diffuse 2 1 0 and specular 1
    // 0.5 0.
    const float diffuse[3] = {c.r * d, c.g * d, c.b * d};
    Indent(2);
    Text(" Diffuse color  ");
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            Text(" ");
        }
        mStream->SetFloat32(diffuse[i]);
    }
    Indent(2);
    Text(" Specular color ");
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            Text(" ");
        }
        mStream->SetFloat32(diffuse[i] * s);
    }
    const uint32_t type = light->Type();
    // Two separate tests rather than a chain, because a spot light prints the cone values and also
    // the falloff and range. A point light prints only the latter, and other types neither.
    if (type == cILight::kSpot) {
        Indent(2);
        Text(" ConeAngle ");
        mStream->SetFloat32(standard->ConeAngle());
        Indent(2);
        Text(" Penumbra ");
        mStream->SetFloat32(standard->ConePenumbra());
    }
    if (type == cILight::kPoint || type == cILight::kSpot) {
        Indent(2);
        Text(" FalloffRate ");
        mStream->SetFloat32(standard->FalloffRate());
        Indent(2);
        Text(" Range ");
        mStream->SetFloat32(standard->Range());
    }
}

void cPrintCompositionTree::ViewerInfo(const cIViewerRefNodeBase* node) {
    if ((mDisplayState & kViewerInfo) == 0) {
        return;
    }
    cIViewerRefNodeBase::cClearValues values;
    // Element 0 is the alpha of the ARGB output below. It is set before the call, so it prints as
    // 1.0 unless ClearValues writes over it.
    values.color[0] = 1.0f;
    node->ClearValues(&values);
    Indent(1);
    Text(" Clear flags:");
    mStream->SetUint32(values.flags);
    cKJString text;
    text.Sprintf(" ARGB:(%.1f,%.1f,%.1f,%.1f)", static_cast<double>(values.color[0]),
                 static_cast<double>(values.color[1]), static_cast<double>(values.color[2]),
                 static_cast<double>(values.color[3]));
    mStream->SetVXStr(text);
    Text(" Z:");
    mStream->SetFloat32(values.z);
    Text(" Stencil:");
    mStream->SetUint32(values.stencil);
}

void cPrintCompositionTree::Views(const cIViewerRefNode* node) {
    // The views hang on the same display bit as the clear values, so the two sections appear or
    // vanish together.
    if ((mDisplayState & kViewerInfo) == 0) {
        return;
    }
    for (uint32_t i = 0; i < node->NumViews(); ++i) {
        const cIViewerRefNode::cDefEx& view = node->ViewDefinition(i);
        Indent(1);
        Text("->View #");
        mStream->SetUint32(i);
        Indent(2);
        const char* viewportLabels[6] = {" Viewport X:", ", Y:", ", W:", ", H:", ", Zmin:", ", Zmax:"};
        // The depth range is kept apart from the viewport rectangle, so the six numbers are
        // gathered here in the order of the labels above.
        const float viewport[6] = {view.viewport[0], view.viewport[1], view.viewport[2],
                                   view.viewport[3], view.minZ,        view.maxZ};
        for (int v = 0; v < 6; ++v) {
            Text(viewportLabels[v]);
            mStream->SetFloat32(viewport[v]);
        }
        Indent(2);
        Text(" Near clip:");
        mStream->SetFloat32(view.nearClip);
        Text(", far clip:");
        mStream->SetFloat32(view.farClip);
        Indent(2);
        Text(" FOV:");
        // The field of view is held in radians; 0.7854 prints as about 45 degrees.
        mStream->SetFloat32(view.fieldOfView * kDegreesPerRadian);
        Indent(2);
        Text(" COP:(");
        mStream->SetFloat32(view.centerOfProjection[0]);
        Text(",");
        mStream->SetFloat32(view.centerOfProjection[1]);
        Text(")");
        Indent(2);
        Text(" RelTf trans:(");
        for (int axis = 0; axis < 3; ++axis) {
            if (axis > 0) {
                Text(",");
            }
            mStream->SetFloat32(view.viewerRelativeTransform.Translation()[axis]);
        }
        Text(") rot:");
        // Converted in the same way as the node rotations in NodeInfo, to degrees on output, but
        // separated by commas.
        const nVXNumerics::cVector3f euler =
            nVXNumerics::QuaternionToEuler(view.viewerRelativeTransform.Rotation());
        for (int axis = 0; axis < 3; ++axis) {
            if (axis > 0) {
                Text(",");
            }
            mStream->SetFloat32(euler[axis] * kDegreesPerRadian);
        }
        Text(")");
    }
}

void cPrintCompositionTree::TraverseComposition(const cICompositionTreeNode* node) {
    Begin(node, "Composition");
    NodeInfo(node);
}

void cPrintCompositionTree::TraverseTransform(const cITransformNode* node) {
    Begin(node, "Transform");
    NodeInfo(node);
}

void cPrintCompositionTree::TraverseResource(const cIResourceNode* node) {
    Begin(node, "Resource");
    NodeInfo(node);
}

void cPrintCompositionTree::TraverseScene(const cISceneNode* node) {
    Begin(node, "Scene");
    NodeInfo(node);
}

void cPrintCompositionTree::TraversePartition(const cIPartitionNode* node) {
    Begin(node, "Partition");
    NodeInfo(node);
    // Comes after NodeInfo because it starts a line of its own, while the node's tags still belong
    // to the heading line.
    Partitioning(node);
}

void cPrintCompositionTree::TraverseExplicitBound(const cIExplicitBoundNode* node) {
    Begin(node, "ExplicitBound");
    NodeInfo(node);
    Partitioning(node);
}

void cPrintCompositionTree::TraverseShapeRef(const cIShapeRefNode* node) {
    Begin(node, "ShapeRef");
    // Printed ahead of NodeInfo, which may end on a mask bit line; after it, this tag could land
    // there instead of beside the heading.
    if ((mDisplayState & kGeomDisplayListFlags) != 0) {
        cKJString text;
        text.Sprintf(" [GeomDisplayListFlags %d]", static_cast<int>(node->GeomDisplayListFlags()));
        mStream->SetVXStr(text);
    }
    NodeInfo(node);
    Partitioning(node);
    for (const tLabel& entry : kShapeRefAttributes) {
        ArrayAttributes(node, entry.id, entry.label);
    }
    // The 0 is only a filler: with showMode false the compare mode is not looked at.
    RenderGroups(node, 0, false);
    ShapeInfo(node);
}

void cPrintCompositionTree::TraverseLightRef(const cILightRefNode* node) {
    Begin(node, "LightRef");
    NodeInfo(node);
    Partitioning(node);
    for (const tLabel& entry : kLightRefAttributes) {
        ArrayAttributes(node, entry.id, entry.label);
    }
    // Light references carry a compare mode, so the group id is followed by how it is compared.
    RenderGroups(node, node->RenderGroupIDCompareMode(), true);
    LightInfo(node);
}

void cPrintCompositionTree::TraverseViewerRefBase(const cIViewerRefNodeBase* node) {
    Begin(node, "ViewerRefBase");
    NodeInfo(node);
    Partitioning(node);
    RenderGroups(node, node->RenderGroupIDCompareMode(), true);
    ViewerInfo(node);
}

void cPrintCompositionTree::TraverseViewerRef(const cIViewerRefNode* node) {
    // The heading is left with an open bracket that the next two calls fill and close, so they
    // must run before NodeInfo appends its own tags.
    Begin(node, "ViewerRef [View count: ");
    mStream->SetUint32(node->NumViews());
    Text("]");
    NodeInfo(node);
    Partitioning(node);
    for (const tLabel& entry : kViewerRefAttributes) {
        ArrayAttributes(node, entry.id, entry.label);
    }
    RenderGroups(node, node->RenderGroupIDCompareMode(), true);
    // Takes the base type and so serves both kinds of viewer reference; the individual views exist
    // only on this one and follow separately.
    ViewerInfo(node);
    Views(node);
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecPrintCompositionTree() {
    // The cast names the interface through which the object is handed out as cIVXUnknown. A failed
    // allocation comes back as null, and no reference is added here for the caller.
    return static_cast<nVXSceneGraph::cIPrintCompositionTree*>(new (std::nothrow)
                                                                   nVXSceneGraph::cPrintCompositionTree());
}

uint32_t VXCOM_nVXSceneGraph_cPrintCompositionTreeCLSID() {
    return nVXSceneGraph::cPrintCompositionTree::kCLSID;
}
