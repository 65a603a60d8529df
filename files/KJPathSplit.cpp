#include "files/KJPathFunctions.h"

#include <cstring>
#include <string>

#include "files/internal/KJPathChars.h"
#include "text/KJString.h"

using namespace nKJPathChars;

namespace {

void CopyPiece(char* destination, const char* begin, size_t length) {
    if (destination == nullptr)
        return;
    if (length > kKJPathPieceSize - 1)
        length = kKJPathPieceSize - 1;
    std::memcpy(destination, begin, length);
    destination[length] = 0;
}

// Appends to a fixed buffer and silently stops at its end, so a joined text can never overrun it.
class cBoundedWriter {
public:
    cBoundedWriter(char* out, size_t capacity) : mOut(out), mCapacity(capacity) {}
    void Append(const char* text) {
        for (; *text != 0 && mLength < mCapacity; ++text)
            mOut[mLength++] = *text;
    }
    void Append(char c) {
        if (mLength < mCapacity)
            mOut[mLength++] = c;
    }
    void Finish() { mOut[mLength] = 0; }

private:
    char* mOut;
    size_t mCapacity;
    size_t mLength = 0;
};

} // namespace

namespace {

// Where the pieces of a path begin: the name after the last separator, the extension at the last '.' of
// the name (the length when there is none).
struct cSplit {
    size_t nameStart = 0;
    size_t extensionStart = 0;
    size_t length = 0;
};

cSplit FindPieces(const char* text) {
    cSplit split;
    const char* lastDot = nullptr;
    for (; text[split.length] != 0; ++split.length) {
        if (IsSeparator(text[split.length]))
            split.nameStart = split.length + 1;
        else if (text[split.length] == '.')
            lastDot = text + split.length;
    }
    // A dot before the last separator belongs to a folder, not to the name.
    const bool hasExtension = lastDot != nullptr && lastDot >= text + split.nameStart;
    split.extensionStart = hasExtension ? static_cast<size_t>(lastDot - text) : split.length;
    return split;
}

} // namespace

void Splitpath(const char* path, char* drive, char* directory, char* name, char* extension) {
    const char* text = path != nullptr ? path : "";
    const cSplit split = FindPieces(text);
    CopyPiece(drive, text, 0);
    CopyPiece(directory, text, split.nameStart);
    CopyPiece(name, text + split.nameStart, split.extensionStart - split.nameStart);
    CopyPiece(extension, text + split.extensionStart, split.length - split.extensionStart);
}

void Splitpath(const cIVXString& path, cIVXString* drive, cIVXString* directory, cIVXString* name,
               cIVXString* extension) {
    // Unlike the character form, nothing is cut: a shortened piece would name another folder or file.
    // The text is copied first, so a piece may be written into the string being split.
    const std::string copy(path.ToChar());
    const char* text = copy.c_str();
    const cSplit split = FindPieces(text);
    const auto assign = [text](cIVXString* piece, size_t begin, size_t end) {
        if (piece != nullptr)
            piece->FromChar(text + begin, static_cast<uint32_t>(end - begin));
    };
    assign(drive, 0, 0);
    assign(directory, 0, split.nameStart);
    assign(name, split.nameStart, split.extensionStart);
    assign(extension, split.extensionStart, split.length);
}

char* Makepath(char* out, const char*, const char* directory, const char* name, const char* extension) {
    if (out == nullptr)
        return nullptr;
    cBoundedWriter writer(out, kKJMakepathSize - 1);
    if (directory != nullptr && directory[0] != 0) {
        writer.Append(directory);
        if (!IsSeparator(directory[std::strlen(directory) - 1]))
            writer.Append(kBackslash);
    }
    if (name != nullptr)
        writer.Append(name);
    if (extension != nullptr) {
        if (extension[0] != 0 && extension[0] != '.')
            writer.Append('.');
        writer.Append(extension);
    }
    writer.Finish();
    return out;
}

void Makepath(cIVXString& out, const cIVXString*, const cIVXString* directory, const cIVXString* name,
              const cIVXString* extension) {
    std::string text;
    if (directory != nullptr && directory->Strlen() != 0) {
        text.assign(directory->ToChar());
        if (!text.empty() && !IsSeparator(text.back()))
            text += kBackslash;
    }
    if (name != nullptr)
        text += name->ToChar();
    if (extension != nullptr) {
        const char* extensionText = extension->ToChar();
        if (extensionText[0] != 0 && extensionText[0] != '.')
            text += '.';
        text += extensionText;
    }
    out.FromChar(text.data(), static_cast<uint32_t>(text.size()));
}

namespace {

struct Piece {
    uint32_t begin;
    uint32_t end;
};

// Walks the pieces of a folder path from its end and hands each to `visit`. False on a piece that is
// too long for a slot.
template <typename Visit>
bool ForEachDirectoryPiece(const char* text, uint32_t length, uint32_t slotCount, Visit visit) {
    constexpr uint32_t kLongestPiece = kKJPathPieceSize - 2;
    uint32_t stored = 0;
    uint32_t end = length;
    // A trailing separator closes the last piece rather than starting an empty one.
    uint32_t scan = IsSeparator(text[length - 1]) ? length - 1 : length;
    for (;;) {
        uint32_t begin = 0;
        bool last = true;
        if (stored + 1 != slotCount) {
            // The last slot takes the whole front; otherwise the piece starts after the previous separator.
            begin = scan;
            while (begin > 0 && !IsSeparator(text[begin - 1]))
                --begin;
            // A separator at the very start ends the walk without a piece of its own.
            last = begin <= 1;
        }
        if (end - begin > kLongestPiece)
            return false;
        visit(stored, Piece{begin, end});
        ++stored;
        if (last)
            return true;
        end = begin;
        scan = begin - 1;
    }
}

} // namespace

bool SplitDirectory(const char* directory, char (*slots)[kKJSplitDirectorySlotSize], uint32_t& count) {
    const uint32_t length = directory != nullptr ? static_cast<uint32_t>(std::strlen(directory)) : 0;
    if (length == 0 || count == 0 || slots == nullptr) {
        count = 0;
        return false;
    }
    uint32_t pieces = 0;
    const auto countPiece = [&pieces](uint32_t, Piece) { ++pieces; };
    if (!ForEachDirectoryPiece(directory, length, count, countPiece)) {
        count = 0;
        return false;
    }
    const auto storePiece = [directory, slots](uint32_t index, Piece piece) {
        char* slot = slots[index];
        const uint32_t pieceLength = piece.end - piece.begin;
        std::memcpy(slot, directory + piece.begin, pieceLength);
        uint32_t slotLength = pieceLength;
        if (!IsSeparator(directory[piece.end - 1]))
            slot[slotLength++] = kBackslash;
        slot[slotLength] = 0;
    };
    ForEachDirectoryPiece(directory, length, count, storePiece);
    count = pieces;
    return true;
}
