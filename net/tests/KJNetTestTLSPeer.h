#pragma once

// A TLS server of the tests' own on 127.0.0.1 that answers one connection with one reply and can send
// slowly: OpenSSL runs over memory BIOs, so the bytes it produces can be held back and sent one at a
// time, from the first byte of the handshake or from the first byte of the reply.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include "net/tests/KJNetTestSockets.h"

namespace vx::testing {

class TricklingTLSPeer {
public:
    enum class Trickle {
        kNothing,      // everything at once
        kHandshake,    // the handshake (and all after it) a byte at a time
        kReplyRecord,  // the reply in one record, sent a byte at a time
        kReplyRecords, // the reply a byte per record, a record at a time
    };

    // The certificate chain and key files of the server; `pause` between two trickled sends.
    TricklingTLSPeer(const std::string& certificate, const std::string& key, Trickle trickle,
                     std::string reply, std::chrono::milliseconds pause = std::chrono::milliseconds(400))
        : mListener(Listener()), mTrickle(trickle), mReply(std::move(reply)), mPause(pause) {
        mContext = SSL_CTX_new(TLS_server_method());
        mReady = mContext && SSL_CTX_use_certificate_chain_file(mContext, certificate.c_str()) == 1 &&
                 SSL_CTX_use_PrivateKey_file(mContext, key.c_str(), SSL_FILETYPE_PEM) == 1;
        mThread = std::thread([this] { Serve(); });
    }
    ~TricklingTLSPeer() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mStopped.notify_all();
        mThread.join();
        SSL_CTX_free(mContext);
    }
    TricklingTLSPeer(const TricklingTLSPeer&) = delete;
    TricklingTLSPeer& operator=(const TricklingTLSPeer&) = delete;

    bool Ready() const { return mReady; }
    uint16_t Port() const { return PortOf(mListener.Get()); }
    std::string URL(const std::string& path) const {
        return "https://localhost:" + std::to_string(Port()) + path;
    }
    // The request header read on the connection, once it was read.
    std::string Request() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRequest;
    }

private:
    bool Stopping() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mStop;
    }
    // False when the peer is being ended.
    bool Pause() {
        std::unique_lock<std::mutex> lock(mMutex);
        return !mStopped.wait_for(lock, mPause, [&] { return mStop; });
    }
    // Waits until the descriptor is readable, a tenth of a second at a time; false when ending.
    bool WaitReadable(int descriptor) {
        while (!Stopping()) {
            pollfd entry{descriptor, POLLIN, 0};
            if (poll(&entry, 1, 100) > 0)
                return true;
        }
        return false;
    }

    void Serve() {
        if (!mReady || !WaitReadable(mListener.Get()))
            return;
        PosixSocket connection(accept(mListener.Get(), nullptr, nullptr));
        if (connection.Get() < 0)
            return;
        SSL* session = SSL_new(mContext);
        BIO* in = BIO_new(BIO_s_mem());
        BIO* out = BIO_new(BIO_s_mem());
        SSL_set_bio(session, in, out);
        SSL_set_accept_state(session);
        Session(connection.Get(), session, in, out);
        SSL_free(session);
    }

    void Session(int descriptor, SSL* session, BIO* in, BIO* out) {
        const bool slowHandshake = mTrickle == Trickle::kHandshake;
        for (;;) {
            const int result = SSL_do_handshake(session);
            if (!Flush(descriptor, out, slowHandshake))
                return;
            if (result == 1)
                break;
            if (SSL_get_error(session, result) != SSL_ERROR_WANT_READ || !Fill(descriptor, in))
                return;
        }
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int count = SSL_read(session, buffer, sizeof buffer);
            if (count > 0) {
                request.append(buffer, static_cast<size_t>(count));
                continue;
            }
            if (SSL_get_error(session, count) != SSL_ERROR_WANT_READ ||
                !Flush(descriptor, out, slowHandshake) || !Fill(descriptor, in))
                return;
        }
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mRequest = request;
        }
        if (!Flush(descriptor, out, slowHandshake))
            return;
        if (mTrickle == Trickle::kReplyRecords) {
            for (const char byte : mReply) {
                SSL_write(session, &byte, 1);
                if (!Flush(descriptor, out, false) || !Pause())
                    return;
            }
        } else {
            SSL_write(session, mReply.data(), static_cast<int>(mReply.size()));
            if (!Flush(descriptor, out, mTrickle != Trickle::kNothing))
                return;
        }
        // Until the client closes.
        while (Fill(descriptor, in)) {
        }
    }

    // Sends what OpenSSL produced, at once or a byte at a time; false when a send failed or the peer ends.
    bool Flush(int descriptor, BIO* out, bool slow) {
        char buffer[16384];
        while (BIO_ctrl_pending(out) > 0) {
            const int count = BIO_read(out, buffer, slow ? 1 : static_cast<int>(sizeof buffer));
            if (count <= 0)
                return false;
            for (int done = 0; done < count;) {
                const ssize_t sent =
                    send(descriptor, buffer + done, static_cast<size_t>(count - done), MSG_NOSIGNAL);
                if (sent <= 0)
                    return false;
                done += static_cast<int>(sent);
            }
            if (slow && !Pause())
                return false;
        }
        return true;
    }
    // Hands what arrived to OpenSSL; false when the client closed or the peer ends.
    bool Fill(int descriptor, BIO* in) {
        if (!WaitReadable(descriptor))
            return false;
        char buffer[16384];
        const ssize_t count = recv(descriptor, buffer, sizeof buffer, 0);
        if (count <= 0)
            return false;
        BIO_write(in, buffer, static_cast<int>(count));
        return true;
    }

    PosixSocket mListener;
    Trickle mTrickle;
    std::string mReply;
    std::chrono::milliseconds mPause;
    SSL_CTX* mContext = nullptr;
    bool mReady = false;
    std::mutex mMutex;
    std::condition_variable mStopped;
    bool mStop = false;
    std::string mRequest;
    std::thread mThread;
};

} // namespace vx::testing
