#pragma once

// Debian's nginx (nginx-light with its WebDAV modules) as a test server on free 127.0.0.1 ports: a plain
// and a TLS listener, the roots and locations a test gives, started from a generated configuration in a
// temporary folder, waited for until it answers, and stopped by its process id. Header-only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

#include "testing/VXTempHome.h"
#include "testing/VXTestFiles.h"

extern char** environ;

namespace vx::testing {

class TestNginx {
public:
    struct Config {
        // The document root (default: the folder's "www").
        std::string root;
        // Directives placed in both server blocks (locations and the like).
        std::string serverDirectives;
        // The TLS listener's certificate and key; without them there is no TLS listener.
        std::string certificate;
        std::string key;
        // With a CA file the TLS listener asks for client certificates and verifies them.
        std::string clientAuthority;
    };

    static constexpr const char* kProgram = "/usr/sbin/nginx";
    static constexpr const char* kDavModule = "/usr/lib/nginx/modules/ngx_http_dav_ext_module.so";

    TestNginx() = default;
    ~TestNginx() { Stop(); }
    TestNginx(const TestNginx&) = delete;
    TestNginx& operator=(const TestNginx&) = delete;

    // True once nginx answers on its ports (within 30 s). A port found free may be taken by another program
    // before nginx binds it; nginx then ends at once, and the start is made again on other ports.
    bool Start(const Config& config) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const tStart started = StartOnce(config);
            if (started != tStart::kEnded) {
                return started == tStart::kAnswering;
            }
        }
        return false;
    }

    // Stops the server this object started, by its process id, and waits for it.
    void Stop() {
        if (mProcess > 0) {
            kill(mProcess, SIGTERM);
            int status = 0;
            waitpid(mProcess, &status, 0);
        }
        mProcess = -1;
    }

    uint16_t PlainPort() const { return mPlainPort; }

private:
    enum class tStart { kAnswering, kEnded, kFailed };

    tStart StartOnce(const Config& config) {
        Stop();
        mPlainPort = FreePort();
        mTlsPort = 0;
        // Two ports found free one after the other may be the same one.
        while (!config.certificate.empty() && (mTlsPort == 0 || mTlsPort == mPlainPort)) {
            mTlsPort = FreePort();
        }
        const std::string root = config.root.empty() ? mDir / "www" : config.root;
        std::system(("mkdir -p '" + root + "' '" + (mDir / "temp") + "'").c_str());
        std::string text = "load_module " + std::string(kDavModule) +
                           ";\n"
                           "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                           "pid " +
                           (mDir / "nginx.pid") + ";\nerror_log " + (mDir / "error.log") +
                           " info;\n"
                           "events { worker_connections 64; }\n"
                           "http {\n  access_log " +
                           (mDir / "access.log") +
                           ";\n"
                           "  client_body_temp_path " +
                           (mDir / "temp/body") +
                           ";\n"
                           "  proxy_temp_path " +
                           (mDir / "temp/proxy") +
                           ";\n"
                           "  fastcgi_temp_path " +
                           (mDir / "temp/fastcgi") +
                           ";\n"
                           "  uwsgi_temp_path " +
                           (mDir / "temp/uwsgi") +
                           ";\n"
                           "  scgi_temp_path " +
                           (mDir / "temp/scgi") +
                           ";\n"
                           "  default_type application/octet-stream;\n";
        text += "  server {\n    listen 127.0.0.1:" + std::to_string(mPlainPort) + ";\n    root " + root +
                ";\n" + config.serverDirectives + "\n  }\n";
        if (mTlsPort != 0) {
            text += "  server {\n    listen 127.0.0.1:" + std::to_string(mTlsPort) + " ssl;\n    root " +
                    root + ";\n    ssl_certificate " + config.certificate + ";\n    ssl_certificate_key " +
                    config.key + ";\n    ssl_protocols TLSv1.2 TLSv1.3;\n";
            if (!config.clientAuthority.empty())
                text +=
                    "    ssl_client_certificate " + config.clientAuthority + ";\n    ssl_verify_client on;\n";
            text += config.serverDirectives + "\n  }\n";
        }
        text += "}\n";
        std::ofstream(mDir / "nginx.conf") << text;

        const std::string configPath = mDir / "nginx.conf";
        const std::string prefix = mDir.Path() + "/";
        char* arguments[] = {const_cast<char*>(kProgram),           const_cast<char*>("-p"),
                             const_cast<char*>(prefix.c_str()),     const_cast<char*>("-c"),
                             const_cast<char*>(configPath.c_str()), nullptr};
        if (posix_spawn(&mProcess, kProgram, nullptr, nullptr, arguments, environ) != 0) {
            mProcess = -1;
            return tStart::kFailed;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(mProcess, &status, WNOHANG) == mProcess) {
                mProcess = -1;
                return tStart::kEnded;
            }
            if (Answers(mPlainPort) && (mTlsPort == 0 || Answers(mTlsPort)))
                return tStart::kAnswering;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Stop();
        return tStart::kFailed;
    }

public:
    uint16_t TlsPort() const { return mTlsPort; }
    const std::string& Folder() const { return mDir.Path(); }
    std::string ErrorLog() const { return ReadFileText(mDir / "error.log"); }
    std::string AccessLog() const { return ReadFileText(mDir / "access.log"); }
    // True once `count` lines of the access log hold `text`, false if they still don't after 10 s. nginx
    // writes a request's line only after it has sent the answer, so a client holding the answer can be
    // ahead of the log.
    bool AccessLogHolds(const std::string& text, size_t count = 1) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            if (Occurrences(AccessLog(), text) >= count)
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    static size_t Occurrences(const std::string& log, const std::string& text) {
        size_t found = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
            ++found;
        return found;
    }

private:
    static uint16_t FreePort() {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        close(probe);
        return ntohs(address.sin_port);
    }
    static bool Answers(uint16_t port) {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool answered = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(probe);
        return answered;
    }

    TempDir mDir;
    pid_t mProcess = -1;
    uint16_t mPlainPort = 0;
    uint16_t mTlsPort = 0;
};

} // namespace vx::testing
