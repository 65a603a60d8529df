#pragma once

// The web upload dialog on the screen program against the test exchange server on 127.0.0.1 over TLS (the
// test CA as the program's root certificates, the web service started again on the server's settings and
// logged in), with a saved character and part packages of its own, a watch that acts from inside the
// dialog's modal loop once per pass, and the independent reader of what the server received. Header-only.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/screens/JQKivoUpload.h"
#include "app/screens/tests/program/JQPackageKivoHost.h"
#include "family/common/QVAppCommon.h"
#include "framework/KJMessage2Standard.h"
#include "framework/VXMessageServer2.h"
#include "net/KJNetSSLManager.h"
#include "net/web/QVWebService.h"
#include "net/web/tests/QVWebTestExchange.h"
#include "ui/controls/VXWinBtn.h"

namespace nPendra::screenstest {

// Calls `pass` with the dialog window when a modal loop begins and then once per pass of the message
// server until it answers true. After `limit` the dialog is cancelled, so that a stuck upload ends the
// test instead of hanging it.
class ModalWatch : public cKJUnknown, public cIVXMessageTarget, public cIVXMessageTarget2 {
public:
    static constexpr uint32_t kMsgPass = 0x7E57A11D;

    explicit ModalWatch(std::function<bool(cIVXWin*)> pass,
                        std::chrono::seconds limit = std::chrono::seconds(45))
        : mPass(std::move(pass)), mEnd(std::chrono::steady_clock::now() + limit) {
        cKJUnknown::AddRef();
        KJ::MS()->AddNotification(static_cast<cIVXMessageTarget*>(this), cVXWinMgrBase::kMsgModalBegin);
        KJ::MS2()->AddNotification(static_cast<cIVXMessageTarget2*>(this), kMsgPass);
    }
    ~ModalWatch() override {
        KJ::MS()->RemoveNotification(static_cast<cIVXMessageTarget*>(this), cVXWinMgrBase::kMsgModalBegin);
        KJ::MS2()->RemoveNotification(static_cast<cIVXMessageTarget2*>(this), kMsgPass);
    }
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }

    bool DoMessage(cVXMessage& message) override {
        if (message.mType == cVXWinMgrBase::kMsgModalBegin && mDialog == nullptr && message.mData2 != 0) {
            mDialog = reinterpret_cast<cIVXWin*>(message.mData2);
            Step();
        }
        return true;
    }
    bool DoMessage(cIVXMessage2* message) override {
        if (message != nullptr && message->GetType() == kMsgPass && mDialog != nullptr && !mDone) {
            Step();
        }
        return true;
    }
    // Presses the dialog's Cancel button as the user does.
    static void Cancel(cIVXWin* dialog) {
        if (auto* button = dynamic_cast<cVXWinBtn*>(dialog->GetChildWindowFromIDRecursive(0x10001))) {
            button->ButtonActivated();
        }
    }
    // Posts a second-generation message as the web service does.
    static void Post(uint32_t type, uintptr_t data1, uintptr_t data2) {
        cKJAutoRefCount<cKJMessage2Standard> message(new cKJMessage2Standard());
        message->SetType(type);
        message->SetData1(data1);
        message->SetData2(data2);
        KJ::MS2()->MessagePost(message, false);
    }

    bool timedOut = false;

private:
    void Step() {
        if (std::chrono::steady_clock::now() > mEnd) {
            timedOut = mDone = true;
            Cancel(mDialog);
            return;
        }
        mDone = mPass(mDialog);
        if (!mDone) {
            Post(kMsgPass, 0, 0);
        }
    }

    std::function<bool(cIVXWin*)> mPass;
    std::chrono::steady_clock::time_point mEnd;
    cIVXWin* mDialog = nullptr;
    bool mDone = false;
};

class KivoUploadTest : public PackageKivoTest {
protected:
    static constexpr uint32_t kUploadId = 0x0000ABCD;
    static constexpr uint32_t kConfigFolder = 0xCC9F7591;

    void SetUp() override {
        PackageKivoTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(vx::testing::WebCertificates().Ready());
        ASSERT_TRUE(KJGetFramework()->GetSystemService(cQVWebService::kServiceID, cIQVWebService::kIID,
                                                       web.AsPPVoidParam()));
        KJ::MS2()->AddNotification(&recorder, nQVWeb::kMsgWebSessionResult);
        QV::Dir(0x2BCFCE83, &userRoot, true, false);
    }
    void TearDown() override {
        KJ::MS2()->RemoveNotification(&recorder, nQVWeb::kMsgWebSessionResult);
        server.Stop();
        PackageKivoTest::TearDown();
    }

    // The exchange server with the scenario (its request log kept unless `logRequests` is false); the web
    // service started again on its settings, the test CA as the root certificates, and logged in.
    void StartExchange(const std::string& scenario, bool logRequests = true) {
        ASSERT_TRUE(server.Start(scenario, logRequests));
        UseExchange(server);
        ASSERT_FALSE(HasFatalFailure());
        recorder.records.clear();
        web->SetLoginInfo(cKJString("ab"), cKJString("cd"));
        ASSERT_TRUE(web->CreateSessionAsync());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (recorder.records.empty() && std::chrono::steady_clock::now() < end) {
            KJ::MS2()->OnTick(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(recorder.records.empty()) << "no session result";
        ASSERT_EQ(recorder.records[0].data1, 0u) << "logged in over TLS";
    }
    // The web service started again on the running server's settings, with the test CA as the root
    // certificates; not logged in.
    void UseExchange(const vx::testing::ExchangeServer& exchange) {
        cKJString config("");
        ASSERT_TRUE(QV::Dir(kConfigFolder, &config, true, false));
        std::filesystem::create_directories(config.ToChar());
        std::filesystem::copy_file(
            vx::testing::WebCertificates().Certificate(vx::testing::TestCertificates::kAuthority),
            std::string(config.ToChar()) + "RootCerts.pem",
            std::filesystem::copy_options::overwrite_existing);
        nQVWeb::SetIniFileURL(cKJString("https://" + exchange.Host() + "/QVWebService.ini"));
        auto* service = dynamic_cast<cQVWebService*>(static_cast<cIQVWebService*>(web));
        ASSERT_NE(service, nullptr);
        service->Shutdown();
        ASSERT_TRUE(service->Init());
        cKJAutoRefCount<cIVXNetSSLManager> ssl;
        ASSERT_TRUE(KJGetFramework()->GetSystemService(cIVXNetSSLManager::kServiceID,
                                                       cIVXNetSSLManager::kIIDLookUp, ssl.AsPPVoidParam()));
        auto* tls = dynamic_cast<cKJNetSSLManager*>(static_cast<cIVXNetSSLManager*>(ssl));
        ASSERT_NE(tls, nullptr);
        tls->Shutdown();
        ASSERT_TRUE(tls->Init()) << "the test CA loads as the root certificates";
        cQVWebService::WebState().ClearState();
    }

    // The character saved with its own package, and `count` part packages with a record each.
    void MakeCharacter(const std::string& name, int count) {
        ASSERT_TRUE(saved->Save(name, {}, character));
        packages.clear();
        for (int i = 0; i < count; ++i) {
            cKJAutoRefCount<cIVXPersistDBSegment> part =
                saved->Package("Downloads/", name + "Part" + std::to_string(i));
            ASSERT_NE(part, nullptr);
            const std::string bytes = "part " + std::to_string(i) + " of " + name;
            ASSERT_TRUE(part->WriteRecord(cVXPersistResourceKey(0x1234, 0x5678, uint32_t(i), 0), bytes.data(),
                                          uint32_t(bytes.size())));
            part->Flush();
            packages.push_back(part);
        }
        packages.push_back(character.package);
        ASSERT_TRUE(QV::PersistSystem()->GetResource(
            character.outfitKey, nQVMKRCore::cIQVKivoOutfitData::kIID, outfit.AsPPVoidParam(), 0, nullptr));
    }
    cKJAutoRefCount<cKivoUpload> NewUpload(const cKJString& name, const cKivoUpload::tCustomParts& parts = {},
                                           const std::vector<cKJString>& required = {}) {
        cKJAutoRefCount<cKivoUpload> upload(new cKivoUpload());
        upload->SetPayload(kUploadId, outfit, name, cKJString("About my character"), parts, packages,
                           required);
        return upload;
    }
    // DoDialog on the main window, the watch acting from inside; the description copied out while the
    // server works.
    int32_t Run(cKivoUpload* upload, const std::function<bool(cIVXWin*)>& pass = nullptr) {
        ModalWatch watch([&](cIVXWin* dialog) {
            if (upload->GetState() >= cKivoUpload::kStateCheckingFiles && !copied &&
                std::filesystem::exists(upload->DescriptionPath().ToChar())) {
                std::filesystem::copy_file(upload->DescriptionPath().ToChar(),
                                           work.Path() + "/description.xml",
                                           std::filesystem::copy_options::overwrite_existing);
                copied = true;
            }
            return pass ? pass(dialog) : false;
        });
        copied = false;
        const int32_t result = upload->DoDialog(manager->GetMainWindow(), true);
        EXPECT_FALSE(watch.timedOut) << "the upload did not end by itself";
        return result;
    }

    // The parts of the last upload the server received: (name, file name, picture size) each.
    struct tPart {
        std::string name;
        std::string file;
        std::string size;
    };
    std::vector<tPart> UploadedParts() {
        const std::string requests = work.Path() + "/requests.jsonl";
        WriteRequests(requests);
        std::filesystem::create_directories(work.Path() + "/parts");
        std::string output;
        EXPECT_EQ(ScreenHost::Run("/usr/bin/python3 " + std::string(VX_UPLOAD_CHECK) + " parts " + requests +
                                      " " + work.Path() + "/parts",
                                  output),
                  0)
            << output;
        std::vector<tPart> parts;
        std::istringstream lines(output);
        for (std::string tag, name, file, size; lines >> tag;) {
            if (tag == "PART" && lines >> name >> file >> size) {
                parts.push_back({name, file, size});
            }
        }
        return parts;
    }
    // The checksums the last files-exist request asked for.
    std::vector<std::string> AskedChecksums() {
        const std::string requests = work.Path() + "/requests.jsonl";
        WriteRequests(requests);
        std::string output;
        EXPECT_EQ(ScreenHost::Run("/usr/bin/python3 " + std::string(VX_UPLOAD_CHECK) + " names " + requests,
                                  output),
                  0);
        std::vector<std::string> names;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            names.push_back(line);
        }
        return names;
    }
    // The description read with xml.etree: "CHILDREN path" gives the child tags, "TEXT path" the text.
    std::map<std::string, std::string> Description(const std::string& path) {
        std::string output;
        EXPECT_EQ(
            ScreenHost::Run("/usr/bin/python3 " + std::string(VX_UPLOAD_CHECK) + " xml " + path, output), 0)
            << output;
        std::map<std::string, std::string> read;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            const size_t kind = line.find(' ');
            const size_t at = line.find(' ', kind + 1);
            if (kind == std::string::npos) {
                continue;
            }
            const std::string key = line.substr(0, at == std::string::npos ? line.size() : at);
            read[key] = at == std::string::npos ? "" : line.substr(at + 1);
        }
        return read;
    }
    // What identify-im6.q16 reads of a picture: "JPEG <width> <height>".
    static std::string Identified(const std::string& path) {
        std::string output;
        ScreenHost::Run("identify-im6.q16 -format '%m %w %h' '" + path + "'", output);
        return output;
    }
    static std::string Json(const std::string& text) { return "\"" + text + "\""; }
    static std::string Hex(const cQVCrc128& crc) {
        char text[40];
        std::snprintf(text, sizeof(text), "%08x%08x%08x%08x", crc.Word(0), crc.Word(1), crc.Word(2),
                      crc.Word(3));
        return text;
    }
    static std::string FileOf(cIVXPersistDBSegment* segment) {
        cKJString path("");
        segment->GetPath(path);
        return std::filesystem::path(path.ToChar()).filename().string();
    }
    // No description and no thumbnail left in the user-data root.
    std::vector<std::string> LeftFiles() {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(userRoot.ToChar())) {
            const std::string name = entry.path().filename().string();
            if (name == cKivoUpload::kDescriptionFileName || entry.path().extension() == ".jpg") {
                left.push_back(name);
            }
        }
        return left;
    }
    void ExpectPackagesOpen() {
        for (size_t i = 0; i < packages.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(packages[i]->IsOpen());
        }
        EXPECT_TRUE(packages.back()->IsWritable()) << "the character's own package can still be saved into";
    }

    vx::testing::ExchangeServer server;
    vx::testing::MessageRecorder recorder;
    vx::testing::TempDir work;
    cKJAutoRefCount<cIQVWebService> web;
    cKJString userRoot{""};
    SavedCharacters::tCharacter character;
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit;
    cKivoUpload::tPackages packages;
    bool copied = false;

private:
    void WriteRequests(const std::string& path) {
        std::ofstream out(path);
        for (const std::string& line : server.Requests()) {
            out << line << "\n";
        }
    }
};

} // namespace nPendra::screenstest
