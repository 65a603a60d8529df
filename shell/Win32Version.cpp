/*
 * Answers version queries about the program's own module from the bundle's information values. A
 * caller learns the size, has its buffer cleared and marked by GetFileVersionInfoA, then passes
 * the same buffer to VerQueryValueA. No text is read while the block is prepared: a query fetches
 * its value, writes it into the block and hands back a pointer into it. The mark in the first word
 * ties the calls together, since a block without it is refused.
 */
#include "shell/Win32Version.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "shell/KRNBundleInfo.h"
#include "shell/Win32CodePage.h"
#include "shell/Win32Process.h"

namespace {

constexpr size_t kTextSlotSize = 256;
constexpr size_t kVersionSlotSize = 32;

// The block as laid out for the caller.
struct VersionBlock {
    uint32_t moduleMark;
    char description[kTextSlotSize];
    char legalNotice[kTextSlotSize];
    char productName[kTextSlotSize];
    char executableName[kTextSlotSize];
    char version[kVersionSlotSize];
    uint32_t translation;
};
// 4 + 4 * 256 + 32 + 4 = 1064 bytes. A slot added or resized must change kVersionInfoSize as well,
// because callers allocate by that number.
static_assert(sizeof(VersionBlock) == kVersionInfoSize);

// Stands for the program's module, the only one, in the block's first word.
constexpr uint32_t kProgramModuleMark = 0x4B524E4D;

bool HasVersion(LPCSTR name) {
    std::string version;
    return GetModuleHandleA(name) != nullptr && KRN::GetBundleInfoValue("CFBundleVersion", &version);
}

// The value into a slot, cut and terminated; false when the value is missing.
bool FillSlot(const char* key, char* slot, size_t size) {
    std::string value;
    if (!KRN::GetBundleInfoValue(key, &value))
        return false;
    // One byte stays free for the terminator: a 300-byte value keeps its first 255 bytes in a
    // 256-byte slot.
    const size_t length = std::min(value.size(), size - 1);
    std::memcpy(slot, value.data(), length);
    // Clears the whole rest of the slot, which also terminates the text.
    std::memset(slot + length, 0, size - length);
    return true;
}

bool Contains(const char* text, const char* part) {
    return std::strstr(text, part) != nullptr;
}

} // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR name, LPDWORD handle) {
    if (!name || !handle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    *handle = 0;
    return HasVersion(name) ? kVersionInfoSize : 0;
}

BOOL GetFileVersionInfoA(LPCSTR name, DWORD, DWORD size, LPVOID block) {
    if (!name || !block) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (size < kVersionInfoSize || !HasVersion(name))
        return FALSE;
    auto* record = static_cast<VersionBlock*>(block);
    std::memset(record, 0, sizeof *record);
    record->moduleMark = kProgramModuleMark;
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR query, LPVOID* value, UINT* length) {
    if (!block || !query || !value || !length)
        return FALSE;
    *value = nullptr;
    *length = 0;
    // The block is the caller's and written by the answers, as on Win32.
    auto* record = static_cast<VersionBlock*>(const_cast<void*>(block));
    if (record->moduleMark != kProgramModuleMark)
        return FALSE;
    if (std::strcmp(query, "\\VarFileInfo\\Translation") == 0) {
        // Language 0x0409 with code page 1252 (0x04E4) gives 0x04E40409.
        record->translation = static_cast<uint32_t>(GetUserDefaultLangID()) | (GetACP() << 16);
        *value = &record->translation;
        *length = sizeof record->translation;
        return TRUE;
    }
    // The prefix is 16 characters long; the language and code page that follow it in the query are
    // not compared with anything.
    if (std::strncmp(query, "\\StringFileInfo\\", 16) != 0)
        return FALSE;
    struct Answer {
        const char* part;
        const char* key;
        char* slot;
        size_t size;
    };
    const Answer kAnswers[] = {
        {"FileVersion", "CFBundleVersion", record->version, kVersionSlotSize},
        {"ProductVersion", "CFBundleVersion", record->version, kVersionSlotSize},
        {"FileDescription", "CFBundleName", record->description, kTextSlotSize},
        {"ProductName", "CFBundleName", record->productName, kTextSlotSize},
        {"OriginalFilename", "CFBundleExecutable", record->executableName, kTextSlotSize},
        {"LegalCopyright", "LegalCopyright", record->legalNotice, kTextSlotSize},
    };
    // The first entry whose part occurs in the query decides the answer, even when its value turns
    // out to be missing.
    for (const Answer& answer : kAnswers) {
        if (!Contains(query, answer.part))
            continue;
        if (!FillSlot(answer.key, answer.slot, answer.size))
            return FALSE;
        *value = answer.slot;
        *length = static_cast<UINT>(answer.size);
        return TRUE;
    }
    return FALSE;
}
