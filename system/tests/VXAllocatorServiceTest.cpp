/*
 * Checks how callers find the allocator service and how cVXAllocatorService behaves.
 * KJGetAllocatorService asks the framework's services first and, if none answers, returns one
 * fallback object that stays the same throughout. It hands out a plain pointer without adding a
 * reference, so a caller must not release it. The tests register a service with a fake framework,
 * look it up, shut it down or remove it, and watch the lookup change.
 */
#include "system/VXAllocatorService.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXRefBalance.h"

namespace {

// Gives the tests one interface pointer to compare with the lookup's result. An object with
// several bases can have a different address for each, and the parameter type also lets a
// cKJAutoRefCount holder convert to the raw pointer first.
cIVXAllocatorService* AsAllocator(cVXAllocatorService* service) {
    return static_cast<cIVXAllocatorService*>(service);
}

TEST(VXAllocatorService, FallbackServesWhenNoFrameworkServiceAnswers) {
    ASSERT_EQ(KJGetFramework(), nullptr);
    cIVXAllocatorService* fallback = KJGetAllocatorService();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(KJGetAllocatorService(), fallback);
    EXPECT_TRUE(vx::testing::RefsBalanced(fallback, [] { KJGetAllocatorService(); }));

    vx::testing::FakeFrameWork framework;
    // A framework is present now but has no allocator service, and the lookup must still end at
    // the fallback.
    EXPECT_EQ(KJGetAllocatorService(), fallback);
}

TEST(VXAllocatorService, RegisteredServiceIsFoundWithoutAReference) {
    cIVXAllocatorService* fallback = KJGetAllocatorService();
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cVXAllocatorService> service(new cVXAllocatorService());
    ASSERT_TRUE(framework.AddSystemService(service));
    EXPECT_EQ(KJGetAllocatorService(), AsAllocator(service));
    EXPECT_TRUE(vx::testing::RefsBalanced(AsAllocator(service), [] { KJGetAllocatorService(); }));

    framework.RemoveSystemService(service);
    // The lookup follows the current registration: once the service is removed, the same fallback
    // as before is returned.
    EXPECT_EQ(KJGetAllocatorService(), fallback);
}

TEST(VXAllocatorService, IdentityAndInterfaces) {
    cKJAutoRefCount<cVXAllocatorService> service(new cVXAllocatorService());
    // The service ID is not the interface ID 0x3AE4BEAB in the table below; the two are separate
    // numbers and must not be swapped.
    EXPECT_EQ(service->GetServiceID(), 0x3AE4BEA3u);
    EXPECT_EQ(service->GetServicePriority(), 9000000);
    EXPECT_EQ(service->GetServiceTickPriority(), 9000000);
    struct Case {
        const char* name;
        uint32_t iid;
        bool answers;
    };
    const Case kCases[] = {
        {"allocator service", 0x3AE4BEAB, true},
        {"system service", 0x287FB697, true},
        {"base", 1, true},
        {"plain allocator", 0x3AE4BEAA, false},
        {"other", 2, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh holder for each case starts out null, so a refused interface leaves it null.
        // After a successful query it owns the reference received and releases it at the end of
        // the round.
        cKJAutoRefCount<cIVXUnknown> answer;
        EXPECT_EQ(service->QueryInterface(c.iid, answer.AsPPVoidParam()), c.answers);
        EXPECT_EQ(answer != nullptr, c.answers);
    }
}

TEST(VXAllocatorService, BlocksMoveFreelyBetweenServices) {
    vx::testing::FakeFrameWork framework;
    cIVXAllocatorService* fallback = KJGetAllocatorService();
    cKJAutoRefCount<cVXAllocatorService> service(new cVXAllocatorService());
    ASSERT_TRUE(framework.AddSystemService(service));

    // The block is allocated by the fallback but grown and freed by the service, and further down
    // the reverse. This works only if both use the same heap, which lets callers keep their blocks
    // when the registered service changes.
    void* block = fallback->Allocate(16);
    ASSERT_NE(block, nullptr);
    // Sixteen bytes are the 15 characters and the terminator, which fill the block exactly.
    std::memcpy(block, "0123456789abcde", 16);
    void* grown = service->Reallocate(block, 4096);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "0123456789abcde", 16), 0);
    service->Deallocate(grown);
    fallback->Deallocate(service->Allocate(8));
    service->Deallocate(nullptr);
    framework.RemoveSystemService(service);
}

TEST(VXAllocatorService, ShutDownServiceRefusesItsInterfaceUntilStartedAgain) {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cVXAllocatorService> service(new cVXAllocatorService());
    ASSERT_TRUE(framework.AddSystemService(service));
    ASSERT_TRUE(service->Init());
    ASSERT_TRUE(service->Shutdown());

    // An address that cannot be a valid answer serves as a marker: a refused query must leave the
    // output as it was, not set it to null.
    void* untouched = &framework;
    void* out = untouched;
    EXPECT_FALSE(service->QueryInterface(cIVXAllocatorService::kIID, &out));
    EXPECT_EQ(out, untouched);
    // The service is still registered but refuses its allocator interface, so the lookup passes
    // over it. It goes on answering as a system service, and Init makes it available to the lookup
    // again.
    EXPECT_NE(KJGetAllocatorService(), AsAllocator(service));
    cKJAutoRefCount<cIVXSystemService> asService;
    EXPECT_TRUE(service->QueryInterface(cIVXSystemService::kIID, asService.AsPPVoidParam()));

    ASSERT_TRUE(service->Init());
    EXPECT_EQ(KJGetAllocatorService(), AsAllocator(service));
    framework.RemoveSystemService(service);
}

TEST(VXAllocatorService, FallbackOutlivesTheHoldersOfCallers) {
    // The holder below drops its reference at the closing brace. The fallback must survive that,
    // keep its address and go on serving blocks.
    cIVXAllocatorService* fallback = KJGetAllocatorService();
    { cKJAutoRefCount<cIVXAllocatorService> held(fallback); }
    void* block = fallback->Allocate(32);
    ASSERT_NE(block, nullptr);
    fallback->Deallocate(block);
    EXPECT_EQ(KJGetAllocatorService(), fallback);
}

} // namespace
