#include "framework/KJSysServPtr.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "framework/KJSystemService.h"
#include "testing/VXFakeFrameWork.h"

namespace {

constexpr uint32_t kNetIID = 0x223B8812;
constexpr uint32_t kNetManagerId = 0x654383C9;
constexpr uint32_t kTLSManagerId = 0x2C805C54;
constexpr uint32_t kSoundId = 0x1AF85BFB;

class cINet : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = kNetIID;
    virtual uint32_t Which() = 0;

protected:
    ~cINet() = default;
};

class cNetService : public cKJSystemService, public cINet {
public:
    explicit cNetService(uint32_t serviceId) : cKJSystemService(serviceId, 0) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cINet::kIID) {
            *out = static_cast<cINet*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }
    uint32_t Which() override { return GetServiceID(); }
};

// While armed its Release throws after counting; the holder must swallow that.
class cThrowingService : public cNetService {
public:
    cThrowingService() : cNetService(0x5EE5) {}
    uint32_t Release() override {
        const bool armed = mArmed;
        const uint32_t remaining = cNetService::Release();
        if (armed) {
            throw std::runtime_error("release failed");
        }
        return remaining;
    }
    bool mArmed = true;
};

using NetManagerPtr = cKJSysServPtr<cINet, kNetIID, kNetManagerId>;
using TLSManagerPtr = cKJSysServPtr<cINet, kNetIID, kTLSManagerId>;

template <typename Service> Service* Register(vx::testing::FakeFrameWork& framework, Service* service) {
    framework.AddSystemService(service);
    return service;
}

} // namespace

TEST(cKJSysServPtr, EmptyWithoutFramework) {
    NetManagerPtr holder;
    EXPECT_EQ(static_cast<cINet*>(holder), nullptr);
}

TEST(cKJSysServPtr, FindsTheServiceUnderItsOwnServiceId) {
    vx::testing::FakeFrameWork framework;
    cNetService* net = Register(framework, new cNetService(kNetManagerId));
    cNetService* tls = Register(framework, new cNetService(kTLSManagerId));
    Register(framework, new cKJSystemService(0x09B69C4E, 0));
    EXPECT_EQ(net->RefCount(), 1u);
    {
        NetManagerPtr netHolder;
        TLSManagerPtr tlsHolder;
        ASSERT_NE(static_cast<cINet*>(netHolder), nullptr);
        ASSERT_NE(static_cast<cINet*>(tlsHolder), nullptr);
        EXPECT_EQ(netHolder->Which(), kNetManagerId);
        EXPECT_EQ(tlsHolder->Which(), kTLSManagerId);
        EXPECT_EQ(net->RefCount(), 2u);
        EXPECT_EQ(tls->RefCount(), 2u);

        cKJSysServPtr<cINet, kNetIID, kSoundId> nobody;
        EXPECT_EQ(static_cast<cINet*>(nobody), nullptr);
        // The service exists but does not speak the interface.
        cKJSysServPtr<cINet, kNetIID, 0x09B69C4E> refused;
        EXPECT_EQ(static_cast<cINet*>(refused), nullptr);
    }
    EXPECT_EQ(net->RefCount(), 1u);
    EXPECT_EQ(tls->RefCount(), 1u);
}

TEST(cKJSysServPtr, DestructionSwallowsAThrowingRelease) {
    vx::testing::FakeFrameWork framework;
    cThrowingService* service = Register(framework, new cThrowingService());
    using ThrowingPtr = cKJSysServPtr<cINet, kNetIID, 0x5EE5>;
    EXPECT_NO_THROW({ ThrowingPtr holder; });
    // The release itself did its work before it threw.
    EXPECT_EQ(service->RefCount(), 1u);
    service->mArmed = false;
}
