#include "net/HTTPMessage.h"

#include <cstring>

#include "shell/Win32RunTime.h"

namespace {

// A status line this long or longer is not read.
constexpr size_t kMaxStatusLineLength = 384;
// Status codes have three digits; longer runs are no status.
constexpr int kMaxStatusDigits = 3;
// Room made in the field list ahead of parsing, at most.
constexpr size_t kMaxReservedFields = 64;

const char* const kFieldNames[] = {
    nullptr,
    "Cache-Control",
    "Connection",
    "Date",
    "Pragma",
    "Transfer-Encoding",
    "Upgrade",
    "Via",
    "Accept",
    "Accept-Charset",
    "Accept-Encoding",
    "Accept-Language",
    "Authorization",
    "From",
    "Host",
    "If-Modified-Since",
    "If-Match",
    "If-None-Match",
    "If-Range",
    "If-Unmodified-Since",
    "Max-Forwards",
    "Proxy-Authorization",
    "Range",
    "Referer",
    "User-Agent",
    "Age",
    "Location",
    "Proxy-Authenticate",
    "Public",
    "Retry-After",
    "Server",
    "Vary",
    "Warning",
    "WWW-Authenticate",
    "Allow",
    "Content-Base",
    "Content-Encoding",
    "Content-Language",
    "Content-Length",
    "Content-Location",
    "Content-MD5",
    "Content-Range",
    "Content-Type",
    "ETag",
    "Expires",
    "Last-Modified",
    "Alternates",
    "Content-Version",
    "Derived-From",
    "Link",
    "URI",
    "Keep-Alive",
    "Set-Cookie",
    "Set-Cookie2",
    "Cookie",
};
constexpr int32_t kFieldNameCount = static_cast<int32_t>(sizeof(kFieldNames) / sizeof(kFieldNames[0]));

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// White space as the C library's %s conversion skips it.
bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

const char* HTTPMessage::MessageHeaderFieldToFieldString(int32_t fieldId) {
    if (fieldId < 1 || fieldId >= kFieldNameCount)
        return nullptr;
    return kFieldNames[fieldId];
}

bool HTTPMessage::GetMessageHeaderEntryCopy(const char* name, cIVXString* value, uint32_t index) const {
    if (name) {
        uint32_t seen = 0;
        for (const HeaderField& field : mHeaderFields) {
            if (stricmp(field.first.ToChar(), name) != 0)
                continue;
            if (seen++ == index) {
                if (value)
                    value->Copy(field.second);
                return true;
            }
        }
    }
    if (value)
        value->FromChar(nullptr);
    return false;
}

bool HTTPMessage::GetMessageHeaderEntryCopy(int32_t fieldId, cIVXString* value, uint32_t index) const {
    const char* name = MessageHeaderFieldToFieldString(fieldId);
    if (!name)
        return false;
    return GetMessageHeaderEntryCopy(name, value, index);
}

bool HTTPMessage::RemoveHeaderEntry(int32_t fieldId, uint32_t index) {
    const char* name = MessageHeaderFieldToFieldString(fieldId);
    if (!name)
        return false;
    uint32_t seen = 0;
    for (auto field = mHeaderFields.begin(); field != mHeaderFields.end(); ++field) {
        if (stricmp(field->first.ToChar(), name) == 0 && seen++ == index) {
            mHeaderFields.erase(field);
            return true;
        }
    }
    return false;
}

uint32_t HTTPMessage::ParseHeader(const cIVXString& text) {
    return ParseHeader(text.Data(), text.Strlen());
}

uint32_t HTTPMessage::ParseHeader(const char* text, size_t length) {
    const char* position = text;
    const char* const end = text + length;
    cKJString name;
    cKJString value;
    bool valueMode = false;
    // One field a line at most: growing the list field by field would move every field several times.
    // Runs of empty lines are no fields, so a long run must not reserve much.
    size_t lineEnds = 0;
    for (const char* lineEnd = text; length > 0 && lineEnds < kMaxReservedFields; ++lineEnd, ++lineEnds) {
        lineEnd = static_cast<const char*>(std::memchr(lineEnd, '\n', static_cast<size_t>(end - lineEnd)));
        if (!lineEnd)
            break;
    }
    mHeaderFields.reserve(mHeaderFields.size() + lineEnds + 1);
    // A line that begins with blanks continues the value of the field before it; the text begins a line.
    auto skipBlanks = [&] {
        while (position < end && IsBlank(*position))
            ++position;
    };
    if (position < end && IsBlank(*position)) {
        skipBlanks();
        valueMode = true;
    }
    while (position < end) {
        const char c = *position;
        if (IsLineEnd(c)) {
            while (position < end && IsLineEnd(*position))
                ++position;
            if (position < end && IsBlank(*position)) {
                skipBlanks();
                valueMode = true;
                continue;
            }
            if (!name.empty())
                mHeaderFields.emplace_back(std::move(name), std::move(value));
            name.clear();
            value.clear();
            valueMode = false;
            continue;
        }
        // A colon separates only while the value is empty, so values keep theirs and lose leading ones.
        if (c == ':' && value.empty()) {
            ++position;
            skipBlanks();
            valueMode = true;
            continue;
        }
        // In name mode the value is empty, so every colon ends the run there.
        const char* const runStart = position;
        if (valueMode) {
            while (position < end && !IsLineEnd(*position))
                ++position;
            value.append(runStart, static_cast<size_t>(position - runStart));
        } else {
            while (position < end && !IsLineEnd(*position) && *position != ':')
                ++position;
            name.append(runStart, static_cast<size_t>(position - runStart));
        }
    }
    // A last line without its line end counts only when it is complete.
    if (!name.empty() && !value.empty())
        mHeaderFields.emplace_back(std::move(name), std::move(value));
    return static_cast<uint32_t>(mHeaderFields.size());
}

int32_t HTTPMessage::GetMessageStatusCode() const {
    if (mHeaderFields.empty())
        return 0;
    const cKJString& line = mHeaderFields.front().first;
    if (line.size() >= kMaxStatusLineLength)
        return 0;
    // Two words as "%s%s" reads them, from the text before any NUL.
    const char* position = line.c_str();
    auto skipSpace = [&] {
        while (*position && IsSpace(*position))
            ++position;
    };
    auto skipWord = [&] {
        while (*position && !IsSpace(*position))
            ++position;
    };
    skipSpace();
    if (!*position)
        return 0;
    skipWord();
    skipSpace();
    if (!*position)
        return 0;
    // The status word is cut after its first character at the first that is not a digit.
    const char* word = position;
    const char* cut = word + 1;
    while (IsDigit(*cut))
        ++cut;
    bool negative = false;
    const char* digits = word;
    if (*word == '+' || *word == '-') {
        negative = *word == '-';
        ++digits;
    }
    if (digits == cut || !IsDigit(*digits) || cut - digits > kMaxStatusDigits)
        return 0;
    int32_t status = 0;
    for (const char* digit = digits; digit < cut; ++digit)
        status = status * 10 + (*digit - '0');
    return negative ? -status : status;
}

bool HTTPMessage::GetHTTPVersionOfMessage(int32_t& majorVersion, int32_t& minorVersion) {
    if (mMajorVersion == -1) {
        mMajorVersion = 0;
        mMinorVersion = 0;
        if (!mHeaderFields.empty()) {
            const cKJString& line = mHeaderFields.front().first;
            if (line.size() >= 8 && line.compare(0, 4, "HTTP") == 0) {
                if (IsDigit(line[5]))
                    mMajorVersion = line[5] - '0';
                if (IsDigit(line[7]))
                    mMinorVersion = line[7] - '0';
            }
        }
    }
    majorVersion = mMajorVersion;
    minorVersion = mMinorVersion;
    return true;
}
