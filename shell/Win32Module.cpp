#include "shell/Win32Process.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "shell/Win32CodePage.h"
#include "shell/internal/AsciiCase.h"
#include "shell/internal/CodePages.h"

namespace {

// The one module: the program itself. Its address is the module handle.
char sProgramModule;

HMODULE ProgramModule() {
    return &sProgramModule;
}

// The system modules the program stands in for, by name without extension.
const char* const kSystemModules[] = {"kernel32", "shell32", "user32", "tlhelp32", "rasapi32", "psapi"};

// The functions that optional look-ups find. Callers ask for a function by name and fall back to
// something else when it is missing, so the table lists only what the program really provides.
struct Export {
    const char* name;
    FARPROC function;
};

template <typename Function> FARPROC AsFarProc(Function* function) {
    return reinterpret_cast<FARPROC>(function);
}

const Export kExports[] = {
    {"GetModuleFileNameA", AsFarProc(&GetModuleFileNameA)},
    {"GetModuleFileNameW", AsFarProc(&GetModuleFileNameW)},
    {"GetModuleHandleA", AsFarProc(&GetModuleHandleA)},
    {"GetModuleHandleW", AsFarProc(&GetModuleHandleW)},
    {"GetProcessTimes", AsFarProc(&GetProcessTimes)},
    {"GetSystemTimeAsFileTime", AsFarProc(&GetSystemTimeAsFileTime)},
    {"GlobalMemoryStatus", AsFarProc(&GlobalMemoryStatus)},
    {"MultiByteToWideChar", AsFarProc(&MultiByteToWideChar)},
    {"SHGetFolderPathA", AsFarProc(&SHGetFolderPathA)},
    {"SHGetFolderPathW", AsFarProc(&SHGetFolderPathW)},
    {"WideCharToMultiByte", AsFarProc(&WideCharToMultiByte)},
};

bool EqualIgnoringCase(const std::string& first, const char* second) {
    if (first.size() != std::strlen(second))
        return false;
    for (size_t i = 0; i < first.size(); ++i) {
        if (KRN::internal::LowerAscii(first[i]) != KRN::internal::LowerAscii(second[i]))
            return false;
    }
    return true;
}

bool ProgramPath(std::string* path) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return false;
    *path = program.string();
    return true;
}

// Whether a DOS-style path names the program: drive dropped, separators turned, relative to the
// current folder; compared as files, so links and other spellings match too.
bool NamesProgram(const std::string& dosPath) {
    std::string path = dosPath;
    const size_t colon = path.find(':');
    if (colon != std::string::npos)
        path.erase(0, colon + 1);
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string program;
    if (path.empty() || !ProgramPath(&program))
        return false;
    std::error_code error;
    return std::filesystem::equivalent(path, program, error) && !error;
}

HMODULE ModuleByName(const std::string& name) {
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    for (const char* module : kSystemModules) {
        if (EqualIgnoringCase(stem, module))
            return ProgramModule();
    }
    return NamesProgram(name) ? ProgramModule() : nullptr;
}

// Cuts a UTF-8 text to at most `limit` bytes without splitting a character.
void CutUtf8(std::string* text, size_t limit) {
    if (text->size() <= limit)
        return;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>((*text)[end]) & 0xC0) == 0x80)
        --end;
    text->resize(end);
}

} // namespace

HMODULE LoadLibraryExW(LPCWSTR name, HANDLE, DWORD) {
    if (!name)
        return nullptr;
    return ModuleByName(KRN::internal::Utf16ToUtf8(name));
}

HMODULE LoadLibraryExA(LPCSTR name, HANDLE, DWORD) {
    return name ? ModuleByName(name) : nullptr;
}

HMODULE LoadLibraryA(LPCSTR name) {
    return LoadLibraryExA(name, nullptr, 0);
}

HMODULE LoadLibraryW(LPCWSTR name) {
    return LoadLibraryExW(name, nullptr, 0);
}

HMODULE GetModuleHandleA(LPCSTR name) {
    return name ? ModuleByName(name) : ProgramModule();
}

HMODULE GetModuleHandleW(LPCWSTR name) {
    return name ? LoadLibraryExW(name, nullptr, 0) : ProgramModule();
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (module != ProgramModule() || !name)
        return nullptr;
    for (const Export& entry : kExports) {
        if (std::strcmp(entry.name, name) == 0)
            return entry.function;
    }
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    return module ? TRUE : FALSE;
}

DWORD GetModuleFileNameA(HMODULE, LPSTR path, DWORD size) {
    std::string program;
    if (size == 0 || !path || !ProgramPath(&program))
        return 0;
    std::replace(program.begin(), program.end(), '/', '\\');
    CutUtf8(&program, size - 1);
    std::memcpy(path, program.c_str(), program.size() + 1);
    return static_cast<DWORD>(program.size());
}

DWORD GetModuleFileNameW(HMODULE, LPWSTR path, DWORD size) {
    std::string program;
    if (size == 0 || !path || !ProgramPath(&program))
        return 0;
    std::replace(program.begin(), program.end(), '/', '\\');
    std::u16string wide = KRN::internal::Utf8ToUtf16(program);
    if (wide.size() > size - 1) {
        wide.resize(size - 1);
        // Do not leave half of a surrogate pair at the end.
        if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF)
            wide.pop_back();
    }
    std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, path);
    return static_cast<DWORD>(wide.size());
}
