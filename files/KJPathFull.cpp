#include "files/KJPathFunctions.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "files/internal/KJPathChars.h"
#include "text/KJString.h"

using namespace nKJPathChars;

namespace {

constexpr uint32_t kWorkSize = kKJFullpathLength + 1;

int32_t LastSeparator(const char* text, uint32_t end) {
    for (int32_t i = static_cast<int32_t>(end) - 1; i >= 0; --i) {
        if (IsSeparator(text[i]))
            return i;
    }
    return -1;
}

bool IsDotComponent(const char* text, uint32_t length) {
    return (length == 1 && text[0] == '.') || (length == 2 && text[0] == '.' && text[1] == '.');
}

// The text that Fullpath builds, one component at a time. A separator at the start or after a drive
// ("X:") is a root: a removal that reaches it keeps it and lets it stand for the separator that follows.
class cPathNormaliser {
public:
    explicit cPathNormaliser(char* work) : mWork(work) {}

    // Called at every separator of the joined text and at its end, before the separator is copied.
    // False for a ".." that would climb above a root.
    bool ResolveComponent() {
        mSeparatorTaken = false;
        const int32_t separator = LastSeparator(mWork, mLength);
        // A first component with no separator before it is part of a relative text and stays.
        if (separator < 0)
            return true;
        const char* component = mWork + separator + 1;
        const uint32_t componentLength = mLength - static_cast<uint32_t>(separator) - 1;
        if (componentLength == 1 && component[0] == '.') {
            CutAt(separator);
            return true;
        }
        if (componentLength != 2 || component[0] != '.' || component[1] != '.')
            return true;
        if (IsRoot(separator))
            return false;
        const int32_t previous = LastSeparator(mWork, static_cast<uint32_t>(separator));
        const char* folder = mWork + previous + 1;
        // Nothing can be removed before a ".." that a relative text could not resolve ("..\..").
        if (IsDotComponent(folder, static_cast<uint32_t>(separator - previous - 1)))
            return true;
        if (previous < 0) {
            // "a\.." in a relative text leaves nothing, and no separator to follow.
            mLength = 0;
            mSeparatorTaken = true;
        } else {
            CutAt(previous);
        }
        return true;
    }

    void Copy(char c) {
        if (!mSeparatorTaken || !IsSeparator(c))
            mWork[mLength++] = c;
        mSeparatorTaken = false;
    }

    // One trailing separator is dropped, except the separator of a root; when the joined text ended
    // with a separator it comes back as a backslash.
    uint32_t Finish(bool joinedEndsWithSeparator) {
        if (mLength > 0 && IsSeparator(mWork[mLength - 1]) && !IsRoot(static_cast<int32_t>(mLength - 1))) {
            --mLength;
            if (joinedEndsWithSeparator)
                mWork[mLength++] = kBackslash;
        }
        mWork[mLength] = 0;
        return mLength;
    }

private:
    bool IsRoot(int32_t separator) const { return separator == 0 || mWork[separator - 1] == ':'; }

    // Removes the separator at `separator` and everything after it, unless it is a root.
    void CutAt(int32_t separator) {
        if (IsRoot(separator)) {
            mLength = static_cast<uint32_t>(separator) + 1;
            mSeparatorTaken = true;
        } else {
            mLength = static_cast<uint32_t>(separator);
        }
    }

    char* mWork;
    uint32_t mLength = 0;
    bool mSeparatorTaken = false;
};

// The current directory as a full DOS-style text ending in '\'. The host path "/home/user" becomes
// "\home\user\", which the shell turns back into the same host path.
bool CurrentDirectory(char (&directory)[kWorkSize + 1]) {
    if (getcwd(directory, kWorkSize) == nullptr)
        return false;
    size_t length = std::strlen(directory);
    for (size_t i = 0; i < length; ++i) {
        if (IsSeparator(directory[i]))
            directory[i] = kBackslash;
    }
    if (length == 0 || directory[length - 1] != kBackslash) {
        directory[length++] = kBackslash;
        directory[length] = 0;
    }
    return true;
}

} // namespace

char* Fullpath(char* out, const char* path, uint32_t capacity, const char* base) {
    if (path == nullptr)
        return nullptr;
    char joined[kWorkSize];
    uint32_t length = 0;
    if (base != nullptr) {
        const size_t baseLength = strnlen(base, kWorkSize);
        if (baseLength >= kWorkSize)
            return nullptr;
        std::memcpy(joined, base, baseLength);
        length = static_cast<uint32_t>(baseLength);
        if (length > 0 && !IsSeparator(joined[length - 1])) {
            if (length + 1 >= kWorkSize)
                return nullptr;
            joined[length++] = kBackslash;
        }
    }
    const size_t pathLength = strnlen(path, kWorkSize - length);
    if (length + pathLength >= kWorkSize)
        return nullptr;
    std::memcpy(joined + length, path, pathLength);
    length += static_cast<uint32_t>(pathLength);
    const bool endsWithSeparator = length > 0 && IsSeparator(joined[length - 1]);

    // Removals only ever shorten the text, so the result fits the same work area.
    char work[kWorkSize];
    cPathNormaliser normaliser(work);
    for (uint32_t i = 0; i < length; ++i) {
        if (IsSeparator(joined[i]) && !normaliser.ResolveComponent())
            return nullptr;
        normaliser.Copy(joined[i]);
    }
    if (!normaliser.ResolveComponent())
        return nullptr;
    const uint32_t resultLength = normaliser.Finish(endsWithSeparator);

    if (out == nullptr) {
        out = static_cast<char*>(std::malloc(resultLength + 1));
        if (out == nullptr)
            return nullptr;
    } else if (resultLength >= capacity) {
        return nullptr;
    }
    std::memcpy(out, work, resultLength + 1);
    return out;
}

char* Fullpath(char* out, const char* path, uint32_t capacity) {
    if (path == nullptr)
        return nullptr;
    if (IsSeparator(path[0]))
        return Fullpath(out, path + 1, capacity, "\\");
    char directory[kWorkSize + 1];
    if (!CurrentDirectory(directory))
        return nullptr;
    return Fullpath(out, path, capacity, directory);
}

bool Fullpath(cIVXString& out, const cIVXString& path, const cIVXString* base) {
    char result[kWorkSize];
    if (Fullpath(result, path.ToChar(), kKJFullpathLength, base != nullptr ? base->ToChar() : "") == nullptr)
        return false;
    out.FromChar(result);
    return true;
}

bool IsFullPath(const char* path) {
    if (path == nullptr || !IsSeparator(path[0]))
        return false;
    // Every component follows a separator; a name such as ".config" or "..." is an ordinary one.
    for (const char* separator = path; *separator != 0; ++separator) {
        if (!IsSeparator(*separator))
            continue;
        const char* component = separator + 1;
        uint32_t length = 0;
        while (component[length] != 0 && !IsSeparator(component[length]))
            ++length;
        if (IsDotComponent(component, length))
            return false;
    }
    return true;
}

bool IsFullPath(const cIVXString& path) {
    return IsFullPath(path.ToChar());
}

bool ResolvePath(cIVXString& out, const cIVXString& path, const cIVXString* base) {
    if (IsFullPath(path)) {
        if (&out != &path)
            out.FromChar(path.Data(), path.Strlen());
        return true;
    }
    if (base != nullptr)
        return Fullpath(out, path, base);
    char result[kWorkSize];
    if (Fullpath(result, path.ToChar(), kKJFullpathLength) == nullptr)
        return false;
    out.FromChar(result);
    return true;
}

void CanonicalizeDirectory(cIVXString& directory, char separator) {
    std::string text(directory.Data(), directory.Strlen());
    for (char& c : text) {
        if (IsSeparator(c))
            c = separator;
    }
    if (text.empty() || text.back() != separator)
        text += separator;
    directory.FromChar(text.data(), static_cast<uint32_t>(text.size()));
}

bool IsSubdirectory(const cIVXString& parent, const cIVXString& path) {
    const char* folder = parent.Data();
    const uint32_t folderLength = parent.Strlen();
    const char* text = path.Data();
    const uint32_t textLength = path.Strlen();
    if (folderLength == 0)
        return true;
    if (textLength < folderLength)
        return false;
    for (uint32_t i = 0; i < folderLength; ++i) {
        const bool bothSeparators = IsSeparator(folder[i]) && IsSeparator(text[i]);
        if (!bothSeparators && FoldASCII(folder[i]) != FoldASCII(text[i]))
            return false;
    }
    return IsSeparator(folder[folderLength - 1]) || textLength == folderLength ||
           IsSeparator(text[folderLength]);
}
