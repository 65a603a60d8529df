/*
 * Checks the numerics COM director on its own and chained under the module-wide director. The
 * first test asks the director itself for the noise class, by enumeration and by creation; the
 * second reaches the same class through the framework's COM object once the chain is in place.
 * Both use the created object through its interface and release it to a count of zero.
 */
#include "numerics/VXNumericsCOMDirector.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/VXCOM.h"
#include "numerics/VXPerlinNoise.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXRefBalance.h"

using nVXNumerics::cIPerlinNoise;
using nVXNumerics::cPerlinNoise;

TEST(cDllCOMDirector, RegistersThePerlinNoiseClass) {
    nVXNumerics::cDllCOMDirector* director = GetKJNumericsCOMDllDirector();
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(director, GetKJNumericsCOMDllDirector());
    EXPECT_EQ(director->GetDirectorID(), 0xFD21F3F0u);

    std::vector<uint32_t> classes;
    director->EnumClassObjects(
        [](uint32_t clsid, uint32_t, void* context) {
            static_cast<std::vector<uint32_t>*>(context)->push_back(clsid);
        },
        &classes);
    EXPECT_EQ(classes, std::vector<uint32_t>{0x9D332114u});

    void* out = nullptr;
    ASSERT_TRUE(director->GetClassObject(cPerlinNoise::kCLSID, cIPerlinNoise::kIID, &out));
    cIPerlinNoise* noise = static_cast<cIPerlinNoise*>(out);
    // A granted request hands over exactly one reference, so the single Release below must return
    // 0.
    EXPECT_EQ(vx::testing::CurrentRefs(noise), 1u);
    noise->Init(2, 5);
    EXPECT_TRUE(noise->IsInitialized(2));
    EXPECT_EQ(noise->Release(), 0u);

    // A refused interface destroys the new object again (the leak check would see it otherwise).
    void* untouched = &out;
    void* refused = untouched;
    EXPECT_FALSE(director->GetClassObject(cPerlinNoise::kCLSID, 0x0BADF00D, &refused));
    // The pointer still holds the address stored before the call: a refused request must leave the
    // out parameter unwritten.
    EXPECT_EQ(refused, untouched);
    EXPECT_FALSE(director->GetClassObject(0x0BADF00D, cIPerlinNoise::kIID, &refused));
}

TEST(cDllCOMDirector, ChainedUnderTheModuleDirectorItsClassIsCreatableThroughVXCOM) {
    vx::testing::FakeFrameWork framework;
    // The static initialiser runs the comma expression once per process, so repeating the test in
    // one run does not add the director a second time.
    static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetKJNumericsCOMDllDirector()), true);
    (void)sChained;
    ASSERT_TRUE(framework.COM().RealInit());
    ASSERT_EQ(VXCOM(), &framework.COM());

    void* out = nullptr;
    ASSERT_TRUE(VXCOM()->GetClassObject(VXCOM_nVXNumerics_cPerlinNoiseCLSID(), cIPerlinNoise::kIID, &out));
    cIPerlinNoise* noise = static_cast<cIPerlinNoise*>(out);
    noise->Init(1, 0xFFFFFFFF);
    EXPECT_TRUE(noise->IsInitialized(1));
    EXPECT_FALSE(noise->IsInitialized(2));
    EXPECT_EQ(noise->Noise1(4, 0.0f), 0.0f);
    EXPECT_EQ(noise->Release(), 0u);
    framework.COM().RealShutdown();
}
