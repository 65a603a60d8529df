#pragma once

#include "files/KJTextOStream.h"

// A text stream whose text goes to the platform's debugger output (OutputDebugStringA). Every write
// succeeds; Flush does nothing. Created with count 0. Not locked.
class cKJTextODSStream : public cKJTextOStream {
public:
    cKJTextODSStream();

    bool Flush() override;
    // A null text writes nothing.
    bool SetKJCharStr(const char* text) override;
};
