#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "text/KJString.h"

// One HTTP request or response as the HTTP client and its users exchange it: the method and URL of the
// request, the header as text and as an ordered list of named fields, the body in memory or in a file,
// and the redirects followed.
//
// Messages are made with new and reference counted across threads; the count starts at 0, so the maker
// takes the first reference. The last Release destroys the message and deletes its body file. Only the
// count is safe to use from two threads at once: while a job runs, the client's worker thread alone
// changes the request and the response, and the other side reads them only in or after the completion
// notification.
class HTTPMessage {
public:
    // A field's name and value, bytes as read.
    using HeaderField = std::pair<cKJString, cKJString>;

    // Ids of the standard header fields (MessageHeaderFieldToFieldString); other ids have no name.
    enum MessageHeaderField : int32_t {
        kFieldCacheControl = 1,
        kFieldConnection = 2,
        kFieldDate = 3,
        kFieldPragma = 4,
        kFieldTransferEncoding = 5,
        kFieldUpgrade = 6,
        kFieldVia = 7,
        kFieldAccept = 8,
        kFieldAcceptCharset = 9,
        kFieldAcceptEncoding = 10,
        kFieldAcceptLanguage = 11,
        kFieldAuthorization = 12,
        kFieldFrom = 13,
        kFieldHost = 14,
        kFieldIfModifiedSince = 15,
        kFieldIfMatch = 16,
        kFieldIfNoneMatch = 17,
        kFieldIfRange = 18,
        kFieldIfUnmodifiedSince = 19,
        kFieldMaxForwards = 20,
        kFieldProxyAuthorization = 21,
        kFieldRange = 22,
        kFieldReferer = 23,
        kFieldUserAgent = 24,
        kFieldAge = 25,
        kFieldLocation = 26,
        kFieldProxyAuthenticate = 27,
        kFieldPublic = 28,
        kFieldRetryAfter = 29,
        kFieldServer = 30,
        kFieldVary = 31,
        kFieldWarning = 32,
        kFieldWWWAuthenticate = 33,
        kFieldAllow = 34,
        kFieldContentBase = 35,
        kFieldContentEncoding = 36,
        kFieldContentLanguage = 37,
        kFieldContentLength = 38,
        kFieldContentLocation = 39,
        kFieldContentMD5 = 40,
        kFieldContentRange = 41,
        kFieldContentType = 42,
        kFieldETag = 43,
        kFieldExpires = 44,
        kFieldLastModified = 45,
        kFieldAlternates = 46,
        kFieldContentVersion = 47,
        kFieldDerivedFrom = 48,
        kFieldLink = 49,
        kFieldURI = 50,
        kFieldKeepAlive = 51,
        kFieldSetCookie = 52,
        kFieldSetCookie2 = 53,
        kFieldCookie = 54,
    };

    // Empty strings and lists, counts 0, versions not yet computed.
    HTTPMessage();
    // Deletes the body file when there is one.
    virtual ~HTTPMessage();
    HTTPMessage(const HTTPMessage&) = delete;
    HTTPMessage& operator=(const HTTPMessage&) = delete;

    // Both return the count after the change; Release destroys the message when it reaches 0.
    uint32_t AddRef();
    uint32_t Release();

    // Finds the index-th field (0 = the first) whose name equals `name` without regard to ASCII case and
    // copies its value into `value` when one is given. Without such a field `value` is emptied: false.
    bool GetMessageHeaderEntryCopy(const char* name, cIVXString* value, uint32_t index = 0) const;
    // The same with the id's name; an id without a name answers false and leaves `value` alone.
    bool GetMessageHeaderEntryCopy(int32_t fieldId, cIVXString* value, uint32_t index = 0) const;
    // Removes the index-th field with the id's name; false when there is none or the id has no name.
    bool RemoveHeaderEntry(int32_t fieldId, uint32_t index = 0);
    // The standard name of a field id, null for an id without one.
    static const char* MessageHeaderFieldToFieldString(int32_t fieldId);

    // Appends the fields of raw header text to the list and returns the number of fields the message then
    // has. A line without a colon (the status or request line) becomes a field with an empty value; lines
    // that begin with a space or a tab continue the value before them, joined without a separator.
    uint32_t ParseHeader(const cIVXString& text);
    uint32_t ParseHeader(const char* text, size_t length);

    // The status code of the first field's status line; 0 when there is none, when the line is 384
    // characters or longer, or when the status word holds more than three digits.
    int32_t GetMessageStatusCode() const;
    // The one-digit HTTP version of the first field ("HTTP/1.1"), 0.0 when it has none; computed once.
    // Always true.
    bool GetHTTPVersionOfMessage(int32_t& majorVersion, int32_t& minorVersion);

    // Moves a body from memory into a new file of the temporary folder, named by the time and the
    // extension of the URL's path: the body then holds the file's path and the message owns the file.
    // True when the body is in a file already; false for an empty body or a file that can't be written.
    bool ConvertMessageToFile();
    // The extension (with its dot) of the URL's path when it is a dot and 1 to 16 ASCII letters or digits,
    // else empty: a URL is outside data and must not put separators or ".." into a file name.
    static cKJString BodyFileExtension(const cKJString& url);
    // Deletes the body file (the flag stays set); false when there is none or it can't be deleted.
    bool DeleteMessageFile();

    // Writes the Base64 text of `count` bytes (RFC 4648 alphabet, "=" padding) with a line feed after
    // every 76 characters of whole groups, so also at the very end when `count` is a multiple of 57. No
    // terminator. `output` must hold EncodedBase64Size(count) bytes; `outputCount` becomes the number
    // written, which is exactly that size. Always true.
    static bool EncodeBase64(const void* bytes, size_t count, char* output, size_t& outputCount);
    // 4 × ⌈count / 3⌉ + ⌊count / 57⌋.
    static size_t EncodedBase64Size(size_t count);

    // Fields, all public. The count changes only through AddRef and Release.
    volatile uint32_t mRefCount = 0;
    cKJString mMethod;
    // After redirects, the URL last requested; mInitialURL is the one before the first redirect (empty
    // when there was none).
    cKJString mURL;
    cKJString mInitialURL;
    // -1 until GetHTTPVersionOfMessage computes them.
    int32_t mMajorVersion = -1;
    int32_t mMinorVersion = -1;
    // The raw header up to and including the blank line.
    cKJString mHeaderText;
    // For a response the first field is the status line, with an empty value.
    std::vector<HeaderField> mHeaderFields;
    // When set, mBody is the path of the file that holds the body.
    bool mBodyInFile = false;
    cKJString mBody;
    uint32_t mRedirectCount = 0;
};

// Reserves a new, empty file named `folder` + the decimal time in seconds + `extension`, stepping back a
// second for each name that can't be created, at most 8,192 times. True with the path in `path`; false
// with `path` emptied.
bool MakeUniqueFilePath(const cIVXString& folder, const cIVXString& extension, cIVXString& path);
