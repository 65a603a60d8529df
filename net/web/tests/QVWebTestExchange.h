/*
 * Runs the web service end to end in one process, with a Python child process as its peer.
 * ExchangeServer writes a scenario file, spawns the child and learns the port from the first line
 * the child prints. WebServiceRig builds the framework and its services in a fixed order and takes
 * them down again in its destructor. StartService and StopService put the web service and the TLS
 * manager on top, as often as a test needs. Answers come back as posted messages: Pump ticks the
 * message server, MessageRecorder stores what is delivered, and Next takes the wanted record out.
 */
#pragma once

// The web service's test rig: the Python exchange server on a 127.0.0.1 port (TLS with the test CA's
// "localhost" certificate, or plain HTTP), and a framework with the real property, language, message,
// network, TLS and common-system services in a sample game home whose "Config/" holds the test CA as
// "RootCerts.pem". Header-only.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "family/common/QVAppCommon.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistSystemService.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer2.h"
#include "net/KJNetManager.h"
#include "net/KJNetSSLManager.h"
#include "net/web/QVWebService.h"
#include "system/VXLog.h"
#include "testing/VXRecordingLogService.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXLogServiceStandIn.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestCertificates.h"
#include "testing/VXTestEffects.h"
#include "text/KJLanguageManagerService.h"
#include "text/VXPropertyManager.h"

extern char** environ;

namespace vx::testing {

// Created on first use and not deleted, so the certificate files stay usable for the whole run.
// The exchange server and the rig's root certificate must come from this same set, or the TLS
// handshake fails.
inline TestCertificates& WebCertificates() {
    static auto* certificates = new TestCertificates();
    return *certificates;
}

// The exchange server as a child process, stopped by its process id.
class ExchangeServer {
public:
    ExchangeServer() = default;
    ~ExchangeServer() { Stop(); }
    ExchangeServer(const ExchangeServer&) = delete;
    ExchangeServer& operator=(const ExchangeServer&) = delete;

    // Starts with the scenario's JSON text; with `logRequests` every request goes to the log file.
    bool Start(const std::string& scenario, bool logRequests = true) {
        // One process id is held, so a running child is ended before a new one takes its place.
        Stop();
        if (!WebCertificates().Ready())
            return false;
        mScenario = mDir.Path() + "/scenario.json";
        mLog = logRequests ? mDir.Path() + "/requests.jsonl" : std::string();
        // The temporary stream is closed at the end of this statement, so the scenario is complete
        // on disk before the child starts.
        std::ofstream(mScenario) << scenario;
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the write end of the pipe; the port number comes
        // back this way.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        const std::string certificate = WebCertificates().Certificate(TestCertificates::kServer);
        const std::string key = WebCertificates().Key(TestCertificates::kServer);
        std::vector<std::string> args = {VX_PYTHON3, VX_EXCHANGE_SERVER, certificate, key, mScenario, mLog};
        std::vector<char*> argv;
        // The pointers refer to the strings in args, so args must be complete before this loop and
        // outlive the spawn call. The list has to end with a null pointer.
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&mPid, VX_PYTHON3, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up its own write end. While it stayed open, the read loop below would
        // get no end of file from a child that exits without printing a line.
        close(pipeEnds[1]);
        if (spawned != 0) {
            close(pipeEnds[0]);
            // After a failed spawn the process id is unspecified, and zero keeps Stop from
            // signalling it.
            mPid = 0;
            return false;
        }
        std::string line;
        char c = 0;
        // Blocks until the child has printed a whole line or closed its output, so the port is
        // known when Start returns.
        while (read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(pipeEnds[0]);
        // A line of "45123" gives port 45123; an empty or non-numeric line gives 0 and Start
        // fails. The child's id is kept in that case too, so the next Stop or the destructor still
        // ends it.
        mPort = std::atoi(line.c_str());
        return mPort > 0;
    }
    void Stop() {
        // The check matters because kill with process id 0 signals the whole process group of the
        // test. The wait collects the killed child, which would otherwise remain as a zombie;
        // clearing the id makes a second Stop do nothing.
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            int status = 0;
            waitpid(mPid, &status, 0);
            mPid = 0;
        }
    }
    int Port() const { return mPort; }
    std::string Host() const { return "localhost:" + std::to_string(mPort); }
    // The logged requests, one JSON text a line.
    std::vector<std::string> Requests() const {
        // A log file that cannot be opened gives an empty list, not an error.
        std::vector<std::string> lines;
        std::ifstream in(mLog);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    TempHome mDir;
    std::string mScenario;
    std::string mLog;
    pid_t mPid = 0;
    int mPort = 0;
};

using RecordingWebLog = vx::testing::RecordingLogService;

// The HTTP client's and the ping's workers look services up on their own threads. Every log line goes
// to the recording log.
class LockedWebFrameWork : public FakeFrameWork {
public:
    bool GetSystemService(uint32_t serviceId, uint32_t iid, void** out) override {
        // Answered ahead of the lock and the ordinary lookup, since the log is a member whose
        // address does not change. Both ids must match; other requests go to the base class under
        // the lock.
        if (serviceId == nVXLog::cIService::kServiceID && iid == nVXLog::cIService::kIID) {
            *out = static_cast<nVXLog::cIService*>(&log);
            return true;
        }
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        return FakeFrameWork::GetSystemService(serviceId, iid, out);
    }
    bool AddSystemService(cIVXSystemService* service) override {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        return FakeFrameWork::AddSystemService(service);
    }
    bool RemoveSystemService(cIVXSystemService* service) override {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        return FakeFrameWork::RemoveSystemService(service);
    }

    RecordingWebLog log;

private:
    // Recursive, so that a lookup or registration that leads back into this class on the same
    // thread does not block itself.
    std::recursive_mutex mMutex;
};

// Records the messages posted to it, on the main thread, as the message server delivers them.
class MessageRecorder : public cIVXMessageTarget2 {
public:
    struct Record {
        uint32_t type = 0;
        uintptr_t data1 = 0;
        uintptr_t data2 = 0;
        void* pointer1 = nullptr;
        std::string text;
    };
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == 1 || iid == cIVXMessageTarget2::kIID) {
            *out = static_cast<cIVXMessageTarget2*>(this);
            return true;
        }
        return false;
    }
    // Fixed counts: the recorder is a member of the rig, so its lifetime does not follow the
    // references taken on it.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    bool DoMessage(cIVXMessage2* message) override {
        cIVXMessage2Standard* standard = nullptr;
        // A message without the standard interface is refused and leaves no record.
        if (!message->QueryInterface(cIVXMessage2Standard::kIID, reinterpret_cast<void**>(&standard)))
            return false;
        Record record;
        record.type = standard->GetType();
        record.data1 = standard->GetData1();
        // The bare pointer is stored without a reference, so it is usable just as long as its
        // owner keeps the object. The text below is copied and has no such limit.
        record.pointer1 = standard->GetVoid1();
        record.data2 = standard->GetData2();
        cIVXString* text = nullptr;
        if (standard->GetHasString() &&
            standard->GetString(cIVXString::kIID, reinterpret_cast<void**>(&text)) && text) {
            record.text = text->ToChar();
            text->Release();
        }
        standard->Release();
        records.push_back(record);
        return true;
    }
    // In order of delivery; Next removes what it returns, so what remains has not been asked for
    // yet.
    std::vector<Record> records;
};

class WebServiceRig {
public:
    // The constructor subscribes the recorder to these types and the destructor unsubscribes it
    // from the same list. A type missing here is not recorded, and Next would wait for it until
    // the time limit.
    static constexpr uint32_t kResultTypes[] = {nQVWeb::kMsgWebSessionResult,
                                                nQVWeb::kMsgWebConnectionResult,
                                                nQVWeb::kMsgIniFile,
                                                nQVWeb::kMsgPatchCheck,
                                                nQVWeb::kMsgWebUploadResult,
                                                nQVWeb::kMsgWebDownloadResult,
                                                nQVWeb::kMsgWebAlbumKeywordsResult,
                                                nQVWeb::kMsgWebFilesExistResult};

    // Game texts: the persistence system as the resource manager, serving the installation's web texts.
    enum Texts : bool { kNoTexts = false, kGameTexts = true };

    explicit WebServiceRig(Texts texts = kNoTexts) {
        // The service getters keep pointers between calls, and a former rig's services are gone by
        // now.
        KJ::ResetServiceCaches();
        QV::ResetServiceCaches();
        nQVSampleGame::AddComponentDirectors();
        // Directors are chained for the life of the program, so the persistence one is added once.
        static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector()), true);
        (void)sChained;
        mFramework.COM().RealInit();
        nQVSampleGame::tOptions options;
        options.contentRegistries = true;
        options.webTexts = true;
        mHome = std::make_unique<SampleGameHome>(options);
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        mApp->SetUpDirectories();
        mFramework.SetApplication(mApp.get());
        if (texts == kGameTexts) {
            mPersist = new cQVPersistSystem();
            // The persistence system is registered only if it initialises. With kNoTexts the
            // pointer stays null, and the destructor skips its shutdown.
            if (mPersist->Init()) {
                Add(mPersist);
                mPersist->BuildGroupMap(0xFFFF);
            }
        }
        cKJString config;
        QV::Dir(0xCC9F7591, &config, true, false);
        std::filesystem::create_directories(config.c_str());
        // The file name is appended without a separator, so the directory has to end with one. The
        // copy must be in place before StartService, where the TLS manager loads its roots.
        std::filesystem::copy_file(WebCertificates().Certificate(TestCertificates::kAuthority),
                                   std::string(config.c_str()) + "RootCerts.pem",
                                   std::filesystem::copy_options::overwrite_existing);
        QV::Dir(0x2BCFCE83, &mUserRoot, true, false);
        std::filesystem::create_directories(mUserRoot.c_str());
        cKJString cache;
        QV::Dir(0xCE02AEB0, &cache, true, false);
        std::filesystem::create_directories(cache.c_str());
        Add(mProperties);
        mLanguages->Init();
        Add(mLanguages);
        mMessages->Init();
        Add(mMessages);
        for (uint32_t type : kResultTypes)
            mMessages->AddNotification(&recorder, type);
        mNet->Init();
        Add(mNet);
        mCommon = std::make_unique<CommonSystemWith>(mFramework, nullptr);
    }
    ~WebServiceRig() {
        // The web service goes first, while the network, message and language services it may use
        // are still registered. The rest follows roughly in reverse order of the constructor.
        StopService();
        mCommon.reset();
        mFramework.RemoveSystemService(static_cast<cIVXSystemService*>(mNet));
        mNet->Shutdown();
        for (uint32_t type : kResultTypes)
            mMessages->RemoveNotification(&recorder, type);
        mFramework.RemoveSystemService(mMessages);
        mMessages->Shutdown();
        mFramework.RemoveSystemService(mLanguages);
        mLanguages->Shutdown();
        mFramework.RemoveSystemService(mProperties);
        if (mPersist) {
            mPersist->Shutdown();
            mFramework.RemoveSystemService(mPersist);
        }
        // The application is destroyed before the framework, because it is declared after it, so
        // the framework must let go of the pointer here.
        mFramework.SetApplication(nullptr);
        KJ::ResetServiceCaches();
        QV::ResetServiceCaches();
    }

    // Adds the TLS manager and the web service and starts them, the web service first so that the TLS
    // manager loads the root certificates the web service names.
    bool StartService() {
        // A second start would replace both objects without shutting them down, so StopService
        // belongs between two starts.
        mSSL = new cKJNetSSLManager();
        Add(static_cast<cIVXSystemService*>(mSSL));
        service = new cQVWebService();
        Add(service);
        // The result is kept instead of returned at once, so the TLS manager is initialised even
        // when the web service fails. Both must succeed for true.
        const bool started = service->Init();
        return mSSL->Init() && started;
    }
    void StopService() {
        if (service) {
            // The web service shuts down while the TLS manager is still registered. Null checks
            // make a repeated call harmless, and the destructor relies on that.
            service->Shutdown();
            mFramework.RemoveSystemService(service);
            service = nullptr;
        }
        if (mSSL) {
            mFramework.RemoveSystemService(static_cast<cIVXSystemService*>(mSSL));
            mSSL->Shutdown();
            mSSL = nullptr;
        }
    }

    // Delivers posted messages until `done` holds (60 s at most).
    bool Pump(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            // Delivery happens on the calling thread, which therefore also fills the recorder. The
            // condition is tested after each tick, so messages already queued are seen in the
            // first round.
            mMessages->OnTick(0);
            if (done())
                return true;
            // With the 2000 microsecond default, 60 seconds allow at most about 30,000 rounds. A
            // pause of zero yields the processor instead of sleeping.
            if (pumpPause.count() > 0)
                std::this_thread::sleep_for(pumpPause);
            else
                std::this_thread::yield();
        }
        return false;
    }
    // Waits for the next message of the type and takes it out of the records.
    bool Next(uint32_t type, MessageRecorder::Record& out) {
        bool found = false;
        Pump([&] {
            // Takes the oldest match and leaves other types in place: from connection, session,
            // session, a request for the session type removes the second record. The erase
            // invalidates the iterator, so the search returns at once. On a timeout the output is
            // left unchanged.
            for (auto it = recorder.records.begin(); it != recorder.records.end(); ++it) {
                if (it->type == type) {
                    out = *it;
                    recorder.records.erase(it);
                    found = true;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // Settles what is in flight: no job pending and the queue delivered.
    void Settle() {
        // Needs a started service. The extra tick afterwards delivers a message posted between the
        // last tick and the moment the transport became idle.
        Pump([&] { return !service->IsTransportInProgress(); });
        mMessages->OnTick(0);
    }

    // Takes the common system away, as an installation without it runs.
    void StopCommonSystem() {
        mCommon.reset();
        // The getters may still hold the common system that was just destroyed.
        KJ::ResetServiceCaches();
        QV::ResetServiceCaches();
    }
    std::vector<std::string> LogLines() { return mFramework.log.Lines(); }

    std::string UserRoot() const { return mUserRoot.c_str(); }
    cVXPropertyManager& Properties() { return *mProperties; }
    FakeFrameWork& Framework() { return mFramework; }

    MessageRecorder recorder;
    // Null before StartService and after StopService.
    cKJAutoRefCount<cQVWebService> service;
    // Between two deliveries of Pump; the benchmarks wait without sleeping.
    std::chrono::microseconds pumpPause{2000};

private:
    void Add(cIVXSystemService* s) { mFramework.AddSystemService(s); }

    // Declared ahead of the services, so it is destroyed after their references are released.
    LockedWebFrameWork mFramework;
    std::unique_ptr<SampleGameHome> mHome;
    std::unique_ptr<cQVSampleGameApp> mApp;
    cKJString mUserRoot;
    cKJAutoRefCount<cQVPersistSystem> mPersist;
    cKJAutoRefCount<cVXPropertyManager> mProperties{new cVXPropertyManager()};
    cKJAutoRefCount<cKJLanguageManager> mLanguages{new cKJLanguageManager()};
    cKJAutoRefCount<cVXMessageServer2> mMessages{new cVXMessageServer2()};
    cKJAutoRefCount<cKJNetManager> mNet{new cKJNetManager()};
    cKJAutoRefCount<cKJNetSSLManager> mSSL;
    std::unique_ptr<CommonSystemWith> mCommon;
};

} // namespace vx::testing
