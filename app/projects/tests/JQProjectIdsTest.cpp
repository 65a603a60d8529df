/*
 * Checks how ids are drawn from a GUID source and how the project factory, the key filter and the
 * COM director answer callers. The first two tests hold a FixedGuids object while they draw, so
 * the outcome is a known number or a known refusal; the third draws without one and can check only
 * shape and difference. The factory and filter tests drive fresh objects through their interfaces.
 * The director test depends on an order: chain the director, start COM, call OnStart, then look
 * the service up.
 */
#include "app/projects/JQProjectIds.h"

#include <gtest/gtest.h>

#include "app/projects/JQProject.h"
#include "app/projects/JQProjectFactory.h"
#include "app/projects/JQProjectsCOMDirector.h"
#include "app/projects/tests/JQProjectTestSupport.h"
#include "framework/VXCOM.h"

namespace {

using nJQProjectTest::FixedGuids;

// Reports failure without touching the 16 bytes; handed to FixedGuids, it makes the id functions
// meet a source that gives nothing.
bool FailingGuid(uint8_t (&)[16]) {
    return false;
}

TEST(ProjectIds, FixedGuidBytesGiveFixedIds) {
    FixedGuids fixed;
    cQVLID id;
    ASSERT_TRUE(nPendra::CreateQVLID(id));
    // The words are the bytes 00 to 0f taken four at a time, lowest byte first: 00 01 02 03
    // becomes 0x03020100.
    EXPECT_EQ(id.Word(0), 0x03020100u);
    EXPECT_EQ(id.Word(1), 0x07060504u);
    EXPECT_EQ(id.Word(2), 0x0b0a0908u);
    EXPECT_EQ(id.Word(3), 0x0f0e0d0cu);
    uint32_t number = 0;
    ASSERT_TRUE(nPendra::CreateUintGUID(&number));
    EXPECT_EQ(number, 0xa97aff4du);
    EXPECT_FALSE(nPendra::CreateUintGUID(nullptr));

    nPendra::cJQProject project;
    EXPECT_EQ(project.HashGroup(), 0u);
    EXPECT_STREQ(project.HashPrefix().Data(), "");
    project.CreateHashValues();
    // The prefix is the group written out: "##", the group in lower-case hex with 0x, then "!".
    // Before CreateHashValues the group is 0 and the prefix empty.
    EXPECT_EQ(project.HashGroup(), 0x7fed2a70u);
    EXPECT_STREQ(project.HashPrefix().Data(), "##0x7fed2a70!");
}

TEST(ProjectIds, AFailingSourceWritesNothing) {
    FixedGuids failing(FailingGuid);
    // A 7 that survives shows that the refused call left the caller's variable alone instead of
    // setting it to 0.
    uint32_t number = 7;
    EXPECT_FALSE(nPendra::CreateUintGUID(&number));
    EXPECT_EQ(number, 7u);
    const uint32_t words[4] = {1, 2, 3, 4};
    cQVLID id(words);
    EXPECT_FALSE(nPendra::CreateQVLID(id));
    EXPECT_EQ(id, cQVLID(words));
}

TEST(ProjectIds, RealGuidsGiveDistinctHashGroups) {
    nPendra::cJQProject project;
    project.CreateHashValues();
    const uint32_t first = project.HashGroup();
    const std::string firstPrefix = project.HashPrefix().Data();
    project.CreateHashValues();
    const uint32_t second = project.HashGroup();
    EXPECT_NE(first, second);
    for (uint32_t group : {first, second}) {
        EXPECT_EQ(group & 0xFF000000u, 0x7F000000u) << std::hex << group;
    }
    // Two "#", 0x with eight hex digits, and "!" make 2 + 10 + 1 = 13 characters.
    EXPECT_EQ(firstPrefix.size(), 13u);
    EXPECT_EQ(firstPrefix.rfind("##0x7f", 0), 0u) << firstPrefix;
    EXPECT_EQ(firstPrefix.back(), '!');
    uint32_t a = 0;
    uint32_t b = 0;
    ASSERT_TRUE(nPendra::CreateUintGUID(&a));
    ASSERT_TRUE(nPendra::CreateUintGUID(&b));
    EXPECT_NE(a, b);
}

TEST(ProjectFactory, MakesPlainProjectsAndRefusesOtherTypes) {
    cKJAutoRefCount<nPendra::cJQProjectFactory> factory(new nPendra::cJQProjectFactory());
    cKJAutoRefCount<cIVXPersistResourceFactory> asFactory;
    EXPECT_TRUE(factory->QueryInterface(cIVXPersistResourceFactory::kIID, asFactory.AsPPVoidParam()));

    cKJAutoRefCount<nPendra::cIJQProject> project;
    ASSERT_TRUE(factory->CreateInstance(nPendra::kProjectTypePlain, nPendra::cIJQProject::kIID,
                                        project.AsPPVoidParam(), 0, nullptr));
    EXPECT_EQ(project->GetRefCount(), 1u);
    EXPECT_EQ(project->GetType(), nPendra::kProjectTypePlain);
    EXPECT_EQ(project->Export(), -1);
    EXPECT_EQ(project->Import(), -1);
    EXPECT_EQ(project->Package(), -1);
    project->SetupPreview();
    cKJAutoRefCount<cIVXPersistResource> resource;
    EXPECT_TRUE(project->QueryInterface(cIVXPersistResource::kIID, resource.AsPPVoidParam()));

    struct Case {
        const char* name;
        uint32_t type;
        uint32_t iid;
    };
    const Case refused[] = {
        {"type 0", 0, nPendra::cIJQProject::kIID},
        {"a type that is no project kind", 0x4C158081, nPendra::cIJQProject::kIID},
        {"an interface projects do not answer", nPendra::kProjectTypePlain, 0x12345678},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // The value 1 is a marker that is never dereferenced: a refusal must leave the out pointer
        // as it was, not even set it to null.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_FALSE(factory->CreateInstance(c.type, c.iid, &out, 0, nullptr));
        EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
    }
}

TEST(ProjectFilter, IncludesTheSevenProjectTypesOnly) {
    cKJAutoRefCount<nPendra::cProjectFilter> filter(new nPendra::cProjectFilter());
    cKJAutoRefCount<cIVXPersistResourceKeyFilter> asFilter;
    EXPECT_TRUE(filter->QueryInterface(cIVXPersistResourceKeyFilter::kIID, asFilter.AsPPVoidParam()));
    for (uint32_t type : nPendra::kProjectTypes) {
        EXPECT_TRUE(filter->IsKeyIncluded(cVXPersistResourceKey(type, 0x12345678, 0xFFFFFFFF, 9)))
            << std::hex << type;
    }
    // The other three parts of the key differ from those in the loop, so the type alone decides.
    EXPECT_TRUE(filter->IsKeyIncluded(cVXPersistResourceKey(0x6cc631bf, 0, 0, 0)));
    EXPECT_FALSE(filter->IsKeyIncluded(cVXPersistResourceKey(0, 0x6CA3A629, 1, 0)));
    EXPECT_FALSE(filter->IsKeyIncluded(cVXPersistResourceKey(0xECA3A0A5, 0x6CA3A629, 1, 0)));
}

TEST(ProjectsDirector, RegistersTheProjectAndTheProjectSystem) {
    vx::testing::FakeFrameWork framework;
    // A function-local static runs its initializer once, so repeating this test in one process
    // does not chain the director twice.
    static const bool sChained =
        (KJGetCOMDllDirector()->AddDirector(nPendra::GetJQProjectsCOMDirector()), true);
    (void)sChained;
    ASSERT_TRUE(framework.COM().RealInit());
    cKJAutoRefCount<nPendra::cIJQProject> project;
    ASSERT_TRUE(VXCOM()->GetClassObject(0xECA3A0A8, nPendra::cIJQProject::kIID, project.AsPPVoidParam()));
    EXPECT_EQ(project->GetRefCount(), 1u);
    EXPECT_STREQ(project->Name(), "");

    ASSERT_TRUE(nPendra::GetJQProjectsCOMDirector()->OnStart(VXCOM()));
    cKJAutoRefCount<nPendra::cIJQProjectSystem> system;
    ASSERT_TRUE(
        framework.GetSystemService(0x0CA398CA, nPendra::cIJQProjectSystem::kIID, system.AsPPVoidParam()));
    cKJAutoRefCount<cIVXSystemService> service;
    ASSERT_TRUE(system->QueryInterface(cIVXSystemService::kIID, service.AsPPVoidParam()));
    EXPECT_EQ(service->GetServiceID(), 0x0CA398CAu);
    EXPECT_EQ(service->GetServicePriority(), -3000000);
    // The service leaves the framework before COM shuts down, the reverse of the order in which
    // they came up.
    framework.RemoveSystemService(service);
    framework.COM().RealShutdown();
}

} // namespace
