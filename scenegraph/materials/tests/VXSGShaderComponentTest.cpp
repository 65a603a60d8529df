/*
 * Tests reference counting, hashing, equality and registration of shader components, using
 * hand-made controllers and a hand-made shader. New components start without references, so a test
 * adds its own or leaves that to a holder; a controller must then be validated before its hash
 * means anything, and it is registered after that. The registry tests follow components from
 * registration through sharing to the last release, watching reference counts, the registry's size
 * and the shared list of destroyed objects. They run with a test material manager, because the
 * release of a registered component has to reach the registry again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "numerics/VXNumericsHash.h"
#include "scenegraph/materials/VXSGShaderComponent.h"
#include "scenegraph/materials/VXSGShaderComponentRegistry.h"
#include "scenegraph/materials/tests/VXSGMaterialsTestSystem.h"

using namespace nVXSceneGraph;

namespace {

// An interface id is enough for an interface here: QueryInterface answers it and the hash mixes it
// in. Its twin below differs in the id, so two controllers can share a state hash and still be of
// different kinds.
class cIFakeDepthOffset : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kFFDepthOffset;
};

class cIFakeRenderTarget : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kApplyRenderTarget;
};

// What the fakes write when they go.
std::vector<const void*> gDestroyed;

// A controller whose state hash and configuration are set apart, so that a hash collision between
// different configurations can be made.
template <typename I> class cFakeController : public cShaderControllerT<I> {
public:
    // The pairs (5, 1) and (5, 2) collide in the hash but differ in configuration; (5, 1) and (6,
    // 1) differ in the hash alone.
    cFakeController(uint32_t stateHash, int config) : mStateHash(stateHash), mConfig(config) {}
    ~cFakeController() override { gDestroyed.push_back(this); }

    // Counts how often an equality test gets as far as the configuration, which shows whether an
    // earlier check settled the answer. It is mutable because the comparison is const.
    mutable int comparisons = 0;

protected:
    uint32_t HashState() const override { return mStateHash; }
    bool IsEqualToT(const I* other) const override {
        ++comparisons;
        // The downcast is valid only for an object of this same class. It relies on the interface
        // having been checked before this call, and on each fake interface having one implementing
        // class here.
        return static_cast<const cFakeController*>(other)->mConfig == mConfig;
    }

private:
    uint32_t mStateHash;
    int mConfig;
};

using cDepthController = cFakeController<cIFakeDepthOffset>;
using cTargetController = cFakeController<cIFakeRenderTarget>;

// Spells out the holder's conversion to a plain pointer, for places such as casts and tables of
// pointers. The result carries no reference, so the holder must outlive its use.
template <typename T> T* Ptr(const cKJAutoRefCount<T>& holder) {
    return holder;
}

// The count of a component: one more reference and back.
uint32_t Count(cIVXUnknown* object) {
    // The caller must already hold a reference. With none, the Release below would bring the count
    // back to 0 and destroy the object being measured.
    object->AddRef();
    return object->Release();
}

// A shader with a settable hash, equal to any shader of the same hash.
class cFakeShader : public cShaderComponentT<cIShader> {
public:
    explicit cFakeShader(uint32_t hash) : mHash(hash) {}
    ~cFakeShader() override { gDestroyed.push_back(this); }

    bool QueryInterface(uint32_t iid, void** out) override {
        // These two ids hand out the pointer without an AddRef, so whoever asks for them must not
        // release the result. Other ids go to the base class.
        if (out != nullptr && (iid == kShaderImplementationID || iid == kRegistryImplementationID)) {
            *out = static_cast<cIShader*>(this);
            return true;
        }
        return cShaderComponentT::QueryInterface(iid, out);
    }
    uint32_t Hash() const override { return mHash; }
    bool IsEqualTo(const cIShaderComponent* other) const override {
        void* same = nullptr;
        // A component that refuses the implementation id is unequal whatever its hash. The id adds
        // no reference, so nothing has to be released afterwards; `other` must not be null.
        return const_cast<cIShaderComponent*>(other)->QueryInterface(kShaderImplementationID, &same) &&
               other->Hash() == mHash;
    }
    bool Initialize(nVXGraphic4::cIDevice*, const cShaderInitData&, const cValidationVertexBuffers&,
                    const cRenderShaderContext&, bool) override {
        return true;
    }
    const tShaderInfo* ShaderInfo() const override { return &mInfo; }
    bool SupportsRenderShaderContext(const cRenderShaderContext&, const cRenderShaderContext&,
                                     const cValidationVertexBuffers&, nVXGraphic4::cIDevice*) const override {
        return false;
    }
    void RenderPart(cRenderContext*, const cGeomPartRenderInfo&) const override {}
    void PrintDebugInfo(cIVXOStream*, uint32_t) const override {}

private:
    uint32_t mHash;
    tShaderInfo mInfo;
};

bool Validate(cIShaderController* controller) {
    // No device is needed for the fakes. A controller's hash stays 0 until this has run, so tests
    // call it before they compare hashes or register.
    return controller->InitDeviceResourcesAndValidate(nullptr, cRenderShaderContext(), true, false);
}

// Runs `body` with the test material manager reachable, in a child process of its own.
void ExpectWithManager(const std::function<void(vx::testing::cTestMaterialManager&)>& body) {
    nVXSGMaterialsTest::ExpectWithSystem([&](nVXSGMaterialsTest::cMaterialsSystem& system) {
        // Starts the list afresh, so that a body can count just the objects that go while it runs.
        gDestroyed.clear();
        body(system.materials);
    });
}

} // namespace

// Walks the ids with one controller and checks the answer, the reference count and the untouched
// output of a refusal. The controller keeps one reference throughout, so a counted answer shows as
// 2 and an uncounted one as 1.
TEST(SGShaderComponent, QueryInterfaceCountsEveryIdButTheImplementationId) {
    auto* controller = new cDepthController(7, 1);
    controller->AddRef();
    struct Case {
        uint32_t iid;
        bool answered;
        uint32_t countAfter;
    };
    const Case cases[] = {
        {cDepthController::kImplementationID, true, 1},
        {cIShaderController::kIID, true, 2},
        {cIFakeDepthOffset::kIID, true, 2},
        {cIShaderComponent::kIID, true, 2},
        {cIVXUnknown::kIID, true, 2},
        {nShaderControllerIDs::kApplyRenderTargetImpl, false, 1},
        {cIShader::kRegistryImplementationID, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iid);
        // A non-null preset tells a refusal that leaves the output alone from one that clears it.
        void* out = &gDestroyed;
        EXPECT_EQ(controller->QueryInterface(c.iid, &out), c.answered);
        EXPECT_EQ(Count(controller), c.countAfter);
        if (c.answered) {
            EXPECT_NE(out, nullptr);
            // Gives back the reference that the query added, so the next case starts at 1 again.
            // The implementation id added none, and releasing there would destroy the controller
            // too early.
            if (c.countAfter == 2) {
                controller->Release();
            }
        } else {
            EXPECT_EQ(out, static_cast<void*>(&gDestroyed));
        }
        // A null output is refused even for an id that is otherwise answered. A reference leaked
        // here would show in the next case's count or in the final Release.
        EXPECT_FALSE(controller->QueryInterface(c.iid, nullptr));
    }
    EXPECT_EQ(controller->DynamicStateFlags(), 0u);
    EXPECT_FALSE(controller->IsRegistered());
    gDestroyed.clear();
    EXPECT_EQ(controller->Release(), 0u);
    // Only the address is compared; the controller is already gone and must not be dereferenced.
    EXPECT_EQ(gDestroyed, std::vector<const void*>{controller});
}

TEST(SGShaderComponent, HashIsZeroUntilValidatedThenMixesInterfaceAndState) {
    cKJAutoRefCount<cDepthController> controller(new cDepthController(0x1234, 1));
    EXPECT_EQ(controller->Hash(), 0u);
    ASSERT_TRUE(Validate(controller));
    // The hashed interface id fills the upper 32 bits and the hashed state the lower 32; the
    // 64-bit key is then hashed once more down to 32 bits.
    const uint64_t key = uint64_t{nVXNumerics::Hash32(uint32_t{cIFakeDepthOffset::kIID})} << 32 |
                         nVXNumerics::Hash32(uint32_t{0x1234});
    EXPECT_EQ(controller->Hash(), nVXNumerics::Hash32(key));
    EXPECT_NE(controller->Hash(), 0u);
}

// Checks both the answer and how far the comparison went. The order matters for cost and for
// correctness: the configuration may be compared only once interface and hash agree.
TEST(SGShaderComponent, EqualityNeedsTheSameInterfaceHashAndConfiguration) {
    cKJAutoRefCount<cDepthController> a(new cDepthController(5, 1));
    cKJAutoRefCount<cDepthController> sameConfig(new cDepthController(5, 1));
    cKJAutoRefCount<cDepthController> collision(new cDepthController(5, 2));
    cKJAutoRefCount<cDepthController> otherHash(new cDepthController(6, 1));
    cKJAutoRefCount<cTargetController> otherInterface(new cTargetController(5, 1));

    // Before validation every hash is 0: only the interface check keeps the two kinds apart.
    EXPECT_FALSE(a->IsEqualTo(otherInterface));
    EXPECT_FALSE(otherInterface->IsEqualTo(a));
    // The holders are of two unrelated controller types, so each pointer is cast to the common
    // base to fit into one list.
    for (cIShaderController* c : {static_cast<cIShaderController*>(Ptr(a)), static_cast<cIShaderController*>(
                                      Ptr(sameConfig)), static_cast<cIShaderController*>(Ptr(collision)),
                                  static_cast<cIShaderController*>(Ptr(otherHash)),
                                  static_cast<cIShaderController*>(Ptr(otherInterface))}) {
        ASSERT_TRUE(Validate(c));
    }
    struct Case {
        const char* what;
        const cIShaderComponent* other;
        bool equal;
        // Expected calls of IsEqualToT: 0 when identity, null, the interface or the hash decides,
        // 1 when the configuration has to. The collision (5, 2) therefore costs one call, and (6,
        // 1) none.
        int comparisons;
    };
    const Case cases[] = {
        {"itself", Ptr(a), true, 0},
        {"equal configuration", Ptr(sameConfig), true, 1},
        {"same hash, other configuration", Ptr(collision), false, 1},
        {"other hash", Ptr(otherHash), false, 0},
        {"other interface, same state hash", Ptr(otherInterface), false, 0},
        {"nothing", nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->comparisons = 0;
        EXPECT_EQ(a->IsEqualTo(c.other), c.equal);
        EXPECT_EQ(a->comparisons, c.comparisons);
    }
    EXPECT_FALSE(otherInterface->IsEqualTo(a));
    // The holder's reference is the only one left, so the interface queries made while comparing
    // have kept none.
    EXPECT_EQ(Count(a), 1u);
}

// Takes three equal controllers through sharing, refusal and removal. What is tested is identity:
// an equal component may use the registered one, but must never remove it.
TEST(SGShaderComponentRegistry, EqualControllersShareTheFirstAndOnlyItLeavesTheRegistry) {
    ExpectWithManager([](vx::testing::cTestMaterialManager& manager) {
        auto* first = new cDepthController(3, 1);
        auto* second = new cDepthController(3, 1);
        first->AddRef();
        second->AddRef();
        ASSERT_TRUE(Validate(first));
        ASSERT_TRUE(Validate(second));

        void* out1 = nullptr;
        void* out2 = nullptr;
        ASSERT_TRUE(manager.RegisterShaderComponent(first, cIShaderController::kIID, &out1));
        ASSERT_TRUE(manager.RegisterShaderComponent(second, cIShaderController::kIID, &out2));
        EXPECT_EQ(out1, static_cast<cIShaderController*>(first));
        EXPECT_EQ(out2, static_cast<cIShaderController*>(first));
        // One reference is the test's own and two came with out1 and out2. The registry adds none,
        // which is why the last user's release can later destroy the component.
        EXPECT_EQ(Count(first), 3u);
        EXPECT_EQ(Count(second), 1u);
        EXPECT_TRUE(first->IsRegistered());
        EXPECT_FALSE(second->IsRegistered());
        EXPECT_EQ(manager.registry.NumComponents(), 1u);

        // The copy that was not adopted goes without a word to the registry.
        EXPECT_EQ(second->Release(), 0u);
        EXPECT_EQ(manager.unregisterCalls, 0);
        EXPECT_EQ(manager.registry.NumComponents(), 1u);

        // Asked for an interface it does not answer, the registry refuses and leaves `out` alone.
        void* refused = &manager;
        auto* third = new cDepthController(3, 1);
        third->AddRef();
        ASSERT_TRUE(Validate(third));
        // The third controller equals the registered one, so the query goes to the first, which is
        // no shader. The count of 3 below shows that the failed attempt left no reference behind.
        EXPECT_FALSE(manager.RegisterShaderComponent(third, cIShader::kIID, &refused));
        EXPECT_EQ(refused, static_cast<void*>(&manager));
        EXPECT_EQ(Count(first), 3u);

        // Unregistering an equal component leaves the stored one.
        manager.UnregisterShaderComponent(third);
        EXPECT_EQ(manager.registry.NumComponents(), 1u);

        static_cast<cIShaderController*>(out1)->Release();
        static_cast<cIShaderController*>(out2)->Release();
        // Both handed-out references must be gone first. This release then brings the count to 0,
        // and the dying controller takes its own entry out of the registry.
        EXPECT_EQ(first->Release(), 0u);
        EXPECT_EQ(manager.registry.NumComponents(), 0u);

        // An equal component registered after the first went is a fresh entry.
        void* out3 = nullptr;
        ASSERT_TRUE(manager.RegisterShaderComponent(third, cIFakeDepthOffset::kIID, &out3));
        EXPECT_EQ(out3, static_cast<cIFakeDepthOffset*>(third));
        EXPECT_TRUE(third->IsRegistered());
        static_cast<cIFakeDepthOffset*>(out3)->Release();
        EXPECT_EQ(third->Release(), 0u);
        EXPECT_EQ(manager.registry.NumComponents(), 0u);
    });
}

TEST(SGShaderComponentRegistry, ShadersAndControllersWithEqualHashesLiveApart) {
    ExpectWithManager([](vx::testing::cTestMaterialManager& manager) {
        cKJAutoRefCount<cDepthController> controller(new cDepthController(9, 1));
        ASSERT_TRUE(Validate(controller));
        // The shader borrows the controller's finished hash, so validation has to come first;
        // before it the hash would be 0.
        cKJAutoRefCount<cFakeShader> shader(new cFakeShader(controller->Hash()));
        cKJAutoRefCount<cFakeShader> twin(new cFakeShader(controller->Hash()));

        cKJAutoRefCount<cIShaderController> usedController;
        cKJAutoRefCount<cIShader> usedShader;
        cKJAutoRefCount<cIShader> usedTwin;
        ASSERT_TRUE(manager.RegisterShaderComponent(controller, cIShaderController::kIID,
                                                    usedController.AsPPVoidParam()));
        ASSERT_TRUE(manager.RegisterShaderComponent(shader, cIShader::kIID, usedShader.AsPPVoidParam()));
        ASSERT_TRUE(manager.RegisterShaderComponent(twin, cIShader::kIID, usedTwin.AsPPVoidParam()));
        EXPECT_EQ(Ptr(usedController), static_cast<cIShaderController*>(Ptr(controller)));
        EXPECT_EQ(Ptr(usedShader), static_cast<cIShader*>(Ptr(shader)));
        // The twin has the same hash and is a fake shader as well, so it counts as equal and the
        // first shader is handed out for it.
        EXPECT_EQ(Ptr(usedTwin), static_cast<cIShader*>(Ptr(shader)));
        EXPECT_EQ(manager.registry.NumShaders(), 1u);
        EXPECT_EQ(manager.registry.NumComponents(), 1u);

        std::vector<cIShader*> listed;
        for (auto shaders = manager.Shaders(); !shaders.AtEnd(); shaders.Next()) {
            listed.push_back(shaders.Current());
        }
        EXPECT_EQ(listed, std::vector<cIShader*>{Ptr(shader)});
        // Empties the registry and resets the registered flags while the holders still keep the
        // objects alive; their releases come after this, when the body ends.
        manager.registry.Clear(true);
    });
}

// Covers both ways of clearing. With the flags reset, the old components go without calling the
// registry; with the flags kept, they still call it, and must find nothing of theirs.
TEST(SGShaderComponentRegistry, AfterClearingALateReleaseFindsNothingToErase) {
    for (const bool resetFlags : {true, false}) {
        SCOPED_TRACE(resetFlags);
        ExpectWithManager([resetFlags](vx::testing::cTestMaterialManager& manager) {
            auto* controller = new cDepthController(4, 1);
            auto* shader = new cFakeShader(4);
            controller->AddRef();
            shader->AddRef();
            ASSERT_TRUE(Validate(controller));
            void* out = nullptr;
            ASSERT_TRUE(manager.RegisterShaderComponent(controller, cIShaderController::kIID, &out));
            // The test's own reference keeps the component alive, so `out` can be reused for the
            // next registration.
            static_cast<cIShaderController*>(out)->Release();
            ASSERT_TRUE(manager.RegisterShaderComponent(shader, cIShader::kIID, &out));
            static_cast<cIShader*>(out)->Release();

            manager.registry.Clear(resetFlags);
            EXPECT_EQ(manager.registry.NumComponents(), 0u);
            EXPECT_EQ(manager.registry.NumShaders(), 0u);
            EXPECT_EQ(controller->IsRegistered(), !resetFlags);
            EXPECT_EQ(shader->IsRegistered(), !resetFlags);

            // An equal controller registered now is a fresh entry; the late release of the old one must
            // not take it out.
            auto* fresh = new cDepthController(4, 1);
            fresh->AddRef();
            ASSERT_TRUE(Validate(fresh));
            ASSERT_TRUE(manager.RegisterShaderComponent(fresh, cIShaderController::kIID, &out));
            EXPECT_EQ(out, static_cast<cIShaderController*>(fresh));
            static_cast<cIShaderController*>(out)->Release();

            EXPECT_EQ(controller->Release(), 0u);
            EXPECT_EQ(shader->Release(), 0u);
            // With the flags kept, the controller and the shader each make one call, hence 2. The
            // check stands before the release of `fresh`, which is registered too.
            EXPECT_EQ(manager.unregisterCalls, resetFlags ? 0 : 2);
            EXPECT_EQ(manager.registry.NumComponents(), 1u);
            // The two old objects are gone and `fresh` is not, although it equals the old
            // controller.
            EXPECT_EQ(gDestroyed.size(), 2u);
            EXPECT_EQ(fresh->Release(), 0u);
            EXPECT_EQ(manager.registry.NumComponents(), 0u);
        });
    }
}
