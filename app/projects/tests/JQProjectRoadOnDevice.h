#pragma once

// The road program of the project kinds on the graphics module's windowed device (under xvfb-run), with
// the event system that the device's listeners join: the fixture of the tests that run it.

#include <gtest/gtest.h>

#include "app/projects/tests/JQProjectRoadProgram.h"
#include "event/VXEventSystemService.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"

namespace nJQRoad {

class RoadOnDevice : public ::testing::Test {
protected:
    void SetUp() override {
        nVXSGGeometryTest::cGraphicsModule& module = nVXSGGeometryTest::cGraphicsModule::Get();
        ASSERT_TRUE(module.Ready()) << "no display or device: run the tests under xvfb-run";
        mEvents = new nVXEvent::cEventSystemService();
        ASSERT_TRUE(mRoad.Framework().AddSystemService(mEvents));
        ASSERT_TRUE(mRoad.Framework().AddSystemService(module.Canvas()));
        ASSERT_TRUE(mRoad.Framework().AddSystemService(module.System()));
        ASSERT_TRUE(mRoad.Start()) << mRoad.Failure();
    }
    void TearDown() override {
        mRoad.Stop();
        nVXSGGeometryTest::cGraphicsModule& module = nVXSGGeometryTest::cGraphicsModule::Get();
        mRoad.Framework().RemoveSystemService(module.System());
        mRoad.Framework().RemoveSystemService(module.Canvas());
        mRoad.Framework().RemoveSystemService(mEvents);
    }

    RoadProgram mRoad;
    cKJAutoRefCount<cIVXSystemService> mEvents;
};

} // namespace nJQRoad
