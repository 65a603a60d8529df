/*
 * Captures how the Direct3D 9 state differs from its defaults, packs the differences into bytes
 * and later replays them on the device. CaptureState fills a work area, has a block packed from it
 * and merges equal blocks through the sorted mBlocks. SetStateBlock replays the bytes against
 * mCurrent, the record of what the device was last given, then undoes what the new block leaves
 * uncovered, as noted in mNonSBMaterial and mNonSBGeometry. The writer, both replay methods and
 * Shutdown walk one byte layout by hand, so a change of order or width must be made in all four.
 */
#include "graphics/device/VXGraphic4StateBlockDX.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "files/VXStream.h"

// State blocks: the capture of the differences from the defaults, the packed data, interning, and
// applying a block with the undo of the state set outside blocks.
namespace nVXGraphic4 {

namespace {

// Writes the block data field by field; without a buffer it only counts.
class cWriter {
public:
    explicit cWriter(uint8_t* buffer) : mBuffer(buffer) {}
    template <class T> void Put(const T& value) {
        if (mBuffer != nullptr) {
            std::memcpy(mBuffer + mSize, &value, sizeof(T));
        }
        // The position advances with or without a buffer, so a counting pass and a writing pass
        // over the same capture end at the same size.
        mSize += static_cast<uint32_t>(sizeof(T));
    }
    void PutU8(uint32_t value) { Put(static_cast<uint8_t>(value)); }
    // A Direct3D pointer: host-sized, and one reference for the block when really written.
    template <class T> void PutPointer(T* pointer) {
        // The pointer value itself goes into the data, so two blocks compare equal only when they
        // name the same Direct3D objects. The counting pass takes no reference, which keeps the
        // count at one for each stored pointer although the constructor runs the writer twice.
        Put(pointer);
        if (mBuffer != nullptr && pointer != nullptr) {
            pointer->AddRef();
        }
    }
    // Overwrites bytes already put and leaves the position alone. It fills in header fields whose
    // values are known only after later data has been written.
    template <class T> void PatchAt(uint32_t offset, const T& value) {
        if (mBuffer != nullptr) {
            std::memcpy(mBuffer + offset, &value, sizeof(T));
        }
    }
    uint32_t Size() const { return mSize; }

private:
    uint8_t* mBuffer;
    uint32_t mSize = 0;
};

// Reads the block data at a position without alignment.
class cReader {
public:
    explicit cReader(const uint8_t* data) : mData(data) {}
    template <class T> T Get() {
        T value;
        // Single-byte fields sit between the wider ones, so a value can start at an odd address;
        // copying the bytes avoids a misaligned load. There is no bounds check: the calls must
        // follow the writer's order and types exactly, or each later read is shifted.
        std::memcpy(&value, mData + mPosition, sizeof(T));
        mPosition += sizeof(T);
        return value;
    }
    uint8_t U8() { return Get<uint8_t>(); }
    void Skip(size_t count) { mPosition += count; }
    void Seek(size_t position) { mPosition = position; }

private:
    const uint8_t* mData;
    size_t mPosition = 0;
};

// Compares bytes, not numbers: 0.0f and -0.0f count as different, and a NaN equals itself when the
// bits match. The destination is already updated when this returns true, so the caller must then
// send the value to the device or the two drift apart.
template <class T> bool CopyAndCheckForDiff(T& destination, const T& source) {
    if (std::memcmp(&destination, &source, sizeof(T)) == 0) {
        return false;
    }
    destination = source;
    return true;
}

// Gives the length that leads the stage and sampler lists; a mask of 0b1011 gives 3, matching the
// three entries the writer's loop then emits.
uint32_t CountBits(uint32_t mask) {
    return static_cast<uint32_t>(std::popcount(mask));
}

constexpr size_t kPointer = sizeof(void*);

} // namespace

// Resets the counts as well as the masks. ComputeDifferential appends at those counts, so entries
// left from an earlier capture would otherwise end up in the next block.
void cCapturedDifferentialState::Clear() {
    *this = cCapturedDifferentialState{};
}

// Walks each table in ascending index order and records an entry wherever current and default
// differ. That fixed order matters: two captures of the same state give the same bytes, which is
// what lets CaptureState find an existing block by comparing data.
void cCapturedDifferentialState::ComputeDifferential(uint32_t wanted, const cStateBlockDevStateStruct& defaults,
                                                     const cStateBlockDevStateStruct& current) {
    Clear();
    // Kept even when nothing differs. The section is then still written, with empty lists, and
    // applying such a block returns to defaults what was set outside it in that category.
    categories = wanted;
    if ((wanted & kCategoryMaterial) != 0) {
        for (uint32_t n = 0; n < kNumSamplers; ++n) {
            if (current.textures[n] != defaults.textures[n]) {
                textures[textureCount++] = {n, current.textures[n]};
                textureMask |= 1u << n;
                ++changes;
            }
        }
        // Software vertex processing and the vertex shader are recorded as a pair: a difference in
        // either one stores both values and counts as one change.
        if (current.softwareVertexProcessing != defaults.softwareVertexProcessing ||
            current.vertexShader != defaults.vertexShader) {
            vertexProcessingChanged = 1;
            softwareVertexProcessing = static_cast<uint8_t>(current.softwareVertexProcessing != 0);
            vertexShader = current.vertexShader;
            ++changes;
        }
        if (current.pixelShader != defaults.pixelShader) {
            pixelShaderChanged = 1;
            pixelShader = current.pixelShader;
            ++changes;
        }
        for (uint32_t s = 0; s < kNumRenderStates; ++s) {
            if (current.renderStates[s] != defaults.renderStates[s]) {
                // The entry holds the index into this table, not the Direct3D state number;
                // kRenderStateMap translates it when the block is applied.
                renderStates[renderStateCount++] = {s, current.renderStates[s]};
                // The bit set is split into 32-bit words: state 70 goes to word 2, bit 6. The
                // masks carry three such words, so the table may not grow past 96 states without
                // widening them.
                renderStateBits[s / 32] |= 1u << (s % 32);
                ++changes;
            }
        }
        for (uint32_t stage = 0; stage < kNumTextureStages; ++stage) {
            for (uint32_t k = 0; k < kNumTextureStageStates; ++k) {
                if (current.stageStates[stage][k] != defaults.stageStates[stage][k]) {
                    stageStates[stage][stageCounts[stage]++] = {k, current.stageStates[stage][k]};
                    stageMasks[stage] |= 1u << k;
                    // Summary bit for the whole stage, set along with the bit of the single state
                    // in stageMasks. The writer uses it to decide which stages get an entry.
                    stageMask |= 1u << stage;
                    ++changes;
                }
            }
        }
        for (uint32_t sampler = 0; sampler < kNumSamplers; ++sampler) {
            for (uint32_t k = 0; k < kNumSamplerStates; ++k) {
                if (current.samplerStates[sampler][k] != defaults.samplerStates[sampler][k]) {
                    samplerStates[sampler][samplerCounts[sampler]++] = {k, current.samplerStates[sampler][k]};
                    samplerMasks[sampler] |= 1u << k;
                    samplerMask |= 1u << sampler;
                    ++changes;
                }
            }
        }
        for (uint32_t stage = 0; stage < kNumTextureStages; ++stage) {
            if (std::memcmp(&current.textureTransforms[stage], &defaults.textureTransforms[stage], sizeof(D3DMATRIX)) !=
                0) {
                transforms[transformCount].stage = stage;
                transforms[transformCount].matrix = current.textureTransforms[stage];
                ++transformCount;
                transformMask |= 1u << stage;
                ++changes;
            }
        }
        // Copied whether or not it differs, but the writer puts it in the data only when
        // materialChanged is set, so an unchanged material has no effect on the comparison of
        // blocks.
        material = current.material;
        if (std::memcmp(&current.material, &defaults.material, sizeof(D3DMATERIAL9)) != 0) {
            materialChanged = 1;
            ++changes;
        }
    }
    if ((wanted & kCategoryGeometry) != 0) {
        if (current.declaration != defaults.declaration) {
            declarationChanged = 1;
            declaration = current.declaration;
            ++changes;
        }
        for (uint32_t n = 0; n < kNumStreams; ++n) {
            const cD3DStream& a = current.streams[n];
            const cD3DStream& b = defaults.streams[n];
            // One differing field is enough to record the stream, and then buffer, stride and
            // offset are stored together, because SetStreamSource takes them in one call.
            if (a.buffer != b.buffer || a.stride != b.stride || a.offset != b.offset) {
                streams[streamCount].stream = n;
                streams[streamCount].source = a;
                ++streamCount;
                streamMask |= 1u << n;
                ++changes;
            }
        }
        if (current.indices != defaults.indices) {
            indicesChanged = 1;
            indices = current.indices;
            ++changes;
        }
    }
}

// Must be deterministic, since it is run once to count and once to write into a buffer of exactly
// the counted size. With both categories wanted and no differences, the material section starts at
// 8, its 84-byte mask and eight zero counts and flags bring the geometry section to 100, and that
// section's 4-byte mask and three zero bytes end the data at 107.
uint32_t cCapturedDifferentialState::WriteToMemoryBuffer(uint8_t* buffer) const {
    cWriter out(buffer);
    // Placeholders for the eight header bytes. The section offsets start as kNoSection and are
    // patched only for a category that is present; total size, categories and change count are
    // patched at the end.
    out.Put(static_cast<uint16_t>(0));
    out.PutU8(0);
    out.PutU8(0);
    out.Put(cStateBlockDX::kNoSection);
    out.Put(cStateBlockDX::kNoSection);
    if ((categories & kCategoryMaterial) != 0) {
        // The offset is the size so far, so it must be taken before the mask is put. MaterialMask
        // and the replay expect the mask at this offset and the lists directly behind it.
        out.PatchAt(4, static_cast<uint16_t>(out.Size()));
        tMaterialStateMask mask{};
        std::copy(std::begin(renderStateBits), std::end(renderStateBits), mask.renderStates);
        mask.stages = static_cast<uint16_t>(stageMask);
        mask.samplers = static_cast<uint16_t>(samplerMask);
        mask.textures = static_cast<uint16_t>(textureMask);
        mask.transforms = static_cast<uint8_t>(transformMask);
        // The pair of vertex processing values sets two mask bits, because the section then
        // carries both; when the block is replaced, both are candidates for the undo.
        mask.programAndMaterial = static_cast<uint8_t>((vertexProcessingChanged ? kMaskSoftwareVP | kMaskVertexShader : 0) |
                                                       (pixelShaderChanged ? kMaskPixelShader : 0) |
                                                       (materialChanged ? kMaskMaterial : 0));
        for (uint32_t stage = 0; stage < kNumTextureStages; ++stage) {
            mask.perStage[stage] = stageMasks[stage];
        }
        for (uint32_t sampler = 0; sampler < kNumSamplers; ++sampler) {
            mask.perSampler[sampler] = static_cast<uint16_t>(samplerMasks[sampler]);
        }
        out.Put(mask);
        // The entries that hold pointers come first in this section: textures, vertex shader,
        // pixel shader. Shutdown relies on it and stops reading after the pixel shader, so a
        // pointer added further down would need its walk extended.
        out.PutU8(textureCount);
        for (uint32_t i = 0; i < textureCount; ++i) {
            out.PutU8(textures[i].sampler);
            out.PutPointer(textures[i].texture);
        }
        out.PutU8(vertexProcessingChanged);
        if (vertexProcessingChanged) {
            out.PutU8(softwareVertexProcessing);
            out.PutPointer(vertexShader);
        }
        out.PutU8(pixelShaderChanged);
        if (pixelShaderChanged) {
            out.PutPointer(pixelShader);
        }
        out.PutU8(renderStateCount);
        for (uint32_t i = 0; i < renderStateCount; ++i) {
            out.PutU8(renderStates[i].state);
            out.Put(renderStates[i].value);
        }
        // The count must equal the number of entries the loop emits, one for each bit set in
        // stageMask; the readers have no other way to tell where the list ends.
        out.PutU8(CountBits(stageMask));
        for (uint32_t stage = 0; stage < kNumTextureStages; ++stage) {
            if ((stageMask & (1u << stage)) == 0) {
                continue;
            }
            out.PutU8(stage);
            out.PutU8(stageCounts[stage]);
            for (uint32_t i = 0; i < stageCounts[stage]; ++i) {
                out.PutU8(stageStates[stage][i].state);
                out.Put(stageStates[stage][i].value);
            }
        }
        out.PutU8(CountBits(samplerMask));
        for (uint32_t sampler = 0; sampler < kNumSamplers; ++sampler) {
            if ((samplerMask & (1u << sampler)) == 0) {
                continue;
            }
            out.PutU8(sampler);
            out.PutU8(samplerCounts[sampler]);
            for (uint32_t i = 0; i < samplerCounts[sampler]; ++i) {
                out.PutU8(samplerStates[sampler][i].state);
                out.Put(samplerStates[sampler][i].value);
            }
        }
        out.PutU8(transformCount);
        for (uint32_t i = 0; i < transformCount; ++i) {
            out.PutU8(transforms[i].stage);
            out.Put(transforms[i].matrix);
        }
        out.PutU8(materialChanged);
        if (materialChanged) {
            out.Put(material);
        }
    }
    if ((categories & kCategoryGeometry) != 0) {
        // Depends on the material section: 8 when that is absent, otherwise wherever its
        // variable-length lists ended.
        out.PatchAt(6, static_cast<uint16_t>(out.Size()));
        tGeometryStateMask mask{static_cast<uint16_t>(streamMask), declarationChanged, indicesChanged};
        out.Put(mask);
        out.PutU8(declarationChanged);
        if (declarationChanged) {
            out.PutPointer(declaration);
        }
        out.PutU8(streamCount);
        for (uint32_t i = 0; i < streamCount; ++i) {
            out.PutU8(streams[i].stream);
            out.PutPointer(streams[i].source.buffer);
            out.Put(streams[i].source.stride);
            out.Put(streams[i].source.offset);
        }
        out.PutU8(indicesChanged);
        if (indicesChanged) {
            out.PutPointer(indices);
        }
    }
    // Known only now that the sections are written. Sizes and offsets are 16-bit fields, and
    // 0xFFFF is taken as the mark for an absent section.
    out.PatchAt(0, static_cast<uint16_t>(out.Size()));
    out.PatchAt(2, static_cast<uint8_t>(categories));
    out.PatchAt(3, static_cast<uint8_t>(changes));
    return out.Size();
}

// The block.

void* cStateBlockDX::operator new(size_t size) {
    // Memory comes from malloc and must go back through the matching operator delete. Failure
    // throws, since a new expression using this form of operator new does not test for null.
    if (void* memory = std::malloc(size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void cStateBlockDX::operator delete(void* memory) {
    std::free(memory);
}

cStateBlockDX::cStateBlockDX(const cCapturedDifferentialState& capture) {
    // The first pass only counts, so the vector gets its final size before the second pass writes
    // through its data pointer. The second pass also takes the references that Shutdown later
    // drops.
    mData.resize(capture.WriteToMemoryBuffer(nullptr), 0);
    capture.WriteToMemoryBuffer(mData.data());
}

cStateBlockDX::~cStateBlockDX() {
    // Harmless after an earlier explicit Shutdown: by then mDeviceState is null and mData is
    // empty, so neither half runs again.
    Shutdown();
}

bool cStateBlockDX::QueryInterface(uint32_t iid, void** out) {
    // On an unknown interface or a null out-pointer nothing is written and no reference is taken;
    // on success the caller owns one reference.
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIDeviceResource::kIID && iid != cIStateBlock::kIID)) {
        return false;
    }
    *out = static_cast<cIStateBlock*>(this);
    AddRef();
    return true;
}

uint32_t cStateBlockDX::Release() {
    // A count of zero is tested before the decrement, so releasing a block that was never
    // referenced deletes it instead of wrapping the count round to 4294967295.
    if (mRefCount == 0 || --mRefCount == 0) {
        delete this;
        return 0;
    }
    return mRefCount;
}

cIDevice* cStateBlockDX::Device() {
    return mDeviceState != nullptr ? mDeviceState->AsIDevice() : nullptr;
}

const cIDevice* cStateBlockDX::Device() const {
    // The cast to const picks the const overload of AsIDevice; mDeviceState itself points to a
    // non-const object even inside a const method.
    return mDeviceState != nullptr ? static_cast<const cDeviceStateDX*>(mDeviceState)->AsIDevice() : nullptr;
}

// Called by CaptureState only for a block it keeps. A duplicate is released without this call, so
// its Shutdown has no registry or resource manager to leave.
void cStateBlockDX::Initialize(cDeviceStateDX* deviceState) {
    mDeviceState = deviceState;
    if (cIDeviceResourceManager* manager = deviceState->AsIDeviceResourceManager()) {
        manager->RegisterDeviceResource(this);
    }
}

// Copies the two bytes at header position 4. Once Shutdown has emptied the data, the size test
// makes this report kNoSection, so a block that was shut down looks like one without the section.
uint16_t cStateBlockDX::MaterialOffset() const {
    uint16_t offset = kNoSection;
    if (mData.size() >= kHeaderSize) {
        std::memcpy(&offset, mData.data() + 4, 2);
    }
    return offset;
}

uint16_t cStateBlockDX::GeometryOffset() const {
    uint16_t offset = kNoSection;
    if (mData.size() >= kHeaderSize) {
        std::memcpy(&offset, mData.data() + 6, 2);
    }
    return offset;
}

// Points into the block's own data and is valid only until Shutdown clears it; SetStateBlock
// therefore reads an old block's mask before releasing that block.
const tMaterialStateMask* cStateBlockDX::MaterialMask() const {
    const uint16_t offset = MaterialOffset();
    return offset == kNoSection ? nullptr : reinterpret_cast<const tMaterialStateMask*>(mData.data() + offset);
}

const tGeometryStateMask* cStateBlockDX::GeometryMask() const {
    const uint16_t offset = GeometryOffset();
    return offset == kNoSection ? nullptr : reinterpret_cast<const tGeometryStateMask*>(mData.data() + offset);
}

void cStateBlockDX::Shutdown() {
    if (mDeviceState != nullptr) {
        cDeviceStateDX* deviceState = mDeviceState;
        // Must come while mData is still whole: RemoveStateBlock finds the block by its data size,
        // and an emptied block would be searched for in the wrong range, leaving a dangling
        // pointer in mBlocks.
        deviceState->RemoveStateBlock(this);
        if (cIDeviceResourceManager* manager = deviceState->AsIDeviceResourceManager()) {
            manager->UnregisterDeviceResource(this);
        }
        mDeviceState = nullptr;
    }
    if (mData.empty()) {
        return;
    }
    // Drop the references of every Direct3D pointer in the data.
    auto releasePointer = [](cReader& in) {
        // Reads the stored pointer as IUnknown, the base of the Direct3D interfaces, which is
        // enough to call Release. A null is legal here: a capture records a null texture when the
        // default is not null.
        if (auto* object = in.Get<IUnknown*>()) {
            object->Release();
        }
    };
    cReader in(mData.data());
    if (const uint16_t offset = MaterialOffset(); offset != kNoSection) {
        // Steps over the mask to the texture list. Each entry is a sampler byte, skipped, and a
        // pointer. Next come the vertex processing flag with its software byte and shader, then
        // the pixel shader flag and pointer.
        in.Seek(offset + sizeof(tMaterialStateMask));
        for (uint32_t n = in.U8(); n > 0; --n) {
            in.Skip(1);
            releasePointer(in);
        }
        if (in.U8() != 0) {
            in.Skip(1);
            releasePointer(in);
        }
        if (in.U8() != 0) {
            releasePointer(in);
        }
    }
    if (const uint16_t offset = GeometryOffset(); offset != kNoSection) {
        // Seeks afresh because the walk above stopped after the pixel shader, with the rest of the
        // material section unread.
        in.Seek(offset + sizeof(tGeometryStateMask));
        if (in.U8() != 0) {
            releasePointer(in);
        }
        for (uint32_t n = in.U8(); n > 0; --n) {
            in.Skip(1);
            releasePointer(in);
            // The stride and the offset, four bytes each; they follow the buffer pointer and own
            // nothing.
            in.Skip(8);
        }
        if (in.U8() != 0) {
            releasePointer(in);
        }
    }
    // Besides freeing the bytes, this marks the references as dropped, so a second call returns
    // early and does not release them twice.
    mData.clear();
}

// The size has to be the first key. It keeps blocks of one size next to each other in mBlocks,
// which the search by size alone in RemoveStateBlock depends on. Equality means identical bytes,
// stored pointers included.
bool cLessStateBlockDX::operator()(const cStateBlockDX* a, const cStateBlockDX* b) const {
    const auto& x = a->Data();
    const auto& y = b->Data();
    if (x.size() != y.size()) {
        return x.size() < y.size();
    }
    return std::memcmp(x.data(), y.data(), x.size()) < 0;
}

// The device state's side.

void cDeviceStateDX::CaptureState(uint32_t categories, cIStateBlock** out) {
    // Hands out one shared block for each distinct capture, with one reference for the caller.
    // With a null out-pointer nothing is committed or captured.
    if (out == nullptr) {
        return;
    }
    // Comes before the comparison because ComputeDifferential reads mCurrent, which has to include
    // the changes still pending.
    CommitState(categories);
    mCapture.ComputeDifferential(categories, mDefault, mCurrent);
    auto* made = new cStateBlockDX(mCapture);
    // Raises the count from 0 to 1, so that the Release calls below balance. In the duplicate case
    // that Release deletes the new block and gives back the Direct3D references it took.
    made->AddRef();
    auto range = std::equal_range(mBlocks.begin(), mBlocks.end(), made, cLessStateBlockDX());
    cStateBlockDX* result = nullptr;
    if (range.first == range.second) {
        made->Initialize(this);
        // Inserting at the lower bound keeps the order that later searches need. The data must not
        // change while the block is listed, since its place follows from it.
        mBlocks.insert(range.first, made);
        result = made;
    } else {
        result = *range.first;
        made->Release();
        made = nullptr;
    }
    // A new block goes from 1 to 2 here and back to 1 below; a block found in the registry simply
    // gains one. Either way the caller ends up with one reference.
    result->AddRef();
    if (made != nullptr) {
        // The registry holds no reference; the caller's is the one taken here.
        made->Release();
    }
    *out = result;
}

void cDeviceStateDX::RemoveStateBlock(cStateBlockDX* block) {
    // Narrows the search to blocks of the same size, then looks for this very pointer without
    // comparing data. A block that is not listed is ignored.
    auto range = std::equal_range(mBlocks.begin(), mBlocks.end(), block, cLessStateBlockDXSize());
    auto found = std::find(range.first, range.second, block);
    if (found != range.second) {
        mBlocks.erase(found);
    }
}

namespace {

// The words for single stages and samplers are not tested, since stages and samplers summarise
// them; the replay drops a summary bit only when its word has reached zero.
bool AnyMaterialWord(const tMaterialStateMask& mask) {
    return mask.renderStates[0] != 0 || mask.renderStates[1] != 0 || mask.renderStates[2] != 0 || mask.stages != 0 ||
           mask.samplers != 0 || mask.textures != 0 || mask.transforms != 0 || mask.programAndMaterial != 0;
}

bool AnyGeometry(const tGeometryStateMask& mask) {
    return mask.streams != 0 || mask.declaration != 0 || mask.indices != 0;
}

// Merges the mask of an outgoing block into the set of states that may need undoing. Bits already
// there stay.
void OrInto(tMaterialStateMask& into, const tMaterialStateMask& from) {
    for (int i = 0; i < 3; ++i) {
        into.renderStates[i] |= from.renderStates[i];
    }
    into.stages |= from.stages;
    into.samplers |= from.samplers;
    into.textures |= from.textures;
    into.transforms |= from.transforms;
    into.programAndMaterial |= from.programAndMaterial;
    for (uint32_t i = 0; i < kNumTextureStages; ++i) {
        into.perStage[i] |= from.perStage[i];
    }
    for (uint32_t i = 0; i < kNumSamplers; ++i) {
        into.perSampler[i] |= from.perSampler[i];
    }
}

} // namespace

void cDeviceStateDX::SetStateBlock(cIStateBlock* given) {
    // A block of another kind is treated as none.
    auto* block = dynamic_cast<cStateBlockDX*>(given);
    // With no usable block the categories are 0, so both sections below are skipped: the blocks
    // held now stay in place and nothing is undone.
    const uint32_t categories = block != nullptr ? block->Categories() : 0;
    if (AnyPending()) {
        CommitState(categories);
    }
    if ((categories & kCategoryMaterial) != 0 && block->MaterialMask() != nullptr) {
        // Comparing pointers is enough, because CaptureState gives equal captures the same object.
        if (block != mMaterialBlock) {
            block->AddRef();
            if (mMaterialBlock != nullptr) {
                // What the old block set now counts as set outside a block. If the old one set
                // states 3 and 7 and the new one sets 7 and 9, bits 3 and 7 are added here,
                // SetMaterialStateBlock removes 7, and the undo returns only 3 to its default.
                if (const tMaterialStateMask* mask = mMaterialBlock->MaterialMask()) {
                    OrInto(mNonSBMaterial, *mask);
                }
                mMaterialBlock->Release();
            }
            mMaterialBlock = block;
            SetMaterialStateBlock();
        } else if (AnyMaterialWord(mNonSBMaterial)) {
            SetMaterialStateBlock();
        }
        // Tested again after the replay, which has removed the bits the block covers. What remains
        // belongs to no active block.
        if (AnyMaterialWord(mNonSBMaterial)) {
            UndoNonSBMaterialState();
        }
    }
    if ((categories & kCategoryGeometry) != 0 && block->GeometryMask() != nullptr) {
        // Same scheme as for the material, with its own held block, so one block may supply the
        // material state and another the geometry.
        if (block != mGeometryBlock) {
            block->AddRef();
            if (mGeometryBlock != nullptr) {
                if (const tGeometryStateMask* mask = mGeometryBlock->GeometryMask()) {
                    mNonSBGeometry.streams |= mask->streams;
                    mNonSBGeometry.declaration |= mask->declaration;
                    mNonSBGeometry.indices |= mask->indices;
                }
                mGeometryBlock->Release();
            }
            mGeometryBlock = block;
            SetGeometryStateBlock();
        } else if (AnyGeometry(mNonSBGeometry)) {
            SetGeometryStateBlock();
        }
        if (AnyGeometry(mNonSBGeometry)) {
            UndoNonSBGeometryState();
        }
    }
    CountChange();
}

// Needs mMaterialBlock to be set and to have a material section. First takes the states the block
// covers out of the undo set, then walks the lists in the order they were written. Values are
// compared with mCurrent and sent only when they differ, so mCurrent must mirror the device or a
// needed call is left out.
void cDeviceStateDX::SetMaterialStateBlock() {
    const std::vector<uint8_t>& data = mMaterialBlock->Data();
    const uint16_t offset = mMaterialBlock->MaterialOffset();
    tMaterialStateMask mask;
    std::memcpy(&mask, data.data() + offset, sizeof(mask));
    for (int i = 0; i < 3; ++i) {
        mNonSBMaterial.renderStates[i] &= ~mask.renderStates[i];
    }
    // Stages and samplers are left out of this group: a block may cover only some states of a
    // stage, so their summary bits are settled one by one in the loops below.
    mNonSBMaterial.textures &= static_cast<uint16_t>(~mask.textures);
    mNonSBMaterial.transforms &= static_cast<uint8_t>(~mask.transforms);
    mNonSBMaterial.programAndMaterial &= static_cast<uint8_t>(~mask.programAndMaterial);

    cReader in(data.data());
    in.Seek(offset + sizeof(mask));
    for (uint32_t n = in.U8(); n > 0; --n) {
        const uint8_t sampler = in.U8();
        auto* texture = in.Get<IDirect3DBaseTexture9*>();
        // The index and the pointer have been read before this test; an entry that needs no call
        // must still be consumed to keep the reader in step.
        if (mCurrent.textures[sampler] != texture) {
            mCurrent.textures[sampler] = texture;
            Check(mDevice->SetTexture(sampler, texture));
        }
    }
    if (in.U8() != 0) {
        const uint32_t software = in.U8();
        auto* shader = in.Get<IDirect3DVertexShader9*>();
        if (mCurrent.softwareVertexProcessing != software) {
            mCurrent.softwareVertexProcessing = software;
            Check(mDevice->SetSoftwareVertexProcessing(software ? TRUE : FALSE));
        }
        if (mCurrent.vertexShader != shader) {
            mCurrent.vertexShader = shader;
            Check(mDevice->SetVertexShader(shader));
        }
    }
    if (in.U8() != 0) {
        auto* shader = in.Get<IDirect3DPixelShader9*>();
        if (mCurrent.pixelShader != shader) {
            mCurrent.pixelShader = shader;
            Check(mDevice->SetPixelShader(shader));
        }
    }
    for (uint32_t n = in.U8(); n > 0; --n) {
        const uint8_t state = in.U8();
        const uint32_t value = in.Get<uint32_t>();
        if (mCurrent.renderStates[state] != value) {
            mCurrent.renderStates[state] = value;
            SendRenderState(kRenderStateMap[state], value);
        }
    }
    for (uint32_t n = in.U8(); n > 0; --n) {
        const uint8_t stage = in.U8();
        // Clears just the states the block sets. With 0b0110 to undo and 0b0010 covered, 0b0100
        // remains and the stage keeps its summary bit; once the word is 0 the bit goes too, so the
        // undo passes over the stage.
        mNonSBMaterial.perStage[stage] &= ~mask.perStage[stage];
        if (mNonSBMaterial.perStage[stage] == 0) {
            mNonSBMaterial.stages &= static_cast<uint16_t>(~(1u << stage));
        }
        for (uint32_t count = in.U8(); count > 0; --count) {
            const uint8_t state = in.U8();
            const uint32_t value = in.Get<uint32_t>();
            if (mCurrent.stageStates[stage][state] != value) {
                mCurrent.stageStates[stage][state] = value;
                Check(mDevice->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(kTextureStageStateMap[state]),
                                                    value));
            }
        }
    }
    for (uint32_t n = in.U8(); n > 0; --n) {
        const uint8_t sampler = in.U8();
        // Same rule as for the stages: the sampler's summary bit falls only when no state of it is
        // left to undo.
        mNonSBMaterial.perSampler[sampler] &= static_cast<uint16_t>(~mask.perSampler[sampler]);
        if (mNonSBMaterial.perSampler[sampler] == 0) {
            mNonSBMaterial.samplers &= static_cast<uint16_t>(~(1u << sampler));
        }
        for (uint32_t count = in.U8(); count > 0; --count) {
            const uint8_t state = in.U8();
            const uint32_t value = in.Get<uint32_t>();
            if (mCurrent.samplerStates[sampler][state] != value) {
                mCurrent.samplerStates[sampler][state] = value;
                Check(mDevice->SetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(kSamplerStateMap[state]), value));
            }
        }
    }
    for (uint32_t n = in.U8(); n > 0; --n) {
        const uint8_t stage = in.U8();
        const D3DMATRIX matrix = in.Get<D3DMATRIX>();
        if (CopyAndCheckForDiff(mCurrent.textureTransforms[stage], matrix)) {
            // Texture transforms are numbered consecutively from D3DTS_TEXTURE0, which is 16, so
            // stage 2 is sent as 18. The matrix passed is the copy just stored in mCurrent.
            Check(mDevice->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage),
                                        &mCurrent.textureTransforms[stage]));
        }
    }
    if (in.U8() != 0) {
        const D3DMATERIAL9 material = in.Get<D3DMATERIAL9>();
        if (CopyAndCheckForDiff(mCurrent.material, material)) {
            Check(mDevice->SetMaterial(&mCurrent.material));
        }
    }
}

// The geometry counterpart of SetMaterialStateBlock, with the same precondition on mGeometryBlock.
// Declaration and index buffer are single flags, so clearing a mask bit settles them without a
// second level.
void cDeviceStateDX::SetGeometryStateBlock() {
    const std::vector<uint8_t>& data = mGeometryBlock->Data();
    const uint16_t offset = mGeometryBlock->GeometryOffset();
    tGeometryStateMask mask;
    std::memcpy(&mask, data.data() + offset, sizeof(mask));
    mNonSBGeometry.streams &= static_cast<uint16_t>(~mask.streams);
    mNonSBGeometry.declaration &= static_cast<uint8_t>(~mask.declaration);
    mNonSBGeometry.indices &= static_cast<uint8_t>(~mask.indices);
    cReader in(data.data());
    in.Seek(offset + sizeof(mask));
    if (in.U8() != 0) {
        auto* declaration = in.Get<IDirect3DVertexDeclaration9*>();
        if (mCurrent.declaration != declaration) {
            mCurrent.declaration = declaration;
            Check(mDevice->SetVertexDeclaration(declaration));
        }
    }
    for (uint32_t n = in.U8(); n > 0; --n) {
        const uint8_t stream = in.U8();
        // Relies on braces: initialisers in a braced list are evaluated from left to right, so
        // buffer, stride and offset are read in the order they were written. As arguments of an
        // ordinary function call their order would not be fixed.
        const cD3DStream wanted{in.Get<IDirect3DVertexBuffer9*>(), in.Get<uint32_t>(), in.Get<uint32_t>()};
        cD3DStream& stored = mCurrent.streams[stream];
        if (stored.buffer != wanted.buffer || stored.stride != wanted.stride || stored.offset != wanted.offset) {
            stored = wanted;
            // Direct3D takes the offset before the stride, the reverse of the order in the data.
            Check(mDevice->SetStreamSource(stream, wanted.buffer, wanted.offset, wanted.stride));
        }
    }
    if (in.U8() != 0) {
        auto* indices = in.Get<IDirect3DIndexBuffer9*>();
        if (mCurrent.indices != indices) {
            mCurrent.indices = indices;
            Check(mDevice->SetIndices(indices));
        }
    }
}

// Returns the states still noted in mNonSBMaterial to their resting values and clears the notes.
// It must run after SetMaterialStateBlock, which takes out the states the active block covers; run
// earlier, it would reset states the block is about to set.
void cDeviceStateDX::UndoNonSBMaterialState() {
    tMaterialStateMask& mask = mNonSBMaterial;
    // Visits the set bits from the lowest up: bits &= bits - 1 drops the one just handled. From
    // 0b10100 the loop takes 2, then 4, then ends. The other loops here work the same way.
    for (uint32_t bits = mask.textures; bits != 0; bits &= bits - 1) {
        const uint32_t n = static_cast<uint32_t>(std::countr_zero(bits));
        if (mCurrent.textures[n] != nullptr) {
            mCurrent.textures[n] = nullptr;
            Check(mDevice->SetTexture(n, nullptr));
        }
    }
    mask.textures = 0;
    for (uint32_t word = 0; word < 3; ++word) {
        for (uint32_t bits = mask.renderStates[word]; bits != 0; bits &= bits - 1) {
            // Reverses the split made at capture: word 2, bit 6 is state 70. The words have room
            // for 96 bits, so the next test keeps a bit beyond the table from indexing past it.
            const uint32_t s = word * 32 + static_cast<uint32_t>(std::countr_zero(bits));
            if (s < kNumRenderStates && mCurrent.renderStates[s] != mDefault.renderStates[s]) {
                mCurrent.renderStates[s] = mDefault.renderStates[s];
                SendRenderState(kRenderStateMap[s], mCurrent.renderStates[s]);
            }
        }
        mask.renderStates[word] = 0;
    }
    for (uint32_t stages = mask.stages; stages != 0; stages &= stages - 1) {
        const uint32_t stage = static_cast<uint32_t>(std::countr_zero(stages));
        for (uint32_t bits = mask.perStage[stage]; bits != 0; bits &= bits - 1) {
            const uint32_t k = static_cast<uint32_t>(std::countr_zero(bits));
            if (k < kNumTextureStageStates && mCurrent.stageStates[stage][k] != mDefault.stageStates[stage][k]) {
                mCurrent.stageStates[stage][k] = mDefault.stageStates[stage][k];
                Check(mDevice->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(kTextureStageStateMap[k]),
                                                    mCurrent.stageStates[stage][k]));
            }
        }
        // Cleared together with the summary bits after the loop; a leftover word would come back
        // to life the next time this stage is flagged.
        mask.perStage[stage] = 0;
    }
    mask.stages = 0;
    for (uint32_t samplers = mask.samplers; samplers != 0; samplers &= samplers - 1) {
        const uint32_t sampler = static_cast<uint32_t>(std::countr_zero(samplers));
        for (uint32_t bits = mask.perSampler[sampler]; bits != 0; bits &= bits - 1) {
            const uint32_t k = static_cast<uint32_t>(std::countr_zero(bits));
            if (k < kNumSamplerStates && mCurrent.samplerStates[sampler][k] != mDefault.samplerStates[sampler][k]) {
                mCurrent.samplerStates[sampler][k] = mDefault.samplerStates[sampler][k];
                Check(mDevice->SetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(kSamplerStateMap[k]),
                                               mCurrent.samplerStates[sampler][k]));
            }
        }
        mask.perSampler[sampler] = 0;
    }
    mask.samplers = 0;
    for (uint32_t bits = mask.transforms; bits != 0; bits &= bits - 1) {
        const uint32_t stage = static_cast<uint32_t>(std::countr_zero(bits));
        if (CopyAndCheckForDiff(mCurrent.textureTransforms[stage], mDefault.textureTransforms[stage])) {
            Check(mDevice->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage),
                                        &mCurrent.textureTransforms[stage]));
        }
    }
    mask.transforms = 0;
    // The order of the two conditions matters: CopyAndCheckForDiff overwrites mCurrent.material,
    // so it may run only when the material is really to be undone.
    if ((mask.programAndMaterial & kMaskMaterial) != 0 && CopyAndCheckForDiff(mCurrent.material, mDefault.material)) {
        Check(mDevice->SetMaterial(&mCurrent.material));
    }
    if ((mask.programAndMaterial & kMaskSoftwareVP) != 0 &&
        mCurrent.softwareVertexProcessing != mDefault.softwareVertexProcessing) {
        mCurrent.softwareVertexProcessing = mDefault.softwareVertexProcessing;
        Check(mDevice->SetSoftwareVertexProcessing(mCurrent.softwareVertexProcessing ? TRUE : FALSE));
    }
    if ((mask.programAndMaterial & kMaskVertexShader) != 0 && mCurrent.vertexShader != nullptr) {
        mCurrent.vertexShader = nullptr;
        Check(mDevice->SetVertexShader(nullptr));
    }
    if ((mask.programAndMaterial & kMaskPixelShader) != 0 && mCurrent.pixelShader != nullptr) {
        mCurrent.pixelShader = nullptr;
        Check(mDevice->SetPixelShader(nullptr));
    }
    mask.programAndMaterial = 0;
}

// Resets the geometry inputs to nothing bound: a null declaration, empty streams and no index
// buffer. Inputs that are already empty cause no device call.
void cDeviceStateDX::UndoNonSBGeometryState() {
    if (mNonSBGeometry.declaration != 0 && mCurrent.declaration != nullptr) {
        mCurrent.declaration = nullptr;
        Check(mDevice->SetVertexDeclaration(nullptr));
    }
    for (uint32_t bits = mNonSBGeometry.streams; bits != 0; bits &= bits - 1) {
        const uint32_t n = static_cast<uint32_t>(std::countr_zero(bits));
        cD3DStream& source = mCurrent.streams[n];
        // A stream counts as set if one of the three fields is non-zero, so a stride left behind
        // without a buffer is cleared as well.
        if (source.buffer != nullptr || source.stride != 0 || source.offset != 0) {
            source = cD3DStream{};
            Check(mDevice->SetStreamSource(n, nullptr, 0, 0));
        }
    }
    if (mNonSBGeometry.indices != 0 && mCurrent.indices != nullptr) {
        mCurrent.indices = nullptr;
        Check(mDevice->SetIndices(nullptr));
    }
    mNonSBGeometry = tGeometryStateMask{};
}

void cDeviceStateDX::PrintDeviceInfo(cIVXOStream* stream) const {
    if (stream == nullptr) {
        return;
    }
    stream->SetKJCharStr("State block count: ");
    stream->SetUint32(static_cast<uint32_t>(mBlocks.size()));
    stream->SetKJCharStr("\n");
    double total = 0;
    double changes = 0;
    for (const cStateBlockDX* block : mBlocks) {
        // Counts the packed bytes only, not the block objects or the registry. Blocks of 1024 and
        // 512 bytes are reported as 1.5KB with an average of 768.0 bytes.
        total += static_cast<double>(block->Data().size());
        changes += block->NumChanges();
    }
    // With no blocks the divisor is 1, so the averages print as 0.0 and there is no division by
    // zero.
    const double n = mBlocks.empty() ? 1.0 : static_cast<double>(mBlocks.size());
    char text[160];
    std::snprintf(text, sizeof(text), "State blocks alloc size: %.1fKB, avg: %.1fbytes, avg state changes: %.1f\n",
                  total / 1024.0, total / n, changes / n);
    stream->SetKJCharStr(text);
}

} // namespace nVXGraphic4
