/*
 * Turns shader files from the resources folder into reference-counted token buffers and reads the
 * constant table embedded in them. D3DXCompileShader loads a file, converts its tokens to host
 * order and passes them to the table object, whose Create copies the table comment into mBlock;
 * later queries read that copy, and the handles they give out are addresses inside it. Gathered
 * fragments are loaded raw, and their buffers register address and size in a shared map for as
 * long as they live. Functions that hand out a buffer release it themselves when the caller passes
 * no place for it.
 */
#include "d3demu/D3DXShader.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include <sys/stat.h>

#include "d3demu/internal/D3DShaderTables.h"
#include "d3demu/internal/D3DShaderTranslate.h"
#include "d3demu/internal/D3DXShaderInternal.h"
#include "files/KJByteOrder.h"
#include "shell/KRNFirstRun.h"
#include "shell/KRNPathCalls.h"
#include "shell/KRNStringFile.h"

using nKJByteOrder::LoadLittleEndian;

const IID IID_ID3DXConstantTable = {
    0xAB3C758F, 0x093E, 0x4356, {0xB7, 0x62, 0x4D, 0xB1, 0x8F, 0x1B, 0x3A, 0x01}};
const IID IID_ID3DXFragmentLinker = {
    0xD59D3777, 0xC973, 0x4A3C, {0xB4, 0xB0, 0x2A, 0x62, 0xCD, 0x3D, 0x8B, 0x40}};

namespace {

constexpr size_t kMaxFileNameBytes = 255;
constexpr size_t kMaxPathBytes = 1024;
constexpr char kFragmentFileName[] = "gatherfragments.bin";
constexpr char kCommentTag[4] = {'C', 'T', 'A', 'B'};

// Buffers of gathered fragments and their sizes, so that the linker reads them within their size.
std::map<const void*, size_t>& GatheredBuffers() {
    // A function-local static is built on first use, so the map does not depend on the order in
    // which files are initialised.
    static std::map<const void*, size_t> sBuffers;
    return sBuffers;
}

class GatheredBuffer final : public ID3DXBuffer_Mac {
public:
    explicit GatheredBuffer(DWORD size) : ID3DXBuffer_Mac(size) {
        GatheredBuffers()[GetBufferPointer()] = size;
    }
    // The entry is removed before the base destructor runs, while the buffer pointer can still be
    // read. Otherwise a later allocation at the same address could be taken for a gathered buffer
    // of the old size.
    ~GatheredBuffer() override { GatheredBuffers().erase(GetBufferPointer()); }
};

// Adds the one reference that the caller owns. The copy is skipped for size 0, where the source
// pointer may be null, as with an empty vector.
ID3DXBuffer_Mac* Fill(ID3DXBuffer_Mac* buffer, const void* bytes, size_t size) {
    buffer->AddRef();
    if (size > 0)
        std::memcpy(buffer->GetBufferPointer(), bytes, size);
    return buffer;
}

// Compares bytes in memory, not a word's value, so it needs the tag in file order.
// D3DXCompileShader therefore leaves the table comment unconverted. Four readable bytes must
// follow the pointer.
bool IsCommentTag(const void* word) {
    return std::memcmp(word, kCommentTag, sizeof kCommentTag) == 0;
}

} // namespace

bool D3DXShader_IsPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > kMaxFileNameBytes || name == ".")
        return false;
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "..".
    if (name.find("..") != std::string::npos)
        return false;
    for (char c : name) {
        // As a signed char, a byte such as 0xE9 would be negative and fail the control-character
        // test; unsigned, the bytes of non-ASCII names pass.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

HRESULT D3DXShader_LoadResource(const std::string& name, std::vector<uint8_t>* bytes) {
    if (!D3DXShader_IsPlainFileName(name))
        return D3DXERR_INVALIDDATA;
    const std::string path = KRN::ResourcesFolder() + "/" + name;
    // The limit is exclusive, which leaves room for the terminating NUL within 1024 bytes.
    if (path.size() >= kMaxPathBytes)
        return D3DXERR_INVALIDDATA;
    struct stat info;
    // The size is tested for being negative before it is cast to unsigned, where a negative value
    // would turn into a huge one.
    if (stat_DOS(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<uint64_t>(info.st_size) > kD3DXShaderFileLimit)
        return D3DXERR_INVALIDDATA;
    FILE* file = fopen_DOS(path.c_str(), "r");
    if (!file)
        return D3DXERR_INVALIDDATA;
    bytes->assign(static_cast<size_t>(info.st_size), 0);
    // An empty file is accepted and gives an empty vector. A short read fails below although the
    // vector already has its full size, so callers must not use the bytes unless the result is
    // D3D_OK.
    const size_t read = bytes->empty() ? 0 : std::fread(bytes->data(), 1, bytes->size(), file);
    std::fclose(file);
    return read == bytes->size() ? D3D_OK : D3DXERR_INVALIDDATA;
}

// Matches only the exact start address of a living gathered buffer; any other pointer gives 0.
size_t D3DXShader_GatheredSize(const void* data) {
    const auto found = GatheredBuffers().find(data);
    return found == GatheredBuffers().end() ? 0 : found->second;
}

ID3DXBuffer_Mac* D3DXShader_MakeBuffer(const void* bytes, size_t size) {
    return Fill(new ID3DXBuffer_Mac(static_cast<DWORD>(size)), bytes, size);
}

ID3DXBuffer_Mac* D3DXShader_MakeGatheredBuffer(const void* bytes, size_t size) {
    return Fill(new GatheredBuffer(static_cast<DWORD>(size)), bytes, size);
}

HRESULT D3DXAssembleShader(const char* source, UINT length, const D3DXMACRO*, ID3DXInclude*, DWORD,
                           ID3DXBuffer** shader, ID3DXBuffer**) {
    if (!source)
        return D3DERR_NOTAVAILABLE;
    // The source is counted by length and need not end in a NUL; the copy supplies the terminator
    // that the assembler's C string needs, and that is counted in for ARB text by size() + 1.
    std::string text(source, length);
    ID3DXBuffer_Mac* buffer = nullptr;
    if (length > 0 && source[0] == '!')
        buffer = D3DXShader_MakeBuffer(text.c_str(), text.size() + 1);
    else
        buffer = D3DShader_Assemble(text.c_str());
    if (!buffer)
        return D3DERR_NOTAVAILABLE;
    if (shader)
        *shader = buffer;
    else
        buffer->Release();
    return D3D_OK;
}

HRESULT D3DXCompileShader(const char*, UINT, const D3DXMACRO*, ID3DXInclude*, const char*, const char*, DWORD,
                          ID3DXBuffer** shader, ID3DXBuffer** errors, ID3DXConstantTable** table) {
    const char* hint = Kivos2::MacGetMaterialNameHint();
    if (!hint)
        return D3DXERR_INVALIDDATA;
    std::vector<uint8_t> bytes;
    if (const HRESULT loaded = D3DXShader_LoadResource(std::string(hint) + ".bin", &bytes); loaded != D3D_OK)
        return loaded;

    // The file's tokens are little-endian: each word up to the end token is read as such into this
    // machine's order. The first constant-table comment's data stays as it is, since the table's
    // fields are read with the little-endian helpers wherever they are used.
    const size_t wordCount = bytes.size() / sizeof(DWORD);
    // A trailing partial word gets a zero-padded element of its own so that the copy fits: 10
    // bytes give wordCount 2 but three elements. The loop below does not examine that last one.
    std::vector<DWORD> words(wordCount + (bytes.size() % sizeof(DWORD) ? 1 : 0), 0);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    bool tableFound = false;
    bool endFound = false;
    for (size_t i = 0; i < wordCount && !endFound; ++i) {
        const DWORD word = LoadLittleEndian<uint32_t>(&bytes[i * 4]);
        words[i] = word;
        if (!tableFound && D3DShader_IsComment(word) && i + 1 < wordCount &&
            IsCommentTag(&bytes[(i + 1) * 4])) {
            const size_t length = D3DShader_CommentLength(word);
            // The comment's last word is at i + length, which must lie in the file. For a comment
            // at 1 with length 5, words 2 to 6 keep their file bytes, i becomes 6 and the loop
            // goes on at 7. A comment that overruns is scanned like ordinary words instead.
            if (i + length < wordCount) {
                tableFound = true;
                i += length;
                continue;
            }
        }
        endFound = word == kShaderEndToken;
    }
    // Without an end token, code that walks the tokens would have nothing to stop it, so such a
    // file yields no buffer.
    if (!endFound)
        return D3DXERR_INVALIDDATA;

    ID3DXBuffer_Mac* buffer = D3DXShader_MakeBuffer(words.data(), bytes.size());
    HRESULT result = D3D_OK;
    if (table) {
        result = D3DXGetShaderConstantTableSized(static_cast<const DWORD*>(buffer->GetBufferPointer()),
                                                 wordCount, table);
    }
    // The shader is handed out even when the table could not be created, so a caller that receives
    // a failure from that step still has a reference to release.
    if (shader)
        *shader = buffer;
    else
        buffer->Release();
    if (errors)
        *errors = nullptr;
    return result;
}

HRESULT D3DXGetShaderConstantTable(const DWORD* tokens, ID3DXConstantTable** table) {
    // The stream's length is unknown here, so the limit bounds the search when neither a table nor
    // an end token turns up.
    return D3DXGetShaderConstantTableSized(tokens, kShaderBareTokenLimit, table);
}

HRESULT D3DXGetShaderConstantTableSized(const DWORD* tokens, size_t tokenCount, ID3DXConstantTable** table) {
    if (!table)
        return D3DERR_INVALIDCALL;
    auto* object = new ID3DXConstantTable_Mac;
    object->AddRef();
    // On failure the release drops the only reference, and the caller's table pointer is left
    // unwritten.
    if (const HRESULT created = object->Create(tokens, tokenCount); created != D3D_OK) {
        object->Release();
        return created;
    }
    *table = object;
    return D3D_OK;
}

HRESULT D3DXGatherFragments(const char*, UINT, const D3DXMACRO*, ID3DXInclude*, DWORD,
                            ID3DXBuffer** fragments, ID3DXBuffer** errors) {
    std::vector<uint8_t> bytes;
    if (const HRESULT loaded = D3DXShader_LoadResource(kFragmentFileName, &bytes); loaded != D3D_OK)
        return loaded;
    // The bytes stay in file order, and the registered size is what D3DXShader_GatheredSize later
    // reports for this pointer.
    ID3DXBuffer_Mac* buffer = D3DXShader_MakeGatheredBuffer(bytes.data(), bytes.size());
    if (fragments)
        *fragments = buffer;
    else
        buffer->Release();
    if (errors)
        *errors = nullptr;
    return D3D_OK;
}

HRESULT D3DXCreateFragmentLinker(IDirect3DDevice9* device, UINT, ID3DXFragmentLinker** linker) {
    if (!linker)
        return D3DERR_INVALIDCALL;
    auto* object = new IDirect3DFragmentLinker_Mac;
    object->AddRef();
    object->MacSetDevice(device);
    *linker = object;
    return D3D_OK;
}

// The operands are promoted to int, so the cast has to drop the excess bits: 0x1234 gives 0x12 |
// 0x123400 = 0x123412, cut to 0x3412.
void SwapUShort(uint16_t* value) {
    *value = static_cast<uint16_t>((*value >> 8) | (*value << 8));
}

void SwapULong(uint32_t* value) {
    *value = D3DShader_ByteReverse(*value);
}

// ---- Constant table ----

namespace {

// Covers the header fields read here, the last being the four-byte entry offset at 16.
constexpr size_t kHeaderBytes = 20;
// An entry holds the name offset at 0, register set, index and count at 4, 6 and 8, the type info
// offset at 12 and the default value's offset at 16.
constexpr size_t kEntryBytes = 20;
constexpr size_t kTypeInfoBytes = 16;

} // namespace

HRESULT ID3DXConstantTable_Mac::QueryInterface(REFIID riid, void** object) {
    return AnswerQueryInterface<ID3DXConstantTable>(this, riid, object,
                                                    {&IID_IUnknown, &IID_ID3DXConstantTable});
}

HRESULT ID3DXConstantTable_Mac::Create(const DWORD* tokens, size_t tokenCount) {
    // Version tokens have 0xFFFE or 0xFFFF in their upper half, so anything up to 0xFFFDFFFF is
    // not the start of a shader.
    if (!tokens || tokenCount == 0 || tokens[0] <= 0xFFFDFFFFu)
        return D3DERR_NOTFOUND;
    // Every word is looked at, parameters and comment data alike.
    for (size_t i = 1; i < tokenCount; ++i) {
        const DWORD word = tokens[i];
        if ((word & 0xFFFF) == 0xFFFF)
            return D3DERR_NOTFOUND;
        if (D3DShader_IsComment(word) && i + 1 < tokenCount && IsCommentTag(&tokens[i + 1])) {
            const size_t length = D3DShader_CommentLength(word);
            // The length counts the tag word too. Zero would make the subtraction below wrap, and
            // the second test keeps the last data word inside the stream.
            if (length == 0 || i + length >= tokenCount)
                return D3DERR_NOTFOUND;
            const auto* data = reinterpret_cast<const uint8_t*>(&tokens[i + 2]);
            // Leaves out the tag: a length of 5 copies 4 words, or 16 bytes. A length of 1 leaves
            // an empty block, which the size checks in the readers turn away.
            mBlock.assign(data, data + (length - 1) * sizeof(DWORD));
            mHasTable = true;
            return D3D_OK;
        }
    }
    return D3DERR_NOTFOUND;
}

UINT ID3DXConstantTable_Mac::EntryCount() const {
    if (!mHasTable || mBlock.size() < kHeaderBytes)
        return 0;
    const uint32_t count = LoadLittleEndian<uint32_t>(&mBlock[12]);
    const uint32_t offset = LoadLittleEndian<uint32_t>(&mBlock[16]);
    if (offset > mBlock.size())
        return 0;
    // Caps the stated count by what fits: in a 100-byte block with entries from offset 28, 72 / 20
    // gives 3, even if the header claims 5.
    const size_t whole = (mBlock.size() - offset) / kEntryBytes;
    return static_cast<UINT>(count < whole ? count : whole);
}

// Reads the header unchecked, so callers must first have seen a non-zero EntryCount.
const uint8_t* ID3DXConstantTable_Mac::Entries() const {
    return mBlock.data() + LoadLittleEndian<uint32_t>(&mBlock[16]);
}

// The pointer leads into mBlock and is valid only while the table object lives.
const char* ID3DXConstantTable_Mac::TextAt(uint32_t offset) const {
    if (offset >= mBlock.size())
        return nullptr;
    const void* end = std::memchr(&mBlock[offset], 0, mBlock.size() - offset);
    return end ? reinterpret_cast<const char*>(&mBlock[offset]) : nullptr;
}

HRESULT ID3DXConstantTable_Mac::GetDesc(D3DXCONSTANTTABLE_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    if (!mHasTable || mBlock.size() < kHeaderBytes) {
        *desc = {nullptr, 0, 0};
        return D3DERR_INVALIDCALL;
    }
    // Creator is null when its offset leads to no terminated text; the call still succeeds.
    desc->Creator = TextAt(LoadLittleEndian<uint32_t>(&mBlock[4]));
    desc->Version = LoadLittleEndian<uint32_t>(&mBlock[8]);
    desc->Constants = EntryCount();
    return D3D_OK;
}

HRESULT ID3DXConstantTable_Mac::GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, UINT* count) {
    const UINT entries = EntryCount();
    if (!constant || !desc || !count || *count == 0 || entries == 0)
        return D3DERR_INVALIDCALL;
    const auto first = reinterpret_cast<uintptr_t>(Entries());
    const auto handle = reinterpret_cast<uintptr_t>(constant);
    // Handles are compared as integers because they may point anywhere. The lower bound is tested
    // first, as the subtraction would wrap below it. With first + 40 the entry is number 2, while
    // first + 30 is refused.
    if (handle < first || (handle - first) % kEntryBytes != 0 || (handle - first) / kEntryBytes >= entries)
        return D3DERR_INVALIDCALL;
    const uint8_t* entry = Entries() + (handle - first);
    const char* name = TextAt(LoadLittleEndian<uint32_t>(entry));
    const uint32_t typeOffset = LoadLittleEndian<uint32_t>(entry + 12);
    // Subtracting from the block size, rather than adding to the offset, avoids overflow with
    // offsets near the 32-bit limit.
    if (!name || typeOffset > mBlock.size() || mBlock.size() - typeOffset < kTypeInfoBytes)
        return D3DERR_INVALIDCALL;
    const uint8_t* type = &mBlock[typeOffset];
    D3DXCONSTANT_DESC result{};
    result.Name = name;
    result.RegisterSet = static_cast<D3DXREGISTER_SET>(LoadLittleEndian<uint16_t>(entry + 4));
    result.RegisterIndex = LoadLittleEndian<uint16_t>(entry + 6);
    result.RegisterCount = LoadLittleEndian<uint16_t>(entry + 8);
    result.Class = static_cast<D3DXPARAMETER_CLASS>(LoadLittleEndian<uint16_t>(type));
    result.Type = static_cast<D3DXPARAMETER_TYPE>(LoadLittleEndian<uint16_t>(type + 2));
    result.Rows = LoadLittleEndian<uint16_t>(type + 4);
    result.Columns = LoadLittleEndian<uint16_t>(type + 6);
    result.Elements = LoadLittleEndian<uint16_t>(type + 8);
    result.StructMembers = LoadLittleEndian<uint16_t>(type + 10);
    // Computed in 64 bits, since three 16-bit factors can exceed 32. A 4 by 4 matrix with one
    // element gives 64 bytes.
    const uint64_t bytes = uint64_t{result.Rows} * result.Columns * result.Elements * 4;
    result.Bytes = static_cast<UINT>(bytes);
    const uint32_t defaultOffset = LoadLittleEndian<uint32_t>(entry + 16);
    // Offset 0 means that there is no default value, and DefaultValue stays null. The outputs are
    // written only after this last check, so a refused call leaves them untouched.
    if (defaultOffset != 0) {
        // The default's bytes must lie in the block too.
        if (defaultOffset > mBlock.size() || mBlock.size() - defaultOffset < bytes)
            return D3DERR_INVALIDCALL;
        result.DefaultValue = &mBlock[defaultOffset];
    }
    *desc = result;
    *count = 1;
    return D3D_OK;
}

// The constants form a flat list, so any parent gives null. The index test also covers a missing
// or short table, whose EntryCount is 0, before Entries reads the header.
D3DXHANDLE ID3DXConstantTable_Mac::GetConstant(D3DXHANDLE parent, UINT index) {
    if (parent || index >= EntryCount())
        return nullptr;
    return reinterpret_cast<D3DXHANDLE>(Entries() + static_cast<size_t>(index) * kEntryBytes);
}
