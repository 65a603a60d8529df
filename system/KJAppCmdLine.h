#pragma once

#include "system/KJCmdLine.h"
#include "text/KJString.h"

// The application's use of its command line.
class cKJAppCmdLine {
public:
    // Makes argument 0 of `cmdLine` the application's full path: `appPath` when given, else the running
    // program's own path, cut to 511 bytes. When argument 0 names the same program (file names compared
    // without folder, extension or ASCII case) it is replaced; otherwise the path is put before all
    // arguments. An empty path is never inserted.
    static void FixCommandLine(cIVXCmdLine& cmdLine, const cIVXString* appPath = nullptr);
};
