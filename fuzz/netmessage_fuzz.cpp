// Reads the fuzz input as reply header text and as URLs: the header's fields, status and version, the URL's
// components, its rebuilt text and its resolution against a base and as a base. Bad input may give odd
// components, never a crash or a hang.

#include <cstddef>
#include <cstdint>

#include "net/HTTPMessage.h"
#include "net/KJURL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    HTTPMessage message;
    message.ParseHeader(text, size);
    message.GetMessageStatusCode();
    int32_t major = 0;
    int32_t minor = 0;
    message.GetHTTPVersionOfMessage(major, minor);
    cKJString value;
    message.GetMessageHeaderEntryCopy(HTTPMessage::kFieldContentLength, &value, 0);
    message.RemoveHeaderEntry(HTTPMessage::kFieldSetCookie, 1);

    const cKJString url(text, static_cast<uint32_t>(size));
    cKJURL parsed(url);
    parsed.GetURLType();
    parsed.MakeURLStringFromComponents();
    cKJString path(parsed.GetAbsolutePath());
    cKJURL::CanonicalizePath(path);

    const cKJString base("http://u:p@a:81/b/c/d;p?q#f");
    cKJURL resolved;
    resolved.ChangeURL(url, &base);
    resolved.GetServer();
    cKJURL againstInput;
    againstInput.ChangeURL("../g;x?y#s", &url);
    againstInput.GetAbsolutePath();
    return 0;
}
