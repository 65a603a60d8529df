/*
 * Parses a binary collection of shader fragments and links a chosen set of them into one Direct3D
 * 9 shader. AddFragments sizes the input for MacAddFragments, which has ReadFragment and
 * ReadRegister fill mFragments, the list shared by the handle lookups and LinkShader. Reading
 * records the byte offset of each matched register token, so linking can renumber registers
 * without decoding the instructions again. LinkShader merges registers by name, then writes
 * version, table comment, declarations, defaults, patched fragment code and end token, in that
 * order. Fragments must be added before their handles can be used.
 */
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "d3demu/D3DXShader.h"
#include "d3demu/internal/D3DShaderTables.h"
#include "d3demu/internal/D3DShaderTranslate.h"
#include "d3demu/internal/D3DXShaderInternal.h"
#include "files/KJByteOrder.h"

// The fragment linker: fragments read from a collection, joined into one vertex-shader token
// stream with a constant table of its own.

using nKJByteOrder::LoadLittleEndian;
using nKJByteOrder::StoreLittleEndian;

namespace {

constexpr uint32_t kTableHeaderFields = 7;
constexpr size_t kEntryBytes = 20;
constexpr size_t kTypeInfoBytes = 16;

// Little-endian reads that fail instead of leaving the collection.
class CollectionReader {
public:
    CollectionReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    // The subtraction cannot wrap, while at + bytes could for a large offset taken from the data.
    // With mSize 10, at 8 and bytes 4, only 2 bytes remain, so the answer is false.
    bool Fits(size_t at, size_t bytes) const { return at <= mSize && mSize - at >= bytes; }
    bool U16(size_t at, uint16_t* value) const {
        if (!Fits(at, 2))
            return false;
        *value = LoadLittleEndian<uint16_t>(mData + at);
        return true;
    }
    bool U32(size_t at, uint32_t* value) const {
        if (!Fits(at, 4))
            return false;
        *value = LoadLittleEndian<uint32_t>(mData + at);
        return true;
    }
    bool Text(size_t at, std::string* text) const {
        if (at >= mSize)
            return false;
        const void* end = std::memchr(mData + at, 0, mSize - at);
        if (!end)
            return false;
        text->assign(reinterpret_cast<const char*>(mData + at),
                     static_cast<const uint8_t*>(end) - (mData + at));
        return true;
    }

private:
    const uint8_t* mData;
    size_t mSize;
};

// Gives the letter that starts register names in fragment tables, so ReadFragment can pair tokens
// with entries. Type 6 counts as an output only above major version 2, since shader model 3 gave
// that number to its general output registers.
char RegisterLetter(uint32_t type, uint32_t major) {
    switch (type) {
    case 0:
        return 'r';
    case 1:
        return 'v';
    case 2:
        return 'c';
    case 6:
        return major > 2 ? 'o' : '?';
    case 7:
        return 'i';
    default:
        return '?';
    }
}

// Reads one register entry of a fragment's table (offsets from the table base).
bool ReadRegister(const CollectionReader& reader, size_t tableBase, size_t entry, RegisterInfo* info) {
    uint32_t nameOffset = 0;
    uint16_t reserved = 0;
    uint32_t typeOffset = 0;
    uint32_t defaultOffset = 0;
    if (!reader.U32(entry, &nameOffset) || !reader.U16(entry + 4, &info->registerSet) ||
        !reader.U16(entry + 6, &info->registerIndex) || !reader.U16(entry + 8, &info->registerCount) ||
        !reader.U16(entry + 10, &reserved) || !reader.U32(entry + 12, &typeOffset) ||
        !reader.U32(entry + 16, &defaultOffset))
        return false;
    if (!reader.Text(tableBase + nameOffset, &info->name))
        return false;
    // One 16-bit field holds two values: the upper 14 bits are the index BuildTable publishes, the
    // lower 2 are kept apart. For example 0x0016 gives linkedIndex 5 and reservedLowBits 2.
    info->linkedIndex = static_cast<uint16_t>(reserved >> 2);
    info->reservedLowBits = static_cast<uint16_t>(reserved & 3);
    const size_t type = tableBase + typeOffset;
    if (!reader.Fits(type, kTypeInfoBytes))
        return false;
    for (size_t i = 0; i < 6; ++i)
        reader.U16(type + 2 * i, &info->typeInfo[i]);
    reader.U32(type + 12, &info->structMemberInfo);
    info->hasDefault = defaultOffset != 0;
    if (info->hasDefault) {
        // Rows, columns and elements multiply to the count of 32-bit default words: 4 by 4 by 1
        // gives 16 words, or 64 bytes. Three 16-bit factors cannot overflow 64 bits, and a count
        // that does not fit is refused before resize allocates.
        const uint64_t words = uint64_t{info->typeInfo[2]} * info->typeInfo[3] * info->typeInfo[4];
        const size_t start = tableBase + defaultOffset;
        if (!reader.Fits(start, 0) || words > (SIZE_MAX / 4) ||
            !reader.Fits(start, static_cast<size_t>(words) * 4))
            return false;
        info->defaultValues.resize(static_cast<size_t>(words));
        for (size_t i = 0; i < info->defaultValues.size(); ++i)
            reader.U32(start + 4 * i, &info->defaultValues[i]);
    }
    return true;
}

// Reads the fragment at `at`; on success `*next` is the position after its end token.
bool ReadFragment(const CollectionReader& reader, size_t at, Fragment* fragment, size_t* next) {
    const size_t base = at + 8;
    uint32_t nameOffset = 0;
    uint32_t codeOffset = 0;
    if (!reader.U32(base, &nameOffset) || !reader.U32(base + 4, &codeOffset) ||
        !reader.Text(base + nameOffset, &fragment->name))
        return false;
    const size_t code = base + codeOffset;
    uint32_t version = 0;
    uint16_t commentLength = 0;
    uint32_t entryCount = 0;
    if (!reader.U32(code, &version) || !reader.U16(code + 6, &commentLength))
        return false;
    fragment->target = version | 0x80000000u;
    const size_t comment = code + 4;
    const size_t tableBase = comment + 8;
    if (!reader.U32(tableBase + 12, &entryCount))
        return false;
    const size_t entries = tableBase + kTableHeaderFields * 4;
    // Dividing first keeps entryCount * kEntryBytes from overflowing. Only a count whose entries
    // all fit in the collection reaches resize, which bounds the allocation.
    if (!reader.Fits(entries, 0) || entryCount > (SIZE_MAX - entries) / kEntryBytes ||
        !reader.Fits(entries, size_t{entryCount} * kEntryBytes))
        return false;
    fragment->entryCount = entryCount;
    fragment->registers.resize(entryCount);
    for (uint32_t i = 0; i < entryCount; ++i) {
        if (!ReadRegister(reader, tableBase, entries + i * kEntryBytes, &fragment->registers[i]))
            return false;
    }

    const uint32_t major = (fragment->target >> 8) & 0xFF;
    // Instructions begin after the comment token and its payload, so the fragment's own table is
    // left out of the copied code; BuildTable makes a new one for the linked shader. A
    // commentLength of 30 puts the first instruction 124 bytes after the start of the comment
    // token.
    size_t position = comment + 4 + 4 * size_t{commentLength};
    for (;;) {
        uint32_t token = 0;
        if (!reader.U32(position, &token))
            return false;
        position += 4;
        if (token == kShaderEndToken)
            break;
        fragment->code.push_back(token);
        // Comment payloads are copied but not examined: a data word with the parameter bit set
        // would otherwise be taken for a register and patched.
        if (D3DShader_IsComment(token)) {
            for (uint32_t i = 0; i < D3DShader_CommentLength(token); ++i) {
                uint32_t data = 0;
                if (!reader.U32(position, &data))
                    return false;
                fragment->code.push_back(data);
                position += 4;
            }
            continue;
        }
        if (!(token & kShaderParameterBit))
            continue;
        const char letter = RegisterLetter(D3DShader_RegisterType(token), major);
        const uint32_t number = D3DShader_RegisterNumber(token);
        for (RegisterInfo& info : fragment->registers) {
            // A token belongs to the first entry with the same index and the same leading letter.
            // The letter is needed because v0, c0 and r0 share the number 0.
            if (info.registerIndex == number && !info.name.empty() && info.name[0] == letter) {
                // The offset is in bytes within fragment->code, which already holds this token:
                // the fifth token gets offset 16.
                info.references.push_back(static_cast<uint32_t>((fragment->code.size() - 1) * 4));
                break;
            }
        }
    }
    *next = position;
    return true;
}

struct LinkRegister {
    uint32_t number = 0;
    const RegisterInfo* info = nullptr;
};

// The position in kNames is the D3DDECLUSAGE value, so the order must not change: TEXCOORD sits at
// 5. The match is exact and case-sensitive, and an unknown name yields 15, which no listed usage
// has.
int32_t UpperUsage(const std::string& name) {
    static const char* const kNames[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL",     "PSIZE",
                                         "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR", "POSITIONT",
                                         "COLOR",    "FOG",         "DEPTH",        "SAMPLE"};
    for (int32_t i = 0; i < 14; ++i) {
        if (name == kNames[i])
            return i;
    }
    return 15;
}

void Put16(std::vector<uint8_t>& block, size_t at, uint32_t value) {
    StoreLittleEndian(static_cast<uint16_t>(value), &block[at]);
}
void Put32(std::vector<uint8_t>& block, size_t at, uint32_t value) {
    StoreLittleEndian(value, &block[at]);
}

// The constant table of the linked shader, as little-endian bytes.
std::vector<uint8_t> BuildTable(const std::map<std::string, LinkRegister>& links, DWORD version) {
    std::vector<std::pair<const std::string*, const LinkRegister*>> constants;
    for (const auto& [name, link] : links) {
        if (name[0] == 'c' || name[0] == 'i')
            constants.emplace_back(&name, &link);
    }
    const size_t n = constants.size();
    // Layout: a 20-byte header, 20 bytes of entry and 16 of type info per constant, then defaults,
    // names and the creator text. Two constants put the first default at 92.
    size_t defaultsEnd = 20 + 36 * n;
    for (const auto& constant : constants)
        defaultsEnd += constant.second->info->defaultValues.size() * 4;
    size_t namesEnd = defaultsEnd;
    // Room for the name and its zero byte, rounded up to four: 7 characters take 8 bytes, 8 take
    // 12. LinkShader copies the block as whole words, so its size must stay a multiple of four.
    for (const auto& constant : constants)
        namesEnd += (constant.first->size() + 4) / 4 * 4;
    std::vector<uint8_t> block(namesEnd + 4, 0);

    Put32(block, 0, 20);
    Put32(block, 4, static_cast<uint32_t>(namesEnd));
    Put32(block, 8, version);
    Put32(block, 12, static_cast<uint32_t>(n));
    Put32(block, 16, 20);
    size_t defaultAt = 20 + 36 * n;
    size_t nameAt = defaultsEnd;
    for (size_t i = 0; i < n; ++i) {
        const RegisterInfo& info = *constants[i].second->info;
        const size_t entry = 20 + 20 * i;
        const size_t type = 20 + 20 * n + 16 * i;
        Put32(block, entry, static_cast<uint32_t>(nameAt));
        Put16(block, entry + 4, info.registerSet);
        Put16(block, entry + 6, info.linkedIndex);
        Put16(block, entry + 8, info.registerCount);
        Put16(block, entry + 10, 0);
        Put32(block, entry + 12, static_cast<uint32_t>(type));
        for (size_t k = 0; k < 6; ++k)
            Put16(block, type + 2 * k, info.typeInfo[k]);
        Put32(block, type + 12, info.structMemberInfo);
        if (info.hasDefault) {
            Put32(block, entry + 16, static_cast<uint32_t>(defaultAt));
            for (uint32_t word : info.defaultValues) {
                Put32(block, defaultAt, word);
                defaultAt += 4;
            }
        }
        std::memcpy(&block[nameAt], constants[i].first->c_str(), constants[i].first->size());
        nameAt += (constants[i].first->size() + 4) / 4 * 4;
    }
    std::memcpy(&block[namesEnd], "KRN", 4);
    return block;
}

} // namespace

HRESULT IDirect3DFragmentLinker_Mac::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return D3DERR_INVALIDCALL;
    if (IsEqualGUID(riid, IID_IUnknown)) {
        *object = static_cast<IUnknown*>(static_cast<IUnknown_Mac*>(this));
    } else if (IsEqualGUID(riid, IID_ID3DXFragmentLinker)) {
        *object = static_cast<ID3DXFragmentLinker*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

HRESULT IDirect3DFragmentLinker_Mac::GetDevice(IDirect3DDevice9** device) {
    if (!device || !mDevice)
        return D3DERR_INVALIDCALL;
    mDevice->AddRef();
    *device = mDevice;
    return D3D_OK;
}

D3DXHANDLE IDirect3DFragmentLinker_Mac::GetFragmentHandleByIndex(UINT index) {
    // A handle is the index plus one, which leaves null free to mean no fragment. MacAddFragments
    // appends, so adding more does not change earlier handles.
    return index < mFragments.size() ? reinterpret_cast<D3DXHANDLE>(uintptr_t{index} + 1) : nullptr;
}

D3DXHANDLE IDirect3DFragmentLinker_Mac::GetFragmentHandleByName(const char* name) {
    if (!name)
        return nullptr;
    for (size_t i = 0; i < mFragments.size(); ++i) {
        if (mFragments[i].name == name)
            return reinterpret_cast<D3DXHANDLE>(i + 1);
    }
    return nullptr;
}

HRESULT IDirect3DFragmentLinker_Mac::GetFragmentDesc(D3DXHANDLE fragment, D3DXFRAGMENT_DESC* desc) {
    const auto handle = reinterpret_cast<uintptr_t>(fragment);
    if (!desc || handle < 1 || handle > mFragments.size())
        return D3DERR_INVALIDCALL;
    desc->Name = mFragments[handle - 1].name.c_str();
    desc->Target = mFragments[handle - 1].target;
    return D3D_OK;
}

HRESULT IDirect3DFragmentLinker_Mac::AddFragments(const DWORD* fragments) {
    if (!fragments)
        return D3D_OK;
    // The caller passes no length, so one is worked out from the data; a result of 0 falls back to
    // a fixed token limit. Malformed input is not reported: the return is D3D_OK either way.
    size_t size = D3DXShader_GatheredSize(fragments);
    if (size == 0)
        size = kShaderBareTokenLimit * sizeof(DWORD);
    MacAddFragments(reinterpret_cast<const uint8_t*>(fragments), size);
    return D3D_OK;
}

void IDirect3DFragmentLinker_Mac::MacAddFragments(const uint8_t* data, size_t size) {
    const CollectionReader reader(data, size);
    uint32_t header = 0;
    if (!reader.U32(0, &header) || header == kShaderEndToken)
        return;
    size_t at = 4;
    for (;;) {
        uint32_t word = 0;
        if (!reader.U32(at, &word) || word == kShaderEndToken)
            return;
        Fragment fragment;
        size_t next = 0;
        // A fragment is stored only once it has been read in full. The first one that fails ends
        // the loop, and those before it stay.
        if (!ReadFragment(reader, at, &fragment, &next))
            return;
        mFragments.push_back(std::move(fragment));
        at = next;
    }
}

// Links the fragments in the order of the handles, and that order matters: the first one sets the
// version, and the first to name a register supplies its type and defaults. On failure *shader is
// left untouched.
HRESULT IDirect3DFragmentLinker_Mac::LinkShader(const char*, DWORD, const D3DXHANDLE* fragments, UINT count,
                                                ID3DXBuffer** shader, ID3DXBuffer** errors) {
    if (errors)
        *errors = nullptr;
    if (!fragments || count == 0)
        return D3DERR_INVALIDCALL;
    std::vector<const Fragment*> chosen;
    for (UINT i = 0; i < count; ++i) {
        const auto handle = reinterpret_cast<uintptr_t>(fragments[i]);
        if (handle < 1 || handle > mFragments.size())
            return D3DERR_INVALIDCALL;
        chosen.push_back(&mFragments[handle - 1]);
    }

    std::map<std::string, LinkRegister> links;
    std::map<char, uint32_t> counters;
    for (const Fragment* fragment : chosen) {
        for (const RegisterInfo& info : fragment->registers) {
            // Sharing by name is what connects fragments: a register named in two of them gets one
            // number and one table entry.
            if (links.count(info.name))
                continue;
            LinkRegister link;
            link.info = &info;
            const char letter = info.name.empty() ? '\0' : info.name[0];
            // c and i registers keep the index from the fragment; o, r and v are numbered afresh
            // per letter from 0. If the first fragment has v_A and v_B and the second v_B and v_C,
            // they become 0, 1 and 2.
            if (letter == 'c' || letter == 'i')
                link.number = info.registerIndex;
            else if (letter == 'o' || letter == 'r' || letter == 'v')
                link.number = counters[letter]++;
            links.emplace(info.name, link);
        }
    }

    std::vector<DWORD> tokens;
    tokens.push_back(chosen[0]->target);
    const std::vector<uint8_t> table = BuildTable(links, chosen[0]->target);
    const size_t tableWords = table.size() / 4;
    // A comment token has 15 bits for its length, counted in words and including the tag. With 30
    // table words the token is 0x001FFFFE.
    if (tableWords + 1 > 0x7FFF)
        return D3DERR_INVALIDCALL;
    tokens.push_back(static_cast<DWORD>(((tableWords + 1) << 16) | 0xFFFE));
    DWORD tag;
    std::memcpy(&tag, "CTAB", 4);
    tokens.push_back(tag);
    for (size_t i = 0; i < tableWords; ++i) {
        DWORD word;
        std::memcpy(&word, &table[4 * i], 4);
        tokens.push_back(word);
    }

    for (const auto& [name, link] : links) {
        if (name[0] != 'v' && name[0] != 'o')
            continue;
        // The first two characters are dropped and the digits split off: v_TEXCOORD3 gives usage 5
        // and index 3, so the second token is 0x80030005. Without digits the index is 0.
        const std::string rest = name.size() > 2 ? name.substr(2) : std::string();
        const size_t digit = rest.find_first_of("0123456789");
        uint32_t index = 0;
        std::string usageName = rest;
        if (digit != std::string::npos) {
            usageName = rest.substr(0, digit);
            for (size_t i = digit; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i)
                index = index * 10u + static_cast<uint32_t>(rest[i] - '0');
        }
        const auto usage = static_cast<uint32_t>(UpperUsage(usageName));
        tokens.push_back(0x0200001F);
        tokens.push_back(0x80000000u | (usage & 0xF) | ((index & 0xF) << 16));
        tokens.push_back((name[0] == 'v' ? 0x90000000u : 0xE0000000u) | link.number);
    }

    for (const auto& [name, link] : links) {
        if (!link.info->hasDefault)
            continue;
        tokens.push_back(name[0] == 'c' ? 0x05000051u : 0x05000030u);
        tokens.push_back(0xA0000000u | link.number);
        tokens.insert(tokens.end(), link.info->defaultValues.begin(), link.info->defaultValues.end());
    }

    for (const Fragment* fragment : chosen) {
        // Patches a copy, so the stored fragment keeps its own numbers and can be linked again.
        std::vector<DWORD> code = fragment->code;
        for (const RegisterInfo& info : fragment->registers) {
            const uint32_t number = links.at(info.name).number;
            // Only the low 11 bits, the register number, are replaced; type, mask, swizzle and
            // modifier bits stay.
            for (uint32_t offset : info.references)
                code[offset / 4] = (code[offset / 4] & ~0x7FFu) | (number & 0x7FF);
        }
        tokens.insert(tokens.end(), code.begin(), code.end());
    }
    tokens.push_back(kShaderEndToken);

    ID3DXBuffer_Mac* buffer = D3DXShader_MakeBuffer(tokens.data(), tokens.size() * sizeof(DWORD));
    if (shader)
        *shader = buffer;
    else
        buffer->Release();
    return D3D_OK;
}
