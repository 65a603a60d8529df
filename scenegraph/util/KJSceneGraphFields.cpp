#include "scenegraph/util/KJSceneGraphFields.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "text/KJString.h"

namespace nKJSceneGraph {

namespace {

char Fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the `length` bytes at `line` (of which `available` exist) equal `key` without regard to case.
bool MatchesKey(const char* line, std::size_t available, const std::string& key) {
    if (key.size() > available) {
        return false;
    }
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (Fold(line[i]) != Fold(key[i])) {
            return false;
        }
    }
    return true;
}

std::string KeyOf(const char* name) {
    std::string key = name != nullptr ? name : "";
    key += '=';
    return key;
}

} // namespace

void GetField(const char* text, const char* name, cIVXString& value, char separator) {
    value.FromChar("");
    if (text == nullptr) {
        return;
    }
    const std::string key = KeyOf(name);
    const std::size_t size = std::strlen(text);
    std::size_t start = 0;
    while (start < size) {
        const char* line = text + start;
        const void* found = std::memchr(line, separator, size - start);
        const std::size_t end = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - text) : size;
        if (MatchesKey(line, size - start, key)) {
            const std::size_t from = start + key.size();
            // The key may run past the separator only when the name holds it; the value is then empty.
            if (from <= end) {
                value.FromChar(text + from, static_cast<uint32_t>(end - from));
            }
            return;
        }
        start = end + 1;
    }
}

void SetField(cIVXString& text, const char* name, const char* value, char separator) {
    const std::string key = KeyOf(name);
    const std::string source(text.Data() != nullptr ? text.Data() : "", text.Strlen());
    std::string result;
    result.reserve(source.size() + key.size() + (value != nullptr ? std::strlen(value) : 0) + 2);
    bool matched = false;
    std::size_t start = 0;
    while (start < source.size()) {
        const std::size_t found = source.find(separator, start);
        const std::size_t end = found == std::string::npos ? source.size() : found + 1;
        if (MatchesKey(source.data() + start, source.size() - start, key)) {
            matched = true;
            if (value != nullptr) {
                result += key;
                result += value;
                if (result.back() != separator) {
                    result += separator;
                }
            }
        } else {
            result.append(source, start, end - start);
        }
        start = end;
    }
    if (!matched && value != nullptr) {
        if (result.empty() || result.back() != separator) {
            result += separator;
        }
        result += key;
        result += value;
        result += separator;
    }
    text.FromChar(result.data(), static_cast<uint32_t>(result.size()));
}

} // namespace nKJSceneGraph
