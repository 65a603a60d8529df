#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJUnknownAutoObject.h"
#include "text/KJString.h"

// The eight comment texts of a window made from a script, kept as its parameter 0xBACA6879 (an object
// value). Answers its own interface id besides 1, so that the writer never takes another object for it.
class cVXScriptCommentList : public cKJUnknownAutoObject<std::vector<cKJString>> {
public:
    static constexpr uint32_t kIID = 0xBACA687A;
    static constexpr uint32_t kParamID = 0xBACA6879;

    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == kIID) {
            *out = this;
            AddRef();
            return true;
        }
        return cKJUnknownAutoObject::QueryInterface(iid, out);
    }
};
