/*
 * Exercises the COM director: class registration, object creation, nesting of directors, reference
 * counts and unloading. Most object tests register creator functions on directors that live on the
 * stack, ask for an object by class and interface id, and read the tag of the probe that comes
 * back to learn which creator served the request. LiveTestObjects is the leak check, so objects
 * have to be released before it is read. The last test uses the process-wide director and needs a
 * fake framework alive for part of its run.
 */
#include "framework/KJCOMDllDirector.h"

#include <vector>

#include <gtest/gtest.h>

#include "framework/VXCOM.h"
#include "framework/VXCOMFactory.h"
#include "testing/VXFakeFrameWork.h"
#include "framework/tests/VXTestObjects.h"

using vx::testing::cIProbe;
using vx::testing::CreateProbe;
using vx::testing::cTestDirector;
using vx::testing::LiveTestObjects;
using vx::testing::TakeTag;

namespace {

// The classes come back in enumeration order with duplicates kept, so callers can check the order
// in which a tree is walked. The lambda captures nothing and reaches the vector through the
// context pointer.
std::vector<uint32_t> EnumeratedClasses(cKJCOMDllDirector& director) {
    std::vector<uint32_t> classes;
    director.EnumClassObjects(
        [](uint32_t clsid, uint32_t registrationNumber, void* context) {
            EXPECT_EQ(registrationNumber, 0u);
            static_cast<std::vector<uint32_t>*>(context)->push_back(clsid);
        },
        &classes);
    return classes;
}

// A creator that queries the interface itself and fills the out pointer, instead of returning a
// bare object. On success the reference taken by QueryInterface passes to the caller.
bool FillWithProbe(uint32_t iid, void** out) {
    cIVXUnknown* object = CreateProbe<'K'>();
    if (object->QueryInterface(iid, out)) {
        return true;
    }
    // A new object starts with a count of zero, so a refused one is taken to one and back to zero,
    // which destroys it.
    object->AddRef();
    object->Release();
    return false;
}

} // namespace

class cFactoryMade : public vx::testing::cProbe {
public:
    cFactoryMade() : cProbe('F') {}
};

// The pair supplies the class id function and the creator function that the first test hands to
// AddCls; the id given here is the one that test asks for.
VXCOM_DECLARE_FACTORY_PAIR(cFactoryMade);
VXCOM_DEFINE_FACTORY_PAIR(cFactoryMade, cIProbe, 0x7E57FAC7)

TEST(cKJCOMDllDirector, RegistersAClassByItsFactoryPair) {
    cTestDirector director;
    director.AddCls(VXCOM_cFactoryMadeCLSID(), VXCOM_CreatecFactoryMade);
    void* out = nullptr;
    ASSERT_TRUE(director.GetClassObject(0x7E57FAC7, cIProbe::kIID, &out));
    EXPECT_EQ(TakeTag(out), 'F');
    EXPECT_EQ(LiveTestObjects(), 0);
}

TEST(cKJCOMDllDirector, FirstRegistrationOfAClassWins) {
    cTestDirector director;
    director.AddCls(10, CreateProbe<'A'>);
    director.AddCls(10, CreateProbe<'B'>);
    // This creator has the other signature, yet it competes for the same class id. Had it or the
    // second one replaced the first, the tag would be K or B.
    director.AddCls(10, FillWithProbe);
    void* out = nullptr;
    ASSERT_TRUE(director.GetClassObject(10, cIProbe::kIID, &out));
    EXPECT_EQ(TakeTag(out), 'A');
    EXPECT_EQ(LiveTestObjects(), 0);
}

TEST(cKJCOMDllDirector, SearchesChildrenDepthFirstBeforeItsOwnTable) {
    // parent: [first: [grandchild], second]; every level knows class 20, only the parent knows 30.
    cTestDirector parent;
    cTestDirector first;
    cTestDirector grandchild;
    cTestDirector second;
    grandchild.AddCls(20, CreateProbe<'G'>);
    first.AddCls(20, CreateProbe<'F'>);
    second.AddCls(20, CreateProbe<'S'>);
    second.AddCls(21, CreateProbe<'S'>);
    parent.AddCls(20, CreateProbe<'P'>);
    parent.AddCls(21, CreateProbe<'P'>);
    parent.AddCls(30, CreateProbe<'P'>);
    // The grandchild is attached before its parent is, so the subtree is complete when the top
    // director takes it in.
    first.AddDirector(&grandchild);
    parent.AddDirector(&first);
    parent.AddDirector(&second);

    struct Case {
        uint32_t clsid;
        char tag;
    };
    // Class 20 is known everywhere and the deepest director answers with G. Class 21 is unknown to
    // first and its grandchild, so second answers before the parent's own P. Class 30 is in no
    // child and falls through to the parent's table.
    const Case kCases[] = {{20, 'G'}, {21, 'S'}, {30, 'P'}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.clsid);
        void* out = nullptr;
        ASSERT_TRUE(parent.GetClassObject(c.clsid, cIProbe::kIID, &out));
        EXPECT_EQ(TakeTag(out), c.tag);
    }
    // A recognisable non-null address shows that a failed lookup writes nothing, not even null.
    void* untouched = &parent;
    EXPECT_FALSE(parent.GetClassObject(99, cIProbe::kIID, &untouched));
    EXPECT_EQ(untouched, &parent);
    EXPECT_EQ(LiveTestObjects(), 0);
}

TEST(cKJCOMDllDirector, RefusedOrMissingObjectsLeaveTheOutPointer) {
    cTestDirector director;
    director.AddCls(1, vx::testing::CreatePlainObject);
    director.AddCls(2, vx::testing::CreateNothing);
    director.AddCls(3, FillWithProbe);
    struct Case {
        const char* name;
        uint32_t clsid;
        uint32_t iid;
        bool granted;
    };
    // A request can fail because the new object lacks the interface, because the creator makes
    // nothing, or because a filling creator returns false. The outcome for the caller has to be
    // the same in these cases.
    const Case kCases[] = {
        {"new object refuses the interface", 1, cIProbe::kIID, false},
        {"new object grants the base id", 1, cIVXUnknown::kIID, true},
        {"creator makes nothing", 2, cIVXUnknown::kIID, false},
        {"filling creator refuses", 3, 0x12345678, false},
        {"filling creator grants", 3, cIProbe::kIID, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        void* out = &director;
        EXPECT_EQ(director.GetClassObject(c.clsid, c.iid, &out), c.granted);
        if (c.granted) {
            // The caller owns the only reference: one release ends the object.
            EXPECT_EQ(LiveTestObjects(), 1);
            // The pointer was stored through a void pointer, so this cast relies on the
            // cIVXUnknown base lying at the start of the probe interface as well.
            EXPECT_EQ(static_cast<cIVXUnknown*>(out)->Release(), 0u);
        } else {
            EXPECT_EQ(out, &director);
        }
        // A refused new object has been destroyed already.
        EXPECT_EQ(LiveTestObjects(), 0);
    }
}

TEST(cKJCOMDllDirector, AddDirectorAdoptsGrandchildrenBeforeTheChild) {
    cVXCOM com;
    cTestDirector parent;
    cTestDirector child;
    cTestDirector grandchild1;
    cTestDirector grandchild2;
    grandchild1.AddCls(1, CreateProbe<'1'>);
    grandchild2.AddCls(2, CreateProbe<'2'>);
    child.AddCls(3, CreateProbe<'3'>);
    child.AddDirector(&grandchild1);
    child.AddDirector(&grandchild2);
    // The parent is initialized before it gets the child, so AddDirector itself has to hand the
    // COM object and the path down to both levels.
    ASSERT_TRUE(parent.InitializeCOM(&com, cKJString("/opt/morphery/module")));

    parent.AddDirector(&child);

    // The parent's list is grandchild1, grandchild2, child; the child still lists its own two.
    EXPECT_EQ(EnumeratedClasses(parent), (std::vector<uint32_t>{1, 2, 1, 2, 3}));
    for (cTestDirector* director : {&child, &grandchild1, &grandchild2}) {
        EXPECT_EQ(director->VXCOM(), &com);
        cKJString path;
        EXPECT_TRUE(director->GetLibraryPath(path));
        EXPECT_EQ(path, "/opt/morphery/module");
    }
}

TEST(cKJCOMDllDirector, InitializeCOMRefusesNullAndKeepsWhatItHad) {
    cVXCOM com;
    cTestDirector director;
    ASSERT_TRUE(director.InitializeCOM(&com, cKJString("first")));
    // The refused call brings a different path too, which shows that a null COM object stops the
    // call before either value is replaced.
    EXPECT_FALSE(director.InitializeCOM(nullptr, cKJString("second")));
    EXPECT_EQ(director.VXCOM(), &com);
    cKJString path;
    director.GetLibraryPath(path);
    EXPECT_EQ(path, "first");
}

// Directors here are stack objects, so a count of zero must not delete them. Releasing at zero
// also has to stay at zero: after the two extra releases, two granted queries give exactly 2.
TEST(cKJCOMDllDirector, CountNeverEndsTheDirector) {
    cTestDirector director;
    EXPECT_EQ(director.Release(), 0u);
    EXPECT_EQ(director.RemoveRef(), 0u);

    void* hooks = nullptr;
    ASSERT_TRUE(director.QueryInterface(cIVXFrameWorkHooks::kIID, &hooks));
    EXPECT_EQ(hooks, static_cast<cIVXFrameWorkHooks*>(&director));
    void* base = nullptr;
    ASSERT_TRUE(director.QueryInterface(cIVXUnknown::kIID, &base));
    // The base id is answered with the cIVXCOMDirector part of the object, while the hooks id
    // above yields the cIVXFrameWorkHooks part.
    EXPECT_EQ(base, static_cast<cIVXCOMDirector*>(&director));
    EXPECT_EQ(director.RefCount(), 2u);
    void* untouched = &director;
    EXPECT_FALSE(director.QueryInterface(cIVXCOM::kIID, &untouched));
    EXPECT_EQ(untouched, &director);

    // Both interfaces work on one count: releasing through the hooks takes it from 2 to 1, and
    // releasing through the director takes it to 0.
    EXPECT_EQ(static_cast<cIVXFrameWorkHooks*>(hooks)->Release(), 1u);
    EXPECT_EQ(director.Release(), 0u);
    EXPECT_EQ(director.Release(), 0u);
}

TEST(cKJCOMDllDirector, CanUnloadOnlyWhenNoDirectorOfTheTreeIsHeld) {
    struct Case {
        const char* name;
        int parentRefs;
        int childRefs;
        bool canUnload;
    };
    // The first case also shows that AddDirector leaves no reference behind that would block
    // unloading. The references taken in the loops are not given back, which is harmless as the
    // count does not control a director's lifetime.
    const Case kCases[] = {
        {"nothing held", 0, 0, true},
        {"parent held", 1, 0, false},
        {"child held", 0, 1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cTestDirector parent;
        cTestDirector child;
        parent.AddDirector(&child);
        for (int i = 0; i < c.parentRefs; ++i) {
            parent.AddRef();
        }
        for (int i = 0; i < c.childRefs; ++i) {
            child.AddRef();
        }
        EXPECT_EQ(parent.CanUnloadNow(), c.canUnload);
    }
}

TEST(cKJCOMDllDirector, HooksOfTheBaseDoNothingAndSucceed) {
    cTestDirector director;
    cIVXFrameWorkHooks& hooks = director;
    EXPECT_TRUE(hooks.PreFrameWorkInit());
    EXPECT_TRUE(hooks.PreAppInit());
    EXPECT_TRUE(hooks.PostAppInit());
    EXPECT_TRUE(hooks.PreAppShutdown());
    EXPECT_TRUE(hooks.PostAppShutdown());
    EXPECT_TRUE(hooks.PostSystemServiceShutdown());
    EXPECT_TRUE(hooks.AbortiveQuit());
    EXPECT_TRUE(hooks.OnInstall());
    EXPECT_TRUE(director.OnStart(nullptr));
    EXPECT_TRUE(director.OnUnload());
}

TEST(KJGetCOMDllDirector, TakesTheInstalledFrameworksCOMObject) {
    cVXCOMDirector* director = KJGetCOMDllDirector();
    EXPECT_EQ(director, KJGetCOMDllDirector());
    EXPECT_EQ(director->GetDirectorID(), 0xA3CAD79Au);
    // With no framework installed there is no COM object to take, so the call fails; the failure
    // must not spoil the later attempt.
    EXPECT_FALSE(director->InitializeFrameWork());
    {
        vx::testing::FakeFrameWork framework;
        EXPECT_EQ(VXCOM(), framework.GetCOMObject());
        EXPECT_TRUE(director->InitializeFrameWork());
        EXPECT_EQ(director->FrameWork(), &framework);
    }
    // The COM object went with its framework, and the director forgot it.
    EXPECT_EQ(director->VXCOM(), nullptr);
    EXPECT_EQ(VXCOM(), nullptr);
}
