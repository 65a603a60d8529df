#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

// Told about the stages of start-up and shutdown once added to the framework's hook list. Every COM
// director implements it. The framework calls each stage on a copy of the list, without its lock, and does
// not look at the results. OnInstall is never called by the framework.
class cIVXFrameWorkHooks : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x03FA40BF;

    virtual bool PreFrameWorkInit() = 0;
    virtual bool PreAppInit() = 0;
    virtual bool PostAppInit() = 0;
    virtual bool PreAppShutdown() = 0;
    virtual bool PostAppShutdown() = 0;
    virtual bool PostSystemServiceShutdown() = 0;
    virtual bool AbortiveQuit() = 0;
    virtual bool OnInstall() = 0;

protected:
    ~cIVXFrameWorkHooks() = default;
};
