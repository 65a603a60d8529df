#include "draw/draw2d/VXGraphic4Draw2D.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/resources/VXGraphic4ShaderProgramsManager.h"
#include "graphics/resources/VXGraphic4VertexDeclaration.h"
#include "text/VXAny.h"
#include "text/VXPropertySet.h"

// The Draw2D vertex program and its vertex declaration.
namespace nVXGraphic4 {
namespace {

// Position scaled by c0 and moved by c1; colour and texture coordinate pass through.
constexpr char kProgram[] = "vs_1_1\n"
                            "dcl_position0 v0\n"
                            "dcl_color0    v1\n"
                            "dcl_texcoord0 v2\n"
                            "mul r0, v0, c0\n"
                            "add r0, r0, c1\n"
                            "mov oPos,   r0\n"
                            "mov oD0,    v1\n"
                            "mov oT0.xy, v2\n";
constexpr uint32_t kProgramLength = 134;
static_assert(sizeof(kProgram) == kProgramLength);

// The device property that asks for the program in software vertex processing; false when absent.
bool ForceSoftwareProcessing(cIDevice* device) {
    cIDeviceEnum* enumeration = device->AsIDeviceEnum();
    cIVXPropertySet* properties = enumeration != nullptr ? enumeration->DevicePropertySet() : nullptr;
    if (properties == nullptr) {
        return false;
    }
    AnyBoolean value(false);
    properties->Value(ibasic_string<char>("draw2dForceSWVP"), &value);
    return value.Get();
}

} // namespace

void cDraw2D::MakeProgramAndDeclaration() {
    if (mDevice == nullptr) {
        return;
    }
    if (mVertexProgram == nullptr || !mVertexProgram->IsInitialized()) {
        mVertexProgram = nullptr;
        // The graphic system's manager; a graphic system without one falls back to the process's.
        cIShaderProgramsManager* programs = nKJGraphic4::ShaderProgramsManager();
        if (programs == nullptr) {
            programs = &cShaderProgramsManagerDX::Instance();
        }
        const uint32_t flags = ForceSoftwareProcessing(mDevice) ? kShaderKeepMatrixPacking | kShaderSoftware
                                                                : kShaderKeepMatrixPacking;
        programs->AssembleFromSource(mDevice, kProgram, kProgramLength, mVertexProgram.AsPPTypeParam(), nullptr,
                                     flags);
    }
    if ((mDeclaration == nullptr || !DeclarationInitialized()) && mVertexFormat != nullptr) {
        mDeclaration = nullptr;
        cIVertexDeclarationsManager* declarations = nKJGraphic4::VertexDeclarationsManager();
        if (declarations == nullptr) {
            declarations = &cVertexDeclarationsManagerDX::Instance();
        }
        declarations->CreateDeclaration(mDevice, mVertexFormat, mDeclaration.AsPPTypeParam());
    }
}

bool cDraw2D::DeclarationInitialized() const {
    if (mDeclaration == nullptr) {
        return false;
    }
    void* out = nullptr;
    if (!mDeclaration->QueryInterface(cIVertexDeclarationDX::kIID, &out) || out == nullptr) {
        // A declaration of another kind: taken as made.
        return true;
    }
    auto* declaration = static_cast<cIVertexDeclarationDX*>(out);
    const bool initialized = declaration->IsInitialized();
    declaration->Release();
    return initialized;
}

} // namespace nVXGraphic4
