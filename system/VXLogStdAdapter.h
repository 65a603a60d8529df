#pragma once

#include <cstdint>
#include <string>

#include "files/KJTextOStream.h"

namespace nVXLog {

// A text stream that logs what is written to it, for the framework's standard streams: type 0 logs at
// ALWAYS, any other type at ERROR, under its group. Each text is one message, never read as a format.
// Writes fail while no log service is installed. Not locked, like every stream.
class cKJStdAdapter : public cKJTextOStream {
public:
    static constexpr int32_t kStandardOutput = 0;
    static constexpr int32_t kStandardError = 1;

    cKJStdAdapter(int32_t streamType, const char* group);

    bool SetKJCharStr(const char* text) override;
    bool Flush() override { return true; }

private:
    int32_t mStreamType;
    std::string mGroup;
};

} // namespace nVXLog
