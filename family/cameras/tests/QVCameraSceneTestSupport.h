#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "event/VXInputDeviceMap.h"
#include "family/cameras/tests/QVCameraTestSupport.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXMessage.h"
#include "numerics/VXCompGeomPrimitives.h"
#include "scenegraph/core/VXSGSceneNodeClass.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "scenegraph/util/KJSceneGraphMeshes.h"

// What the camera controller tests run on: real scenes (a scene node with shape reference nodes over
// box meshes and a viewer reference node), a manager whose real input device map the tests drive with the
// window system's messages, and a device map that also notes what a controller binds.
namespace vx::testing {

// The geometry library's classes (the meshes are made by class id).
class CameraGeometryDirector : public cKJCOMDllDirector {
public:
    CameraGeometryDirector() {
        for (const nVXSceneGraph::tClassEntry& entry : nVXSceneGraph::GeometryClasses()) {
            AddCls(entry.clsid, entry.create);
        }
    }
    uint32_t GetDirectorID() override { return 0x7E57CA02; }
};

// A scene node holding shape reference nodes and a viewer; the nodes leave the scene at the end.
class CameraScene {
public:
    CameraScene() : scene(new nVXSceneGraph::cSceneNode()), viewer(new nVXSceneGraph::cViewerRefNode()) {
        scene->AddChild(viewer);
    }
    ~CameraScene() {
        for (auto& node : shapes) {
            scene->RemoveChild(node);
        }
        scene->RemoveChild(viewer);
    }
    CameraScene(const CameraScene&) = delete;
    CameraScene& operator=(const CameraScene&) = delete;

    // A shape reference node at `at` over the box mesh between the corners; its node.
    nVXSceneGraph::cShapeRefNode* AddBox(const nVXCompGeom::cPoint& minimum,
                                         const nVXCompGeom::cPoint& maximum,
                                         const nVXNumerics::cVector3f& at = nVXNumerics::cVector3f(0.0f)) {
        cKJAutoRefCount<nVXSceneGraph::cIGeometryNode> mesh = nKJSceneGraph::BuildBoxMesh(minimum, maximum);
        EXPECT_NE(mesh, nullptr);
        cKJAutoRefCount<nVXSceneGraph::cShape> shape(new nVXSceneGraph::cShape());
        shape->AddGeometry(mesh, 0);
        cKJAutoRefCount<nVXSceneGraph::cShapeRefNode> node(new nVXSceneGraph::cShapeRefNode());
        node->AddShape(shape);
        node->SetTranslation(at);
        scene->AddChild(node);
        shapes.push_back(node);
        return node;
    }
    // A shape reference node without shapes: nothing to render.
    void AddEmptyNode() {
        cKJAutoRefCount<nVXSceneGraph::cShapeRefNode> node(new nVXSceneGraph::cShapeRefNode());
        scene->AddChild(node);
        shapes.push_back(node);
    }

    cKJAutoRefCount<nVXSceneGraph::cSceneNode> scene;
    cKJAutoRefCount<nVXSceneGraph::cViewerRefNode> viewer;
    std::vector<cKJAutoRefCount<nVXSceneGraph::cShapeRefNode>> shapes;
};

// The real input device map, noting each binding on its way in.
class NotingDeviceMap : public nVXEvent::cInputDeviceMap {
public:
    struct MouseRow {
        uint32_t state;
        uint32_t action;
        uint32_t modifier;
        float scale;
        uint32_t key;
        uint32_t attribute;
        friend bool operator==(const MouseRow&, const MouseRow&) = default;
    };
    struct KeyRow {
        uint32_t key;
        uint32_t modifier;
        uint32_t state;
        uint32_t attribute;
        uint32_t bodyType;
        friend bool operator==(const KeyRow&, const KeyRow&) = default;
    };

    void AddMouseAttribMapping(const tMouseInfo& info, uint32_t attribute) override {
        mouse.push_back({info.state, info.action, info.modifier, info.scale, info.sortKey, attribute});
        cInputDeviceMap::AddMouseAttribMapping(info, attribute);
    }
    void AddKeyCmdEventMapping(const tKeyInfo& info, uint32_t attribute,
                               const nVXEvent::cIEventHeader& body) override {
        keys.push_back({info.key, info.modifier, info.state, attribute, body.TypeID()});
        cInputDeviceMap::AddKeyCmdEventMapping(info, attribute, body);
    }
    using cInputDeviceMap::AddKeyCmdEventMapping;
    using cInputDeviceMap::AddMouseAttribMapping;

    std::vector<MouseRow> mouse;
    std::vector<KeyRow> keys;
};

// The window system's input messages, as the device map reads them.
struct Input {
    // Modifier bits of the key flags.
    static constexpr uint32_t kShift = 1;
    static constexpr uint32_t kControl = 2;
    static constexpr uint32_t kAlt = 4;
    // Button bits of the mouse word.
    static constexpr uint32_t kLeft = 0x100000;
    static constexpr uint32_t kMiddle = 0x400000;

    static cVXMessage Message(uint32_t type, int32_t word1, int32_t word2, uint32_t word3) {
        cVXMessage message;
        message.mType = type;
        message.mData1 = static_cast<uint32_t>(word1);
        message.mData2 = static_cast<uint32_t>(word2);
        message.mData3 = word3;
        return message;
    }
    // The mouse at (x, y) with the buttons held and the modifiers down.
    static cVXMessage Move(int32_t x, int32_t y, uint32_t buttons, uint32_t modifiers = 0) {
        return Message(13, x, y, buttons | (modifiers << 16));
    }
    static cVXMessage LeftDown(int32_t x, int32_t y, uint32_t modifiers = 0) {
        return Message(7, x, y, kLeft | (modifiers << 16));
    }
    static cVXMessage LeftUp(int32_t x, int32_t y, uint32_t modifiers = 0) {
        return Message(10, x, y, modifiers << 16);
    }
    static cVXMessage Wheel(int16_t delta, uint32_t modifiers = 0) {
        return Message(14, 0, 0, static_cast<uint16_t>(delta) | (modifiers << 16));
    }
    // A key-down with its repeat count (1 for the first of a press), and a key-up.
    static cVXMessage KeyDown(uint32_t key, uint32_t modifiers, uint32_t repeat) {
        return Message(5, static_cast<int32_t>(key), static_cast<int32_t>(modifiers), repeat);
    }
    static cVXMessage KeyUp(uint32_t key, uint32_t modifiers) {
        return Message(6, static_cast<int32_t>(key), static_cast<int32_t>(modifiers), 1);
    }
};

// The camera fixture with the geometry classes and the process's string pool, and managers that are taken
// apart at the end.
class CameraSceneFixture : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        static const bool sChained = [] {
            static CameraGeometryDirector sGeometry;
            KJGetCOMDllDirector()->AddDirector(&sGeometry);
            return true;
        }();
        (void)sChained;
        nVXSGBlockTest::UseProcessStringPool();
    }
    void TearDown() override {
        for (auto& manager : mManagers) {
            TearDownManager(*manager);
        }
        mManagers.clear();
        CameraFixture::TearDown();
    }

    // A manager listing the controllers (one reference each), the first one current.
    cQVCameraControllerManager* ManagerWith(std::initializer_list<cIQVCameraGenericController*> controllers) {
        mManagers.push_back(MakeManager());
        cQVCameraControllerManager* manager = mManagers.back();
        for (cIQVCameraGenericController* controller : controllers) {
            manager->AddController(controller);
        }
        manager->SetCurrentController(0);
        return manager;
    }
    // Hands every message to the manager; how many were handled.
    static int Send(cQVCameraControllerManager* manager, const std::vector<cVXMessage>& messages) {
        int handled = 0;
        for (const cVXMessage& message : messages) {
            handled += manager->DoMessage(message) ? 1 : 0;
        }
        return handled;
    }

    std::vector<cKJAutoRefCount<cQVCameraControllerManager>> mManagers;
};

} // namespace vx::testing
