#include "framework/VXCOM.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/VXCOMLibrary.h"
#include "framework/VXFrameWork.h"
#include "testing/VXFakeFrameWork.h"
#include "framework/tests/VXTestObjects.h"

using vx::testing::cIProbe;
using vx::testing::CreateProbe;
using vx::testing::cTestDirector;
using vx::testing::LiveTestObjects;
using vx::testing::TakeTag;

namespace {

constexpr uint32_t kModuleClass = 500;
constexpr uint32_t kSharedClass = 600;
constexpr uint32_t kOnlyModuleClass = 800;

// Reports every class with registration number 1, so its classes replace those of earlier libraries.
class cPriorityDirector : public cTestDirector {
public:
    void EnumClassObjects(ClassCallback callback, void* context) override {
        std::pair<ClassCallback, void*> forward(callback, context);
        cTestDirector::EnumClassObjects(
            [](uint32_t clsid, uint32_t, void* inner) {
                auto* target = static_cast<std::pair<ClassCallback, void*>*>(inner);
                target->first(clsid, 1, target->second);
            },
            &forward);
    }
};

class cRefusingDirector : public cTestDirector {
public:
    bool InitializeCOM(cIVXCOM*, const cIVXString&) override { return false; }
};

int sProbeLoads = 0;

cIVXCOMDirector* ProbeLibrary() {
    static cTestDirector sDirector;
    static const bool sFilled = [] {
        sDirector.AddCls(kModuleClass, CreateProbe<'L'>);
        sDirector.AddCls(kSharedClass, CreateProbe<'L'>);
        return true;
    }();
    (void)sFilled;
    ++sProbeLoads;
    return &sDirector;
}

cIVXCOMDirector* SecondLibrary() {
    static cTestDirector sDirector;
    static const bool sFilled = (sDirector.AddCls(kSharedClass, CreateProbe<'M'>), true);
    (void)sFilled;
    return &sDirector;
}

cIVXCOMDirector* NoDirector() {
    return nullptr;
}

cIVXCOMDirector* RefusingLibrary() {
    static cRefusingDirector sDirector;
    return &sDirector;
}

const cVXCOMModuleEntry kModules[] = {
    {"libprobe.so", ProbeLibrary},    {"libsecond.so", SecondLibrary},    {"libnoexport.so", nullptr},
    {"libnodirector.so", NoDirector}, {"librefuses.so", RefusingLibrary},
};

// Classes of the program's own code, reached through the module director.
void RegisterModuleClasses() {
    static cTestDirector sDirector;
    static const bool sAdded = [] {
        sDirector.AddCls(kModuleClass, CreateProbe<'R'>);
        sDirector.AddCls(kOnlyModuleClass, CreateProbe<'R'>);
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        return true;
    }();
    (void)sAdded;
}

char CreatedTag(uint32_t clsid) {
    void* out = nullptr;
    if (!VXCOM()->GetClassObject(clsid, cIProbe::kIID, &out)) {
        return '-';
    }
    return TakeTag(out);
}

std::vector<std::string> LibraryPaths(cIVXCOM& com) {
    std::vector<std::string> paths;
    com.EnumerateLibraries(
        [](cIVXCOMLibrary* library, void* context) {
            cKJString path;
            library->GetPath(path);
            static_cast<std::vector<std::string>*>(context)->push_back(path);
            return true;
        },
        &paths);
    return paths;
}

class VXCOMTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterModuleClasses();
        KJSetCOMModuleTable(kModules, sizeof(kModules) / sizeof(kModules[0]));
        sProbeLoads = 0;
        ASSERT_TRUE(mFramework.COM().RealInit());
        ASSERT_EQ(VXCOM(), &mFramework.COM());
    }
    void TearDown() override {
        KJSetCOMModuleTable(nullptr, 0);
        EXPECT_EQ(LiveTestObjects(), 0);
    }

    bool Add(const char* path) { return mFramework.COM().AddLibrary(cKJString(path)); }

    vx::testing::FakeFrameWork mFramework;
};

} // namespace

TEST_F(VXCOMTest, ClassesComeFromLibrariesThenFrameworkThenDirectors) {
    EXPECT_EQ(CreatedTag(kModuleClass), 'R');
    ASSERT_TRUE(Add("libprobe.so"));
    EXPECT_EQ(CreatedTag(kModuleClass), 'L');
    EXPECT_EQ(CreatedTag(kOnlyModuleClass), 'R');

    for (uint32_t iid : {cIVXFrameWork::kIID, cIVXUnknown::kIID}) {
        void* framework = nullptr;
        ASSERT_TRUE(VXCOM()->GetClassObject(cIVXCOM::kFrameworkCLSID, iid, &framework));
        EXPECT_EQ(framework, static_cast<cIVXFrameWork*>(&mFramework));
    }
    EXPECT_EQ(mFramework.RefCount(), 2u);

    void* untouched = &mFramework;
    EXPECT_FALSE(VXCOM()->GetClassObject(999, cIVXUnknown::kIID, &untouched));
    EXPECT_FALSE(VXCOM()->GetClassObject(cIVXCOM::kFrameworkCLSID, cIProbe::kIID, &untouched));
    EXPECT_EQ(untouched, &mFramework);
}

TEST_F(VXCOMTest, FirstLibraryKeepsAClassUnlessALaterOneRanksHigher) {
    static cPriorityDirector sPriority;
    static const bool sFilled = (sPriority.AddCls(kModuleClass, CreateProbe<'H'>), true);
    (void)sFilled;
    static const cVXCOMModuleEntry kWithPriority[] = {
        {"libprobe.so", ProbeLibrary},
        {"libsecond.so", SecondLibrary},
        {"libpriority.so", [] { return static_cast<cIVXCOMDirector*>(&sPriority); }},
    };
    KJSetCOMModuleTable(kWithPriority, 3);
    ASSERT_TRUE(Add("libprobe.so"));
    ASSERT_TRUE(Add("libsecond.so"));
    ASSERT_TRUE(Add("libpriority.so"));
    EXPECT_EQ(CreatedTag(kSharedClass), 'L');
    EXPECT_EQ(CreatedTag(kModuleClass), 'H');
}

TEST_F(VXCOMTest, AddingALibraryTwiceLoadsItOnce) {
    ASSERT_TRUE(Add("libprobe.so"));
    ASSERT_TRUE(Add("libprobe.so"));
    EXPECT_EQ(sProbeLoads, 1);
    EXPECT_EQ(LibraryPaths(mFramework.COM()), (std::vector<std::string>{"libprobe.so"}));
}

TEST_F(VXCOMTest, LibrariesThatCannotLoadStayInTheSetUnloaded) {
    const char* const kFailing[] = {"libmissing.so", "libnoexport.so", "libnodirector.so", "librefuses.so",
                                    "../libprobe.so"};
    for (const char* path : kFailing) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(Add(path));
    }
    uint32_t count = 0;
    EXPECT_EQ(mFramework.COM().EnumerateLibraries(nullptr, count), 5u);
    cIVXCOMLibrary* libraries[5] = {};
    ASSERT_EQ(mFramework.COM().EnumerateLibraries(libraries, count), 5u);
    for (cIVXCOMLibrary* library : libraries) {
        EXPECT_FALSE(library->IsLoaded());
        EXPECT_EQ(library->GetDirector(), nullptr);
        EXPECT_EQ(library->GetHandle(), nullptr);
        library->Release();
    }
    EXPECT_EQ(CreatedTag(kModuleClass), 'R');
}

TEST_F(VXCOMTest, EnumerationListsLibrariesInPathOrder) {
    ASSERT_TRUE(Add("libsecond.so"));
    ASSERT_TRUE(Add("libprobe.so"));
    EXPECT_FALSE(Add("libmissing.so"));

    uint32_t count = 0;
    EXPECT_EQ(mFramework.COM().EnumerateLibraries(nullptr, count), 3u);
    EXPECT_EQ(count, 3u);
    cIVXCOMLibrary* libraries[5] = {};
    count = 5;
    EXPECT_EQ(mFramework.COM().EnumerateLibraries(libraries, count), 3u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(libraries[3], nullptr);
    for (cIVXCOMLibrary* library : {libraries[0], libraries[1], libraries[2]}) {
        // Each came with a reference of its own; the set keeps the library alive.
        EXPECT_EQ(library->Release(), 0u);
    }
    EXPECT_EQ(LibraryPaths(mFramework.COM()),
              (std::vector<std::string>{"libmissing.so", "libprobe.so", "libsecond.so"}));

    int calls = 0;
    mFramework.COM().EnumerateLibraries(
        [](cIVXCOMLibrary*, void* context) {
            ++*static_cast<int*>(context);
            return false;
        },
        &calls);
    EXPECT_EQ(calls, 1);
    mFramework.COM().EnumerateLibraries(nullptr, &calls);
    EXPECT_EQ(calls, 1);
}

TEST_F(VXCOMTest, FreedLibrariesLoadAgainWhenAskedForAClass) {
    ASSERT_TRUE(Add("libprobe.so"));
    cIVXCOMLibrary* library = nullptr;
    uint32_t count = 1;
    ASSERT_EQ(mFramework.COM().EnumerateLibraries(&library, count), 1u);
    library->Release();
    cIVXCOMDirector* director = library->GetDirector();
    ASSERT_NE(director, nullptr);

    // While someone holds its director the library stays.
    director->AddRef();
    mFramework.COM().FreeUnusedLibraries();
    EXPECT_TRUE(library->IsLoaded());
    director->Release();

    mFramework.COM().FreeUnusedLibraries();
    EXPECT_FALSE(library->IsLoaded());
    EXPECT_EQ(CreatedTag(kModuleClass), 'L');
    EXPECT_TRUE(library->IsLoaded());
    EXPECT_EQ(sProbeLoads, 2);
}

TEST_F(VXCOMTest, RealShutdownFreesLibrariesAndForgetsTheFramework) {
    ASSERT_TRUE(Add("libprobe.so"));
    mFramework.COM().RealShutdown();
    EXPECT_EQ(mFramework.COM().FrameWork(), nullptr);
    cIVXCOMLibrary* library = nullptr;
    uint32_t count = 1;
    mFramework.COM().EnumerateLibraries(&library, count);
    library->Release();
    EXPECT_FALSE(library->IsLoaded());
    void* untouched = nullptr;
    EXPECT_FALSE(VXCOM()->GetClassObject(cIVXCOM::kFrameworkCLSID, cIVXFrameWork::kIID, &untouched));
    EXPECT_EQ(untouched, nullptr);

    ASSERT_TRUE(mFramework.COM().RealInit());
    EXPECT_EQ(mFramework.COM().FrameWork(), &mFramework);
    EXPECT_EQ(CreatedTag(kModuleClass), 'L');
}

TEST_F(VXCOMTest, CountNeverEndsTheCOMObject) {
    cVXCOM& com = mFramework.COM();
    EXPECT_EQ(com.Release(), 0u);
    void* asCOM = nullptr;
    void* asService = nullptr;
    void* asBase = nullptr;
    ASSERT_TRUE(com.QueryInterface(cIVXCOM::kIID, &asCOM));
    ASSERT_TRUE(com.QueryInterface(cIVXSystemService::kIID, &asService));
    ASSERT_TRUE(com.QueryInterface(cIVXUnknown::kIID, &asBase));
    EXPECT_EQ(asCOM, static_cast<cIVXCOM*>(&com));
    EXPECT_EQ(asService, static_cast<cIVXSystemService*>(&com));
    EXPECT_EQ(com.RefCount(), 3u);
    for (int i = 0; i < 4; ++i) {
        com.Release();
    }
    EXPECT_EQ(com.RefCount(), 0u);
    EXPECT_EQ(com.GetServiceID(), cVXCOM::kServiceID);
    EXPECT_EQ(com.GetServicePriority(), 10000000);
    EXPECT_EQ(com.GetServiceTickPriority(), 10000000);
    EXPECT_TRUE(com.Init());
    EXPECT_TRUE(com.Shutdown());
    static_cast<cIVXCOM&>(com).SetServiceRunning(true);
    EXPECT_TRUE(com.IsServiceRunning());
}

TEST(VXCOM, FrameworkClassFailsWithoutAFramework) {
    cVXCOM com;
    ASSERT_TRUE(com.RealInit());
    EXPECT_EQ(VXCOM(), &com);
    EXPECT_EQ(com.FrameWork(), nullptr);
    void* untouched = &com;
    EXPECT_FALSE(com.GetClassObject(cIVXCOM::kFrameworkCLSID, cIVXUnknown::kIID, &untouched));
    EXPECT_EQ(untouched, &com);
}
