#include "framework/KJSystemService.h"

#include <gtest/gtest.h>

namespace {

class cTrackedService : public cKJSystemService {
public:
    cTrackedService(int* destroyed) : cKJSystemService(0x1234, 0), mDestroyed(destroyed) {}
    ~cTrackedService() override { ++*mDestroyed; }

private:
    int* mDestroyed;
};

} // namespace

TEST(cKJSystemService, TickPriorityFollowsThePriorityUnlessGiven) {
    cKJSystemService* banded = new cKJSystemService(0xAB, -3000000);
    cKJSystemService* ticked = new cKJSystemService(0xCD, 5, 7);
    EXPECT_EQ(banded->GetServiceID(), 0xABu);
    EXPECT_EQ(banded->GetServicePriority(), -3000000);
    EXPECT_EQ(banded->GetServiceTickPriority(), -3000000);
    EXPECT_EQ(ticked->GetServicePriority(), 5);
    EXPECT_EQ(ticked->GetServiceTickPriority(), 7);
    ticked->SetServiceID(0xEF);
    EXPECT_EQ(ticked->GetServiceID(), 0xEFu);
    banded->Release();
    ticked->Release();
}

TEST(cKJSystemService, DefaultsSucceedAndStartNotRunning) {
    cKJSystemService* service = new cKJSystemService(1, 0);
    EXPECT_FALSE(service->IsServiceRunning());
    EXPECT_TRUE(service->Init());
    EXPECT_TRUE(service->Shutdown());
    EXPECT_TRUE(service->OnTick(0));
    EXPECT_TRUE(service->OnIdle(1));
    // Init does not set the flag; the framework does.
    EXPECT_FALSE(service->IsServiceRunning());
    service->SetServiceRunning(true);
    EXPECT_TRUE(service->IsServiceRunning());
    service->Release();
}

TEST(cKJSystemService, AnswersItsInterfaceAndTheCountsSubObject) {
    int destroyed = 0;
    auto* service = new cTrackedService(&destroyed);
    void* asService = nullptr;
    void* asBase = nullptr;
    ASSERT_TRUE(service->QueryInterface(cIVXSystemService::kIID, &asService));
    ASSERT_TRUE(service->QueryInterface(cIVXUnknown::kIID, &asBase));
    EXPECT_EQ(asService, static_cast<cIVXSystemService*>(service));
    EXPECT_EQ(asBase, static_cast<cIVXUnknown*>(static_cast<cKJUnknownMT*>(service)));
    EXPECT_NE(asBase, asService);
    void* untouched = &destroyed;
    EXPECT_FALSE(service->QueryInterface(0x4241330D, &untouched));
    EXPECT_EQ(untouched, &destroyed);

    EXPECT_EQ(static_cast<cIVXSystemService*>(asService)->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(static_cast<cIVXUnknown*>(asBase)->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}
