#include "system/KJAppCmdLine.h"

#include "text/KJEnvironment.h"

namespace {

constexpr uint32_t kMaxPathLength = 511;

// The file name without folder and extension, lowered. Folders end at '\', '/' or ':' so that DOS,
// POSIX and old Mac paths all give the same name.
cKJString BaseName(const cKJString& path) {
    const size_t separator = path.find_last_of("\\/:");
    cKJString name(separator == std::string::npos ? path : cKJString(path.substr(separator + 1)));
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.resize(dot);
    }
    name.MakeLower();
    return name;
}

} // namespace

void cKJAppCmdLine::FixCommandLine(cIVXCmdLine& cmdLine, const cIVXString* appPath) {
    cKJString path;
    if (appPath != nullptr) {
        path.Copy(*appPath);
    } else {
        KJGetCurrentAppPath(path);
    }
    if (path.size() > kMaxPathLength) {
        path.resize(kMaxPathLength);
    }

    if (cmdLine.argc() > 0 && BaseName(path) == BaseName(cKJString(cmdLine[0]))) {
        cmdLine.EraseArgument(0);
        cmdLine.InsertArgument(path, 0);
        return;
    }
    if (!path.empty()) {
        cmdLine.InsertArgument(path, 0);
    }
}
