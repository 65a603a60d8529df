/*
 * Cuts a command line into zero-terminated texts packed into one buffer, from which commands claim
 * their positional texts and switches. SplitIntoArguments does the cutting in one pass, notes
 * where the arguments of a switch start and how many there are, then sorts the switches by name.
 * Lookups go through FindUnhandled, a binary search that relies on that order. A claimed switch is
 * marked as handled, so that CheckForUnhandledSwitches can report the rest once a command has
 * taken what it knows. The pointers handed out lead into the buffer and change meaning with the
 * next split.
 */
#include "cmdparser/VXCommandParserArguments.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXCommandParserNames.h"
#include "shell/Win32RunTime.h"

namespace nVXCommandParser {

namespace {

// The bytes at which splitting has a decision to make: grouping characters and white space.
constexpr std::array<bool, 256> BuildSplitStops() {
    std::array<bool, 256> stops{};
    stops['"'] = stops['('] = stops[')'] = true;
    stops['\t'] = stops['\n'] = stops['\r'] = stops[' '] = true;
    return stops;
}

constexpr std::array<bool, 256> kSplitStops = BuildSplitStops();

bool IsSplitStop(char c) {
    // Where char is signed, a byte from 0x80 up would become a negative index without the cast.
    return kSplitStops[static_cast<uint8_t>(c)];
}

constexpr size_t kInsertionSortLimit = 16;

bool IsSwitchText(const char* text) {
    // Needs a zero-terminated text: a lone "-" is told apart by the zero byte at index 1. "-5" is
    // no switch, so negative numbers pass as plain arguments.
    return text[0] == '-' && IsLetter(text[1]);
}

} // namespace

cArguments::cArguments(const cArguments& other) {
    *this = other;
}

cArguments& cArguments::operator=(const cArguments& other) {
    if (this != &other) {
        mBuffer = other.mBuffer;
        mNonSwitchCount = other.mNonSwitchCount;
        mFirstIsCommand = other.mFirstIsCommand;
        mCaseSensitiveSwitches = other.mCaseSensitiveSwitches;
        mSwitches = other.mSwitches;
        // Up to here the copied switch names still point into the other list's buffer, and
        // mArguments has not been taken over at all.
        Rebase(other);
    }
    return *this;
}

// Swapping vectors exchanges their storage without moving the elements, so pointers into either
// buffer stay right and no Rebase is needed.
void cArguments::Swap(cArguments& other) noexcept {
    mBuffer.swap(other.mBuffer);
    std::swap(mNonSwitchCount, other.mNonSwitchCount);
    std::swap(mFirstIsCommand, other.mFirstIsCommand);
    std::swap(mCaseSensitiveSwitches, other.mCaseSensitiveSwitches);
    mArguments.swap(other.mArguments);
    mSwitches.swap(other.mSwitches);
}

// Keeps each pointer's offset and changes its base: a text at offset 4 of the old buffer is at
// offset 4 of the new one. mBuffer and mSwitches must already be copied from the other list.
void cArguments::Rebase(const cArguments& other) {
    const char* oldBase = other.mBuffer.data();
    const char* newBase = mBuffer.data();
    mArguments.clear();
    for (const char* pointer : other.mArguments) {
        mArguments.push_back(newBase + (pointer - oldBase));
    }
    for (cSwitchArgInfo& info : mSwitches) {
        info.mName = newBase + (info.mName - oldBase);
    }
}

// Sorting and searching both compare through here; if their orders differed, the binary search
// would miss switches.
int cArguments::Compare(const char* a, const char* b) const {
    return mCaseSensitiveSwitches ? std::strcmp(a, b) : stricmp(a, b);
}

// With the first text as command, "cmd a -s 1 2 -t" gives six texts and a positional count of 1;
// "s" gets first argument 3 and count 2, "t" gets 6 and 0. A null text counts as empty. The text
// must not lie in this list's own buffer, which is overwritten while the text is read.
void cArguments::SplitIntoArguments(const char* text, bool firstIsCommand, bool caseSensitiveSwitches) {
    mFirstIsCommand = firstIsCommand;
    mCaseSensitiveSwitches = caseSensitiveSwitches;
    mArguments.clear();
    mSwitches.clear();
    mArguments.reserve(10);
    mSwitches.reserve(10);
    mNonSwitchCount = 0;
    size_t length = text == nullptr ? 0 : std::strlen(text);
    // Every argument is at most as long as its source and has one zero byte; grouping removes at least as
    // many bytes as the zero bytes of adjacent arguments add, so twice the text always suffices.
    if (mBuffer.size() < 2 * length + 2) {
        // The full size is reached before the first pointer is stored, because a later resize
        // could move the bytes and leave stored pointers dangling.
        mBuffer.resize(2 * length + 2);
    }
    char* out = mBuffer.data();
    size_t position = 0;
    bool switchSeen = false;
    for (;;) {
        while (position < length && IsWhiteSpace(text[position])) {
            ++position;
        }
        if (position >= length) {
            break;
        }
        const size_t start = position;
        int depth = 0;
        size_t i = start;
        while (i < length) {
            // Most bytes of a line are plain: pass over them in one run.
            while (i < length && !IsSplitStop(text[i])) {
                ++i;
            }
            if (i >= length) {
                break;
            }
            char c = text[i];
            if (c == '"') {
                // A group opens only at the start of an argument. Elsewhere at depth 0 the quote
                // ends the running argument, so ab"cd" gives ab and cd.
                if (depth == 0 && i != start) {
                    break;
                }
                const char* close = static_cast<const char*>(std::memchr(text + i + 1, '"', length - i - 1));
                if (close == nullptr) {
                    throw cError("missing end quote");
                }
                // Jumping behind the closing quote keeps quoted parentheses out of the depth
                // count: (a ")" b) is one argument.
                i = static_cast<size_t>(close - text) + 1;
                if (depth == 0) {
                    break;
                }
                continue;
            }
            if (c == '(') {
                if (depth == 0 && i != start) {
                    break;
                }
                ++depth;
                ++i;
                continue;
            }
            if (c == ')') {
                if (depth == 0) {
                    throw cError("unexpected ')'");
                }
                --depth;
                ++i;
                // Only the partner of the first parenthesis ends the argument: in (a (b) c) the
                // depth runs 1, 2, 1, 0 and the inner pair stays in the text.
                if (depth == 0) {
                    break;
                }
                continue;
            }
            if (depth == 0 && IsWhiteSpace(c)) {
                break;
            }
            ++i;
        }
        if (depth > 0) {
            throw cError("missing ')'");
        }
        position = i;
        const char* token = text + start;
        size_t tokenLength = i - start;
        bool grouped = token[0] == '"' || token[0] == '(';
        if (grouped) {
            ++token;
            // Unclosed groups have thrown above, so the length is at least 2 here. An empty pair
            // leaves length 0 and still counts as an argument.
            tokenLength -= 2;
        } else if (tokenLength == 1 && token[0] == '-') {
            throw cError("illegal switch string");
        }
        std::memcpy(out, token, tokenLength);
        out[tokenLength] = '\0';
        mArguments.push_back(out);
        // A grouped text is never a switch, which lets a quoted "-x" be passed as a plain
        // argument.
        if (!grouped && IsSwitchText(out)) {
            cSwitchArgInfo info;
            info.mName = out + 1;
            // The switch text itself is already in the list, so the size is the index of whatever
            // follows it.
            info.mFirstArgument = static_cast<int32_t>(mArguments.size());
            mSwitches.push_back(info);
            switchSeen = true;
        } else if (switchSeen) {
            ++mSwitches.back().mArgumentCount;
        } else {
            ++mNonSwitchCount;
        }
        out += tokenLength + 1;
    }
    // The end pointer gives the last argument a successor: ArgumentStringLength subtracts
    // neighbouring starts, and NumArguments leaves this entry out.
    mArguments.push_back(out);
    // A line usually holds few switches: an insertion sort keeps equal names in line order and needs no
    // buffer. Long lists go through the library's stable sort, so a hostile line cannot take quadratic time.
    auto less = [this](const cSwitchArgInfo& a, const cSwitchArgInfo& b) { return Compare(a.mName, b.mName) < 0; };
    if (mSwitches.size() > kInsertionSortLimit) {
        std::stable_sort(mSwitches.begin(), mSwitches.end(), less);
    }
    for (size_t i = 1; i < mSwitches.size() && mSwitches.size() <= kInsertionSortLimit; ++i) {
        cSwitchArgInfo moving = mSwitches[i];
        size_t j = i;
        for (; j > 0 && Compare(mSwitches[j - 1].mName, moving.mName) > 0; --j) {
            mSwitches[j] = mSwitches[j - 1];
        }
        mSwitches[j] = moving;
    }
    // Positional texts all precede the first switch, so the command is the first of them. A line
    // that starts with a switch has none, and the count stays 0.
    if (mFirstIsCommand && mNonSwitchCount != 0) {
        --mNonSwitchCount;
    }
}

// Equal names lie side by side in line order, so repeated switches are claimed one by one: with
// "-a 1 -a 2" the first claim yields 1, the second 2, and a third finds nothing.
const cArguments::cSwitchArgInfo* cArguments::FindUnhandled(const char* name) const {
    auto first = std::lower_bound(mSwitches.begin(), mSwitches.end(), name,
                                  [this](const cSwitchArgInfo& info, const char* key) {
                                      return Compare(info.mName, key) < 0;
                                  });
    for (auto it = first; it != mSwitches.end() && Compare(it->mName, name) == 0; ++it) {
        if (!it->mHandled) {
            return &*it;
        }
    }
    return nullptr;
}

cArguments::cSwitchArgInfo* cArguments::FindUnhandled(const char* name) {
    return const_cast<cSwitchArgInfo*>(static_cast<const cArguments*>(this)->FindUnhandled(name));
}

bool cArguments::SwitchNoArguments(const char* name) {
    cSwitchArgInfo* info = FindUnhandled(name);
    if (info == nullptr) {
        return false;
    }
    // A plain text written after the switch belongs to it and ends up here as an error; the switch
    // then stays unhandled.
    if (info->mArgumentCount != 0) {
        throw cError("Not expecting any arguments for switch '%s'", name);
    }
    info->mHandled = true;
    return true;
}

const char* const* cArguments::SwitchArguments(const char* name, int32_t count) {
    int32_t found = 0;
    return SwitchArguments(name, found, count, count);
}

const char* const* cArguments::SwitchArguments(const char* name, int32_t& count, int32_t minimum,
                                               int32_t maximum) {
    cSwitchArgInfo* info = FindUnhandled(name);
    if (info == nullptr) {
        return nullptr;
    }
    if (info->mArgumentCount < minimum) {
        throw cError("Expecting at least %d arguments for switch '%s'", minimum, name);
    }
    if (info->mArgumentCount > maximum) {
        throw cError("Expecting at most %d arguments for switch '%s'", maximum, name);
    }
    info->mHandled = true;
    count = info->mArgumentCount;
    // Not null even for a switch without arguments, so a caller that allows 0 can tell it from a
    // missing one. For a switch at the end of the line this is the address of the end pointer.
    return mArguments.data() + info->mFirstArgument;
}

void cArguments::AsArgV(int32_t& count, const char* const*& texts) const {
    // The texts include the command and the switches with their "-". The entry behind the last one
    // is the end pointer, not a null as in a C argv.
    count = NumArguments();
    texts = mArguments.data();
}

int32_t cArguments::NumNonSwitchArguments() const {
    return mNonSwitchCount;
}

int32_t cArguments::NumSwitchArguments() const {
    return static_cast<int32_t>(mSwitches.size());
}

const char* const* cArguments::NonSwitchArguments(int32_t count) {
    int32_t found = 0;
    return NonSwitchArguments(found, count, count);
}

const char* const* cArguments::NonSwitchArguments(int32_t& count, int32_t minimum, int32_t maximum) {
    if (mNonSwitchCount < minimum) {
        throw cError("Expecting at least %d arguments", minimum);
    }
    if (mNonSwitchCount > maximum) {
        throw cError("Expecting at most %d arguments", maximum);
    }
    // Set before the null return, so the caller reads 0 when there are no positional texts.
    count = mNonSwitchCount;
    if (mNonSwitchCount == 0) {
        return nullptr;
    }
    return mArguments.data() + (mFirstIsCommand ? 1 : 0);
}

bool cArguments::HasSwitch(const char* name) const {
    // Turns false once every occurrence has been claimed, so ask before claiming.
    return FindUnhandled(name) != nullptr;
}

int32_t cArguments::NumUnhandledSwitches() const {
    return static_cast<int32_t>(
        std::count_if(mSwitches.begin(), mSwitches.end(), [](const cSwitchArgInfo& info) { return !info.mHandled; }));
}

void cArguments::UnhandledSwitches(std::vector<const char*>& names) const {
    for (const cSwitchArgInfo& info : mSwitches) {
        if (!info.mHandled) {
            // Appended in sorted order, not line order, and without the "-"; what the vector
            // already holds is kept.
            names.push_back(info.mName);
        }
    }
}

// Belongs after the last claim of a command, since a switch not yet claimed by then counts as
// unknown and throws.
void cArguments::CheckForUnhandledSwitches() const {
    if (NumUnhandledSwitches() == 0) {
        return;
    }
    std::string names;
    for (const cSwitchArgInfo& info : mSwitches) {
        if (!info.mHandled) {
            names += " ";
            names += info.mName;
        }
    }
    throw cError("Unhandled switches: %s", names.c_str());
}

// Quotes and parentheses do not group here. The result points into the text and is not cut off by
// a zero byte, so the length must be used: "  ab c" gives the address of "a" and 2.
const char* FirstToken(uint32_t& length, const char* text) {
    length = 0;
    if (text == nullptr) {
        return nullptr;
    }
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (blank(*text)) {
        ++text;
    }
    if (*text == '\0') {
        return nullptr;
    }
    const char* end = text;
    while (*end != '\0' && !blank(*end)) {
        ++end;
    }
    length = static_cast<uint32_t>(end - text);
    return text;
}

std::string NextToken(std::string& text, const char* separators) {
    size_t at = separators == nullptr || *separators == '\0' ? std::string::npos : text.find_first_of(separators);
    if (at == std::string::npos) {
        std::string whole;
        whole.swap(text);
        return whole;
    }
    std::string head = text.substr(0, at);
    // The separator goes too, so two in a row give an empty part: "a,,b" split at "," yields "a",
    // "" and "b". After "a," the text is empty, just as after "a".
    text.erase(0, at + 1);
    return head;
}

} // namespace nVXCommandParser
