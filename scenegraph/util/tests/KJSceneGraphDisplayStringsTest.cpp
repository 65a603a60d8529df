#include "scenegraph/util/KJSceneGraphDisplayStrings.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/materials/VXSGRenderShaderContext.h"
#include "testing/VXChildProcess.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXGraphicsStandIns.h"
#include "text/KJString.h"

namespace {

using nVXSceneGraph::cRenderShaderContext;

// The vertex-formats manager is found once and kept for the life of the process, so each test runs in a
// child process whose framework holds the graphic system, or none.
template <class Body> void ExpectInChild(bool withGraphicSystem, Body body) {
    const int status = vx::testing::RunInChild([&] {
        {
            // The service outlives the framework, which holds a reference to it.
            vx::testing::StandInGraphicSystem system;
            vx::testing::FakeFrameWork framework;
            if (withGraphicSystem) {
                framework.AddSystemService(&system);
            }
            body();
        }
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "the child process's failures are listed above";
}

// A format of positions and normals, registered with the real manager; its id and display name.
struct tFormat {
    uint32_t id = 0;
    std::string name;
};
tFormat RegisterFormat() {
    auto& manager = nVXGraphic4::cVertexFormatsManager::Instance();
    manager.BeginVertexFormat();
    manager.AddElement(0, nVXGraphic4::cVertexElement::kFloat3, 0, 0);
    manager.AddElement(0, nVXGraphic4::cVertexElement::kFloat3, 3, 0);
    // The caller's reference is kept, so that the manager keeps the format for the rest of the child.
    nVXGraphic4::cIVertexFormat* format = nullptr;
    manager.EndVertexFormat(&format);
    EXPECT_NE(format, nullptr);
    if (format == nullptr) {
        return {};
    }
    cKJString name;
    format->DisplayName(&name);
    return {format->FormatID(), name.ToChar()};
}

std::string Display(const cRenderShaderContext& context) {
    cKJString out("stale");
    nKJSceneGraph::AsDisplayString(out, context);
    return out.ToChar();
}

TEST(KJSceneGraphDisplayStrings, RenderShaderContextShowsItsFieldsFlagsAndLights) {
    ExpectInChild(true, [] {
        const tFormat format = RegisterFormat();
        ASSERT_LT(format.id, 0x80u);
        ASSERT_FALSE(format.name.empty());
        auto base = [&] {
            cRenderShaderContext context;
            context.SetVertexFormatID(format.id);
            context.SetViewerRenderType(2);
            context.SetNumTransforms(3);
            return context;
        };
        const std::string head = "vf:" + format.name + " vrt:2 tfs:3 morphs:0";
        struct Case {
            const char* what;
            uint32_t flags;
            uint32_t lightWords[2];
            uint32_t morphs;
            std::string expected;
        };
        const Case cases[] = {
            {"nothing else", 0, {0, 0}, 0, head},
            {"skin and morph", 6, {0, 0}, 0, head + " flags:skin|morph"},
            {"every flag", 7, {0, 0}, 0, head + " flags:hwvp|skin|morph"},
            {"hwvp alone", 1, {0, 0}, 0, head + " flags:hwvp"},
            // Counters 0, 1, 3, 3 ... 3: one directional and two point lights.
            {"directional and point", 0, {0x33333310, 0x3333}, 0, head + " lights:directional 1,point 2"},
            // Ambient lights count in the remainder but are never listed, so the last piece keeps its ",".
            {"ambient and user4", 0, {0x22222222, 0x3222}, 0, head + " lights:user4 1,"},
            {"morphs and flags and lights",
             4,
             {0x11111110, 0x1111},
             5,
             "vf:" + format.name + " vrt:2 tfs:3 morphs:5 flags:morph lights:directional 1"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            cRenderShaderContext context = base();
            context = cRenderShaderContext(c.lightWords[0], c.lightWords[1], context.Word(2));
            context.SetFlags(c.flags);
            context.SetNumMorphTargets(c.morphs);
            EXPECT_EQ(Display(context), c.expected);
        }
    });
}

TEST(KJSceneGraphDisplayStrings, UnknownVertexFormatIsNamedUnknown) {
    ExpectInChild(true, [] {
        cRenderShaderContext context;
        context.SetVertexFormatID(0x7F);
        ASSERT_LT(nVXGraphic4::cVertexFormatsManager::Instance().FormatIDRange(), 0x7Fu);
        EXPECT_EQ(Display(context), "vf:UNKNOWN vrt:0 tfs:0 morphs:0");
    });
    ExpectInChild(false, [] {
        cRenderShaderContext context;
        context.SetNumTransforms(1);
        EXPECT_EQ(Display(context), "vf:UNKNOWN vrt:0 tfs:1 morphs:0");
    });
}

TEST(KJSceneGraphDisplayStrings, LightTypeNames) {
    struct Case {
        uint32_t type;
        const char* name;
    };
    const Case cases[] = {{0, "ambient"},   {1, "directional"}, {4, "environmentCube"},
                          {5, "linearFog"}, {6, "drawState"},   {7, "user0"},
                          {11, "user4"},    {12, "UNKNOWN"},    {0xFFFFFFFF, "UNKNOWN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_STREQ(nKJSceneGraph::LightTypeAsDisplayString(c.type), c.name);
    }
}

} // namespace
