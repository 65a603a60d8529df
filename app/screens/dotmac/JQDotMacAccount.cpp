// The member account and the iDisk calls that wait for their answer.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "app/screens/dotmac/JQDotMac.h"
#include "app/screens/internal/JQDotMacAccount.h"
#include "framework/KJMessage2Standard.h"
#include "framework/VXMessage2.h"
#include "net/HTTPMessage.h"
#include "shell/Win32Registry.h"
#include "system/KJStd.h"
#include "text/KJString.h"

namespace nPendra::nDotMac {
namespace {

constexpr const char* kAccountKey = "Software\\DotMac\\Kiv2";
constexpr const char* kLogGroup = "JQDotMac";
constexpr int32_t kLogInfo = 4;
// The client gives up on a silent server after this; the wait for its answer allows for its retries.
constexpr int32_t kTimeoutSeconds = 15;
// Four times the client's own 15 second limit, and the longest a calling thread is held up by one
// request.
constexpr auto kAnswerWait = std::chrono::seconds(60);

// Asks for the size first, then for the bytes. Only plain string values (REG_SZ) are accepted, and
// text is left untouched on failure.
bool ReadText(HKEY key, const char* name, std::string& text) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ ||
        size == 0) {
        return false;
    }
    // The registry may hold a string without its closing zero. The extra byte and strnlen cover
    // both cases: "abc" stored as 4 bytes with its zero, or as 3 without it, gives a text of
    // length 3.
    std::vector<char> bytes(size + 1, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(bytes.data()), &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    text.assign(bytes.data(), strnlen(bytes.data(), size));
    return true;
}

// Waits for the one job of a client: the completion arrives on the client's worker.
// The worker holds a reference while it calls DoMessage, which may outlast the wait.
class cAnswer final : public cIVXMessageTarget2 {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    // The count is atomic because the calling thread and the client's worker both change it.
    uint32_t AddRef() override { return ++mReferences; }
    uint32_t Release() override {
        // The count is copied first, as mReferences no longer exists after the delete.
        const uint32_t count = --mReferences;
        if (count == 0) {
            delete this;
        }
        return count;
    }
    bool DoMessage(cIVXMessage2* message) override {
        // The type is checked before the cast, so progress and other messages neither touch the
        // status nor end the wait.
        if (message->GetType() != kMsgHTTPJobComplete) {
            return true;
        }
        const auto* job =
            static_cast<const cKJHTTPClient::Job*>(static_cast<cKJMessage2Standard*>(message)->GetVoid3());
        std::lock_guard<std::mutex> lock(mMutex);
        // A job that ended without a response is stored as status 0 and still marked done, so the
        // waiting thread wakes at once instead of sitting out the full time.
        mStatus = job != nullptr && job->response != nullptr ? job->response->GetMessageStatusCode() : 0;
        mDone = true;
        mChanged.notify_all();
        return true;
    }
    int32_t Wait() {
        std::unique_lock<std::mutex> lock(mMutex);
        // The condition is tested under the lock, so an answer that arrives before the wait begins
        // is not missed and a stray wake-up does not end it. A timeout returns 0, which is no HTTP
        // status and so fails the callers' comparisons.
        mChanged.wait_for(lock, kAnswerWait, [this] { return mDone; });
        return mDone ? mStatus : 0;
    }

private:
    // Private, so that the object can only go through Release; one on the stack could vanish while
    // the worker still uses it.
    ~cAnswer() = default;

    std::atomic<uint32_t> mReferences{1};
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mDone = false;
    int32_t mStatus = 0;
};

// The characters RFC 3986 calls unreserved. The ranges are spelled out because isalnum depends on
// the locale.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

} // namespace

tAccount::~tAccount() {
    // The password leaves no copy behind in freed memory.
    volatile char* bytes = password.data();
    // Written through a volatile pointer, since the compiler could drop plain writes to a string
    // that is about to be freed.
    for (size_t i = 0; i < password.size(); ++i) {
        bytes[i] = '\0';
    }
}

bool IsSecure(const tAccount& account) {
    // The prefix alone is 8 characters, so the length test asks for at least one more after it.
    // Upper and lower case are both accepted.
    return account.server.size() > 8 && strncasecmp(account.server.c_str(), "https://", 8) == 0;
}

// Builds the URL from the server's base, which must not end in "/", and the encoded path.
// "/Public/My Kivos" becomes "/Public/My%20Kivos", with a closing "/" when folder is set; a null
// or empty path becomes "/".
std::string PathURL(const tAccount& account, const char* path, bool folder) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = account.server;
    std::string encoded;
    for (const char* c = path != nullptr ? path : ""; *c != '\0'; ++c) {
        // The unsigned byte matters for UTF-8: a negative char would give a wrong index into kHex.
        // The byte 0xC3 is written as "%C3".
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '/' || IsUnreserved(byte)) {
            encoded += char(byte);
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    if (encoded.empty() || encoded.front() != '/') {
        encoded.insert(encoded.begin(), '/');
    }
    if (folder && encoded.back() != '/') {
        encoded += '/';
    }
    return url + encoded;
}

// Joins member and password with a colon and encodes the pair as Basic authorization asks: member
// "a" with password "b" gives "Basic YTpi".
std::string Authorization(const tAccount& account) {
    std::string pair = account.member + ":" + account.password;
    std::string text(HTTPMessage::EncodedBase64Size(pair.size()), '\0');
    size_t count = 0;
    HTTPMessage::EncodeBase64(pair.data(), pair.size(), text.data(), count);
    // The buffer was sized before encoding; count is what the encoder really wrote, so the rest is
    // cut off.
    text.resize(count);
    // The encoder breaks long lines; a header value is one line.
    std::string value = "Basic ";
    for (char c : text) {
        if (c != '\n') {
            value += c;
        }
    }
    volatile char* bytes = pair.data();
    for (size_t i = 0; i < pair.size(); ++i) {
        bytes[i] = '\0';
    }
    return value;
}

// Sends one request without a body and blocks until its answer. Returns the HTTP status, or 0 when
// the server is not https, the job could not start or no answer came in time.
int32_t Request(const tAccount& account, cKJHTTPClient::Method method, const std::string& url,
                const char* depth) {
    if (!IsSecure(account)) {
        return 0;
    }
    // Made with one reference, which belongs to this function and is given back at the end.
    auto* answer = new cAnswer();
    auto* client = new cKJHTTPClient();
    client->AddRef();
    client->Init();
    client->SetTimeoutSeconds(kTimeoutSeconds);
    client->SetNotificationTarget2(answer);
    const cKJString authorizationName("Authorization");
    const cKJString authorization(Authorization(account).c_str());
    const cKJString depthName("Depth");
    const cKJString depthValue(depth != nullptr ? depth : "");
    const cKJString lengthName("Content-Length");
    const cKJString lengthValue("0");
    // Names and values alternate, and the array holds only their addresses, so the strings must
    // live until the job is added. Depth stands last so that a count of 2 instead of 3 pairs
    // leaves it out.
    const cIVXString* fields[] = {&authorizationName, &authorization, &lengthName,
                                  &lengthValue,       &depthName,     &depthValue};
    const uint32_t id = client->AddNewJob(method, cKJString(url.c_str()), nullptr, false, fields,
                                          depth != nullptr ? 3 : 2, nullptr);
    // An id of 0 means no job was started, so no completion would come and waiting would only lose
    // the full minute.
    const int32_t status = id != 0 ? answer->Wait() : 0;
    // The client is shut down and its target taken away before either reference is dropped, also
    // after a timeout, when the job may still be running.
    client->Shutdown();
    client->SetNotificationTarget2(nullptr);
    client->Release();
    answer->Release();
    return status;
}

} // namespace nPendra::nDotMac

using nPendra::nDotMac::tAccount;

void* DM_GetMemberAccount() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, nPendra::nDotMac::kAccountKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    auto* account = new tAccount();
    // Server and member name must both be present. The password is read separately and its result
    // ignored, so an account without one is still returned, with an empty password.
    const bool found = nPendra::nDotMac::ReadText(key, "Server", account->server) &&
                       nPendra::nDotMac::ReadText(key, "MemberName", account->member);
    nPendra::nDotMac::ReadText(key, "Password", account->password);
    RegCloseKey(key);
    if (!found) {
        delete account;
        return nullptr;
    }
    // PathURL puts a "/" in front of each path, so the ones at the end of the base are removed to
    // avoid a double slash.
    while (!account->server.empty() && account->server.back() == '/') {
        account->server.pop_back();
    }
    return account;
}

void DM_ReleaseMemberAccount(void* account) {
    // The cast back to tAccount is what makes the destructor run and wipe the password. Null is
    // allowed.
    delete static_cast<tAccount*>(account);
}

bool DM_ValidateCredentials(void* account) {
    if (account == nullptr) {
        return false;
    }
    const auto& member = *static_cast<tAccount*>(account);
    // A depth of 0 asks about the root alone, not its contents. Wrong credentials, a timeout or
    // any other status than 207 give false.
    return nPendra::nDotMac::Request(member, cKJHTTPClient::kMethodPropfind,
                                     nPendra::nDotMac::PathURL(member, "/", true), "0") == 207;
}

void DM_SignUpNewMember() {
    cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
        .LogSprintf(nPendra::nDotMac::kLogGroup, nPendra::nDotMac::kLogInfo,
                    "No online-disk sign-up exists on this system; set the account up by hand\n");
}

bool DM_CreateDirectoryAtPath(void* account, const char* path) {
    if (account == nullptr || path == nullptr) {
        return false;
    }
    const auto& member = *static_cast<tAccount*>(account);
    // Without the trailing "/" nginx refuses the folder (409).
    const int32_t status = nPendra::nDotMac::Request(member, cKJHTTPClient::kMethodMkcol,
                                                     nPendra::nDotMac::PathURL(member, path, true), nullptr);
    // WebDAV answers 405 when the path already exists, so making the same folder twice succeeds. A
    // missing parent gives 409 and false, so parents must be made first.
    return status == 201 || status == 405;
}

bool DM_RemoveFile(void* account, const char* path) {
    if (account == nullptr || path == nullptr) {
        return false;
    }
    const auto& member = *static_cast<tAccount*>(account);
    const int32_t status = nPendra::nDotMac::Request(member, cKJHTTPClient::kMethodDelete,
                                                     nPendra::nDotMac::PathURL(member, path, false), nullptr);
    // A file that is not there answers 404 and counts as a failure.
    return status == 200 || status == 204;
}
