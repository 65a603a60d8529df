#pragma once

#include <string>

#include "net/KJHTTPClient.h"

namespace nPendra::nDotMac {

// What DM_GetMemberAccount reads. The password is wiped when the account goes.
struct tAccount {
    // The base URL without a trailing "/".
    std::string server;
    std::string member;
    std::string password;
    ~tAccount();
};

// True for an "https" base URL: nothing else is sent credentials.
bool IsSecure(const tAccount& account);
// The server's URL of an iDisk path, each component percent-encoded except the unreserved characters;
// `folder` ends it with "/".
std::string PathURL(const tAccount& account, const char* path, bool folder);
// The "Basic" authorization field value.
std::string Authorization(const tAccount& account);
// Runs one request without body and waits for it: the reply's status, 0 when there was none.
int32_t Request(const tAccount& account, cKJHTTPClient::Method method, const std::string& url,
                const char* depth);

} // namespace nPendra::nDotMac
