#include "text/KJString.h"

#include <cstring>
#include <utility>

namespace {

size_t CStringLength(const char* text) {
    return text == nullptr ? 0 : std::strlen(text);
}

} // namespace

cKJString::cKJString(const char* text) : std::string(text == nullptr ? "" : text) {}

cKJString::cKJString(const char* bytes, uint32_t length) {
    FromChar(bytes, length);
}

cKJString::cKJString(const std::string& text) : std::string(text) {}

cKJString::cKJString(const cIVXString& text) : std::string(text.Data(), text.Strlen()) {}

cKJString::cKJString(const cKJString& text, uint32_t position, uint32_t count) {
    // A position beyond the end leaves the string empty rather than failing the construction.
    if (position <= text.size()) {
        assign(text, position, count);
    }
}

// The reference count belongs to each object: copies and moves start their own at 0.
cKJString::cKJString(const cKJString& other) : cIVXString(), std::string(other) {}

cKJString::cKJString(cKJString&& other) noexcept : cIVXString(), std::string(std::move(other)) {}

cKJString::~cKJString() = default;

cKJString& cKJString::operator=(const cKJString& other) {
    std::string::operator=(other);
    return *this;
}

cKJString& cKJString::operator=(cKJString&& other) noexcept {
    std::string::operator=(std::move(other));
    return *this;
}

cKJString& cKJString::operator=(const std::string& text) {
    std::string::operator=(text);
    return *this;
}

cKJString& cKJString::operator=(const char* text) {
    FromChar(text);
    return *this;
}

bool cKJString::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXUnknown::kIID) {
        *out = static_cast<cIVXUnknown*>(this);
    } else if (iid == cIVXString::kIID) {
        *out = static_cast<cIVXString*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32_t cKJString::AddRef() {
    return ++mRefCount;
}

uint32_t cKJString::Release() {
    // A string nobody has AddRef'd yet (count 0) ends with one Release, like one with count 1.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cKJString::FromChar(const char* text) {
    assign(text, CStringLength(text));
}

void cKJString::FromChar(const char* bytes, uint32_t length) {
    if (bytes == nullptr) {
        clear();
        return;
    }
    assign(bytes, length);
}

const char* cKJString::ToChar() const {
    return c_str();
}

const char* cKJString::Data() const {
    return c_str();
}

uint32_t cKJString::Strlen() const {
    return static_cast<uint32_t>(size());
}

cKJString& cKJString::operator=(const cIVXString& other) {
    Copy(other);
    return *this;
}

void cKJString::Copy(const cIVXString& other) {
    FromChar(other.Data(), other.Strlen());
}

void cKJString::Resize(uint32_t length) {
    resize(length);
}

cKJString& cKJString::Append(const char* bytes, uint32_t length) {
    if (bytes != nullptr) {
        append(bytes, length);
    }
    return *this;
}

cKJString& cKJString::Append(const cIVXString& other) {
    append(other.ToChar(), other.Strlen());
    return *this;
}

// The editing operations refuse a position beyond the end and leave the text as it is: the standard
// string would throw, and no exception may leave this library.
cKJString& cKJString::Insert(uint32_t position, const char* bytes, uint32_t length) {
    if (position <= size() && bytes != nullptr) {
        insert(position, bytes, length);
    }
    return *this;
}

cKJString& cKJString::Insert(uint32_t position, const cIVXString& other) {
    return Insert(position, other.ToChar(), other.Strlen());
}

cKJString& cKJString::Replace(uint32_t position, const char* text, uint32_t count) {
    if (position <= size()) {
        replace(position, count, text == nullptr ? "" : text, CStringLength(text));
    }
    return *this;
}

cKJString& cKJString::Replace(uint32_t position, const cIVXString& other) {
    // All of the other text goes in, embedded NULs included, so that the bytes removed and the bytes
    // put in are the same count.
    if (position <= size()) {
        replace(position, other.Strlen(), other.Data(), other.Strlen());
    }
    return *this;
}

cKJString& cKJString::Erase(uint32_t position, uint32_t count) {
    if (position <= size()) {
        erase(position, count == kToEnd ? npos : count);
    }
    return *this;
}

cKJString& cKJString::Strcpy(const char* text) {
    FromChar(text);
    return *this;
}

cKJString& cKJString::Strcat(const char* text) {
    append(text == nullptr ? "" : text);
    return *this;
}

cKJString cKJString::Left(uint32_t count) const {
    return cKJString(*this, 0, count);
}

cKJString cKJString::Right(uint32_t count) const {
    if (count >= size()) {
        return *this;
    }
    return cKJString(*this, static_cast<uint32_t>(size() - count), count);
}

cKJString cKJString::Mid(uint32_t position, uint32_t count) const {
    if (position >= size()) {
        return cKJString();
    }
    return cKJString(*this, position, count);
}

bool cKJString::BeginsWith(const char* bytes, uint32_t length) const {
    if (length > size()) {
        return false;
    }
    return length == 0 || std::memcmp(data(), bytes, length) == 0;
}

bool cKJString::EndsWith(const char* bytes, uint32_t length) const {
    if (length > size()) {
        return false;
    }
    return length == 0 || std::memcmp(data() + size() - length, bytes, length) == 0;
}

void CharStringToKJString(const std::string& source, cKJString& result) {
    result = source;
}

void KJStringToCharString(const cKJString& source, std::string& result) {
    result = source;
}

void WideStringToKJString(const std::u16string& source, cKJString& result) {
    result.clear();
    result.reserve(source.size());
    for (const KJUnicodeChar unit : source) {
        result.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
}

void KJStringToWideString(const cKJString& source, std::u16string& result) {
    result.clear();
    result.reserve(source.size());
    for (const char byte : source) {
        // Sign extension, as the value layer expects when it widens text byte by byte.
        result.push_back(static_cast<KJUnicodeChar>(static_cast<int16_t>(static_cast<signed char>(byte))));
    }
}
