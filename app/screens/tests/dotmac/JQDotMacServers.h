#pragma once

// The iDisk tests' servers and services: nginx with WebDAV, Basic authorization and a TLS listener with
// the test CA's "localhost" certificate over a root that holds "Public/"; the slow Python peer over TLS;
// the network and TLS managers (the test CA as the only root) in a framework; the member account in the
// emulated registry of a temporary home. Header-only.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/VXFrameWork.h"
#include "host/VXPreferences.h"
#include "net/KJNetManager.h"
#include "net/KJNetSSLManager.h"
#include "shell/Win32Registry.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestCertificates.h"
#include "testing/VXTestNginx.h"

extern char** environ;

namespace vx::dotmactest {

using vx::testing::TestCertificates;

constexpr const char* kMember = "anna";
constexpr const char* kPassword = "kivo-secret 7";

inline const TestCertificates& Certificates() {
    static TestCertificates* sCertificates = new TestCertificates();
    return *sCertificates;
}

// nginx as the member's disk: the whole root behind Basic authorization for kMember.
class DavServer {
public:
    bool Start() {
        if (!Certificates().Ready())
            return false;
        std::filesystem::create_directories(mRoot.Path() + "/Public");
        std::ofstream(mRoot / "users") << kMember << ":{PLAIN}" << kPassword << "\n";
        vx::testing::TestNginx::Config config;
        config.root = mRoot.Path() + "/www";
        std::filesystem::create_directories(config.root + "/Public");
        config.certificate = Certificates().Certificate(TestCertificates::kServer);
        config.key = Certificates().Key(TestCertificates::kServer);
        config.serverDirectives =
            "    location / { dav_methods PUT DELETE MKCOL; dav_ext_methods PROPFIND OPTIONS;\n"
            "      client_max_body_size 64m; auth_basic \"iDisk\"; auth_basic_user_file " +
            (mRoot / "users") + "; }\n";
        return mNginx.Start(config);
    }
    std::string Url() const { return "https://localhost:" + std::to_string(mNginx.TlsPort()); }
    std::string PlainUrl() const { return "http://localhost:" + std::to_string(mNginx.PlainPort()); }
    std::string Root() const { return mRoot.Path() + "/www"; }
    std::string AccessLog() const { return mNginx.AccessLog(); }
    bool AccessLogHolds(const std::string& text, size_t count = 1) const {
        return mNginx.AccessLogHolds(text, count);
    }
    std::string ErrorLog() const { return mNginx.ErrorLog(); }

private:
    vx::testing::TempDir mRoot;
    vx::testing::TestNginx mNginx;
};

// The Python peer that reads a PUT body 64 KiB per 100 ms (tests/slow_dav_server.py).
class SlowServer {
public:
    ~SlowServer() { Stop(); }
    bool Start() {
        if (!Certificates().Ready())
            return false;
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        std::vector<std::string> args = {VX_PYTHON3,
                                         VX_SLOW_DAV_SERVER,
                                         Certificates().Certificate(TestCertificates::kServer),
                                         Certificates().Key(TestCertificates::kServer),
                                         mRoot.Path(),
                                         mRoot / "status"};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&mPid, VX_PYTHON3, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        if (spawned != 0) {
            close(pipeEnds[0]);
            mPid = 0;
            return false;
        }
        std::string line;
        char c = 0;
        while (read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(pipeEnds[0]);
        mPort = std::atoi(line.c_str());
        return mPort > 0;
    }
    void Stop() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            int status = 0;
            waitpid(mPid, &status, 0);
            mPid = 0;
        }
    }
    std::string Url() const { return "https://localhost:" + std::to_string(mPort); }
    std::string Root() const { return mRoot.Path(); }
    std::string Status() const {
        std::ifstream file(mRoot / "status");
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    vx::testing::TempDir mRoot;
    pid_t mPid = 0;
    int mPort = 0;
};

// The network and TLS managers as services of `framework`, and the emulated registry in a temporary home.
class DotMacServices {
public:
    void Start(cIVXFrameWork& framework) {
        mFramework = &framework;
        SetMacRegistryPreferences(nullptr);
        mPreferences = std::make_unique<vx::host::Preferences>("DotMacTests");
        mPreferences->Load();
        SetMacRegistryPreferences(mPreferences.get());
        mNetManager = new cKJNetManager();
        mNetManager->AddRef();
        ASSERT_TRUE(mNetManager->Init());
        framework.AddSystemService(static_cast<cIVXSystemService*>(mNetManager));
        ASSERT_TRUE(Certificates().Ready()) << Certificates().Failure();
        mSSLManager = new cKJNetSSLManager();
        mSSLManager->AddRef();
        ASSERT_TRUE(mSSLManager->SetRootCertificatePath(
            Certificates().Certificate(TestCertificates::kAuthority).c_str()));
        ASSERT_TRUE(mSSLManager->Init());
        framework.AddSystemService(static_cast<cIVXSystemService*>(mSSLManager));
    }
    void Stop() {
        if (mSSLManager) {
            mFramework->RemoveSystemService(static_cast<cIVXSystemService*>(mSSLManager));
            mSSLManager->Shutdown();
            mSSLManager->Release();
            mSSLManager = nullptr;
        }
        if (mNetManager) {
            mFramework->RemoveSystemService(static_cast<cIVXSystemService*>(mNetManager));
            mNetManager->Shutdown();
            mNetManager->Release();
            mNetManager = nullptr;
        }
        SetMacRegistryPreferences(nullptr);
    }
    // Stores the account's values; an empty text leaves its value out.
    void StoreAccount(const std::string& server, const std::string& member, const std::string& password) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\DotMac\\Kiv2", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, &disposition),
                  ERROR_SUCCESS);
        const std::pair<const char*, const std::string*> values[] = {
            {"Server", &server}, {"MemberName", &member}, {"Password", &password}};
        for (const auto& [name, text] : values) {
            if (!text->empty()) {
                ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                                         DWORD(text->size() + 1)),
                          ERROR_SUCCESS);
            }
        }
    }

private:
    vx::testing::TempHome mHome;
    std::unique_ptr<vx::host::Preferences> mPreferences;
    cIVXFrameWork* mFramework = nullptr;
    cKJNetManager* mNetManager = nullptr;
    cKJNetSSLManager* mSSLManager = nullptr;
};

// A file of `size` bytes that no two offsets of a period repeat in.
inline std::string WriteArchive(const std::string& path, size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 0x2545F491;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    std::ofstream(path, std::ios::binary) << bytes;
    return bytes;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace vx::dotmactest
