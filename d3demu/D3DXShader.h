#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d3demu/D3DXMesh.h"

// The D3DX shader functions: assembling shader text, loading precompiled shaders with their
// constant tables, and gathering and linking shader fragments.
//
// High-level shader source is never compiled here. D3DXCompileShader loads "<hint>.bin" from the
// program's resources folder (KRN::ResourcesFolder), the hint being the material-name hint of the
// shell (Kivos2::MacGetMaterialNameHint); D3DXGatherFragments loads "gatherfragments.bin" from
// there. Both files hold little-endian tokens. Every buffer handed out is a new ID3DXBuffer_Mac
// with one reference that the caller releases. All of this runs on the rendering thread.

constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59);
constexpr HRESULT D3DXERR_DUPLICATENAMEDFRAGMENT = static_cast<HRESULT>(0x88760B5B);

// Constant handles are addresses of constant-table entries; fragment handles are 1-based fragment
// numbers (0 is the null handle).
typedef const char* D3DXHANDLE;

struct D3DXMACRO {
    const char* Name;
    const char* Definition;
};

class ID3DXInclude;

enum D3DXREGISTER_SET : uint32_t {
    D3DXRS_BOOL = 0,
    D3DXRS_INT4 = 1,
    D3DXRS_FLOAT4 = 2,
    D3DXRS_SAMPLER = 3,
};

enum D3DXPARAMETER_CLASS : uint32_t {
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
};

enum D3DXPARAMETER_TYPE : uint32_t {
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
};

struct D3DXCONSTANTTABLE_DESC {
    const char* Creator;
    DWORD Version;
    UINT Constants;
};

struct D3DXCONSTANT_DESC {
    const char* Name;
    D3DXREGISTER_SET RegisterSet;
    UINT RegisterIndex;
    UINT RegisterCount;
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    UINT Rows;
    UINT Columns;
    UINT Elements;
    UINT StructMembers;
    UINT Bytes;
    const void* DefaultValue;
};

struct D3DXFRAGMENT_DESC {
    const char* Name;
    DWORD Target;
};

struct D3DXMATRIX;
struct D3DXVECTOR4;

class ID3DXConstantTable : public IUnknown {
public:
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
    virtual HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) = 0;
    virtual HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, UINT* count) = 0;
    virtual D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) = 0;
    virtual D3DXHANDLE GetConstantByName(D3DXHANDLE parent, const char* name) = 0;
    virtual D3DXHANDLE GetConstantElement(D3DXHANDLE parent, UINT index) = 0;
    virtual HRESULT SetDefaults(IDirect3DDevice9* device) = 0;
    virtual HRESULT SetValue(IDirect3DDevice9* device, D3DXHANDLE constant, const void* data, UINT bytes) = 0;
    virtual HRESULT SetBool(IDirect3DDevice9* device, D3DXHANDLE constant, BOOL value) = 0;
    virtual HRESULT SetBoolArray(IDirect3DDevice9* device, D3DXHANDLE constant, const BOOL* values,
                                 UINT count) = 0;
    virtual HRESULT SetInt(IDirect3DDevice9* device, D3DXHANDLE constant, INT value) = 0;
    virtual HRESULT SetIntArray(IDirect3DDevice9* device, D3DXHANDLE constant, const INT* values,
                                UINT count) = 0;
    virtual HRESULT SetFloat(IDirect3DDevice9* device, D3DXHANDLE constant, float value) = 0;
    virtual HRESULT SetFloatArray(IDirect3DDevice9* device, D3DXHANDLE constant, const float* values,
                                  UINT count) = 0;
    virtual HRESULT SetVector(IDirect3DDevice9* device, D3DXHANDLE constant, const D3DXVECTOR4* vector) = 0;
    virtual HRESULT SetVectorArray(IDirect3DDevice9* device, D3DXHANDLE constant, const D3DXVECTOR4* vectors,
                                   UINT count) = 0;
    virtual HRESULT SetMatrix(IDirect3DDevice9* device, D3DXHANDLE constant, const D3DXMATRIX* matrix) = 0;
    virtual HRESULT SetMatrixArray(IDirect3DDevice9* device, D3DXHANDLE constant, const D3DXMATRIX* matrices,
                                   UINT count) = 0;
    virtual HRESULT SetMatrixPointerArray(IDirect3DDevice9* device, D3DXHANDLE constant,
                                          const D3DXMATRIX** matrices, UINT count) = 0;
    virtual HRESULT SetMatrixTranspose(IDirect3DDevice9* device, D3DXHANDLE constant,
                                       const D3DXMATRIX* matrix) = 0;
    virtual HRESULT SetMatrixTransposeArray(IDirect3DDevice9* device, D3DXHANDLE constant,
                                            const D3DXMATRIX* matrices, UINT count) = 0;
    virtual HRESULT SetMatrixTransposePointerArray(IDirect3DDevice9* device, D3DXHANDLE constant,
                                                   const D3DXMATRIX** matrices, UINT count) = 0;
};

class ID3DXFragmentLinker : public IUnknown {
public:
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual UINT GetNumberOfFragments() = 0;
    virtual D3DXHANDLE GetFragmentHandleByIndex(UINT index) = 0;
    virtual D3DXHANDLE GetFragmentHandleByName(const char* name) = 0;
    virtual HRESULT GetFragmentDesc(D3DXHANDLE fragment, D3DXFRAGMENT_DESC* desc) = 0;
    virtual HRESULT AddFragments(const DWORD* fragments) = 0;
    virtual HRESULT GetAllFragments(ID3DXBuffer** buffer) = 0;
    virtual HRESULT GetFragment(D3DXHANDLE fragment, ID3DXBuffer** buffer) = 0;
    virtual HRESULT LinkShader(const char* profile, DWORD flags, const D3DXHANDLE* fragments, UINT count,
                               ID3DXBuffer** shader, ID3DXBuffer** errors) = 0;
    virtual HRESULT LinkVertexShader(const char* profile, DWORD flags, const D3DXHANDLE* fragments,
                                     UINT count, IDirect3DVertexShader9** shader, ID3DXBuffer** errors) = 0;
    virtual HRESULT ClearCache() = 0;
};

extern const IID IID_ID3DXConstantTable;
extern const IID IID_ID3DXFragmentLinker;

// The constant table of a shader: an owned copy of the "CTAB" comment's data. The block's fields
// are little-endian, as the files and this host store them; every offset in it is checked against
// the block before it is followed.
class ID3DXConstantTable_Mac : public IUnknown_Mac, public ID3DXConstantTable {
public:
    VX_D3D_FORWARD_UNKNOWN(IUnknown_Mac)
    void* GetBufferPointer() override { return nullptr; }
    DWORD GetBufferSize() override { return 0; }
    // With no table: null, 0, 0 and D3DERR_INVALIDCALL. Constants counts the entries that lie
    // whole inside the block.
    HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) override;
    // `constant` must be the address of an entry (a multiple of 20 bytes into the entry array) and
    // `*count` non-zero, and the entry's name and type info must lie in the block; else
    // D3DERR_INVALIDCALL.
    HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, UINT* count) override;
    D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) override;
    D3DXHANDLE GetConstantByName(D3DXHANDLE, const char*) override { return nullptr; }
    D3DXHANDLE GetConstantElement(D3DXHANDLE, UINT) override { return nullptr; }
    HRESULT SetDefaults(IDirect3DDevice9*) override { return D3D_OK; }
    HRESULT SetValue(IDirect3DDevice9*, D3DXHANDLE, const void*, UINT) override { return D3D_OK; }
    HRESULT SetBool(IDirect3DDevice9*, D3DXHANDLE, BOOL) override { return D3D_OK; }
    HRESULT SetBoolArray(IDirect3DDevice9*, D3DXHANDLE, const BOOL*, UINT) override { return D3D_OK; }
    HRESULT SetInt(IDirect3DDevice9*, D3DXHANDLE, INT) override { return D3D_OK; }
    HRESULT SetIntArray(IDirect3DDevice9*, D3DXHANDLE, const INT*, UINT) override { return D3D_OK; }
    HRESULT SetFloat(IDirect3DDevice9*, D3DXHANDLE, float) override { return D3D_OK; }
    HRESULT SetFloatArray(IDirect3DDevice9*, D3DXHANDLE, const float*, UINT) override { return D3D_OK; }
    HRESULT SetVector(IDirect3DDevice9*, D3DXHANDLE, const D3DXVECTOR4*) override { return D3D_OK; }
    HRESULT SetVectorArray(IDirect3DDevice9*, D3DXHANDLE, const D3DXVECTOR4*, UINT) override {
        return D3D_OK;
    }
    HRESULT SetMatrix(IDirect3DDevice9*, D3DXHANDLE, const D3DXMATRIX*) override { return D3D_OK; }
    HRESULT SetMatrixArray(IDirect3DDevice9*, D3DXHANDLE, const D3DXMATRIX*, UINT) override { return D3D_OK; }
    HRESULT SetMatrixPointerArray(IDirect3DDevice9*, D3DXHANDLE, const D3DXMATRIX**, UINT) override {
        return D3D_OK;
    }
    HRESULT SetMatrixTranspose(IDirect3DDevice9*, D3DXHANDLE, const D3DXMATRIX*) override { return D3D_OK; }
    HRESULT SetMatrixTransposeArray(IDirect3DDevice9*, D3DXHANDLE, const D3DXMATRIX*, UINT) override {
        return D3D_OK;
    }
    HRESULT SetMatrixTransposePointerArray(IDirect3DDevice9*, D3DXHANDLE, const D3DXMATRIX**, UINT) override {
        return D3D_OK;
    }

    // Finds the "CTAB" comment in tokens[0 .. tokenCount) and copies its data. D3DERR_NOTFOUND
    // without a version token, without the comment before the end token, or when the comment does
    // not lie whole in the stream.
    HRESULT Create(const DWORD* tokens, size_t tokenCount);
    const std::vector<uint8_t>& MacBlock() const { return mBlock; }

private:
    // The entries that lie whole in the block.
    UINT EntryCount() const;
    const uint8_t* Entries() const;
    // The NUL-terminated text at `offset`, or null when it does not end inside the block.
    const char* TextAt(uint32_t offset) const;

    std::vector<uint8_t> mBlock;
    bool mHasTable = false;
};

// One register of a fragment's constant table, with the places in the fragment's code that name it.
struct RegisterInfo {
    std::string name;
    uint16_t registerSet = 0;
    uint16_t registerIndex = 0;
    uint16_t registerCount = 0;
    uint16_t linkedIndex = 0; // bits 2 to 15 of the entry's Reserved field
    uint16_t reservedLowBits = 0;
    uint16_t typeInfo[6] = {}; // Class, Type, Rows, Columns, Elements, StructMembers
    uint32_t structMemberInfo = 0;
    bool hasDefault = false;
    std::vector<uint32_t> defaultValues;
    std::vector<uint32_t> references; // byte offsets of parameter tokens in the fragment's code
};

struct Fragment {
    std::string name;
    DWORD target = 0; // the version token with bit 31 set
    uint32_t entryCount = 0;
    std::vector<RegisterInfo> registers;
    std::vector<DWORD> code; // without version and end token
};

class IDirect3DFragmentLinker_Mac : public IUnknown_Mac, public ID3DXFragmentLinker {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return IUnknown_Mac::AddRef(); }
    ULONG Release() override { return IUnknown_Mac::Release(); }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    UINT GetNumberOfFragments() override { return static_cast<UINT>(mFragments.size()); }
    D3DXHANDLE GetFragmentHandleByIndex(UINT index) override;
    D3DXHANDLE GetFragmentHandleByName(const char* name) override;
    HRESULT GetFragmentDesc(D3DXHANDLE fragment, D3DXFRAGMENT_DESC* desc) override;
    // Reads a collection from a buffer that D3DXGatherFragments handed out within that buffer's
    // size, and from any other pointer within kShaderBareTokenLimit words. Fragments are appended
    // up to the first one that does not lie whole in the data. Always D3D_OK.
    HRESULT AddFragments(const DWORD* fragments) override;
    HRESULT GetAllFragments(ID3DXBuffer**) override { return D3D_OK; }
    HRESULT GetFragment(D3DXHANDLE, ID3DXBuffer**) override { return D3D_OK; }
    // D3D_OK with the linked tokens; D3DERR_INVALIDCALL (nothing handed out) when a handle is 0 or
    // above the fragment count.
    HRESULT LinkShader(const char* profile, DWORD flags, const D3DXHANDLE* fragments, UINT count,
                       ID3DXBuffer** shader, ID3DXBuffer** errors) override;
    HRESULT LinkVertexShader(const char*, DWORD, const D3DXHANDLE*, UINT, IDirect3DVertexShader9**,
                             ID3DXBuffer**) override {
        return D3D_OK;
    }
    HRESULT ClearCache() override { return D3D_OK; }

    void MacSetDevice(IDirect3DDevice9* device) { mDevice = device; }
    // Reads a collection of `size` bytes.
    void MacAddFragments(const uint8_t* data, size_t size);
    const std::vector<Fragment>& MacFragments() const { return mFragments; }

private:
    IDirect3DDevice9* mDevice = nullptr; // not referenced
    std::vector<Fragment> mFragments;
};

// ARB program text (first character "!") comes back as its `length` bytes and a NUL; any other text
// is assembled (d3demu/D3DShaderText.h). D3DERR_NOTAVAILABLE when the assembler gives
// nothing. Defines, include handler and flags are not used; `errors` is never written.
HRESULT D3DXAssembleShader(const char* source, UINT length, const D3DXMACRO* defines, ID3DXInclude* include,
                           DWORD flags, ID3DXBuffer** shader, ID3DXBuffer** errors);
// Loads "<material-name hint>.bin". D3DXERR_INVALIDDATA when the hint is not a plain file name (one
// component: no separators, not "." or "..", no control characters, at most 255 bytes with the
// extension) or the file cannot be found, measured, opened or read, or holds no end token. With a
// table pointer the result is that of the constant table's creation.
HRESULT D3DXCompileShader(const char* source, UINT length, const D3DXMACRO* defines, ID3DXInclude* include,
                          const char* function, const char* profile, DWORD flags, ID3DXBuffer** shader,
                          ID3DXBuffer** errors, ID3DXConstantTable** table);
// Reads tokens from a bare pointer, at most kShaderBareTokenLimit of them.
HRESULT D3DXGetShaderConstantTable(const DWORD* tokens, ID3DXConstantTable** table);
HRESULT D3DXGetShaderConstantTableSized(const DWORD* tokens, size_t tokenCount, ID3DXConstantTable** table);
// Loads "gatherfragments.bin" raw. D3DXERR_INVALIDDATA when it cannot be found, measured, opened or read.
HRESULT D3DXGatherFragments(const char* source, UINT length, const D3DXMACRO* defines, ID3DXInclude* include,
                            DWORD flags, ID3DXBuffer** fragments, ID3DXBuffer** errors);
HRESULT D3DXCreateFragmentLinker(IDirect3DDevice9* device, UINT cacheSize, ID3DXFragmentLinker** linker);

// Reverse the bytes of a value in place.
void SwapUShort(uint16_t* value);
void SwapULong(uint32_t* value);
