/*
 * Covers the data importer and exporter together with two helpers: opening a packed segment by its
 * path and reading the application's registry values. Container and Context are stand-alone fakes:
 * the context hands its containers to the exporter, and each container appends its calls to a
 * shared log, so the tests can compare the exact order of calls. The helpers run against real
 * files, one in a temporary folder and one in a sample installation.
 */
#include "family/common/QVDataImporterExporter.h"

#include <cstring>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"

namespace {

// A container that records its calls and answers as told.
class Container : public cIQVDataContainer {
public:
    // The log is held by reference and shared between containers, so it must outlive them. result
    // is the answer of Export and Import; passes is the number of preparation calls up to and
    // including the first that asks for no more.
    Container(std::vector<std::string>& log, std::string name, bool result, int passes)
        : mLog(log), mName(std::move(name)), mResult(result), mPasses(passes) {}
    bool QueryInterface(uint32_t, void**) override { return false; }
    // A fixed count, because the tests keep these objects on the stack and a release must not
    // delete them.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool PrepareExport(cIQVDataImportExportContext*) override {
        mLog.push_back(mName + ".prepare");
        // Counts down before comparing: with 3 the answers are true, true, false, and with 1 the
        // first answer is already false. Later calls go below zero and stay false.
        return --mPasses > 0;
    }
    bool Export(cIQVDataImportExportContext*) override {
        mLog.push_back(mName + ".export");
        return mResult;
    }
    bool Import(cIQVDataImportExportContext*) override {
        mLog.push_back(mName + ".import");
        return mResult;
    }

    std::vector<std::string>& mLog;
    std::string mName;
    bool mResult;
    int mPasses;
};

// A context without a segment: nothing is saved.
class Context : public cIQVDataImportExportContext {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    void GetDataContainers(std::vector<cIQVDataContainer*>& containers) override {
        // Appends to the list and keeps what is already in it. Null entries are passed on as they
        // are, so that the tests can see them skipped.
        containers.insert(containers.end(), mContainers.begin(), mContainers.end());
    }
    uint32_t GetTypeID() override { return 0x1234; }
    cIVXPersistResource* GetResource() override { return nullptr; }
    bool GetSegment(uint32_t, void**) override { return false; }

    std::vector<cIQVDataContainer*> mContainers;
};

class QVDataImporterExporter : public ::testing::Test {
protected:
    void SetUp() override {
        nQVSampleGame::AddComponentDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
        ASSERT_TRUE(VXCOM()->GetClassObject(0x4DB5C310, 0x6DB5BF23, mPorter.AsPPVoidParam()));
    }
    void TearDown() override {
        // The importer is released while COM is still running, since it was created through COM.
        mPorter = nullptr;
        QV::ResetServiceCaches();
        mFramework.COM().RealShutdown();
    }

    vx::testing::FakeFrameWork mFramework;
    cKJAutoRefCount<cIQVDataImporterExporter> mPorter;
    std::vector<std::string> mLog;
};

} // namespace

TEST_F(QVDataImporterExporter, ImportCallsEveryContainerAndAndsTheResults) {
    // With no containers there is nothing to fail, so the import succeeds; a null context is
    // refused.
    Context empty;
    EXPECT_TRUE(mPorter->Import(&empty));
    EXPECT_FALSE(mPorter->Import(nullptr));
    EXPECT_FALSE(mPorter->Export(nullptr));

    Container a(mLog, "a", true, 1);
    Container b(mLog, "b", false, 1);
    Container c(mLog, "c", true, 1);
    Context context;
    // The null must be skipped, and the failure of b must not keep c from being called. The result
    // is false because one of the three failed.
    context.mContainers = {&a, nullptr, &b, &c};
    EXPECT_FALSE(mPorter->Import(&context));
    EXPECT_EQ(mLog, (std::vector<std::string>{"a.import", "b.import", "c.import"}));
}

TEST_F(QVDataImporterExporter, ExportRunsPreparationPassesUntilNoContainerAsks) {
    Container a(mLog, "a", true, 1);
    Container b(mLog, "b", true, 3);
    Context context;
    // b asks for another pass twice, so there are three passes. Each pass prepares a again as
    // well, although a asked for none, and exporting starts after the last pass.
    context.mContainers = {&a, nullptr, &b};
    EXPECT_TRUE(mPorter->Export(&context));
    EXPECT_EQ(mLog, (std::vector<std::string>{"a.prepare", "b.prepare", "a.prepare", "b.prepare", "a.prepare",
                                              "b.prepare", "a.export", "b.export"}));
    mLog.clear();
    // Both pass counters are used up by now, so this export prepares once and goes on. Its false
    // result comes from b's Export.
    b.mResult = false;
    EXPECT_FALSE(mPorter->Export(&context));
}

TEST_F(QVDataImporterExporter, PackedSegmentsByPathOpenReadOnlyRegisterAndTakeDistinctIds) {
    vx::testing::TempDir dir;
    const std::string path = dir.Path() + "/one.package";
    const uint32_t instances[] = {1, 2};
    ASSERT_TRUE(nQVSampleGame::WriteSamplePackage(path, 0x53414D50, 5, instances, 2));
    cKJAutoRefCount<cVXPersistResourceManager> manager(new cVXPersistResourceManager());
    ASSERT_TRUE(mFramework.AddSystemService(manager));

    cKJAutoRefCount<cIVXPersistDBSegment> missing;
    EXPECT_FALSE(QVCreatePackedSegmentAbsolute(missing.AsPPTypeParam(), (dir.Path() + "/none.package").c_str()));
    // Opening for reading does not create a file, so this shows that the failed call left none
    // behind.
    EXPECT_FALSE(std::ifstream(dir.Path() + "/none.package").good());

    cKJAutoRefCount<cIVXPersistDBSegment> first;
    cKJAutoRefCount<cIVXPersistDBSegment> second;
    ASSERT_TRUE(QVCreatePackedSegmentAbsolute(first.AsPPTypeParam(), path.c_str()));
    // The same file is opened a second time while the first segment is still open. Both must be
    // registered under different segment ids.
    ASSERT_TRUE(QVCreatePackedSegmentAbsolute(second.AsPPTypeParam(), path.c_str()));
    EXPECT_TRUE(first->IsOpen());
    EXPECT_FALSE(first->IsWritable());
    EXPECT_EQ(first->GetRecordCount(nullptr), 2u);
    EXPECT_NE(first->GetSegmentID(), second->GetSegmentID());
    EXPECT_TRUE(manager->TestDBSegment(first));
    EXPECT_TRUE(manager->TestDBSegment(second));
    // Registration was done by the creating function, but undoing it falls to the caller, before
    // the shutdown and before the manager is removed.
    manager->UnregisterDBSegment(first);
    manager->UnregisterDBSegment(second);
    first->Shutdown();
    second->Shutdown();
    // The out pointer may have been set even though the call failed, so the segment is shut down
    // if there is one.
    if (missing != nullptr) {
        missing->Shutdown();
    }
    mFramework.RemoveSystemService(manager);
}

TEST_F(QVDataImporterExporter, AppInfoReadsTheAskedValuesAndLeavesOutputsOfAMissingKey) {
    vx::testing::SampleGameHome home;
    ASSERT_TRUE(home.Ok());
    char registry[300] = {};
    char path[300] = {};
    char fallback[300] = {};
    // Each size goes in as the capacity of its buffer and comes back as the length used, including
    // the terminator.
    uint32_t registrySize = sizeof registry;
    uint32_t pathSize = sizeof path;
    uint32_t fallbackSize = sizeof fallback;
    uint32_t installed = 7;
    ASSERT_TRUE(QVEPSupport::GetAppInfo("Kivos2.exe", registry, &registrySize, path, &pathSize, fallback,
                                        &fallbackSize, &installed));
    EXPECT_STREQ(registry, "Software\\VE Rovev\\The Kivos 2");
    EXPECT_EQ(registrySize, std::strlen(registry) + 1);
    EXPECT_EQ(std::string(path), home.Layout().installDir);
    EXPECT_EQ(std::string(fallback), home.Layout().installDir + "Kivos2.exe");
    EXPECT_EQ(installed, 1u);
    // Nothing asked: the key is opened and closed.
    EXPECT_TRUE(QVEPSupport::GetAppInfo("Kivos2.exe", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));

    // A missing key, and a name too long for a key path, touch no output.
    std::memset(registry, 'x', sizeof registry);
    // These values differ from anything a successful call would leave, so a write to an output
    // would be noticed.
    registrySize = 5;
    installed = 7;
    EXPECT_FALSE(QVEPSupport::GetAppInfo("Other.exe", registry, &registrySize, nullptr, nullptr, nullptr, nullptr,
                                         &installed));
    EXPECT_EQ(registry[0], 'x');
    EXPECT_EQ(registrySize, 5u);
    EXPECT_EQ(installed, 7u);
    // The long name has to be refused as a whole, with the outputs left as in the case above.
    const std::string longName(250, 'k');
    EXPECT_FALSE(QVEPSupport::GetAppInfo(longName.c_str(), registry, &registrySize, nullptr, nullptr, nullptr,
                                         nullptr, &installed));
    EXPECT_EQ(installed, 7u);
    // A value that cannot be read (buffer too small) fails the call.
    char tiny[4] = {};
    // Four bytes cannot hold the registry path read above. The key exists here, so the failure
    // comes from the value and not from the key.
    uint32_t tinySize = sizeof tiny;
    EXPECT_FALSE(QVEPSupport::GetAppInfo("Kivos2.exe", tiny, &tinySize, nullptr, nullptr, nullptr, nullptr, nullptr));
}
