#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "GraphicsTestEnvironment.h"
#include "testing/VXFakeDeviceEnum.h"

// The test program's graphic system replaced, for one test, by one that hands out a Direct3D object of
// the test's choosing; the stand-in of the environment comes back afterwards.
class ScopedEnumGraphicSystem {
public:
    explicit ScopedEnumGraphicSystem(IDirect3D9* direct3D) : mEnvironment(GraphicsTestEnvironment::Get()) {
        system.direct3D = direct3D;
        mEnvironment.framework.RemoveSystemService(&mEnvironment.system);
        mEnvironment.framework.AddSystemService(&system);
    }
    ~ScopedEnumGraphicSystem() {
        mEnvironment.framework.RemoveSystemService(&system);
        mEnvironment.framework.AddSystemService(&mEnvironment.system);
    }
    ScopedEnumGraphicSystem(const ScopedEnumGraphicSystem&) = delete;
    ScopedEnumGraphicSystem& operator=(const ScopedEnumGraphicSystem&) = delete;

    vx::testing::FakeEnumGraphicSystem system;

private:
    GraphicsTestEnvironment& mEnvironment;
};

// Collects the debug messages written while it lives (through the debug output file). The environment's
// framework sets the debug level that lets them out.
class DebugMessages {
public:
    DebugMessages() {
        GraphicsTestEnvironment::Get();
        char pattern[] = "/tmp/vx-debug-messages-XXXXXX";
        const int descriptor = mkstemp(pattern);
        if (descriptor >= 0) {
            close(descriptor);
        }
        mPath = pattern;
        setenv("KJSTD_OUTPUT_FILE_PATH", mPath.c_str(), 1);
    }
    ~DebugMessages() {
        unsetenv("KJSTD_OUTPUT_FILE_PATH");
        std::remove(mPath.c_str());
    }
    DebugMessages(const DebugMessages&) = delete;
    DebugMessages& operator=(const DebugMessages&) = delete;

    std::string Text() const {
        std::ifstream file(mPath);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    std::string mPath;
};

// A monitor of a fixed physical aspect.
class FixedAspectMonitor : public nVXGraphic4::cIDisplayMonitor {
public:
    explicit FixedAspectMonitor(float aspect) : mAspect(aspect) {}
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    const char* Name() const override { return "fixed"; }
    cKJRect PaintableArea() const override { return {0, 0, 1024, 768}; }
    float PhysicalAspect() const override { return mAspect; }
    virtual ~FixedAspectMonitor() = default;

private:
    float mAspect;
};
