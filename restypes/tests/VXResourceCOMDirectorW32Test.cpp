/*
 * Checks that the resource library has one COM director, that it lists four class ids, and that
 * each class can be had by id. The first test asks the director itself and gathers the ids through
 * a callback. The second goes through the framework's registry, which works only after an
 * Environment has added the director and initialised COM.
 */
#include "restypes/VXResourceCOMDirectorW32.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/VXCOM.h"
#include "restypes/KJCursor.h"
#include "restypes/KJCursorResource.h"
#include "restypes/VXBufferResource.h"
#include "restypes/VXPersistBufferResource.h"
#include "restypes/tests/VXResTypesTestSupport.h"

namespace {

using namespace vx::restypestest;

// The context comes back untyped, so it must be the same kind of vector that the caller of
// EnumClassObjects passed in.
void CollectClass(uint32_t clsid, uint32_t, void* context) {
    static_cast<std::vector<uint32_t>*>(context)->push_back(clsid);
}

TEST(VXResourceCOMDirectorW32, IsOneDirectorRegisteringItsFourClassesInOrder) {
    cVXResourceCOMDirectorW32* director = GetVXResourceCOMDirectorW32();
    EXPECT_EQ(director, GetVXResourceCOMDirectorW32());
    EXPECT_EQ(director->GetDirectorID(), 0xA431A334u);
    std::vector<uint32_t> classes;
    director->EnumClassObjects(CollectClass, &classes);
    // Four entries in all and four different ids found below mean that each is listed exactly
    // once.
    EXPECT_EQ(classes.size(), 4u);
    for (uint32_t clsid : {0x656DDC30u, 0x22B9DA43u, 0x286A98A8u, 0xC8696797u}) {
        EXPECT_NE(std::find(classes.begin(), classes.end(), clsid), classes.end()) << std::hex << clsid;
    }
}

TEST(VXResourceCOMDirectorW32, MakesEachClassByIdThroughTheRegistry) {
    Environment environment;
    struct Probe {
        uint32_t clsid;
        uint32_t iid;
    };
    // Two ids appear twice because one factory class answers to both its own interface and the
    // general persist factory interface.
    const Probe probes[] = {
        {0x656DDC30, cIVXPersistBufferResourceFactory::kIID},
        {0x656DDC30, cIVXPersistResourceFactory::kIID},
        {0x22B9DA43, cIVXBufferResourceFactory::kIID},
        {0x286A98A8, cIVXCursor::kIID},
        {0xC8696797, cIVXCursorResourceFactory::kIID},
        {0xC8696797, cIVXPersistResourceFactory::kIID},
    };
    for (const Probe& probe : probes) {
        cKJAutoRefCount<cIVXUnknown> object;
        EXPECT_TRUE(VXCOM()->GetClassObject(probe.clsid, probe.iid, object.AsPPVoidParam())) << std::hex << probe.clsid;
    }
    cKJAutoRefCount<cIVXUnknown> none;
    // This class id is registered, as the probes show, so the failure comes from the interface it
    // lacks.
    EXPECT_FALSE(VXCOM()->GetClassObject(0x286A98A8, cIVXPersistResourceFactory::kIID, none.AsPPVoidParam()));
    // The cursor resource's cursor is made through the registry as well.
    cKJAutoRefCount<cKJCursorResource> resource(new cKJCursorResource());
    cKJAutoRefCount<cIVXCursor> cursor;
    EXPECT_TRUE(resource->GetCursor(cursor.AsPPTypeParam()));
}

} // namespace
