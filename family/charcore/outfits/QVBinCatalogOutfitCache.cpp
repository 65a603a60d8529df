#include "family/charcore/outfits/QVBinCatalog.h"

#include <algorithm>

#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"

// The outfit cache assembles a queued record into its cache skeleton a step at a time, so that no frame
// loads a whole character:
//   0      the empty skeleton becomes the record's cache skeleton
//   1-3    part 1: preload, wait for the resources (at most until the counter passes the limit), wait
//          until the counter passes the limit and set the shapes up
//   4-6    the same for part 2, 7-9 for part 4, 10-12 for parts 16 and 8 together, 13-15 for part 32
//   16     the shapes of the skeleton's shape-reference nodes are listed
//   17     one shape's device resources per visit
//   18     finished
// The wait counter has 8 bits: step 17 stops after shape 255, and the shapes past it make their device
// resources when they are first drawn, so that a forced finish always ends.
namespace nQVMKRCore {

namespace {

constexpr uint32_t kLastCounter = 0xFF;

int32_t StateWord(uint32_t step, uint32_t category, uint32_t waits) {
    return int32_t((step & 0xFF) | (category & 0xFFFF) << 8 | (waits & 0xFF) << 24);
}

// The part of a per-part step (1 to 9, 13 to 15).
uint32_t PartOfStep(uint32_t step) {
    switch ((step - 1) / 3) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 4;
    default:
        return 32;
    }
}

void InitializeShape(nVXSceneGraph::cIShape* shape) {
    nVXSceneGraph::cIGeometryNode* geometry =
        shape != nullptr ? shape->GeometryRepresentationForHighestLOD() : nullptr;
    if (geometry == nullptr) {
        return;
    }
    for (nVXSceneGraph::cIGeometryNode::tSubsetNameSequence subsets =
             static_cast<const nVXSceneGraph::cIGeometryNode*>(geometry)->SubsetNames();
         !subsets.AtEnd(); subsets.Next()) {
        shape->InitializeDeviceDependentResources(subsets.Current());
    }
}

} // namespace

cQVBinCatalog::tOutfitQueue::iterator cQVBinCatalog::FindQueued(uint32_t id) {
    return std::find_if(mOutfitQueue.begin(), mOutfitQueue.end(),
                        [id](const std::pair<uint32_t, int32_t>& entry) { return entry.first == id; });
}

void cQVBinCatalog::SetOutfitState(uint32_t id, int32_t state) {
    if (auto queued = FindQueued(id); queued != mOutfitQueue.end()) {
        queued->second = state;
    }
}

void cQVBinCatalog::NextCacheStep(std::pair<uint32_t, int32_t>& entry) {
    ++mStepsRun;
    auto cached = mOutfitCache.find(entry.first);
    if (cached == mOutfitCache.end() || cached->second == nullptr || entry.second == kFinished) {
        entry.second = kFinished;
        return;
    }
    cIQVKivoOutfitData* record = cached->second;
    const uint32_t step = StepOf(entry.second);
    const uint32_t category = CategoryOf(entry.second);
    const uint32_t waits = WaitsOf(entry.second);
    const uint32_t limit = sWaitLimit;
    const auto advance = [&] { entry.second = StateWord(step + 1, category, 0); };
    const auto wait = [&] { entry.second = StateWord(step, category, waits + 1); };
    switch (step) {
    case 0: {
        cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> skeleton;
        record->CreateEmptySkeleton(skeleton.AsPPTypeParam());
        record->SetCacheSkeleton(skeleton);
        advance();
        break;
    }
    case 1:
    case 4:
    case 7:
    case 13:
        record->PreloadShapes(category, PartOfStep(step));
        advance();
        break;
    case 2:
    case 5:
    case 8:
    case 14:
        if (record->ResourcesLoaded(category, PartOfStep(step)) || waits > limit) {
            advance();
        } else {
            wait();
        }
        break;
    case 3:
    case 6:
    case 9:
    case 15:
        if (waits > limit) {
            record->SetupShapes(record->CacheSkeleton(), category, PartOfStep(step), true, false);
            advance();
        } else {
            wait();
        }
        break;
    case 10:
        record->PreloadShapes(category, 16);
        record->PreloadShapes(category, 8);
        advance();
        break;
    case 11: {
        // Both are asked: each asks for the textures of its part meanwhile.
        const bool bottoms = record->ResourcesLoaded(category, 16);
        const bool bodies = record->ResourcesLoaded(category, 8);
        if ((bottoms && bodies) || waits > limit) {
            advance();
        } else {
            wait();
        }
        break;
    }
    case 12:
        if (waits > limit) {
            record->SetupShapes(record->CacheSkeleton(), category, 16, true, false);
            record->SetupShapes(record->CacheSkeleton(), category, 8, true, false);
            advance();
        } else {
            wait();
        }
        break;
    case 16: {
        std::vector<nVXSceneGraph::cIShape*>& shapes = mCachedOutfitShapes[entry.first];
        shapes.clear();
        AppendTreeShapes(record->CacheSkeleton(), shapes);
        advance();
        break;
    }
    case 17: {
        std::vector<nVXSceneGraph::cIShape*>& shapes = mCachedOutfitShapes[entry.first];
        if (waits < shapes.size()) {
            InitializeShape(shapes[waits]);
            if (waits < kLastCounter) {
                wait();
                break;
            }
        }
        shapes.clear();
        advance();
        break;
    }
    default:
        entry.second = kFinished;
        break;
    }
}

void cQVBinCatalog::Finish(std::pair<uint32_t, int32_t>& entry) {
    // Every step ends within 256 visits (the waits are bounded by the limit and the counter), so this ends.
    while (entry.second != kFinished) {
        NextCacheStep(entry);
    }
}

void cQVBinCatalog::ProcessOutfitQueue() {
    for (size_t position = 0; position < mOutfitQueue.size(); ++position) {
        std::pair<uint32_t, int32_t>& entry = mOutfitQueue[position];
        if (entry.second == kFinished) {
            mOutfitQueue.erase(mOutfitQueue.begin() + std::ptrdiff_t(position));
            return;
        }
        const uint32_t stepBefore = StepOf(entry.second);
        NextCacheStep(entry);
        if (entry.second == kFinished) {
            mOutfitQueue.erase(mOutfitQueue.begin() + std::ptrdiff_t(position));
            return;
        }
        if (StepOf(entry.second) != stepBefore) {
            return;
        }
        // Still waiting on its step: the next entry gets its turn.
    }
}

void cQVBinCatalog::ClearOutfitCache() {
    mOutfitQueue.clear();
    mOutfitCache.clear();
}

bool cQVBinCatalog::ClearOutfitEntry(uint32_t id, cIQVKivoOutfitData** out, bool finish) {
    if (out != nullptr) {
        *out = nullptr;
    }
    auto cached = mOutfitCache.find(id);
    if (cached == mOutfitCache.end()) {
        return false;
    }
    if (out != nullptr && cached->second != nullptr) {
        *out = cached->second;
        (*out)->AddRef();
    }
    bool result = true;
    auto queued = FindQueued(id);
    if (queued != mOutfitQueue.end() && queued->second != kFinished) {
        if (finish) {
            sWaitLimit = 0;
            Finish(*queued);
            sWaitLimit = kNormalWaitLimit;
        }
        result = queued->second == kFinished;
        mOutfitQueue.erase(queued);
    }
    mOutfitCache.erase(id);
    return result;
}

bool cQVBinCatalog::GetOutfitEntry(uint32_t id, cIQVKivoOutfitData** out, bool finish) {
    if (out != nullptr) {
        *out = nullptr;
    }
    auto cached = mOutfitCache.find(id);
    if (cached == mOutfitCache.end()) {
        return false;
    }
    if (out != nullptr && cached->second != nullptr) {
        *out = cached->second;
        (*out)->AddRef();
    }
    auto queued = FindQueued(id);
    if (queued == mOutfitQueue.end()) {
        return true;
    }
    if (queued->second != kFinished) {
        if (!finish) {
            return false;
        }
        Finish(*queued);
    }
    mOutfitQueue.erase(queued);
    return true;
}

bool cQVBinCatalog::OutfitEntryComplete(uint32_t id) {
    auto queued = FindQueued(id);
    if (queued != mOutfitQueue.end()) {
        return queued->second == kFinished;
    }
    return mOutfitCache.count(id) != 0;
}

void cQVBinCatalog::CacheOutfit(uint32_t id, cIQVKivoOutfitData* record, uint32_t category) {
    auto cached = mOutfitCache.find(id);
    if (cached != mOutfitCache.end()) {
        if (cached->second == record) {
            return;
        }
        if (auto queued = FindQueued(id); queued != mOutfitQueue.end()) {
            mOutfitQueue.erase(queued);
        }
    }
    mOutfitCache[id] = record;
    // The state word holds 16 bits of category.
    mOutfitQueue.emplace_back(id, StateWord(0, category, 0));
}

} // namespace nQVMKRCore
