#pragma once

#include "testing/VXFakeFrameWork.h"
#include "testing/VXGraphicsStandIns.h"

// One framework with the graphic system, canvas and Draw2D stand-ins for the whole test program: the
// helpers keep the services they find until the program ends, so the services must too.
struct GraphicsTestEnvironment {
    vx::testing::FakeFrameWork framework;
    vx::testing::StandInGraphicSystem system;
    vx::testing::StandInCanvas canvas;
    vx::testing::StandInDraw2D draw2D;

    GraphicsTestEnvironment() {
        framework.AddSystemService(&system);
        framework.AddSystemService(&canvas);
        framework.AddSystemService(&draw2D);
    }

    static GraphicsTestEnvironment& Get() {
        static GraphicsTestEnvironment* environment = new GraphicsTestEnvironment();
        return *environment;
    }
};
