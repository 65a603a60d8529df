/*
 * Turns log records into text by walking a format string and replacing its tokens with fields of
 * the record. SetPreset copies a preset's token text into the slot of a level, FormatRecord picks
 * the slot by the record's level, and AppendToken adds each field to the shared output buffer. The
 * preset table has to be set before a preset can be chosen. Without a timestamp object the date,
 * time and elapsed tokens add nothing.
 */
#include "system/VXLogFormatter.h"

#include <cstdio>
#include <cstring>

#include "files/VXStream.h"
#include "system/KJMemoryReport.h"
#include "system/VXLogFilter.h"
#include "system/VXLogTimestamp.h"

namespace nVXLog {

namespace {

constexpr const char* kNoPreset = "NoPreset";
// The memory report's call-stack token skips the logging frames above the caller.
constexpr int32_t kStackFramesToSkip = 9;
constexpr int32_t kStackFramesToCapture = 57;

// The longest value, -2147483648, takes 11 characters and the terminator, so 16 are enough.
void AppendNumber(cKJString& out, int32_t value) {
    char digits[16];
    snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
    out.append(digits);
}

} // namespace

// The result points into the table. Setting the same name again changes the text behind it, while
// formats already chosen keep their own copy.
const std::string* cVXLogFormatterPresets::Find(const std::string& name) const {
    const auto found = mPresets.find(name);
    return found != mPresets.end() ? &found->second : nullptr;
}

// A real newline becomes the two characters \n, which keeps the preset on one script line;
// FormatRecord turns them back into a newline when it expands the format.
void cVXLogFormatterPresets::FormatPreset(const std::string& tokens, std::string& out) {
    out.assign(1, '"');
    for (const char character : tokens) {
        if (character == '\n') {
            out += "\\n";
        } else if (character == '\t') {
            out += "\\t";
        } else {
            out += character;
        }
    }
    out += '"';
}

bool cVXLogFormatterText::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXLogFormatter::kIID) {
        AddRef();
        *out = static_cast<cIVXLogFormatter*>(this);
        return true;
    }
    return cKJUnknown::QueryInterface(iid, out);
}

int32_t cVXLogFormatterText::SlotOfLevel(int32_t level) {
    switch (level) {
    case 2:
        return 0;
    case 3:
        return 1;
    case 4:
        return 2;
    case 6:
        return 3;
    case 5:
        return 4;
    default:
        return -1;
    }
}

void cVXLogFormatterText::SetPresetTable(const cVXLogFormatterPresets* table) {
    // The table must be in place before SetPreset, which looks the name up even when it only
    // clears. The clearing therefore happens only if the table already holds "NoPreset".
    mPresets = table;
    SetPreset(cVXLogLevel::kNone.Number(), kNoPreset);
}

bool cVXLogFormatterText::SetPreset(int32_t level, const char* presetName) {
    if (mPresets == nullptr || presetName == nullptr) {
        return false;
    }
    const std::string* tokens = mPresets->Find(presetName);
    if (tokens == nullptr) {
        return false;
    }
    if (level == cVXLogLevel::kAll.Number() || level == cVXLogLevel::kNone.Number()) {
        // For level 0 the preset only has to exist: its tokens are ignored and every slot is
        // recorded as "NoPreset".
        const bool clear = level == cVXLogLevel::kNone.Number();
        for (int32_t slot = 0; slot < kSlotCount; ++slot) {
            mFormats[slot] = clear ? std::string() : *tokens;
            mPresetNames[slot] = clear ? kNoPreset : presetName;
        }
        return true;
    }
    // Levels without a slot, such as 1, change nothing, yet the result is still true because the
    // preset was found.
    const int32_t slot = SlotOfLevel(level);
    if (slot >= 0) {
        mFormats[slot] = *tokens;
        mPresetNames[slot] = presetName;
    }
    return true;
}

const cIVXString& cVXLogFormatterText::FormatRecord(const cIVXLogRecord& record) {
    mOutput.clear();
    const int32_t slot = SlotOfLevel(record.GetLevelNumber());
    if (slot < 0) {
        return mOutput;
    }
    const std::string& format = mFormats[slot];
    for (size_t index = 0; index < format.size(); ++index) {
        const char character = format[index];
        if (character != '%' && character != '\\') {
            mOutput += character;
            continue;
        }
        // A lone '%' or '\' at the end has nothing to act on and is dropped.
        if (index + 1 >= format.size()) {
            break;
        }
        // Moving the index here consumes both characters of the pair, so the second is never read
        // as the start of another. "%L: %M" with an ERROR record saying "disk full" gives "ERROR:
        // disk full", and "\%M" gives the plain text "%M".
        const char next = format[++index];
        if (character == '%') {
            AppendToken(next, record);
        } else {
            mOutput += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        }
    }
    return mOutput;
}

void cVXLogFormatterText::AppendToken(char token, const cIVXLogRecord& record) {
    char duration[cVXLogTimestamp::kTextCapacity];
    const int32_t elapsed = record.GetElapsedTime();
    switch (token) {
    case '%':
        mOutput += '%';
        break;
    case 'C':
        AppendNumber(mOutput, record.GetCpuUsage());
        break;
    case 'D':
        if (mTimestamp != nullptr) {
            mOutput.append(mTimestamp->DateText(elapsed));
        }
        break;
    case 'F':
        if (record.GetReportingFilename() != nullptr) {
            mOutput.append(record.GetReportingFilename());
            mOutput += '(';
            AppendNumber(mOutput, record.GetReportingLineNumber());
            mOutput += ')';
        }
        break;
    case 'G':
        mOutput.append(record.GetGroupName());
        break;
    case 'L':
        mOutput.append(LevelName(record.GetLevelNumber()));
        break;
    case 'M': {
        const char* message = record.GetMessageText();
        size_t length = strlen(message);
        // Only one trailing newline goes, so the format decides how the line ends: "done\n\n"
        // keeps its first. The length test keeps an empty message from being read before its
        // start.
        if (length > 0 && message[length - 1] == '\n') {
            --length;
        }
        mOutput.append(message, length);
        break;
    }
    case 'N':
        // Every newline becomes a space, the last one too, which holds the message on one line.
        for (const char* cursor = record.GetMessageText(); *cursor != '\0'; ++cursor) {
            mOutput += *cursor == '\n' ? ' ' : *cursor;
        }
        break;
    case 'c':
        FormatDuration(record.GetElapsedCpuTime(), duration);
        mOutput.append(duration);
        break;
    case 'e':
        if (mTimestamp != nullptr) {
            mOutput.append(mTimestamp->ElapsedText(elapsed));
        }
        break;
    case 'f':
        AppendNumber(mOutput, record.GetFrameNumber());
        break;
    case 'p':
        FormatDuration(record.GetElapsedReportingTime(), duration);
        mOutput.append(duration);
        break;
    case 'r':
        AppendNumber(mOutput, record.GetRecordNumber());
        break;
    case 't':
        if (mTimestamp != nullptr) {
            mOutput.append(mTimestamp->TimeText(elapsed));
        }
        break;
    case 'R':
        // The call stack as the memory report sees it, when there is one.
        if (cKJMemoryReport* report = KJGetMemoryReport()) {
            cKJString stack;
            report->GetStackDump(stack, kStackFramesToSkip, kStackFramesToCapture, false);
            mOutput.append(stack.Data(), stack.Strlen());
        }
        break;
    default:
        // Unknown tokens give nothing.
        break;
    }
}

cIVXLogFormatter* cVXLogFormatterText::Clone() {
    auto* clone = new cVXLogFormatterText();
    // The clone shares the borrowed table and timestamp but owns copies of the formats, so later
    // SetPreset calls on either object leave the other alone.
    clone->mPresets = mPresets;
    clone->mTimestamp = mTimestamp;
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        clone->mFormats[slot] = mFormats[slot];
        clone->mPresetNames[slot] = mPresetNames[slot];
    }
    clone->AddRef();
    return clone;
}

bool cVXLogFormatterText::WriteConfig(cIVXOStream& stream) {
    bool written = stream.SetKJCharStr("logFormatter");
    written = stream.SetKJCharStr(" ") && written;
    written = stream.SetKJCharStr(mName.c_str()) && written;
    written = stream.SetKJCharStr("\n") && written;
    static constexpr int32_t kLevels[] = {6, 5, 4, 3, 2};
    for (const int32_t level : kLevels) {
        // Only preset names are written, not the token texts, which is why SetPreset records the
        // name beside each format. Every level listed has a slot, so the index is never -1.
        const char* parts[] = {
            "logFormatterPreset", " ", mName.c_str(), " ", mPresetNames[SlotOfLevel(level)].c_str(), " ",
            LevelName(level),     "\n"};
        for (const char* part : parts) {
            written = stream.SetKJCharStr(part) && written;
        }
    }
    return written;
}

} // namespace nVXLog
