#pragma once

#include <cstdint>

#include "graphics/resources/VXGraphic4Surface.h"
#include "graphics/resources/VXGraphic4TextureBase.h"

// The resource interfaces the device state takes besides textures: vertex and index buffers, vertex
// declarations and shader programs. The device state only asks them for their Direct3D objects
// (QueryInterface with the ids below, which hand the object back without adding a reference) and a
// program for its information record; the resource classes implement the rest.
namespace nVXGraphic4 {

// QueryInterface ids that give the Direct3D object of a resource, without a reference.
inline constexpr uint32_t kDirect3DBaseTextureIID = 0x0998DBD2;
inline constexpr uint32_t kDirect3DVertexShaderIID = 0x09B1B574;
inline constexpr uint32_t kDirect3DPixelShaderIID = 0xCC433307;
inline constexpr uint32_t kDirect3DVertexDeclarationIID = 0x8B448B4C;
inline constexpr uint32_t kDirect3DVertexBufferIID = 0x0998D7E9;
inline constexpr uint32_t kDirect3DIndexBufferIID = 0x4998D917;
inline constexpr uint32_t kDirect3DSurfaceIID = 0x4A5A7223;

class cIVertexBuffer : public cIAllocDeviceResource {
protected:
    ~cIVertexBuffer() = default;
};

class cIVertexDeclaration : public cIVXUnknown {
protected:
    ~cIVertexDeclaration() = default;
};

// The information record of a shader program; the device state reads only `hardwareVertexProcessing`
// (its eighth byte), non-zero for a vertex program that runs with hardware vertex processing.
struct cShaderProgramInfo {
    uint8_t header[7] = {};
    uint8_t hardwareVertexProcessing = 0;
};

class cIShaderProgram : public cIDeviceResource {
public:
    virtual const cShaderProgramInfo& Info() const = 0;

protected:
    ~cIShaderProgram() = default;
};

} // namespace nVXGraphic4
