#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "d3demu/D3D9.h"
#include "graphics/device/VXGraphic4DeviceStateResources.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"

// Vertex declarations: the device-side form of a vertex format, made once per device and format by the
// vertex declarations manager, with the preprocessor definitions that let shader source name the
// program's own vertex semantics.
namespace nVXGraphic4 {

// A preprocessor definition in the layout the shader assembler and compiler take (name, definition).
struct tSemanticDefine {
    const char* name;
    const char* definition;
};

// The number of name and definition pairs before the closing pair of nulls.
inline constexpr uint32_t kNumSemanticDefines = 50;
// The most streams a declaration records.
inline constexpr uint32_t kMaxVertexStreams = 16;

class cIVertexDeclarationDX : public cIVertexDeclaration {
public:
    static constexpr uint32_t kIID = 0xCB448989;
    static constexpr uint32_t kDeclarationIID = 0x8B448B45;

    virtual void Shutdown() = 0;
    virtual cIDevice* Device() = 0;
    virtual bool IsInitialized() const = 0;
    virtual const cIDevice* Device() const = 0;
    virtual uint32_t SystemMemorySizeEstimate() const = 0;
    virtual bool SurvivesDeviceSetup() const = 0;
    virtual bool ValidateResource() const = 0;
    virtual uint32_t DeclarationID() const = 0;
    // The vertex size of one stream; 0 past the last stream.
    virtual uint32_t VertexComponentSize(uint32_t stream) const = 0;
    // Borrowed.
    virtual const cIVertexFormat* VertexFormat() const = 0;
    virtual cIDeviceDX* DeviceDX() = 0;
    // Borrowed.
    virtual IDirect3DVertexDeclaration9* Direct3DVertexDeclaration() const = 0;

protected:
    ~cIVertexDeclarationDX() = default;
};

class cIVertexDeclarationsManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0B620947;

    // The declaration of `format` on `device`, shared while it lives, with one reference for the caller.
    // False when the device is not operational or out of memory, or the format has too many components.
    virtual bool CreateDeclaration(cIDevice* device, const cIVertexFormat* format, cIVertexDeclaration** out) = 0;
    virtual uint32_t DeclarationIDRange() const = 0;
    // Borrowed; null for a free id or one past the range.
    virtual cIVertexDeclaration* DeclarationFromID(uint32_t id) const = 0;
    // The semantic definitions, closed by a pair of nulls.
    virtual const tSemanticDefine* DclUsageAndSemanticDefines() const = 0;

protected:
    ~cIVertexDeclarationsManager() = default;
};

class cIVertexDeclarationsManagerDX : public cIVertexDeclarationsManager {
public:
    static constexpr uint32_t kIID = 0xCB8D837A;

protected:
    ~cIVertexDeclarationsManagerDX() = default;
};

// The Direct3D element of one vertex element (stream, offset and method are the caller's).
D3DVERTEXELEMENT9 VertexElementToD3D(const cVertexElement& element, uint32_t stream, uint32_t offset);

class cVertexDeclarationsManagerDX;

// One declaration; it is a device resource through its second base.
class cVertexDeclarationDX final : public cIVertexDeclarationDX, public cIDeviceResource {
public:
    static void* operator new(size_t size) {
        void* memory = std::malloc(size);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        return memory;
    }
    static void operator delete(void* memory) { std::free(memory); }

    cVertexDeclarationDX(uint32_t id, cIDeviceDX* device, IDirect3DVertexDeclaration9* declaration,
                         const cIVertexFormat* format);
    virtual ~cVertexDeclarationDX();
    cVertexDeclarationDX(const cVertexDeclarationDX&) = delete;
    cVertexDeclarationDX& operator=(const cVertexDeclarationDX&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    void Shutdown() override;
    cIDevice* Device() override { return mDevice; }
    bool IsInitialized() const override { return mDeclaration != nullptr; }
    const cIDevice* Device() const override { return mDevice; }
    uint32_t SystemMemorySizeEstimate() const override;
    bool SurvivesDeviceSetup() const override { return false; }
    bool ValidateResource() const override { return false; }
    uint32_t DeclarationID() const override { return mID; }
    uint32_t VertexComponentSize(uint32_t stream) const override {
        return stream < kMaxVertexStreams ? mComponentSizes[stream] : 0;
    }
    const cIVertexFormat* VertexFormat() const override { return mFormat; }
    cIDeviceDX* DeviceDX() override { return mDevice; }
    IDirect3DVertexDeclaration9* Direct3DVertexDeclaration() const override { return mDeclaration; }

private:
    uint32_t mRefCount = 0;
    uint32_t mID;
    cIDeviceDX* mDevice;
    IDirect3DVertexDeclaration9* mDeclaration;
    uint32_t mComponentSizes[kMaxVertexStreams] = {};
    const cIVertexFormat* mFormat;
};

class cVertexDeclarationsManagerDX final : public cIVertexDeclarationsManagerDX {
public:
    static cVertexDeclarationsManagerDX& Instance();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool CreateDeclaration(cIDevice* device, const cIVertexFormat* format, cIVertexDeclaration** out) override;
    uint32_t DeclarationIDRange() const override { return static_cast<uint32_t>(mDeclarations.size()); }
    cIVertexDeclaration* DeclarationFromID(uint32_t id) const override;
    const tSemanticDefine* DclUsageAndSemanticDefines() const override;
    virtual ~cVertexDeclarationsManagerDX() = default;

    // Called by a declaration as it shuts down.
    void ForgetDeclaration(uint32_t id, const cVertexDeclarationDX* declaration);

private:
    cVertexDeclarationsManagerDX() { mDeclarations.push_back(nullptr); }

    std::vector<cVertexDeclarationDX*> mDeclarations;
    std::vector<D3DVERTEXELEMENT9> mElements;
};

} // namespace nVXGraphic4
