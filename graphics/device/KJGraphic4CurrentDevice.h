#pragma once

#include <cstdint>

#include "graphics/device/VXGraphic4Interfaces.h"

// Short access to the graphics device layer for the rest of the system. The getters keep the object
// they find in a process-wide pointer, filled by the first call that finds something and kept until the
// graphic system or the Draw2D service goes away (a later framework's are then found anew); they hold no
// reference (the framework keeps its services until shutdown). Main thread only.
namespace nKJGraphic4 {

struct tBackbufferInfo {
    int32_t width = 0;
    int32_t height = 0;
    float aspect = 0.0f;
    nVXGraphic4::cIPixelFormat* format = nullptr;
};

// Drops every cached object; the graphic system and the Draw2D service call it when they are destroyed.
void ForgetCachedObjects();

// The current device, or null when the graphic system has none.
nVXGraphic4::cIDevice* CurrentDevice();
nVXGraphic4::cIDeviceEnum* CurrentDeviceEnum();
nVXGraphic4::cIPixelFormatsManager* PixelFormatsManager();
nVXGraphic4::cIVertexFormatsManager* VertexFormatsManager();
nVXGraphic4::cIVertexDeclarationsManager* VertexDeclarationsManager();
nVXGraphic4::cIShaderProgramsManager* ShaderProgramsManager();
nVXGraphic4::cIImageManip* ImageManipulation();
nVXGraphic4::cIDraw2D* Draw2D();

// Sets a device up (adapter 0xFFFFFFFF: the current one). On failure the previous device is current again
// and set up as before, or lost when that fails too.
bool SetupDeviceAsFullscreen(uint32_t adapter, const nVXGraphic4::cDisplayMode& mode,
                             nVXGraphic4::cIPixelFormat* backbufferFormat,
                             nVXGraphic4::cIPixelFormat* depthStencilFormat, uint32_t backbufferCount,
                             uint32_t multisampleLevel, uint32_t multisampleQuality, uint32_t configFlags);
bool SetupDeviceAsWindowed(uint32_t adapter, nVXGraphic4::cIPixelFormat* backbufferFormat,
                           nVXGraphic4::cIPixelFormat* depthStencilFormat, uint32_t backbufferCount,
                           uint32_t multisampleLevel, uint32_t multisampleQuality, uint32_t configFlags);
// Sets the current device up in the other of window and full screen; false (and unchanged) when that fails.
bool CurrentDeviceToggleFullscreen();
// Sets or clears configuration flags of the current device; the previous flags stay on refusal.
bool CurrentDeviceSetConfigFlags(uint32_t flags, bool set);
tBackbufferInfo CurrentDeviceBackbufferInfo();

// The smallest display mode of the sequence that is at least minWidth × minHeight, within the colour-bit
// and refresh-rate bounds (ties: narrower, more bits, fewer unused bits, lower refresh); false when none.
bool FindDisplayMode(nVXGraphic4::cDisplayMode* out, nVXGraphic4::tDisplayModeSequence modes, int32_t minWidth,
                     int32_t minHeight, int32_t minBits, int32_t maxBits, int32_t minRefresh, int32_t maxRefresh);

} // namespace nKJGraphic4
