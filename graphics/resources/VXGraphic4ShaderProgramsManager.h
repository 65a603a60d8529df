/*
 * Turns shader text into device programs through an abstract interface and one Direct3D
 * implementation, which is reached through a shared Instance. A whole shader takes one call,
 * AssembleFromSource or CompileFromSource. Fragments take a series of calls: AddFragments supplies
 * the source, BeginLinkFragments opens a link, AddFragmentForLink names the pieces and
 * LinkFragments asks for the program. The implementation keeps fragment buffers, names, the link
 * list and the link state as members, so these calls depend on what earlier calls left behind.
 */
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "d3demu/D3DXShader.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/resources/VXGraphic4ShaderProgram.h"

class cIVXOStream;
class cIVXString;

// The shader programs manager: assembles, compiles, gathers and links shader source into device
// programs and shares every program that is identical to one that exists.
namespace nVXGraphic4 {

// Program creation flags.
inline constexpr uint32_t kShaderKeepMatrixPacking = 1;
// The three flags are separate bits and can be combined in one flags argument:
// kShaderKeepMatrixPacking | kShaderDebug is 3.
inline constexpr uint32_t kShaderDebug = 2;
inline constexpr uint32_t kShaderSoftware = 4;

// Result codes of assembling, compiling and linking.
inline constexpr int32_t kShaderOk = 0;
// Success is zero, so a result tested as a bool reads the wrong way round. Compare it with
// kShaderOk.
inline constexpr int32_t kShaderRejected = 1;
inline constexpr int32_t kShaderNoProgram = 2;

class cIShaderProgramsManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xCBA41A4A;

    virtual int32_t AssembleFromSource(cIDevice* device, const char* source, uint32_t length, cIShaderProgram** out,
                                       cIVXString* errors, uint32_t flags) = 0;
    virtual int32_t CompileFromSource(cIDevice* device, const char* functionName, const char* profile,
                                      const char* source, uint32_t length, cIShaderProgram** out,
                                      cIShaderProgramInputs** inputs, cIVXString* errors, uint32_t flags) = 0;
    virtual void FlushFragments() = 0;
    virtual int32_t AddFragments(const char* source, uint32_t length, cIVXString* errors, uint32_t flags) = 0;
    virtual void BeginLinkFragments() = 0;
    virtual void AddFragmentForLink(const char* name) = 0;
    virtual int32_t LinkFragments(cIDevice* device, cIShaderProgram** out, cIShaderProgramInputs** inputs,
                                  cIVXString* errors, uint32_t flags) = 0;
    virtual bool InLinkFragments() const = 0;
    virtual bool Disassemble(cIVXString* text, const cIShaderProgram* program) const = 0;
    virtual void PrintInfo(cIVXOStream* stream) const = 0;

protected:
    // Protected and not virtual, so code that holds only an interface pointer cannot delete the
    // manager through it.
    ~cIShaderProgramsManager() = default;
};

// The version token of a profile name, 0 for an unknown one.
uint32_t ShaderProfileVersion(const char* profile);
// The shader model of a program buffer: "!!ARB" text, a version token, or a profile name in the text.
uint32_t ShaderProgramVersion(const void* data, uint32_t length);

class cShaderProgramsManagerDX final : public cIShaderProgramsManager {
public:
    static cShaderProgramsManagerDX& Instance();

    bool QueryInterface(uint32_t iid, void** out) override;
    // AddRef and Release count nothing and return 1, so no number of releases destroys the
    // manager, and counted pointers to it do not control its lifetime.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    int32_t AssembleFromSource(cIDevice* device, const char* source, uint32_t length, cIShaderProgram** out,
                               cIVXString* errors, uint32_t flags) override;
    int32_t CompileFromSource(cIDevice* device, const char* functionName, const char* profile, const char* source,
                              uint32_t length, cIShaderProgram** out, cIShaderProgramInputs** inputs,
                              cIVXString* errors, uint32_t flags) override;
    void FlushFragments() override;
    int32_t AddFragments(const char* source, uint32_t length, cIVXString* errors, uint32_t flags) override;
    void BeginLinkFragments() override;
    void AddFragmentForLink(const char* name) override;
    int32_t LinkFragments(cIDevice* device, cIShaderProgram** out, cIShaderProgramInputs** inputs,
                          cIVXString* errors, uint32_t flags) override;
    bool InLinkFragments() const override { return mInLink; }
    bool Disassemble(cIVXString* text, const cIShaderProgram* program) const override;
    void PrintInfo(cIVXOStream* stream) const override;
    virtual ~cShaderProgramsManagerDX() = default;

    bool ObtainShaderInstance(cIDevice* device, ID3DXBuffer* program, bool software, cIVXString* errors,
                              cIShaderProgram** out);
    // The overload picks the kind of program at compile time, matching the two separate lists
    // below. Those lists hold plain pointers, so an entry left behind after its program is
    // destroyed would dangle.
    void RemoveShaderInstance(cVertexShaderDXBase* program);
    void RemoveShaderInstance(cPixelShaderDXBase* program);
    void ShutdownFragmentLinker(uint32_t adapter);

    uint32_t NumVertexPrograms() const { return static_cast<uint32_t>(mVertexPrograms.size()); }
    uint32_t NumPixelPrograms() const { return static_cast<uint32_t>(mPixelPrograms.size()); }

private:
    // This order decides what counts as a duplicate in mFragmentNames: when neither of two names
    // is less than the other, the set keeps the first. A string must not change in a way that
    // affects the order while the set holds it.
    struct cLessFragmentName {
        bool operator()(const cKJAutoRefCount<cKJString>& a, const cKJAutoRefCount<cKJString>& b) const;
    };

    // Private, so that code outside the class cannot construct a second manager with its own lists
    // and has to go through Instance.
    cShaderProgramsManagerDX();
    const D3DXMACRO* Defines() const;
    // The program of the link list with those flags, if one was linked.
    cIShaderProgram* FindLinked(cIDeviceDX* device, bool vertex, bool software, bool hardware) const;

    static constexpr uint32_t kLinkerSlots = 6;
    // A plain array with no range check of its own: an index must be below kLinkerSlots, that is 0
    // to 5. The slots hold counted references, which keep a linker alive until the slot is cleared
    // or replaced.
    cKJAutoRefCount<ID3DXFragmentLinker> mLinkers[kLinkerSlots];
    // Unlike the counted buffers below, these pointers add no reference, and erasing an entry
    // releases nothing by itself.
    std::vector<cVertexShaderDX*> mVertexPrograms;
    std::vector<cPixelShaderDX*> mPixelPrograms;
    std::vector<cKJAutoRefCount<ID3DXBuffer>> mFragmentBuffers;
    std::set<cKJAutoRefCount<cKJString>, cLessFragmentName> mFragmentNames;
    tFragmentNames mLinkList;
    // Reported by InLinkFragments. It starts false, so a new manager is outside a link.
    bool mInLink = false;
};

} // namespace nVXGraphic4
