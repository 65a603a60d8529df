/*
 * Checks how cVXCOMLibrary loads and frees a module. The path is looked up in a table registered
 * with KJSetCOMModuleTable; the entry's function supplies a director, which is given the COM
 * object and the path and may refuse. The fixture sets the table and initialises cVXCOM before
 * each test, then takes the table away again. The directors are static and keep what they recorded
 * from one test to the next.
 */
#include "framework/VXCOMLibrary.h"

#include <gtest/gtest.h>

#include "framework/VXCOM.h"
#include "framework/tests/VXTestObjects.h"

using vx::testing::cTestDirector;

namespace {

// Remembers what InitializeCOM received; refuses it when told to.
class cRecordingDirector : public cTestDirector {
public:
    bool InitializeCOM(cIVXCOM* com, const cIVXString& path) override {
        // Recorded before the decision, so a refused call leaves its arguments too. With mAccept
        // false the base class is not called at all.
        mCOM = com;
        mPath.Copy(path);
        return mAccept && cTestDirector::InitializeCOM(com, path);
    }
    bool mAccept = true;
    cIVXCOM* mCOM = nullptr;
    cKJString mPath;
};

// Table entries are plain functions without a context argument, so the directors they return have
// to be static.
cRecordingDirector sAccepting;
cRecordingDirector sRefusing;

cIVXCOMDirector* Accepting() {
    return &sAccepting;
}
cIVXCOMDirector* Refusing() {
    sRefusing.mAccept = false;
    return &sRefusing;
}
cIVXCOMDirector* Nothing() {
    return nullptr;
}

// The last three fail at different steps: the director refuses, the function returns no director,
// or the entry has no function.
const cVXCOMModuleEntry kModules[] = {
    {"Plugins/good.bundle", Accepting},
    {"Plugins/refuses.bundle", Refusing},
    {"Plugins/empty.bundle", Nothing},
    {"Plugins/noexport.bundle", nullptr},
};

class VXCOMLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        KJSetCOMModuleTable(kModules, 4);
        ASSERT_TRUE(mCOM.RealInit());
    }
    void TearDown() override { KJSetCOMModuleTable(nullptr, 0); }

    cVXCOM mCOM;
};

} // namespace

TEST_F(VXCOMLibraryTest, LoadTakesTheModulesDirector) {
    cVXCOMLibrary library(cKJString("Plugins/good.bundle"));
    ASSERT_TRUE(library.Load());
    EXPECT_TRUE(library.IsLoaded());
    EXPECT_NE(library.GetHandle(), nullptr);
    EXPECT_EQ(library.GetDirector(), &sAccepting);
    // The test never passes mCOM to the library, so the library found it by itself once RealInit
    // had run.
    EXPECT_EQ(sAccepting.mCOM, &mCOM);
    EXPECT_EQ(sAccepting.mPath, "Plugins/good.bundle");
    // Loading again while loaded succeeds, just as freeing twice does below.
    EXPECT_TRUE(library.Load());

    EXPECT_TRUE(library.Free());
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetDirector(), nullptr);
    EXPECT_EQ(library.GetHandle(), nullptr);
    EXPECT_TRUE(library.Free());
}

TEST_F(VXCOMLibraryTest, FailedLoadsLeaveTheLibraryUnloaded) {
    // After the three failing entries come paths that match no entry. One differs from a good path
    // only in case, so the lookup is case-sensitive.
    const char* const kPaths[] = {
        "Plugins/refuses.bundle", "Plugins/empty.bundle", "Plugins/noexport.bundle",
        "Plugins/GOOD.bundle",    "/usr/lib/libc.so.6",   "",
    };
    for (const char* path : kPaths) {
        SCOPED_TRACE(path);
        cVXCOMLibrary library{cKJString(path)};
        EXPECT_FALSE(library.Load());
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_EQ(library.GetDirector(), nullptr);
        EXPECT_EQ(library.GetHandle(), nullptr);
    }
}

TEST_F(VXCOMLibraryTest, CountsWithoutEndingAndOrdersByPath) {
    cVXCOMLibrary library(cKJString("Plugins/b"));
    void* asLibrary = nullptr;
    void* asBase = nullptr;
    ASSERT_TRUE(library.QueryInterface(cIVXCOMLibrary::kIID, &asLibrary));
    ASSERT_TRUE(library.QueryInterface(cIVXUnknown::kIID, &asBase));
    EXPECT_EQ(asLibrary, static_cast<cIVXCOMLibrary*>(&library));
    EXPECT_EQ(asBase, asLibrary);
    void* untouched = &library;
    EXPECT_FALSE(library.QueryInterface(cIVXCOM::kIID, &untouched));
    EXPECT_EQ(untouched, &library);
    // The two granted queries left the count at 2. Reaching 0 doesn't end the library, which is
    // still used below.
    EXPECT_EQ(library.Release(), 1u);
    EXPECT_EQ(library.Release(), 0u);

    cKJString path;
    library.GetPath(path);
    EXPECT_EQ(path, "Plugins/b");
    EXPECT_TRUE(cVXCOMLibrary(cKJString("Plugins/a")) < library);
    EXPECT_FALSE(library < cVXCOMLibrary(cKJString("Plugins/b")));
    // Bytes compare unsigned, so UTF-8 sorts after ASCII.
    EXPECT_TRUE(library < cVXCOMLibrary(cKJString("Plugins/\xC3\xA9")));
}
