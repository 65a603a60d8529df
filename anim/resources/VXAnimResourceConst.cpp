/*
 * Loads an animation from one packed block of bytes, exposes its targets, channels, IK chains and
 * events as proxy objects that read the block in place, and writes the block out again. ReadFrom
 * fetches the bytes and passes them to AdoptBlock, which has CheckBlock test the sections and note
 * their offsets in an sBlockLayout before Bind builds the proxies from those offsets. The proxies
 * point into mBlock and into each other's arrays, so Bind creates them in dependency order and
 * Shutdown takes them down before it frees the block. Without a block the header getters return
 * zero and the target lookups find nothing. WriteTo and GetAnimStats work from the same layout,
 * and only for blocks that have the newest one.
 */
#include "anim/resources/VXAnimResourceConst.h"

#include <array>
#include <cstring>

#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXCompactKeys.h"
#include "anim/resources/VXEventKey.h"
#include "anim/resources/VXIKConstProxy.h"
#include "files/KJByteOrder.h"
#include "framework/VXCOM.h"
#include "scenegraph/util/KJSceneGraphFields.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

namespace {

using nCompactKeys::LoadU16;
using nCompactKeys::LoadU32;

// Separates the fields in the block's second text, which GetField searches by name.
constexpr char kFieldSeparator = '\n';
constexpr uint32_t kBoneTranslation = 0xFB5B3383;
constexpr uint32_t kBoneOrientation = 0x9B5B3506;
constexpr uint32_t kMorphWeight = 0x69C7EB40;

constexpr uint32_t kTargetRecordSize = cAnimTargetConstProxy::kRecordSize;
constexpr uint32_t kComponentRecordSize = 8;
constexpr uint32_t kIKChainRecordSize = 70;
constexpr uint32_t kIKTargetRecordSize = 43;
constexpr uint32_t kEventKeyRecordSize = cEventKeyConst::kRecordSize;

// Header offsets.
constexpr uint32_t kNumTargetsOffset = 2;
constexpr uint32_t kNumEventKeysOffset = 4;
constexpr uint32_t kStringLengthOffset = 6;
constexpr uint32_t kVersionOffset = 7;
constexpr uint32_t kPackedOffset = 8;
constexpr uint32_t kTagLengthOffset = 11;
constexpr uint32_t kHeaderPlaceholders[] = {12, 16, 20, 24};
// The header's float getters read from here in steps of four bytes, the last one at offset 28 + 32
// = 60.
constexpr uint32_t kHeadingOffset = 28;

// Record offsets.
constexpr uint32_t kTargetChannelsOffset = 10;
constexpr uint32_t kTargetChainsOffset = 12;
constexpr uint32_t kTargetTagLengthOffset = 14;
constexpr uint32_t kTargetPlaceholders[] = {0, 4, 16, 20, 24};
constexpr uint32_t kChannel4Placeholders[] = {0, 4, 12, 20};
// The top three bits of this word hold the channel's component count, so a version-6 channel has
// at most seven components.
constexpr uint32_t kChannel4PackedOffset = 16;
// 16-bit lengths of the three texts that follow the records for each channel in versions 3 to 5.
// Version 6 stores one name and no length for it.
constexpr uint32_t kChannel60NameLengths[] = {12, 14, 16};
constexpr uint32_t kChannel60TypeOffset = 36;
constexpr uint32_t kChannel60ComponentsOffset = 52;
constexpr uint32_t kChainTargetCountOffset = 10;
constexpr uint32_t kChainStrategyOffset = 22;
constexpr uint32_t kChainPlaceholders[] = {0, 4, 66};
// CheckBlock rejects a chain record in which one of these bytes is not zero, and WriteTo clears
// them in its copy.
constexpr uint32_t kChainZeroBytes[] = {16, 21, 30, 35, 40, 45, 50, 55, 60, 65};
constexpr uint32_t kIKTargetPlaceholders[] = {0, 4};
constexpr uint32_t kIKTargetZeroBytes[] = {17, 22, 27, 32, 37, 42};
constexpr uint32_t kEventTextLengthOffset = 8;
constexpr uint32_t kEventPlaceholders[] = {0, 10};

// Gives the size of one key from a component's word. Versions 4 and 5 index kSizes with bits 16
// and 17: the word 0x00020005 selects entry 2, so its keys take 8 bytes each, and its low half
// makes that 5 keys or 40 bytes. Version 6 asks nCompactKeys for the size of the key type named in
// the word.
uint32_t KeyBytes(uint32_t version, uint32_t word) {
    if (version == 3) {
        return 0; // Counted by the caller: the whole word is the count, 16 bytes a key.
    }
    if (version < 6) {
        static constexpr uint32_t kSizes[] = {4, 6, 8, 0};
        // Code 3 has size zero, so such a component takes up no key bytes whatever its count says.
        return kSizes[(word >> 16) & 3u];
    }
    return nCompactKeys::KeySize(nCompactKeys::KeyTypeID(word));
}

} // namespace

namespace nCompact {

// Where everything of a checked block lies. Counts come from the block; every offset was tested against
// its size.
struct sBlockLayout {
    // The layout used for parsing, not always the version stored in the header: AdoptBlock caps it
    // at kVersion, so a later stored version is read with the newest known layout.
    uint32_t version = 0;
    uint32_t size = 0;
    // This and the other section fields are byte offsets from the start of the block.
    uint32_t texts = 0;
    uint32_t textsPadding = 0;
    uint32_t targets = 0;
    uint32_t numTargets = 0;
    std::vector<uint32_t> targetTags;
    uint32_t tagsPadding = 0;
    uint32_t tagBytes = 0;
    uint32_t channels = 0;
    // Running sums, so target t owns the channels from entry t up to, but not including, entry t +
    // 1. Targets with 3, 0 and 2 channels give 0, 3, 3, 5; equal neighbours mean a target without
    // channels. firstComponent, firstChain and firstIKTarget work the same way.
    std::vector<uint32_t> firstChannel; // per target, and the total at the end
    // Version 6 fills only the first of the three offsets; the other two stay zero and must not be
    // used as names.
    std::vector<std::array<uint32_t, 3>> channelNames;
    uint32_t namesPadding = 0;
    uint32_t nameBytes = 0;
    uint32_t components = 0;
    std::vector<uint32_t> firstComponent; // per channel, and the total at the end
    // The extra last entry makes keys[k + 1] - keys[k] the byte size of component k's keys, even
    // for the last component.
    std::vector<uint32_t> keys;           // per component, and the end of the keys
    std::vector<uint32_t> componentWords;
    uint32_t chains = 0;
    std::vector<uint32_t> firstChain; // per target, and the total
    uint32_t ikTargets = 0;
    std::vector<uint32_t> firstIKTarget; // per chain, and the total
    uint32_t events = 0;
    uint32_t numEvents = 0;
    std::vector<uint32_t> eventTexts;
    uint32_t eventTextBytes = 0;

    // The totals need the running sums to have at least their leading zero, which CheckBlock puts
    // in. On a fresh layout the vectors are empty and back() must not be called.
    uint32_t NumChannels() const { return firstChannel.back(); }
    uint32_t NumComponents() const { return firstComponent.back(); }
    uint32_t NumChains() const { return firstChain.back(); }
    uint32_t NumIKTargets() const { return firstIKTarget.back(); }
    uint32_t ChannelStride() const { return version >= 6 ? 24u : 60u; }
};

namespace {

// Walks a block front to back; every step is tested against the end first.
class cBlockCursor {
public:
    // Keeps a plain pointer, so the block must outlive the cursor.
    cBlockCursor(const uint8_t* block, uint32_t size) : mBlock(block), mSize(size) {}

    // The cast loses nothing, because the position never passes mSize, which was given as a 32-bit
    // value.
    uint32_t Position() const { return static_cast<uint32_t>(mPosition); }
    bool Take(uint64_t bytes) {
        // Compares with what is left instead of adding to the position, so a huge request cannot
        // wrap around. The position never exceeds mSize, so the subtraction cannot go below zero.
        // At position 90 of 100, Take(10) succeeds while Take(11) fails and leaves the position at
        // 90.
        if (bytes > mSize - mPosition) {
            return false;
        }
        mPosition += bytes;
        return true;
    }
    // A text of `length` characters and its NUL, with no NUL inside.
    bool Text(uint32_t length) {
        // Widened before the addition: in 32 bits a length of 0xFFFFFFFF plus one would become
        // zero and pass.
        if (static_cast<uint64_t>(length) + 1 > mSize - mPosition) {
            return false;
        }
        const uint8_t* text = mBlock + mPosition;
        // With the NUL exactly at the stored length and none before it, strlen on the text later
        // gives the same length. Bind relies on this to find the second header text behind the
        // first.
        if (text[length] != 0 || std::memchr(text, 0, length) != nullptr) {
            return false;
        }
        mPosition += length + 1;
        return true;
    }
    // A text up to its NUL, which must lie inside the block; its length.
    bool Text(uint32_t* length) {
        // At the very end of the block the search covers zero bytes and finds nothing, so a
        // missing text fails here.
        const void* end = std::memchr(mBlock + mPosition, 0, static_cast<size_t>(mSize - mPosition));
        if (end == nullptr) {
            return false;
        }
        *length = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - (mBlock + mPosition));
        // The NUL was found inside the block, so this step cannot pass its end.
        mPosition += *length + 1;
        return true;
    }

private:
    const uint8_t* mBlock;
    uint64_t mSize;
    uint64_t mPosition = 0;
};

bool ZeroBytes(const uint8_t* record, const uint32_t* offsets, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (record[offsets[i]] != 0) {
            return false;
        }
    }
    return true;
}

// Checks the whole block of layout `version` (3 to 6) and records where everything lies; false when any
// section, count, text or key array does not fit or something follows the last text.
bool CheckBlock(const uint8_t* block, uint32_t size, uint32_t version, sBlockLayout& layout) {
    cBlockCursor at(block, size);
    layout.version = version;
    layout.size = size;
    // Comes first because the code below reads the text lengths and counts straight from the
    // header.
    if (!at.Take(cAnimResourceConst::kHeaderSize)) {
        return false;
    }
    layout.texts = at.Position();
    const uint32_t tagLength = block[kTagLengthOffset];
    const uint32_t stringLength = block[kStringLengthOffset];
    if (!at.Text(tagLength) || !at.Text(stringLength)) {
        return false;
    }
    layout.textsPadding = at.Position();
    // The padding is the size of the texts modulo four, not the distance to the next multiple of
    // four. Texts of 5 and 6 characters take 13 bytes with their NULs, so one padding byte follows
    // and the section ends up 14 bytes long. Records may therefore lie unaligned, and their fields
    // are read through the Load functions. Tags and channel names are padded by the same rule.
    if (!at.Take((tagLength + stringLength + 2) % 4)) {
        return false;
    }

    layout.numTargets = LoadU16(block + kNumTargetsOffset);
    layout.targets = at.Position();
    if (!at.Take(static_cast<uint64_t>(layout.numTargets) * kTargetRecordSize)) {
        return false;
    }
    layout.firstChannel.assign(1, 0);
    layout.firstChain.assign(1, 0);
    // The sums fit 32 bits: at most 65535 targets with at most 65535 channels each stay just below
    // 2^32. The chain count of a target is a single byte.
    for (uint32_t t = 0; t < layout.numTargets; ++t) {
        const uint8_t* record = block + layout.targets + t * kTargetRecordSize;
        layout.firstChannel.push_back(layout.firstChannel.back() + LoadU16(record + kTargetChannelsOffset));
        layout.firstChain.push_back(layout.firstChain.back() + record[kTargetChainsOffset]);
    }
    const uint32_t tagsStart = at.Position();
    // The tags follow all the target records in target order, each with its own NUL.
    for (uint32_t t = 0; t < layout.numTargets; ++t) {
        layout.targetTags.push_back(at.Position());
        if (!at.Text(LoadU16(block + layout.targets + t * kTargetRecordSize + kTargetTagLengthOffset))) {
            return false;
        }
    }
    layout.tagBytes = at.Position() - tagsStart;
    layout.tagsPadding = at.Position();
    if (!at.Take(layout.tagBytes % 4)) {
        return false;
    }

    const uint32_t numChannels = layout.NumChannels();
    const uint32_t stride = layout.ChannelStride();
    layout.channels = at.Position();
    if (!at.Take(static_cast<uint64_t>(numChannels) * stride)) {
        return false;
    }
    const uint32_t namesStart = at.Position();
    // Sized only after the channel records were found to fit, so the allocation is bounded by the
    // block and not by whatever the counts claim.
    layout.channelNames.resize(numChannels);
    for (uint32_t c = 0; c < numChannels; ++c) {
        const uint8_t* record = block + layout.channels + c * stride;
        if (version >= 6) {
            uint32_t length = 0;
            layout.channelNames[c][0] = at.Position();
            // The length is found by scanning for the NUL and is not kept; only the start of the
            // name matters to the layout.
            if (!at.Text(&length)) {
                return false;
            }
        } else {
            for (uint32_t s = 0; s < 3; ++s) {
                layout.channelNames[c][s] = at.Position();
                if (!at.Text(LoadU16(record + kChannel60NameLengths[s]))) {
                    return false;
                }
            }
        }
    }
    layout.nameBytes = at.Position() - namesStart;
    layout.namesPadding = at.Position();
    if (!at.Take(layout.nameBytes % 4)) {
        return false;
    }

    layout.firstComponent.assign(1, 0);
    for (uint32_t c = 0; c < numChannels; ++c) {
        const uint8_t* record = block + layout.channels + c * stride;
        // Version 6 keeps the count in the top three bits of the packed word, so 0x60000000 means
        // 3 components. Older records have a whole byte for it.
        const uint32_t count =
            version >= 6 ? LoadU32(record + kChannel4PackedOffset) >> 29 : record[kChannel60ComponentsOffset];
        layout.firstComponent.push_back(layout.firstComponent.back() + count);
    }
    layout.components = at.Position();
    if (!at.Take(static_cast<uint64_t>(layout.NumComponents()) * kComponentRecordSize)) {
        return false;
    }
    for (uint32_t k = 0; k < layout.NumComponents(); ++k) {
        const uint32_t word = LoadU32(block + layout.components + k * kComponentRecordSize);
        layout.componentWords.push_back(word);
        layout.keys.push_back(at.Position());
        // In 64 bits, since a version-3 word of 0x10000000 times 16 would wrap to zero in 32 bits
        // and slip through the test. From version 4 on, only the low 16 bits are the count and the
        // bits above them select the key size.
        const uint64_t bytes = version == 3 ? static_cast<uint64_t>(word) * 16
                                            : static_cast<uint64_t>(word & 0xFFFFu) * KeyBytes(version, word);
        if (!at.Take(bytes)) {
            return false;
        }
    }
    // Closes the list with the end of the last key array. It also means the list is never empty,
    // not even for a block without components.
    layout.keys.push_back(at.Position());

    layout.chains = at.Position();
    if (!at.Take(static_cast<uint64_t>(layout.NumChains()) * kIKChainRecordSize)) {
        return false;
    }
    layout.firstIKTarget.assign(1, 0);
    for (uint32_t i = 0; i < layout.NumChains(); ++i) {
        const uint8_t* record = block + layout.chains + i * kIKChainRecordSize;
        if (!ZeroBytes(record, kChainZeroBytes, std::size(kChainZeroBytes))) {
            return false;
        }
        // Chains take their IK targets from one shared array, in chain order, by the count in each
        // chain record.
        layout.firstIKTarget.push_back(layout.firstIKTarget.back() +
                                       LoadU16(record + kChainTargetCountOffset));
    }
    layout.ikTargets = at.Position();
    if (!at.Take(static_cast<uint64_t>(layout.NumIKTargets()) * kIKTargetRecordSize)) {
        return false;
    }
    for (uint32_t j = 0; j < layout.NumIKTargets(); ++j) {
        if (!ZeroBytes(block + layout.ikTargets + j * kIKTargetRecordSize, kIKTargetZeroBytes,
                       std::size(kIKTargetZeroBytes))) {
            return false;
        }
    }

    layout.numEvents = LoadU16(block + kNumEventKeysOffset);
    layout.events = at.Position();
    if (!at.Take(static_cast<uint64_t>(layout.numEvents) * kEventKeyRecordSize)) {
        return false;
    }
    const uint32_t eventTextsStart = at.Position();
    for (uint32_t e = 0; e < layout.numEvents; ++e) {
        layout.eventTexts.push_back(at.Position());
        if (!at.Text(LoadU16(block + layout.events + e * kEventKeyRecordSize + kEventTextLengthOffset))) {
            return false;
        }
    }
    layout.eventTextBytes = at.Position() - eventTextsStart;
    // The block must end exactly at the last event text; even one extra byte makes the check fail.
    return at.Position() == size;
}

} // namespace

} // namespace nCompact

using nCompact::sBlockLayout;

cAnimResourceConst::cAnimResourceConst() = default;

cAnimResourceConst::~cAnimResourceConst() {
    Shutdown();
    // Shutdown leaves the cache links as they are, so that an object can drop its block and stay
    // in the list; they are cleared only here.
    mNextInCache = nullptr;
    mPreviousInCache = nullptr;
}

// Each interface is cast to its own base before it is stored, because the bases may lie at
// different addresses within the object. An id not listed here goes to cSGResource, whose answer
// is returned as it is, without the AddRef below.
bool cAnimResourceConst::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIAnimResource::kIID) {
        *out = static_cast<cIAnimResource*>(this);
    } else if (iid == cIAnimResourceConst::kIID) {
        *out = static_cast<cIAnimResourceConst*>(this);
    } else if (iid == cIVXPersistSerializable2::kIID) {
        *out = static_cast<cIVXPersistSerializable2*>(static_cast<cSGResource*>(this));
    } else {
        return cSGResource::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

// Returns the version byte of the header, which AdoptBlock has filled in if it was zero. It can be
// higher than mLayoutVersion, which is capped at kVersion.
uint32_t cAnimResourceConst::FormatVersion() const {
    return mHeader == nullptr ? 0 : mHeader[kVersionOffset];
}

cVXPersistTypeInfo cAnimResourceConst::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cAnimResourceConst")), kCLSID,
            mHeader == nullptr ? kVersion : FormatVersion()};
}

// Reads the type info, the base resource, the block size and the block, in the order WriteTo
// writes them. The old block is dropped before the base is read, so a failed read leaves no
// earlier animation behind.
bool cAnimResourceConst::ReadFrom(cIVXPersistReader* reader) {
    const uint32_t version = reader->ReadTypeInfo().version;
    Shutdown();
    if (!cSGResource::ReadFrom(reader)) {
        return false;
    }
    const uint32_t size = reader->SReadUint32();
    // The size is tested before the allocation, so a damaged value cannot ask for more than
    // kMaxDataSize bytes.
    if (ReadFailed(reader) || size < kHeaderSize || size > kMaxDataSize) {
        return false;
    }
    std::unique_ptr<uint8_t[]> block(new uint8_t[size]);
    if (!reader->SReadUint8Array(block.get(), size)) {
        return false;
    }
    return AdoptBlock(std::move(block), size, version);
}

// Takes the block over in any case: if a test fails, it is freed on return and the object stays
// empty. With type info version 5, a stored 0 or 5 is accepted and a stored 4 is refused.
bool cAnimResourceConst::AdoptBlock(std::unique_ptr<uint8_t[]> block, uint32_t size, uint32_t version) {
    Shutdown();
    if (block == nullptr || size < kHeaderSize || size > kMaxDataSize || version < kOldestVersion) {
        return false;
    }
    // A stored version of 0 stands for the type info's; any other must agree with it, since the type
    // info's decides the channel records' layout.
    uint8_t& stored = block[kVersionOffset];
    // Only the low byte of the type info's version fits the header, so a version above 255 never
    // equals the result and is refused below.
    const uint32_t effective = stored == 0 ? (version & 0xFFu) : stored;
    if (effective != version) {
        return false;
    }
    std::unique_ptr<sBlockLayout> layout(new sBlockLayout());
    if (!nCompact::CheckBlock(block.get(), size, version >= kVersion ? kVersion : version, *layout)) {
        return false;
    }
    // Written back so that FormatVersion, which reads this byte, gives the real version for a
    // block that was stored with zero.
    stored = static_cast<uint8_t>(effective);
    // Members change only after the check has passed. Bind reads mBlock and its proxies point into
    // it, so the block has to be in place first.
    mBlock = std::move(block);
    mBlockSize = size;
    mLayout = std::move(layout);
    Bind(*mLayout);
    // Rounds to the nearest kilobyte but never reports zero: 1536 bytes give 2, and 400 bytes give
    // 0 after rounding and therefore 1.
    const uint32_t kilobytes = static_cast<uint32_t>(static_cast<float>(size) / 1024.0f + 0.5f);
    mSizeKB = kilobytes < 1 ? 1 : kilobytes;
    return true;
}

// Builds the proxies from a checked layout and tests no offsets itself. It appends to the member
// lists, so they must be empty on entry, which the Shutdown in AdoptBlock ensures. Components come
// before channels, IK targets before chains, and both channels and chains before the targets,
// because each step passes pointers into the arrays filled earlier.
void cAnimResourceConst::Bind(const sBlockLayout& layout) {
    const uint8_t* block = mBlock.get();
    const uint32_t version = layout.version;
    mLayoutVersion = version;
    mHeader = block;
    mSkeletonTag = reinterpret_cast<const char*>(block + layout.texts);
    // The second text starts right behind the NUL of the first, with no padding between them.
    mString = mSkeletonTag + std::strlen(mSkeletonTag) + 1;
    cIAnimResource* owner = this;

    // Sized once before the channels are made, since each channel is given a pointer into this
    // array and a later growth would move it.
    mComponents.resize(layout.NumComponents());
    for (uint32_t k = 0; k < layout.NumComponents(); ++k) {
        mComponents[k] = {layout.componentWords[k], block + layout.keys[k]};
    }

    const uint32_t numChannels = layout.NumChannels();
    const uint32_t stride = layout.ChannelStride();
    mChannels.reserve(numChannels);
    mChannelViews.reserve(numChannels);
    for (uint32_t c = 0; c < numChannels; ++c) {
        const uint8_t* record = block + layout.channels + c * stride;
        const sCompactComponent* components = mComponents.data() + layout.firstComponent[c];
        const char* name = reinterpret_cast<const char*>(block + layout.channelNames[c][0]);
        // Version-6 records are bound without a channel type object and with a single name, so
        // this case skips the lookup below.
        if (version >= 6) {
            auto* channel = new cSharedChannelCubicKeysConstProxy4();
            channel->Bind(record, owner, name, components);
            mChannels.emplace_back(channel);
            mChannelViews.push_back(channel);
            continue;
        }
        // Versions 3 to 5 name a class id in the record; its class object is looked up here and
        // passed to the channel.
        cKJAutoRefCount<cIChannelType> type;
        VXCOM()->GetClassObject(LoadU32(record + kChannel60TypeOffset), cIChannelType::kIID,
                                type.AsPPVoidParam());
        cSharedChannelCubicKeysConst60* channel = nullptr;
        if (version == 3) {
            channel = new cSharedChannelCubicKeysConstProxy();
        } else if (version == 4) {
            channel = new cSharedChannelCubicKeysConstProxy2();
        } else {
            channel = new cSharedChannelCubicKeysConstProxy3();
        }
        channel->Bind(record, owner, type, name,
                      reinterpret_cast<const char*>(block + layout.channelNames[c][1]),
                      reinterpret_cast<const char*>(block + layout.channelNames[c][2]), components);
        // Moved only after Bind has used it. The list keeps the reference for as long as the
        // channels exist, and Shutdown releases the types after the channels.
        mChannelTypes.push_back(std::move(type));
        mChannels.emplace_back(channel);
        mChannelViews.push_back(channel);
    }

    mIKTargets.reserve(layout.NumIKTargets());
    std::vector<cIKTargetConstProxy*> ikTargets;
    for (uint32_t j = 0; j < layout.NumIKTargets(); ++j) {
        mIKTargets.emplace_back(
            new cIKTargetConstProxy(block + layout.ikTargets + j * kIKTargetRecordSize, this));
        ikTargets.push_back(mIKTargets.back().get());
    }
    // The chains keep pointers into this list: it is filled first and never grows afterwards.
    mIKTargetViews = std::move(ikTargets);
    mIKChains.reserve(layout.NumChains());
    for (uint32_t i = 0; i < layout.NumChains(); ++i) {
        const uint8_t* record = block + layout.chains + i * kIKChainRecordSize;
        cKJAutoRefCount<cIIKStrategy> strategy;
        VXCOM()->GetClassObject(LoadU32(record + kChainStrategyOffset), cIIKStrategy::kIID,
                                strategy.AsPPVoidParam());
        // A chain gets the address of its first IK target in the shared list; the number that
        // belong to it is in its record.
        mIKChains.emplace_back(
            new cIKChainConstProxy(record, this, mIKTargetViews.data() + layout.firstIKTarget[i], strategy));
        mIKChainViews.push_back(mIKChains.back().get());
    }

    mNumTargets = layout.numTargets;
    // Allocated once at its final size, so target addresses stay fixed until Shutdown. The lookups
    // return these addresses and IndexOfAnimTarget compares them.
    mTargets.reset(new cAnimTargetConstProxy[mNumTargets]);
    for (uint32_t t = 0; t < mNumTargets; ++t) {
        // A target without channels gets null instead of an address that belongs to another one.
        // With the sums 0, 3, 3, 5, target 1 would otherwise point at channel 3, the first channel
        // of target 2.
        const bool hasChannels = layout.firstChannel[t + 1] != layout.firstChannel[t];
        const bool hasChains = layout.firstChain[t + 1] != layout.firstChain[t];
        mTargets[t].Bind(block + layout.targets + t * kTargetRecordSize,
                         reinterpret_cast<const char*>(block + layout.targetTags[t]),
                         hasChannels ? mChannelViews.data() + layout.firstChannel[t] : nullptr,
                         hasChains ? mIKChainViews.data() + layout.firstChain[t] : nullptr);
        mTargets[t].SetOwner(owner);
    }

    // The list is completed before its address goes to the event channel below, as another
    // push_back could move it.
    for (uint32_t e = 0; e < layout.numEvents; ++e) {
        mEventTexts.push_back(reinterpret_cast<const char*>(block + layout.eventTexts[e]));
    }
    mEventChannel.reset(new cEventChannelConstProxy());
    mEventChannel->Bind(block + layout.events, layout.numEvents, mEventTexts.data());
    mEventChannel->SetOwner(owner, cSGResource::Resource());
}

// Pairs strategies with chains by index and stops at the shorter list, so surplus strategies are
// ignored and surplus chains keep what they have.
void cAnimResourceConst::RetainIKStrategies(const std::vector<cKJAutoRefCount<cIIKStrategy>>& strategies) {
    for (size_t i = 0; i < mIKChains.size() && i < strategies.size(); ++i) {
        mIKChains[i]->RetainStrategy(strategies[i]);
    }
}

// Brings the object back to its empty state, and calling it again changes nothing more. The two
// text pointers go to empty strings instead of null, so SkeletonTag and String can still be read.
// Cache links and cache flags are not touched.
void cAnimResourceConst::Shutdown() {
    // The objects first: they point into the block.
    mEventChannel.reset();
    mEventTexts.clear();
    mTargets.reset();
    mNumTargets = 0;
    mIKChainViews.clear();
    mIKChains.clear();
    mIKTargetViews.clear();
    mIKTargets.clear();
    mChannelViews.clear();
    mChannels.clear();
    mChannelTypes.clear();
    mComponents.clear();
    mLayout.reset();
    mHeader = nullptr;
    mSkeletonTag = "";
    mString = "";
    mBlock.reset();
    mBlockSize = 0;
    mLayoutVersion = 0;
    mSizeKB = 0;
}

// Zero doubles as the sign that there is nothing that can be written: no block, or one with an
// older layout. WriteTo and GetAnimStats both test for it.
uint32_t cAnimResourceConst::CalculatePersistSize() const {
    // A checked version-6 block has exactly the writer's layout, paddings included.
    return mHeader == nullptr || mLayoutVersion < kVersion || FormatVersion() < kVersion ? 0 : mBlockSize;
}

// Works on a copy, so the loaded block and the proxies that point into it stay unchanged. Fields
// that the format fixes are overwritten in the copy, while the remaining bytes go out as they were
// loaded.
bool cAnimResourceConst::WriteTo(cIVXPersistWriter* writer) const {
    const uint32_t size = CalculatePersistSize();
    if (size == 0) {
        return false;
    }
    // The block is little-endian whatever the writer's own order, so it is written as bytes: the stored
    // fields as they are, the placeholders, zero bytes, paddings and strategy class ids as the format
    // wants them.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    std::memcpy(bytes.get(), mBlock.get(), size);
    uint8_t* block = bytes.get();
    const sBlockLayout& layout = *mLayout;
    const auto placeholders = [](uint8_t* record, const uint32_t* offsets, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            nKJByteOrder::StoreLittleEndian(kPlaceholder, record + offsets[i]);
        }
    };
    const auto zeros = [](uint8_t* record, const uint32_t* offsets, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            record[offsets[i]] = 0;
        }
    };
    // Fills a gap with its own byte positions, so three bytes of padding become 0, 1, 2.
    const auto padding = [block](uint32_t start, uint32_t count) {
        for (uint32_t k = 0; k < count; ++k) {
            block[start + k] = static_cast<uint8_t>(k);
        }
    };
    // A block that was loaded with a later version is written as kVersion. This has to match the
    // type info written below, because AdoptBlock refuses a block whose two versions differ.
    block[kVersionOffset] = static_cast<uint8_t>(kVersion);
    placeholders(block, kHeaderPlaceholders, std::size(kHeaderPlaceholders));
    // The length of the gap is the distance to the next section, so the padding rule of CheckBlock
    // is not worked out a second time.
    padding(layout.textsPadding, layout.targets - layout.textsPadding);
    for (uint32_t t = 0; t < layout.numTargets; ++t) {
        placeholders(block + layout.targets + t * kTargetRecordSize, kTargetPlaceholders,
                     std::size(kTargetPlaceholders));
    }
    padding(layout.tagsPadding, layout.channels - layout.tagsPadding);
    for (uint32_t c = 0; c < layout.NumChannels(); ++c) {
        // 24 is the stride of version-6 channel records; older layouts have already returned
        // above.
        placeholders(block + layout.channels + c * 24, kChannel4Placeholders,
                     std::size(kChannel4Placeholders));
    }
    padding(layout.namesPadding, layout.components - layout.namesPadding);
    for (uint32_t k = 0; k < layout.NumComponents(); ++k) {
        // Only the second word of the component record is replaced; the first holds the key count
        // and type and has to stay.
        nKJByteOrder::StoreLittleEndian(kPlaceholder,
                                        block + layout.components + k * kComponentRecordSize + 4);
    }
    for (uint32_t i = 0; i < layout.NumChains(); ++i) {
        uint8_t* record = block + layout.chains + i * kIKChainRecordSize;
        placeholders(record, kChainPlaceholders, std::size(kChainPlaceholders));
        zeros(record, kChainZeroBytes, std::size(kChainZeroBytes));
        // The class id is asked from the chain object and not left as copied from the record.
        nKJByteOrder::StoreLittleEndian(mIKChains[i]->StrategyClassID(), record + kChainStrategyOffset);
    }
    for (uint32_t j = 0; j < layout.NumIKTargets(); ++j) {
        uint8_t* record = block + layout.ikTargets + j * kIKTargetRecordSize;
        placeholders(record, kIKTargetPlaceholders, std::size(kIKTargetPlaceholders));
        zeros(record, kIKTargetZeroBytes, std::size(kIKTargetZeroBytes));
    }
    for (uint32_t e = 0; e < layout.numEvents; ++e) {
        placeholders(block + layout.events + e * kEventKeyRecordSize, kEventPlaceholders,
                     std::size(kEventPlaceholders));
    }
    const cVXPersistTypeInfo info{cKJAutoRefCount<cIVXString>(new cKJString("cAnimResourceConst")), kCLSID,
                                  kVersion};
    // The order must match ReadFrom. The first step that fails ends the chain and nothing after it
    // is written.
    return writer->WriteTypeInfo(info) && cSGResource::WriteTo(writer) && writer->SWriteUint32(size) &&
           writer->SWriteUint8Array(block, size);
}

// The attribute decides which name list applies: bone translation and orientation are looked up as
// body channels, morph weights as face channels. Channels with another attribute do not count,
// whatever their name.
bool cAnimResourceConst::IsHighQualityChannel(const cISharedChannel* channel) const {
    const uint32_t guid = channel->AttributeGUID();
    if (guid == kBoneTranslation || guid == kBoneOrientation) {
        return IsLODBodyChannelName(channel->Name());
    }
    return guid == kMorphWeight && IsLODFaceChannelName(channel->Name());
}

// Fills byte counts per section, and the caller must provide room for kNumAnimStats entries.
// Entries 7 and 8 stay zero. Entries 13 to 16 repeat the sums of 3 to 6 for high quality channels
// only, so they are part of those sums and must not be added to them.
void cAnimResourceConst::GetAnimStats(uint32_t* stats) const {
    for (uint32_t i = 0; i < kNumAnimStats; ++i) {
        stats[i] = 0;
    }
    if (CalculatePersistSize() == 0) {
        return;
    }
    const sBlockLayout& layout = *mLayout;
    // The header and its two texts with their NULs, without the padding behind them.
    stats[0] = kHeaderSize + layout.textsPadding - layout.texts;
    stats[1] = kTargetRecordSize * layout.numTargets;
    stats[2] = layout.tagBytes;
    stats[3] = 24 * layout.NumChannels();
    stats[4] = layout.nameBytes;
    stats[5] = kComponentRecordSize * layout.NumComponents();
    stats[6] = layout.keys.back() - layout.keys.front();
    stats[9] = kIKChainRecordSize * layout.NumChains();
    stats[10] = kIKTargetRecordSize * layout.NumIKTargets();
    stats[11] = kEventKeyRecordSize * layout.numEvents;
    stats[12] = layout.eventTextBytes;
    for (uint32_t c = 0; c < layout.NumChannels(); ++c) {
        if (!IsHighQualityChannel(mChannelViews[c])) {
            continue;
        }
        const uint32_t first = layout.firstComponent[c];
        const uint32_t last = layout.firstComponent[c + 1];
        stats[13] += 24;
        stats[14] += static_cast<uint32_t>(std::strlen(mChannelViews[c]->Name())) + 1;
        stats[15] += kComponentRecordSize * (last - first);
        // The keys of neighbouring components follow each other without gaps, so one difference
        // covers all the keys of the channel. A channel without components adds zero.
        stats[16] += layout.keys[last] - layout.keys[first];
    }
}

cIEventChannel* cAnimResourceConst::EventChannel() {
    return mEventChannel.get();
}

const cIEventChannel* cAnimResourceConst::EventChannel() const {
    return mEventChannel.get();
}

// Shares the search with the const version. Casting the const away is allowed because this object
// itself is not const.
cIAnimTarget* cAnimResourceConst::AnimTargetByAnimType(uint32_t type, uint32_t start) {
    return const_cast<cIAnimTarget*>(
        static_cast<const cAnimResourceConst*>(this)->AnimTargetByAnimType(type, start));
}

cIAnimTarget* cAnimResourceConst::SkeletalAnimTarget(uint32_t start) {
    return const_cast<cIAnimTarget*>(static_cast<const cAnimResourceConst*>(this)->SkeletalAnimTarget(start));
}

// Returns the first match at or after `start`, or null, also when `start` is past the last target.
// To go through all matches, continue with the index of the last one plus one.
const cIAnimTarget* cAnimResourceConst::AnimTargetByAnimType(uint32_t type, uint32_t start) const {
    for (uint32_t i = start; i < mNumTargets; ++i) {
        if (mTargets[i].AnimType() == type) {
            return &mTargets[i];
        }
    }
    return nullptr;
}

const cIAnimTarget* cAnimResourceConst::SkeletalAnimTarget(uint32_t start) const {
    for (uint32_t i = start; i < mNumTargets; ++i) {
        if (mTargets[i].IsSkeletalAnimType()) {
            return &mTargets[i];
        }
    }
    return nullptr;
}

// Compares addresses, not contents, so null or a target of another resource gives -1.
int32_t cAnimResourceConst::IndexOfAnimTarget(const cIAnimTarget* target) const {
    for (uint32_t i = 0; i < mNumTargets; ++i) {
        if (&mTargets[i] == target) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

uint32_t cAnimResourceConst::NumAnimTargets(uint32_t type) const {
    uint32_t count = 0;
    for (uint32_t i = 0; i < mNumTargets; ++i) {
        count += mTargets[i].AnimType() == type ? 1 : 0;
    }
    return count;
}

uint32_t cAnimResourceConst::NumSkeletalAnimTargets() const {
    uint32_t count = 0;
    for (uint32_t i = 0; i < mNumTargets; ++i) {
        count += mTargets[i].IsSkeletalAnimType() ? 1 : 0;
    }
    return count;
}

bool cAnimResourceConst::DoesIKRequireTarget(cIIKTarget::tTargetType type) const {
    for (uint32_t i = 0; i < mNumTargets; ++i) {
        if (mTargets[i].DoesIKRequireTarget(type)) {
            return true;
        }
    }
    return false;
}

void cAnimResourceConst::SetNextAnimationResourceInCache(cIAnimResource* next) {
    mNextInCache = next;
}

// The old flags are replaced, not added to, so a resource is never marked for both caches. With
// `cached` false, `permanent` has no effect.
void cAnimResourceConst::SetIsCached(bool cached, bool permanent) {
    mCacheFlags = 0;
    if (cached) {
        mCacheFlags = permanent ? kInPermanentCache : kInLRUCache;
    }
}

tAnimID cAnimResourceConst::AnimID() {
    const cVXPersistResourceKey key = GetKey();
    return {key.instance, key.resource};
}

const char* cAnimResourceConst::SkeletonTag() const {
    return mSkeletonTag;
}

const char* cAnimResourceConst::String() const {
    return mString;
}

// True only for a text that is not empty: a field that exists without a value is reported like a
// missing one.
bool cAnimResourceConst::GetField(const char* name, cIVXString& value) const {
    nKJSceneGraph::GetField(mString, name, value, kFieldSeparator);
    const char* text = value.ToChar();
    return text != nullptr && text[0] != '\0';
}

// Packs several small values: bit 0 and bit 1 are flags, bits 8 to 15 the priority and bits 16 to
// 23 the loco type. 0x00020A03 sets both flags and means priority 10 and loco type 2. Without a
// block every one of them reads as zero.
uint32_t cAnimResourceConst::HeaderWord() const {
    return mHeader == nullptr ? 0 : LoadU32(mHeader + kPackedOffset);
}

// The offset counts from the start of the header and is not tested, so callers must keep it inside
// kHeaderSize.
float cAnimResourceConst::HeaderFloat(uint32_t offset) const {
    return mHeader == nullptr ? 0.0f : nCompactKeys::LoadFloat(mHeader + offset);
}

// The duration is the 16-bit value at the very start of the header, so it is a whole number of
// ticks up to 65535.
float cAnimResourceConst::DurationTicks() const {
    return mHeader == nullptr ? 0.0f : static_cast<float>(LoadU16(mHeader));
}

float cAnimResourceConst::HeadingOffset() const {
    return HeaderFloat(kHeadingOffset);
}

uint32_t cAnimResourceConst::LocoType() const {
    return (HeaderWord() >> 16) & 0xFFu;
}

float cAnimResourceConst::LocoDistance() const {
    return HeaderFloat(kHeadingOffset + 4);
}

float cAnimResourceConst::LocoCyclePortionCompleted() const {
    return HeaderFloat(kHeadingOffset + 8);
}

float cAnimResourceConst::LocoStrideLength() const {
    return HeaderFloat(kHeadingOffset + 12);
}

float cAnimResourceConst::LocoStrideVelocityMPT() const {
    return HeaderFloat(kHeadingOffset + 16);
}

float cAnimResourceConst::VelocityMPT() const {
    return HeaderFloat(kHeadingOffset + 20);
}

float cAnimResourceConst::TurnRotation() const {
    return HeaderFloat(kHeadingOffset + 24);
}

float cAnimResourceConst::PreStretchFactor() const {
    return HeaderFloat(kHeadingOffset + 28);
}

float cAnimResourceConst::RootStretchDisplacement() const {
    return HeaderFloat(kHeadingOffset + 32);
}

float cAnimResourceConst::LocoFinalCyclePortionCompleted(bool mirrored) const {
    // The namespace is spelled out because the member of the same name hides the free function.
    return nVXSceneDBAnim::LocoFinalCyclePortionCompleted(LocoCyclePortionCompleted(), TurnRotation(),
                                                          mirrored);
}

uint32_t cAnimResourceConst::Priority() const {
    return (HeaderWord() >> 8) & 0xFFu;
}

bool cAnimResourceConst::IsFullBodySkeletal() const {
    return (HeaderWord() & 1u) != 0;
}

bool cAnimResourceConst::IsNewIKSkeleton() const {
    return (HeaderWord() & 2u) != 0;
}

} // namespace nVXSceneDBAnim

// The new object holds no block yet; it stays empty until ReadFrom or AdoptBlock succeeds.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecAnimResourceConst() {
    return static_cast<nVXSceneDBAnim::cIAnimResource*>(new nVXSceneDBAnim::cAnimResourceConst());
}

uint32_t VXCOM_nVXSceneDBAnim_cAnimResourceConstCLSID() {
    return nVXSceneDBAnim::cAnimResourceConst::kCLSID;
}
