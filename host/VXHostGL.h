#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx::host {

class Window;

// What a GL context asks of the framebuffer of its drawable. The Direct3D emulation draws into
// framebuffer objects of its own, so the defaults ask for colour only.
struct GLContextAttributes {
    int32_t depthBits = 0;
    int32_t stencilBits = 0;
    int32_t samples = 0;
    bool doubleBuffer = true;
};

// An OpenGL compatibility context on a drawable: a host window, or a small hidden one of its own
// (headless). GL entry points are found by name; nothing above host/ links a GL library. Main thread.
class GLContext {
public:
    virtual ~GLContext() = default;

    // False when the host refuses.
    virtual bool MakeCurrent() = 0;
    // Leaves no context current on this thread.
    virtual void DoneCurrent() = 0;
    // Shows what was drawn into the drawable's back buffer; the headless drawable has nobody to show.
    virtual void SwapBuffers() = 0;
    // The drawable's size in pixels.
    virtual void DrawableSize(int32_t& width, int32_t& height) const = 0;
    // Whether the drawable is a window made by CreateSDLWindowFactory (else the hidden one).
    virtual bool OnWindow() const = 0;
    // The entry point of a GL function name (for example "glTexEnvi"), or null.
    virtual void* ProcAddress(const char* name) const = 0;
    // The video memory the host reports for the context's renderer, in bytes; 0 when it says nothing.
    virtual uint64_t VideoMemoryBytes() const = 0;
};

// A context on a window of CreateSDLWindowFactory (the window is borrowed and must outlive the
// context). Null for a window of another factory or when GL is refused. The context is current
// when it is returned.
std::unique_ptr<GLContext> CreateWindowGLContext(Window& window, const GLContextAttributes& attributes);

// A context on a hidden drawable of its own: under a window system, or under SDL's offscreen driver
// (SDL_VIDEODRIVER=offscreen, which renders through EGL without a display); without SDL video, a
// surfaceless one. Null when there is no GL at all. The context is current when it is returned.
std::unique_ptr<GLContext> CreateHeadlessGLContext(const GLContextAttributes& attributes);

// A context of Mesa's EGL without a window system and without a drawable (0 x 0; it draws into
// framebuffer objects only, and swapping shows nothing). Null when EGL refuses. Current when returned.
std::unique_ptr<GLContext> CreateSurfacelessGLContext();

// A PCI display controller as the kernel's DRM class lists it (/sys/class/drm/cardN/device).
struct PCIDisplayController {
    std::string card;        // "card0"
    uint32_t classCode = 0;  // the PCI class code, display controllers have 0x03 in bits 16-23
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    bool hasRevision = false;
    uint32_t revision = 0;
    bool hasSubsystem = false;
    uint32_t subsystemId = 0; // subsystem device id in the high 16 bits, subsystem vendor in the low
    std::string model;        // the device's name from the PCI id list; empty when it names none
};

// The DRM cards under `drmRoot` whose device is a PCI display controller, in card order. The model
// names come from the PCI id list at `pciIds` (Debian's /usr/share/misc/pci.ids) when it exists.
std::vector<PCIDisplayController> ListPCIDisplayControllers(const std::string& drmRoot = "/sys/class/drm",
                                                            const std::string& pciIds = "/usr/share/misc/pci.ids");

} // namespace vx::host
