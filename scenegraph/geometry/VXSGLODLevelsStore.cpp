/*
 * Picks a level of detail for a width and height from a table of size and level pairs read from
 * configuration files. The file parser runs the table's command for the entries it reads, and the
 * store then sorts the pairs so that lookups can use a binary search. Init has to run first, since
 * it creates the table and the parser; a config path then loads the data, and a per-frame call
 * reloads it after a change. Property messages drive an on/off flag and an override level, and
 * flipping the flag makes the shapes found in the scenes refresh their geometry.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "cmdparser/VXCommandParserArguments.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "scenegraph/core/VXSGSkinExtension.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGSceneNode.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "scenegraph/geometry/VXSGLODLevelsStoreClass.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace nVXSceneGraph {

namespace {

using tSceneGraphSystem =
    cKJSysServPtr<cISceneGraphSystem, cISceneGraphSystem::kIID, cISceneGraphSystem::kServiceID>;
using tPropertyManager =
    cKJSysServPtr<cIVXPropertyManager, cIVXPropertyManager::kIID, cVXPropertyManager::kServiceID>;
using tKey = cIVXPropertyManager::tKey;

constexpr const char* kUseLODsKey = "useLODs";
constexpr const char* kLODOverrideKey = "lodOverride";

// "LOD level size": appends (size, level), the level capped at the table's maximum.
class cLODCommand : public nVXCommandParser::cCommandT<cLODLevelsTable> {
public:
    // The level comes first in the text and the size second, the reverse of Append's order: "LOD 2
    // 128" stores size 128 with level 2. Only the upper end of the level is limited, so a negative
    // one is stored as parsed.
    void Execute(nVXCommandParser::cIArguments* arguments) override {
        arguments->CheckForUnhandledSwitches();
        // The count requested here has to cover the indexes read below, which are not checked
        // again.
        const char* const* values = arguments->NonSwitchArguments(2);
        const int32_t size = mParser->ParseIntExpression(values[1]);
        const int32_t lod = std::min(mParser->ParseIntExpression(values[0]), cLODLevelsTable::kMaxLevel);
        mState->Append(size, lod);
    }
    const char* Name() const override { return "LOD"; }
};

// Takes the nodes that support the interface id.
class cSupportsFilter : public cIBranchNodesStrategy {
public:
    explicit cSupportsFilter(uint32_t iid) : mIID(iid) {}
    uint32_t Test(const cICompositionTreeNode* node) const override {
        return node->Supports(mIID) ? kTake : kSkipNode;
    }

private:
    uint32_t mIID;
};

} // namespace

bool cLODLevelsTable::Init(bool caseSensitive) {
    cBaseParser::Init(caseSensitive);
    RegisterCommand(new cLODCommand());
    return true;
}

bool cLODLevelsTable::Shutdown() {
    cBaseParser::Shutdown();
    mPairs.clear();
    return true;
}

// Dropping the pairs along with the base state lets the next parse start from an empty table
// instead of appending to old entries.
void cLODLevelsTable::ClearParserState() {
    cBaseParser::ClearParserState();
    mPairs.clear();
}

// Ascending size is what the binary search in LOD relies on. Pairs of equal size end up in no
// guaranteed order.
void cLODLevelsTable::Sort() {
    std::sort(mPairs.begin(), mPairs.end(),
              [](const cSizeLODPair& a, const cSizeLODPair& b) { return a.size < b.size; });
}

bool cLODLevelsStore::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The unknown interface goes through the same base as the store interface, so both ids yield
    // one pointer. The message target is a different base and may have another address, hence the
    // explicit casts. For an unsupported id the output is left untouched.
    if (iid == cIVXUnknown::kIID || iid == cILODLevelsStore::kIID) {
        *out = static_cast<cILODLevelsStore*>(this);
    } else if (iid == cIVXMessageTarget2::kIID) {
        *out = static_cast<cIVXMessageTarget2*>(this);
    } else {
        return false;
    }
    // The caller receives its own reference and has to release it.
    AddRef();
    return true;
}

// The last reference deletes the object without lowering the count first, and no member is touched
// after the delete.
uint32_t cLODLevelsStore::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// Succeeds even when no file parser can be obtained; the table then stays empty, LOD answers 0 and
// the config methods do nothing.
bool cLODLevelsStore::Init() {
    // Each registration sends the current value, or the default it stores, at once.
    if (tPropertyManager properties; properties != nullptr) {
        const AnyBoolean noLODs(false);
        const AnyUint32 noOverride(0);
        properties->AddNotification(this, kUseLODsMessage, tKey(kUseLODsKey), &noLODs);
        properties->AddNotification(this, kLODOverrideMessage, tKey(kLODOverrideKey), &noOverride);
    }
    // Created after the registrations above, so a message delivered during them finds no table
    // yet. The lookup methods therefore test for null.
    mLevelsTable = new cLODLevelsTable();
    mFileParser = nullptr;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(nVXCommandParser::cFileParser::kCLSID, nVXCommandParser::cIFileParser::kIID,
                            mFileParser.AsPPVoidParam());
    }
    if (mFileParser != nullptr) {
        mFileParser->Init();
        mFileParser->SetParser(mLevelsTable, true);
    }
    return true;
}

bool cLODLevelsStore::Shutdown() {
    // Holds itself: the property manager may hold the last reference.
    cKJAutoRefCount<cLODLevelsStore> self(this);
    // The parser is shut down before the table because it was given the table as its target in
    // Init.
    if (mFileParser != nullptr) {
        mFileParser->Shutdown();
        mFileParser = nullptr;
    }
    if (mLevelsTable != nullptr) {
        mLevelsTable->Shutdown();
        mLevelsTable = nullptr;
    }
    // Key and message id have to match the pairs registered in Init.
    if (tPropertyManager properties; properties != nullptr) {
        properties->RemoveNotification(this, kUseLODsMessage, tKey(kUseLODsKey));
        properties->RemoveNotification(this, kLODOverrideMessage, tKey(kLODOverrideKey));
    }
    cShape::ForgetLODLevelsStore(this);
    return true;
}

void cLODLevelsStore::ParseAndSort() {
    if (mFileParser == nullptr) {
        return;
    }
    mFileParser->ParseFiles();
    if (mLevelsTable != nullptr) {
        mLevelsTable->Sort();
    }
}

// Parses at once, so the new pairs are usable on return. Without a parser the path is dropped, not
// kept for later.
void cLODLevelsStore::SetConfigPath(const cKJString& path) {
    if (mFileParser == nullptr) {
        return;
    }
    mFileParser->AddInputFilePath(path.ToChar(), kConfigPathFlags);
    ParseAndSort();
}

void cLODLevelsStore::OncePerFrameUpdate() {
    if (mFileParser != nullptr && mFileParser->ParseFilesModified()) {
        ParseAndSort();
    }
}

// Returns the level of the smallest listed size that is not below the larger dimension. With pairs
// (64, 3), (128, 2) and (256, 1), an input of 100.7 by 40 gives key 100 and level 2, and exactly
// 128 also gives 2. A key of 300 is past the end and takes the last pair's level, 1. Neither the
// enabled flag nor the override is consulted here.
int32_t cLODLevelsStore::LOD(float width, float height) const {
    if (mLevelsTable == nullptr || mLevelsTable->Pairs().empty()) {
        return 0;
    }
    const int32_t key = std::max(static_cast<int32_t>(width), static_cast<int32_t>(height));
    const std::vector<cLODLevelsTable::cSizeLODPair>& pairs = mLevelsTable->Pairs();
    auto found = std::lower_bound(
        pairs.begin(), pairs.end(), key,
        [](const cLODLevelsTable::cSizeLODPair& pair, int32_t wanted) { return pair.size < wanted; });
    return found != pairs.end() ? found->lod : pairs.back().lod;
}

// The flag alone is not enough: with no pairs loaded, the answer stays false.
bool cLODLevelsStore::AreLODsEnabled() const {
    return mLODsEnabled && mLevelsTable != nullptr && !mLevelsTable->Pairs().empty();
}

// Returns true for the two property messages even if their value is missing or of the wrong type,
// and false for anything else.
bool cLODLevelsStore::DoMessage(cIVXMessage2* message) {
    cKJAutoRefCount<cIVXMessage2Standard> standard;
    if (message == nullptr ||
        !message->QueryInterface(cIVXMessage2Standard::kIID, standard.AsPPVoidParam()) ||
        standard == nullptr) {
        return false;
    }
    const uint32_t type = standard->GetType();
    if (type != kUseLODsMessage && type != kLODOverrideMessage) {
        return false;
    }
    const auto* value = standard->GetHasData2() ? static_cast<const cIVXAny*>(standard->GetVoid2()) : nullptr;
    if (value == nullptr) {
        return true;
    }
    if (type == kUseLODsMessage) {
        // A value of another kind would be misread; it changes nothing.
        if (value->TypeID() == AnyBoolean::kTypeID) {
            const bool enabled = static_cast<const AnyBoolean*>(value)->Get();
            // Repeated values are ignored, which avoids a full scene walk. The flag is stored
            // before the refresh so that code asking AreLODsEnabled during it gets the new state.
            if (enabled != mLODsEnabled) {
                mLODsEnabled = enabled;
                RefreshAllShapesLODs();
            }
        }
        return true;
    }
    if (value->TypeID() == AnyUint32::kTypeID) {
        const auto level = static_cast<int32_t>(static_cast<const AnyUint32*>(value)->Get());
        // Zero means no override and is kept as -1, while 3 stays 3. Level 0 therefore cannot be
        // forced through this property.
        mLODOverrideLevel = level == 0 ? -1 : level;
    }
    return true;
}

void cLODLevelsStore::RefreshAllShapesLODs() {
    // Counted even if the scene graph system is unavailable and nothing gets refreshed.
    ++mRefreshes;
    tSceneGraphSystem system;
    cISceneGraphSystem* service = system;
    if (service == nullptr) {
        return;
    }
    // The shapes are gathered first: refreshing announces changes, and the scene walk must not see them.
    std::vector<cKJAutoRefCount<cIShape>> shapes;
    const cSupportsFilter shapeRefs(cIShapeRefNode::kIID);
    const cSupportsFilter boundedNodes(cIBoundedNode::kIID);
    for (cISceneGraphSystem::tSceneSequence scenes = service->Scenes(); !scenes.AtEnd(); scenes.Next()) {
        cICompositionTreeNode* scene = scenes.Current();
        if (scene == nullptr) {
            continue;
        }
        for (cICompositionTreeNode::tBranchSequence nodes =
                 scene->BranchNodes(cICompositionTreeNode::kPreorder, &shapeRefs);
             !nodes.AtEnd(); nodes.Next()) {
            cKJAutoRefCount<cIShapeRefNode> node;
            if (!nodes.Current()->QueryInterface(cIShapeRefNode::kIID, node.AsPPVoidParam()) ||
                node == nullptr) {
                continue;
            }
            for (cIShapeRefNode::tShapeSequence held = node->Shapes(); !held.AtEnd(); held.Next()) {
                if (cIShape* shape = held.Current()) {
                    shapes.emplace_back(shape);
                }
            }
        }
        // Then the shapes the skins of the scene's bounded nodes hold.
        for (cICompositionTreeNode::tBranchSequence nodes =
                 scene->BranchNodes(cICompositionTreeNode::kPreorder, &boundedNodes);
             !nodes.AtEnd(); nodes.Next()) {
            // Passing null asks for the first skin, and passing the current one asks for its
            // successor, until null ends the chain.
            for (cISkinExtension* skin = nKJSceneGraph::NextSkin(nodes.Current(), nullptr); skin != nullptr;
                 skin = nKJSceneGraph::NextSkin(nodes.Current(), skin)) {
                for (uint32_t i = 0; i < skin->NumBindings(); ++i) {
                    if (cIShape* shape = skin->ShapeBinding(i)) {
                        shapes.emplace_back(shape);
                    }
                }
            }
        }
    }
    for (const cKJAutoRefCount<cIShape>& shape : shapes) {
        shape->RefreshLODGeometries();
    }
}

} // namespace nVXSceneGraph

// Only constructs the object; Init is left to the caller. The cast names the same base that
// QueryInterface uses for the unknown interface.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecLODLevelsStore() {
    return static_cast<nVXSceneGraph::cILODLevelsStore*>(new nVXSceneGraph::cLODLevelsStore());
}

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecLODLevelsTable() {
    return static_cast<nVXCommandParser::cIBaseParser*>(new nVXSceneGraph::cLODLevelsTable());
}
