#pragma once

// A message target for the tests that watch properties through the property manager.

#include <cstdint>

#include "framework/KJUnknown.h"
#include "framework/VXMessage2.h"

namespace nQVConfigTest {

// Counts the notifications it is sent.
class CountingTarget : public cKJUnknown, public cIVXMessageTarget2 {
public:
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cIVXMessage2*) override {
        ++mCount;
        return true;
    }
    int mCount = 0;
};

} // namespace nQVConfigTest
