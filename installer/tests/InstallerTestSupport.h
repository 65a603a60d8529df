/*
 * Gives the resource tests a fixture that brings real services up before a test and takes them
 * down after it, with helpers that write input files and read back what was registered. The
 * component directors go in first, then the component system starts, then the services join the
 * framework. A test writes packages or text under the temporary folder, runs the code it checks,
 * and compares the registry's entries and the resource manager's segments with what it expects.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXRegistry.h"
#include "imagelib/VXPixovCOMDirector.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXResManCOMDirector.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"
#include "text/KJLanguageManagerService.h"

namespace vx::installertest {

using tRecords = std::vector<std::pair<cVXPersistResourceKey, std::string>>;

// The services the installer's resource set-up works on, all real: the framework's registry, the
// resource manager and the language manager, with the resource and image directors in the component
// registry; a temporary folder for the data.
class InstallerResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A local static is initialised once per process, so later tests do not add the same
        // directors again.
        static const bool sChained = [] {
            KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
            KJGetCOMDllDirector()->AddDirector(GetPixovCOMDllDirector());
            return true;
        }();
        (void)sChained;
        ASSERT_TRUE(mFramework.COM().RealInit());
        ASSERT_TRUE(mLanguages->Init());
        for (cIVXSystemService* service : Services()) {
            ASSERT_TRUE(mFramework.AddSystemService(service));
        }
        // The getters cache the services they find, so the caches are dropped each time the set of
        // services changes.
        KJ::ResetServiceCaches();
    }
    void TearDown() override {
        // The resource manager shuts down first, while the registry and the component system are
        // still up.
        mResources->Shutdown();
        for (cIVXSystemService* service : Services()) {
            mFramework.RemoveSystemService(service);
        }
        KJ::ResetServiceCaches();
        mFramework.COM().RealShutdown();
    }

    // SetUp and TearDown share this list, so what is added is also removed. The pointers are
    // borrowed from the members below.
    std::vector<cIVXSystemService*> Services() {
        return {static_cast<cIVXSystemService*>(mRegistry.operator->()),
                static_cast<cIVXSystemService*>(mResources.operator->()),
                static_cast<cIVXSystemService*>(mLanguages.operator->())};
    }
    // A package of the records at `path` (folders made).
    static void WritePackage(const std::string& path, const tRecords& records) {
        // A failed ASSERT returns from this helper only, so the calling test goes on unless it
        // asks HasFatalFailure().
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        ASSERT_TRUE(package->Init());
        ASSERT_TRUE(package->SetPath(cKJString(path.c_str())));
        ASSERT_TRUE(package->Open(true, true));
        for (const auto& [key, bytes] : records) {
            ASSERT_TRUE(package->WriteRecord(key, bytes.data(), uint32_t(bytes.size())));
        }
        package->Close();
        package->Shutdown();
    }
    static void WriteFile(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Binary mode keeps the line ends exactly as the test gives them.
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    // The entries of a registry category as key=value texts, in registration order.
    std::vector<std::string> Category(const char* category) {
        std::vector<std::string> entries;
        mRegistry->EnumCategory(
            category,
            [](const cIVXString& key, const cIVXString& value, void* context) {
                static_cast<std::vector<std::string>*>(context)->push_back(std::string(key.ToChar()) + "=" +
                                                                           value.ToChar());
            },
            &entries);
        return entries;
    }
    std::vector<cIVXPersistDBSegment*> Segments() {
        // The pointers are collected without taking references, so they are good only while the
        // segments stay open.
        std::vector<cIVXPersistDBSegment*> segments;
        mResources->EnumerateDBSegments(
            [](cIVXPersistDBSegment* segment, void* context) {
                static_cast<std::vector<cIVXPersistDBSegment*>*>(context)->push_back(segment);
                return true;
            },
            &segments);
        return segments;
    }
    // Ends in '/' so that a test can append a relative name directly.
    std::string Dir() const { return mHome.Path() + "/"; }

    // Members are destroyed in reverse order: the services are released before the framework and
    // the folder.
    vx::testing::TempHome mHome;
    vx::testing::FakeFrameWork mFramework;
    cKJAutoRefCount<cVXRegistry> mRegistry{new cVXRegistry()};
    cKJAutoRefCount<cVXPersistResourceManager> mResources{new cVXPersistResourceManager()};
    cKJAutoRefCount<cKJLanguageManager> mLanguages{new cKJLanguageManager()};
};

} // namespace vx::installertest
