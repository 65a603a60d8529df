#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include <gtest/gtest.h>

#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "testing/VXTestDevice.h"

namespace vx::testing {

// One element of a vertex format to build: component, type, id, usage index.
struct FormatElement {
    int32_t component;
    nVXGraphic4::cVertexElement::tDataType type;
    uint32_t id;
    uint8_t usageIndex;
};

// The shared vertex format of the elements, with one reference for the caller.
inline nVXGraphic4::cIVertexFormat* MakeVertexFormat(std::initializer_list<FormatElement> elements) {
    auto& manager = nVXGraphic4::cVertexFormatsManager::Instance();
    manager.BeginVertexFormat();
    for (const FormatElement& element : elements) {
        manager.AddElement(element.component, element.type, element.id, element.usageIndex);
    }
    nVXGraphic4::cIVertexFormat* format = nullptr;
    manager.EndVertexFormat(&format);
    return format;
}

// A device of the emulation on llvmpipe (through the recorder), made once per test.
class ArraysDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDevice = std::make_unique<TestDevice>();
        ASSERT_TRUE(mDevice->Ok()) << mDevice->Error();
    }
    void TearDown() override { mDevice.reset(); }

    TestDevice& Device() { return *mDevice; }

    std::unique_ptr<TestDevice> mDevice;
};

} // namespace vx::testing
