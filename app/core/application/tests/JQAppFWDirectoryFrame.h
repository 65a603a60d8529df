#pragma once

// The application object's directory set-up as AddApplicationServicesHere runs it: a framework that is
// installed but not started, with the file-system service whose application folder is the given program
// folder, and the framework's command line.

#include <memory>
#include <string>

#include "app/core/application/JQAppFW.h"
#include "family/common/QVServiceAccessors.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFileSystem.h"
#include "framework/VXFrameworkObject.h"
#include "app/core/tools/QVSampleApplicationData.h"
#include "family/common/tools/QVSampleGame.h"
#include "system/KJCmdLine.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"

namespace nPendra::testing {

// The sample installation with the application's data, written under a component object of its own (the
// user's archive is written through it) that is gone again when this returns. Null when something could
// not be written.
inline std::unique_ptr<vx::testing::SampleGameHome> MakeSampleGame() {
    nQVSampleGame::AddComponentDirectors();
    std::unique_ptr<vx::testing::SampleGameHome> home;
    {
        vx::testing::FakeFrameWork framework;
        if (!framework.COM().RealInit()) {
            return nullptr;
        }
        home = std::make_unique<vx::testing::SampleGameHome>();
        const bool written = home->Ok() && nQVSampleGame::WriteApplicationData(home->Layout());
        framework.COM().RealShutdown();
        if (!written) {
            home.reset();
        }
    }
    KJ::ResetServiceCaches();
    QV::ResetServiceCaches();
    return home;
}

class DirectoryFrame {
public:
    // Runs directory_accessor_setup unless `setUp` is false.
    DirectoryFrame(const std::string& programFolder, const std::string& commandLine, bool setUp = true)
        : mFramework(std::make_unique<cVXFramework>()) {
        cVXFramework::sSetFrameWork(mFramework.get());
        mApp = std::make_unique<cJQAppFW>(cJQAppFW::kServiceID, "");
        cVXFramework::sSetApplication(mApp.get());
        mFramework->SetCommandLine(cKJCmdLine(commandLine.c_str()));
        AddService(mFiles.operator cVXFileSystem*());
        mFiles->SetAppDirectory(cKJString(programFolder));
        if (setUp) {
            mApp->directory_accessor_setup();
        }
    }
    ~DirectoryFrame() {
        cVXFramework::mpApp = nullptr;
        mFramework.reset();
        KJ::ResetServiceCaches();
        // The next framework may take this one's address, under which the table is kept.
        QV::ResetServiceCaches();
        mApp.reset();
    }
    DirectoryFrame(const DirectoryFrame&) = delete;
    DirectoryFrame& operator=(const DirectoryFrame&) = delete;

    template <typename tService> void AddService(tService* service) {
        mFramework->AddSystemService(static_cast<cIVXSystemService*>(service));
        KJ::ResetServiceCaches();
    }
    // The registered path of the id; empty when it is not registered.
    std::string Dir(uint32_t id) {
        cKJString path;
        return mApp->Dir(id, &path, true, false) ? std::string(path.ToChar()) : std::string();
    }

    cJQAppFW& App() { return *mApp; }
    cVXFramework& Framework() { return *mFramework; }
    cVXFileSystem& Files() { return *mFiles; }

private:
    std::unique_ptr<cVXFramework> mFramework;
    std::unique_ptr<cJQAppFW> mApp;
    cKJAutoRefCount<cVXFileSystem> mFiles{new cVXFileSystem()};
};

} // namespace nPendra::testing
