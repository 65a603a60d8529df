#include "files/internal/KJStreamPath.h"

#include <cstring>

#include "shell/KRNPath.h"
#include "text/KJString.h"

namespace nKJStreamPath {

bool ToHostPath(const cIVXString& path, std::string* hostPath) {
    const char* text = path.ToChar();
    if (path.Strlen() == 0 || std::strlen(text) != path.Strlen()) {
        return false;
    }
    // The framework's encoding and the system's are both UTF-8 here; the conversion still runs so
    // that the two stay one decision.
    return KRN::ConvertDOSPath(text, kProgramPathEncoding, kProgramPathEncoding, KRN::CaseMatch::kWholePath,
                               hostPath);
}

} // namespace nKJStreamPath
