// The outfit cache's device-resource step over a cache skeleton with more shapes than its wait counter
// can count, on real shapes of the scene graph.

#include <gtest/gtest.h>

#include <vector>

#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "scenegraph/geometry/tests/VXSGShapeTestSupport.h"

namespace {

using namespace nQVMKRCore;

// Drives one cached outfit through the step of the catalog's assembly that visits the cache
// skeleton's shapes, one per tick. The test hangs a node with a chosen number of shapes on a
// record, caches it, sets the state word to step 16 and counts the ticks spent in step 17. One
// more tick in step 18 must then empty the queue.
class OutfitCacheDeviceStep : public nVXSGShapeTest::cShapeFixture {};

TEST_F(OutfitCacheDeviceStep, EndsAfterShape255SoThatAForcedFinishEnds) {
    struct Case {
        const char* name;
        uint32_t shapes;
        // The counter runs from 0 to 255. With 3 shapes, values 0, 1 and 2 each serve a shape and
        // value 3 finds none and moves on: 4 visits. With 256 or 300 shapes the visit at 255 is
        // the last, since the counter cannot go further: 256 visits.
        uint32_t visits;
    } cases[] = {
        {"every shape in turn, then one visit to move on", 3, 4},
        {"as many shapes as the counter holds", 256, 256},
        {"more shapes than the counter holds", 300, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<cKJAutoRefCount<nVXSceneGraph::cShape>> shapes;
        cKJAutoRefCount<nVXSceneGraph::cShapeRefNode> node(new nVXSceneGraph::cShapeRefNode());
        for (uint32_t i = 0; i < c.shapes; ++i) {
            shapes.push_back(NewShape());
            node->AddShape(shapes.back());
        }
        cKJAutoRefCount<cQVKivoOutfitData> record(new cQVKivoOutfitData());
        record->SetCacheSkeleton(node);
        cQVBinCatalog catalog;
        catalog.CacheOutfit(1, record, 0x001);
        // Straight to the listing of the skeleton's shapes.
        catalog.SetOutfitState(1, 16 | 0x001 << 8);
        catalog.OnTick(1);
        ASSERT_EQ(cQVBinCatalog::StepOf(catalog.OutfitQueue().front().second), 17u);
        uint32_t visits = 0;
        // The cap of 1000 visits turns a step that never ends into a failed count instead of a
        // hanging test.
        while (!catalog.OutfitQueue().empty() &&
               cQVBinCatalog::StepOf(catalog.OutfitQueue().front().second) == 17 && visits < 1000) {
            catalog.OnTick(2 + visits);
            ++visits;
        }
        EXPECT_EQ(visits, c.visits);
        ASSERT_FALSE(catalog.OutfitQueue().empty());
        EXPECT_EQ(cQVBinCatalog::StepOf(catalog.OutfitQueue().front().second), 18u);
        EXPECT_EQ(cQVBinCatalog::WaitsOf(catalog.OutfitQueue().front().second), 0u);
        catalog.OnTick(5000);
        EXPECT_TRUE(catalog.OutfitQueue().empty());
    }
}

} // namespace
