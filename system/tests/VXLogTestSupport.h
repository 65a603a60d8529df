#pragma once

#include <string>

#include "files/KJTextOStream.h"

namespace vx::testing {

// A text stream that keeps what is written to it, and can be told to refuse writes.
class LogCaptureStream : public cKJTextOStream {
public:
    bool SetKJCharStr(const char* text) override {
        if (mRefuse) {
            return false;
        }
        mText += text != nullptr ? text : "";
        return true;
    }
    bool Flush() override {
        ++mFlushCount;
        return true;
    }

    std::string mText;
    bool mRefuse = false;
    int mFlushCount = 0;
};

} // namespace vx::testing
