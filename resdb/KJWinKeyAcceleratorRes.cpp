/*
 * Turns accelerator text into a table of key codes and messages and hands that table to an
 * accelerator. SerialRead pulls lines out of the record with GetTextLine and gives them to
 * ParseLine, which splits a line at an equals sign, reads the key side word by word, takes up to
 * four numbers from the command side and stores the result through Enter. RegisterResources
 * replays the table, so reading has to come first. The factory at the end reaches the parser by
 * casting the generic resource back to this class.
 */
#include "resdb/KJWinKeyAcceleratorRes.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "resdb/VXPersistDB.h"
#include "text/KJNumberText.h"
#include "text/KJString.h"

namespace {

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

std::string Trimmed(const std::string& text) {
    size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin])) {
        ++begin;
    }
    size_t end = text.size();
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Runs of blanks yield no empty words, which lets ParseNumber look at the first character without
// a check.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char ch : text) {
        if (IsBlank(ch)) {
            if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        } else {
            word.push_back(ch);
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

bool StartsWith(const std::string& text, const char* part) {
    return text.rfind(part, 0) == 0;
}

bool AllDigits(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (char ch : text) {
        if (!std::isdigit(static_cast<unsigned char>(ch))) {
            return false;
        }
    }
    return true;
}

// The names are in lower case because the searches are case-sensitive; ParseLine lowers each word
// before looking it up.
struct NamedKey {
    const char* name;
    uint32_t key;
};

// Looked for as contained text, in this order.
constexpr NamedKey kContainedNames[] = {
    {"numlock", 144}, {"capslock", 20}, {"scrolllock", 145}, {"back", 8},      {"tab", 9},
    {"return", 13},   {"enter", 13},    {"pause", 19},       {"break", 3},     {"cancel", 3},
    {"esc", 27},      {"space", 32},    {"pageup", 33},      {"pagedown", 34}, {"end", 35},
    {"home", 36},     {"left", 37},     {"up", 38},          {"right", 39},    {"down", 40},
    {"printscreen", 44}, {"insert", 45}, {"delete", 46},     {"help", 47},
};

// Looked for at the start, in this order.
constexpr NamedKey kPrefixNames[] = {
    {"`", 192}, {"~", 192}, {"-", 189},  {"_", 189},  {"=", 187},  {"+", 187},  {"[", 219},
    {"{", 219}, {"]", 221}, {"}", 221},  {"\\", 220}, {"|", 220},  {";", 186},  {":", 186},
    {"semicolon", 186}, {"'", 222}, {"\"", 222}, {",", 188}, {"<", 188}, {".", 190}, {">", 190},
    {"/", 191}, {"?", 191},
};

// A whole number in C's automatic base; false when the word holds anything else.
bool ParseNumber(const std::string& word, uint32_t& value) {
    // The end pointer must have moved and reached the terminator, so "12x" is refused. Base 0
    // reads "0x10" as 16 and "010" as 8.
    char* end = nullptr;
    if (word[0] == '-') {
        const long number = std::strtol(word.c_str(), &end, 0);
        if (end == word.c_str() || *end != '\0') {
            return false;
        }
        // Keeps the low 32 bits, so "-1" becomes 0xFFFFFFFF.
        value = static_cast<uint32_t>(number);
        return true;
    }
    const unsigned long number = std::strtoul(word.c_str(), &end, 0);
    if (end == word.c_str() || *end != '\0') {
        return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}

} // namespace

bool cKJWinKeyAcceleratorRes::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXWinKeyAcceleratorRes::kIID) {
        if (out == nullptr) {
            return false;
        }
        *out = static_cast<cIVXWinKeyAcceleratorRes*>(this);
        // The pointer handed out carries its own reference, which the caller releases.
        AddRef();
        return true;
    }
    return cVXPersistResource::QueryInterface(iid, out);
}

uint32_t cKJWinKeyAcceleratorRes::AddRef() {
    return cVXPersistResource::AddRef();
}

uint32_t cKJWinKeyAcceleratorRes::Release() {
    return cVXPersistResource::Release();
}

bool cKJWinKeyAcceleratorRes::RegisterResources(cIVXWinKeyAccelerator* accelerator) {
    // A null accelerator is skipped and still counts as success.
    if (accelerator != nullptr) {
        for (const auto& entry : mTable) {
            accelerator->RegisterAccelerator(entry.first, entry.second);
        }
    }
    return true;
}

bool cKJWinKeyAcceleratorRes::GetTextLine(cIVXPersistDBSerialRecord* record, std::string& line) {
    line.clear();
    char ch = 0;
    while (record->GetFieldVoid(&ch, 1)) {
        // Terminators before any text are skipped, so the line feed of a CR LF pair and blank
        // lines vanish here. An empty result therefore means the record has run out, which is what
        // ends the loop in SerialRead; a last line without a terminator is still returned.
        if (ch == '\r' || ch == '\n') {
            if (line.empty()) {
                continue;
            }
            break;
        }
        line.push_back(ch);
    }
    return !line.empty();
}

bool cKJWinKeyAcceleratorRes::SerialRead(cIVXPersistDBSerialRecord* record) {
    if (record == nullptr) {
        return true;
    }
    std::string line;
    // The table is not cleared first, so a second read adds to it and entries already present
    // stay.
    while (GetTextLine(record, line)) {
        ParseLine(line);
    }
    return true;
}

bool cKJWinKeyAcceleratorRes::SerialWrite(cIVXPersistDBSerialRecord*) {
    return false;
}

// The first rule that matches decides, so the order of the tests is part of the format.
uint32_t cKJWinKeyAcceleratorRes::KeyFromWord(const std::string& word) {
    if (word.empty()) {
        return 0;
    }
    // A single letter or digit is its upper-case character code: "a" gives 65 and "5" gives 53,
    // while "13" goes on to the decimal rule and gives 13.
    if (word.size() == 1 && std::isalnum(static_cast<unsigned char>(word[0]))) {
        return static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(word[0])));
    }
    if (StartsWith(word, "0x")) {
        return KJAtoUint32HexA(word.c_str());
    }
    if (AllDigits(word)) {
        return static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 10));
    }
    // Table order settles words that contain several names: "pageup" gives 33 before "up" could
    // give 38, and "backspace" gives 8 before "space" could give 32.
    for (const NamedKey& named : kContainedNames) {
        if (Contains(word, named.name)) {
            return named.key;
        }
    }
    for (const NamedKey& named : kPrefixNames) {
        if (StartsWith(word, named.name)) {
            return named.key;
        }
    }
    if (word.size() >= 2 && word[0] == 'f' && std::isdigit(static_cast<unsigned char>(word[1]))) {
        // Function keys follow on from 112: "f1" gives 1 + 111 = 112 and "f5" gives 116.
        return static_cast<uint32_t>(std::strtoul(word.c_str() + 1, nullptr, 10)) + 111;
    }
    if (Contains(word, "numpad")) {
        // Drops the six letters of "numpad": "numpad5" gives 5 + 96 = 101 and "numpad+" gives 107.
        // A bare "numpad" leaves nothing to test and ends at 0.
        const std::string rest = Trimmed(word.size() > 6 ? word.substr(6) : std::string());
        if (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0]))) {
            return static_cast<uint32_t>(std::strtoul(rest.c_str(), nullptr, 10)) + 96;
        }
        if (Contains(rest, "*")) return 106;
        if (Contains(rest, "+")) return 107;
        if (Contains(rest, "-")) return 109;
        if (Contains(rest, ".")) return 110;
        if (Contains(rest, "/")) return 111;
    }
    return 0;
}

void cKJWinKeyAcceleratorRes::Enter(uint32_t keyCode, const cVXMessage& message) {
    // The first line that names a key code keeps it.
    mTable.emplace(keyCode, message);
}

void cKJWinKeyAcceleratorRes::ParseLine(const std::string& rawLine) {
    const std::string line = Trimmed(rawLine);
    // A leading semicolon marks a comment, so a line that starts with that key has to spell it
    // "semicolon".
    if (line.empty() || line[0] == ';' || StartsWith(line, "//")) {
        return;
    }
    // An entry needs a lower-case "0x" somewhere and an equals sign; other lines are dropped.
    const size_t hexAt = line.find("0x");
    const size_t firstEquals = line.find('=');
    if (hexAt == std::string::npos || firstEquals == std::string::npos) {
        return;
    }
    std::string keyPart = line.substr(0, firstEquals);
    std::string commandPart = line.substr(firstEquals + 1);
    const size_t secondEquals = line.find('=', firstEquals + 1);
    if (secondEquals != std::string::npos && secondEquals < hexAt) {
        // "= = 0x.." names the '=' key itself.
        keyPart = line.substr(0, secondEquals);
        // Removes the character before the second equals sign: "= = 0x10" is cut to "= " and then
        // to "=", which KeyFromWord maps to 187.
        keyPart.pop_back();
        commandPart = line.substr(secondEquals + 1);
    }
    const size_t quoteAt = commandPart.find('"');
    if (quoteAt != std::string::npos) {
        // Cuts the command at its first quote, so digits inside quoted text are not taken as
        // message data.
        commandPart.erase(quoteAt);
    }

    bool control = false;
    bool shift = false;
    bool alt = false;
    bool all = false;
    bool onRelease = false;
    uint32_t key = 0;
    for (std::string word : Words(keyPart)) {
        for (char& ch : word) {
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        if (word == "control") {
            control = true;
        } else if (word == "shift") {
            shift = true;
        } else if (word == "alt") {
            alt = true;
        } else if (word == "all") {
            // "up" and "down" give the direction only after a key has been found. In "Control Up"
            // the word is the arrow key 38; in "Up Up" the second one makes the entry fire on
            // release.
            all = true;
        } else if (word == "up" && key != 0) {
            onRelease = true;
        } else if (word == "down" && key != 0) {
            onRelease = false;
        } else {
            key = KeyFromWord(word);
        }
    }
    if (key == 0) {
        // A lone modifier names its own key.
        if (control) {
            // The flag is cleared because the modifier is now the key itself. "Control Shift"
            // keeps shift as a flag and becomes 0x10000 + 17 = 0x10011.
            key = 17;
            control = false;
        } else if (shift) {
            key = 16;
            shift = false;
        } else if (alt) {
            key = 18;
            alt = false;
        } else {
            return;
        }
    }

    uint32_t numbers[4] = {0, 0, 0, 0};
    uint32_t taken = 0;
    for (const std::string& word : Words(commandPart)) {
        if (taken == 4) {
            break;
        }
        uint32_t value = 0;
        // Words that are not numbers take no slot: "0x10 send 3" gives type 16 and first data 3,
        // with the rest left at 0.
        if (ParseNumber(word, value)) {
            numbers[taken++] = value;
        }
    }
    cVXMessage message;
    message.mType = numbers[0];
    message.mData1 = numbers[1];
    message.mData2 = numbers[2];
    message.mData3 = numbers[3];

    const uint32_t base = key + (onRelease ? kOnRelease : 0);
    // Covers the eight mixtures of control, shift and alt, so modifiers named beside "all" add
    // nothing. Mixtures entered by an earlier line keep their message.
    if (all) {
        constexpr uint32_t kCombinations[] = {0, 0x20000, 0x10000, 0x30000, 0x40000, 0x60000, 0x50000, 0x70000};
        for (uint32_t flags : kCombinations) {
            Enter(base + flags, message);
        }
        return;
    }
    // "Control Shift A Up" gives 0x41 + 0x10000000 + 0x20000 + 0x10000 = 0x10030041.
    Enter(base + (control ? kControl : 0) + (shift ? kShift : 0) + (alt ? kAlt : 0), message);
}

bool cKJWinKeyAcceleratorRes::DebugClassTag(cIVXString& tag) {
    tag.FromChar("cKJWinKeyAcceleratorRes");
    return true;
}

bool cVXWinKeyAcceleratorResFactory::CreateInstance(uint32_t type, uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (type != cKJWinKeyAcceleratorRes::kType) {
        *out = nullptr;
        return false;
    }
    auto* resource = new cKJWinKeyAcceleratorRes();
    // Holds the object through the query; once this reference is released, an answered caller
    // keeps it by the one QueryInterface took.
    resource->AddRef();
    const bool answered = resource->QueryInterface(iid, out);
    resource->Release();
    return answered;
}

bool cVXWinKeyAcceleratorResFactory::SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) {
    // The cast gives null for a null resource or one of another class, and both are refused.
    auto* accelerators = dynamic_cast<cKJWinKeyAcceleratorRes*>(resource);
    return accelerators != nullptr && accelerators->SerialRead(record);
}

bool cVXWinKeyAcceleratorResFactory::SerialWrite(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) {
    auto* accelerators = dynamic_cast<cKJWinKeyAcceleratorRes*>(resource);
    return accelerators != nullptr && accelerators->SerialWrite(record);
}
