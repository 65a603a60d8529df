/*
 * Splits a command line into arguments, answers searches and switch queries over them, and
 * rebuilds the text after an edit. The text constructor hands its input to Split, while the
 * interface constructor copies arguments one by one without splitting again. Queries read the
 * argument list, not the text. InsertArgument and EraseArgument change the list and then call
 * Join, so from the first such edit the original spacing and quoting of the text are gone.
 */
#include "system/KJCmdLine.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kQuote = '"';
constexpr char kApostrophe = '\'';

// A carriage return is not in this set, so it stays part of an argument. Split and Join share this
// test, which keeps quoting in step with splitting.
bool IsWhiteSpace(char c) {
    return c == '\t' || c == '\n' || c == ' ';
}

// Only '-' begins a switch: '/' and '\\' begin paths, which the open-documents handling takes from the
// command line.
bool IsSwitchCharacter(char c) {
    return c == '-';
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads up to length bytes from both pointers, so callers check sizes first. With length 0 neither
// pointer is read, which lets a null name through.
bool EqualIgnoringCase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

int32_t ClampStart(int32_t start) {
    return start < 0 ? 0 : start;
}

} // namespace

cKJCmdLine::cKJCmdLine(const char* text) : mText(text) {
    Split(mText);
}

cKJCmdLine::cKJCmdLine(const cIVXCmdLine& other) {
    other.GetCommandLineText(mText);
    const int32_t count = other.argc();
    mArguments.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    for (int32_t index = 0; index < count; ++index)
        mArguments.emplace_back(other.argv(index));
}

bool cKJCmdLine::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXCmdLine::kIID)) {
        return false;
    }
    *out = static_cast<cIVXCmdLine*>(this);
    AddRef();
    return true;
}

uint32_t cKJCmdLine::AddRef() {
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t cKJCmdLine::Release() {
    uint32_t count = mRefCount.load(std::memory_order_relaxed);
    // Decide on the value that the exchange saw, so that two last releases cannot both destroy.
    while (count >= 2) {
        // A failed exchange reloads count and the loop tests the fresh value. If that has dropped
        // below 2, this call goes on to destroy the object.
        if (mRefCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
            return count - 1;
        }
    }
    delete this;
    return 0;
}

int32_t cKJCmdLine::argc() const {
    return static_cast<int32_t>(mArguments.size());
}

const char* cKJCmdLine::argv(int32_t index) const {
    return (*this)[index].ToChar();
}

const cKJString& cKJCmdLine::operator[](int32_t index) const {
    if (index < 0 || index >= argc()) {
        // The result is a reference, so it needs an empty string that outlives the call.
        return mEmpty;
    }
    return mArguments[static_cast<size_t>(index)];
}

bool cKJCmdLine::GetCommandLineText(cIVXString& text) const {
    text.Copy(mText);
    return true;
}

int32_t cKJCmdLine::Find(const cIVXString& text, bool caseSensitive) const {
    for (int32_t i = 0; i < argc(); ++i) {
        if (mArguments[static_cast<size_t>(i)].IsEqual(text, caseSensitive)) {
            return i;
        }
    }
    return -1;
}

int32_t cKJCmdLine::FindSubString(const cIVXString& text, bool caseSensitive) const {
    for (int32_t i = 0; i < argc(); ++i) {
        if (mArguments[static_cast<size_t>(i)].Find(text, 0, caseSensitive) != cIVXString::kNotFound) {
            return i;
        }
    }
    return -1;
}

int32_t cKJCmdLine::GetIndexOfSwitch(char letter, int32_t start) const {
    for (int32_t i = ClampStart(start); i < argc(); ++i) {
        const cKJString& argument = mArguments[static_cast<size_t>(i)];
        if (argument.size() == 2 && IsSwitchCharacter(argument[0]) &&
            LowerAscii(argument[1]) == LowerAscii(letter)) {
            return i;
        }
    }
    return -1;
}

bool cKJCmdLine::IsSwitchPresent(char letter, cIVXString& value, bool stripQuotes) const {
    for (const cKJString& argument : mArguments) {
        // Whatever follows the letter is the value: for w, -w1 gives 1, -w gives an empty value
        // and -width gives idth.
        if (argument.size() < 2 || !IsSwitchCharacter(argument[0]) ||
            LowerAscii(argument[1]) != LowerAscii(letter)) {
            continue;
        }
        // Four bytes are the least that hold two separate quotes, as in -w"", whose value is
        // empty. In -w" one quote would serve as both ends and size() - 4 would wrap.
        if (stripQuotes && argument.size() >= 4 && argument[2] == kQuote && argument.back() == kQuote) {
            value.FromChar(argument.data() + 3, static_cast<uint32_t>(argument.size() - 4));
        } else {
            value.FromChar(argument.data() + 2, static_cast<uint32_t>(argument.size() - 2));
        }
        return true;
    }
    return false;
}

int32_t cKJCmdLine::GetIndexOfSwitch(const char* name, int32_t start) const {
    const size_t nameLength = name == nullptr ? 0 : std::strlen(name);
    for (int32_t i = ClampStart(start); i < argc(); ++i) {
        const cKJString& argument = mArguments[static_cast<size_t>(i)];
        // Comparing sizes first keeps the byte comparison inside the argument. A null or empty
        // name has length 0 and matches an argument that is just a dash.
        if (argument.size() == nameLength + 1 && IsSwitchCharacter(argument[0]) &&
            EqualIgnoringCase(argument.data() + 1, name, nameLength)) {
            return i;
        }
    }
    return -1;
}

bool cKJCmdLine::IsSwitchPresent(const char* name) const {
    cKJString value;
    return GetIndexOfSwitch(name, 0) >= 0 || IsSwitchPresent(name, value, kStripQuotes);
}

bool cKJCmdLine::IsSwitchPresent(const char* name, cIVXString& value, bool stripQuotes) const {
    const size_t nameLength = name == nullptr ? 0 : std::strlen(name);
    if (nameLength == 0) {
        return false;
    }
    for (const cKJString& argument : mArguments) {
        // The shortest match is a dash, the name, a colon and one value byte, hence the 3. In
        // -name:value the name length is 4, so the value starts at offset 6 and has 5 bytes. This
        // minimum also keeps begin[length - 1] valid below.
        if (argument.size() < nameLength + 3 || !IsSwitchCharacter(argument[0]) ||
            argument[nameLength + 1] != ':' || !EqualIgnoringCase(argument.data() + 1, name, nameLength)) {
            continue;
        }
        const char* begin = argument.data() + nameLength + 2;
        size_t length = argument.size() - nameLength - 2;
        const auto isQuote = [](char c) { return c == kQuote || c == kApostrophe; };
        // The two ends need not be the same kind of quote.
        if (stripQuotes && isQuote(begin[0]) && isQuote(begin[length - 1])) {
            // A lone quote byte is both the first and the last one: the value becomes empty.
            begin += 1;
            length = length >= 2 ? length - 2 : 0;
        }
        value.FromChar(begin, static_cast<uint32_t>(length));
        return true;
    }
    return false;
}

bool cKJCmdLine::InsertArgument(const cIVXString& argument, int32_t index) {
    const size_t position = index < 0 ? 0 : std::min(static_cast<size_t>(index), mArguments.size());
    // The copy is made before the vector moves its elements, so the caller may pass one of this
    // object's own arguments.
    mArguments.insert(mArguments.begin() + static_cast<std::ptrdiff_t>(position), cKJString(argument));
    Join();
    return true;
}

bool cKJCmdLine::EraseArgument(int32_t index) {
    // Testing for an empty list first keeps size() - 1 below from wrapping. With three arguments,
    // index 9 removes the one at index 2.
    if (mArguments.empty() || index < 0) {
        return true;
    }
    const size_t position = std::min(static_cast<size_t>(index), mArguments.size() - 1);
    mArguments.erase(mArguments.begin() + static_cast<std::ptrdiff_t>(position));
    Join();
    return true;
}

void cKJCmdLine::Split(const cKJString& text) {
    // With the end trimmed, the text stops on a byte that is not white space, so the last store
    // always has at least one byte to take.
    size_t end = text.size();
    while (end > 0 && IsWhiteSpace(text[end - 1])) {
        --end;
    }
    size_t position = 0;
    while (position < end && IsWhiteSpace(text[position])) {
        ++position;
    }
    if (position == end) {
        return;
    }

    const auto store = [this, &text](size_t first, size_t last) {
        // An argument enclosed in double quotes loses them, and a doubled quote inside becomes one (that is
        // how a quote is written inside quotes, and the pair keeps the count of quotes even). Quotes inside
        // an argument that is not enclosed stay as they are.
        if (last > first && text[first] == kQuote && text[last - 1] == kQuote) {
            --last;
            // For "a""b" the outer quotes go and the inner pair gives one, leaving a"b. For a lone
            // quote, last has already dropped to first, so first must stay and the argument is
            // empty.
            if (last > first) {
                ++first;
            }
            cKJString argument;
            for (size_t i = first; i < last; ++i) {
                argument.push_back(text[i]);
                if (text[i] == kQuote && i + 1 < last && text[i + 1] == kQuote) {
                    ++i;
                }
            }
            mArguments.push_back(std::move(argument));
            return;
        }
        mArguments.emplace_back(text.data() + first, static_cast<uint32_t>(last - first));
    };

    size_t start = position;
    uint32_t quoteCount = 0;
    while (position < end) {
        const char c = text[position];
        // An odd count means the scan is inside quotes, where white space does not separate. An
        // unclosed quote runs to the end: a "b c gives a and "b c, which keeps its quote.
        if (IsWhiteSpace(c) && quoteCount % 2 == 0) {
            store(start, position);
            while (position < end && IsWhiteSpace(text[position])) {
                ++position;
            }
            start = position;
            quoteCount = 0;
            continue;
        }
        if (c == kQuote) {
            ++quoteCount;
        }
        ++position;
    }
    store(start, end);
}

void cKJCmdLine::Join() {
    // Written so that splitting the text gives the same arguments: an argument that is empty or holds white
    // space or a double quote goes in double quotes, with its own quotes doubled.
    cKJString text;
    for (size_t i = 0; i < mArguments.size(); ++i) {
        const cKJString& argument = mArguments[i];
        if (i > 0) {
            text.push_back(' ');
        }
        const bool quoted = argument.empty() || std::any_of(argument.begin(), argument.end(), [](char c) {
                                return IsWhiteSpace(c) || c == kQuote;
                            });
        if (!quoted) {
            text.append(argument);
            continue;
        }
        // The opening quote makes the count odd and doubling adds quotes in pairs, so Split sees
        // an odd count at inner white space and does not cut there. For example, a"b is written as
        // "a""b".
        text.push_back(kQuote);
        for (char c : argument) {
            if (c == kQuote) {
                text.push_back(kQuote);
            }
            text.push_back(c);
        }
        text.push_back(kQuote);
    }
    mText = std::move(text);
}
