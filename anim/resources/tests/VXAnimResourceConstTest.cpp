/*
 * Builds compact animation blocks, reads them into cAnimResourceConst and checks the answers, the
 * bytes written back and the refusal of damaged data. A Block goes through compacttest::Build to
 * become raw bytes, through Persisted to get its record around it with a type-info version, and
 * through Read into a resource from NewResource. FullBlock, with key data from SomeComponents, is
 * the sample shared by several tests. Their byte offsets, sizes and statistics are worked out from
 * its texts, targets and events, so a change there means working them out again. Version 6 is also
 * written back and compared byte for byte, while versions 3 to 5 are only read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "anim/resources/VXAnimResourceConst.h"
#include "anim/resources/VXCompactKeys.h"
#include "anim/resources/tests/AnimResourceTestSupport.h"
#include "anim/resources/tests/CompactTestSupport.h"

namespace {

using namespace nVXSceneDBAnim;
using compacttest::Block;
using compacttest::Channel;
using compacttest::Component;

class CompactResources : public animtest::AnimFixture {
protected:
    // This override replaces the base fixture's SetUp, so the base has to be called explicitly or
    // its preparation would be lost.
    void SetUp() override {
        AnimFixture::SetUp();
        animtest::RegisterAnimResourceClasses();
    }
};

// Two baked keys of <8,7> (1.0 and 2.0) and three float keys with one slope each.
std::vector<Component> SomeComponents() {
    Component baked{2u << 16 | 0u << 16, {}};
    baked.word = 2; // key type 0, two keys
    compacttest::Bytes keys;
    // The codes have seven fraction bits: 128 / 128 = 1.0 and 256 / 128 = 2.0. Two codes of two
    // bytes make the 4 key bytes counted in the statistics test.
    keys.U16(128);
    keys.U16(256);
    baked.keys = keys.b;
    // The low 16 bits of the word count the keys and the bits above give the key type, so this is
    // three keys of type 17.
    Component floats{3u | 17u << 16, {}};
    compacttest::Bytes more;
    // Each key takes 2 + 4 + 2 = 8 bytes: tick, value and slope code. The ticks are 0, 50 and 100,
    // the values 0.0, 0.5 and 1.0, and the three keys make 24 bytes.
    for (uint16_t k = 0; k < 3; ++k) {
        more.U16(static_cast<uint16_t>(k * 50));
        more.F32(static_cast<float>(k) * 0.5f);
        more.U16(nCompactKeys::SlopeCode(0.01f));
    }
    floats.keys = more.b;
    return {baked, floats};
}

// A version-6 block with something in every section.
Block FullBlock() {
    Block block;
    block.duration = 100;
    block.tag = "adult";
    block.string = "walk=1\nloop=yes";
    block.locoType = 3;
    block.priority = 5;
    // Both low bits are set; the test that reads this block expects the full-body and the new-IK
    // answers to be true.
    block.flags = 3;
    // Nine different values from 0.25 to 2.25, so a getter that reads the wrong slot gives a wrong
    // number. HeadingOffset is slot 0 (0.25), VelocityMPT slot 5 (1.5) and RootStretchDisplacement
    // slot 8 (2.25).
    for (int i = 0; i < 9; ++i) {
        block.floats[i] = 0.25f * static_cast<float>(i + 1);
    }
    compacttest::Target skeleton{1, "body", {}, {}};
    Channel spine;
    spine.name = "spine";
    spine.hash = 0xABCD0001;
    // The field at bit 17 picks the attribute: 0 here reads back as kBoneOrientation, and
    // ponytail's 1 as kBoneTranslation. The field at bit 22 picks the channel type, where 4 reads
    // back as cChannelTypeXYZ.
    spine.packed = 100 | 1u << 15 | 0u << 17 | 4u << 22 | 15u << 25;
    spine.components = SomeComponents();
    Channel ponytail;
    ponytail.name = "ponytail";
    ponytail.hash = 0xABCD0002;
    ponytail.packed = 100 | 1u << 17 | 0u << 22 | 0u << 25;
    ponytail.components = {SomeComponents()[1]};
    skeleton.channels = {spine, ponytail};
    compacttest::IKChain arm;
    // This ID is also where the chain's name comes from: its bytes from lowest to highest are
    // 0x72, 0x6D, 0x61 and 0, which spell "rma".
    arm.hashes[0] = 0x00616D72;
    arm.hashes[7] = 0;
    arm.hashes[6] = 0x77777777;
    compacttest::IKTarget hand;
    // With this type the resource reports that its IK needs a kObjectNode target and no
    // kOtherObject.
    hand.type = 1;
    hand.hashes[4] = 0x12345678;
    arm.targets = {hand};
    skeleton.chains = {arm};
    compacttest::Target face{7, "fc", {}, {}};
    Channel nose;
    nose.name = "x_nose";
    nose.hash = 0xABCD0003;
    nose.packed = 2u << 17 | 0u << 22 | 15u << 25;
    nose.components = {SomeComponents()[0]};
    face.channels = {nose};
    block.targets = {skeleton, face};
    // The negative type and the empty text are edge cases. The type has to keep its sign, so -2
    // comes back as 0xFFFFFFFE from the unsigned getter.
    block.events = {{10, 3, "sound=step"}, {90, -2, ""}};
    return block;
}

TEST_F(CompactResources, TheSmallestResourceRoundTripsAtItsExactSize) {
    Block block;
    block.tag = "abc";
    block.targets = {{2, "t", {}, {}}};
    const std::vector<uint8_t> data = compacttest::Build(block);
    // Header 64, "abc" with its NUL 4, the empty string's NUL 1, then 3 bytes of padding up to 72;
    // the target adds 28 and its tag "t" with NUL 2, which gives 102.
    ASSERT_EQ(data.size(), 102u);
    const std::vector<uint8_t> persisted = compacttest::Persisted(data, 6);

    cKJAutoRefCount<cAnimResourceConst> resource = compacttest::NewResource();
    ASSERT_TRUE(compacttest::Read(resource, persisted));
    EXPECT_EQ(resource->CalculatePersistSize(), 102u);
    EXPECT_STREQ(resource->SkeletonTag(), "abc");
    EXPECT_STREQ(resource->String(), "");
    ASSERT_EQ(resource->NumAnimTargets(), 1u);
    EXPECT_STREQ(resource->AnimTarget(0)->TargetTag(), "t");
    EXPECT_EQ(resource->AnimTarget(0)->AnimType(), 2u);
    // The target has to point back at the resource that owns it. The smart pointer is converted to
    // the class and then to cIAnimResource, so both sides are compared as the same interface.
    EXPECT_EQ(resource->AnimTarget(0)->AnimResource(),
              static_cast<cIAnimResource*>(static_cast<cAnimResourceConst*>(resource)));
    EXPECT_EQ(compacttest::Written(resource), persisted);
    // 102 bytes are far below half a kilobyte, but a loaded resource still counts as one.
    EXPECT_EQ(resource->Size(), 1u);
}

TEST_F(CompactResources, EveryAnswerComesFromTheBlockAndWritingGivesTheSameBytes) {
    const std::vector<uint8_t> persisted = compacttest::Persisted(compacttest::Build(FullBlock()), 6);
    cKJAutoRefCount<cAnimResourceConst> resource = compacttest::NewResource();
    ASSERT_TRUE(compacttest::Read(resource, persisted));
    EXPECT_EQ(compacttest::Written(resource), persisted);

    EXPECT_EQ(resource->DurationTicks(), 100.0f);
    EXPECT_EQ(resource->LocoType(), 3u);
    EXPECT_EQ(resource->Priority(), 5u);
    EXPECT_TRUE(resource->IsFullBodySkeletal());
    EXPECT_TRUE(resource->IsNewIKSkeleton());
    EXPECT_EQ(resource->HeadingOffset(), 0.25f);
    EXPECT_EQ(resource->VelocityMPT(), 1.5f);
    EXPECT_EQ(resource->RootStretchDisplacement(), 2.25f);
    cKJString field;
    // The block's string holds one "key=value" on each line, and the key is matched without regard
    // to case: "LOOP" finds "loop=yes".
    EXPECT_TRUE(resource->GetField("LOOP", field));
    EXPECT_STREQ(field.ToChar(), "yes");
    EXPECT_EQ(resource->TypeInfo().version, 6u);

    // Changes are ignored.
    resource->SetDurationTicks(5.0f);
    resource->SetSkeletonTag("other");
    resource->RemoveAnimTarget(0);
    EXPECT_EQ(resource->DurationTicks(), 100.0f);
    EXPECT_STREQ(resource->SkeletonTag(), "adult");
    ASSERT_EQ(resource->NumAnimTargets(), 2u);

    EXPECT_EQ(resource->NumSkeletalAnimTargets(), 1u);
    EXPECT_EQ(resource->NumAnimTargets(7), 1u);
    // The second argument counts only targets of the given type. The face is number 0 among type 7
    // but number 1 in the whole list, as the next check shows.
    EXPECT_EQ(resource->AnimTargetByAnimType(7, 0), resource->AnimTarget(1));
    EXPECT_EQ(resource->IndexOfAnimTarget(resource->AnimTarget(1)), 1);
    EXPECT_TRUE(resource->DoesIKRequireTarget(cIIKTarget::kObjectNode));
    EXPECT_FALSE(resource->DoesIKRequireTarget(cIIKTarget::kOtherObject));

    cIAnimTarget* body = resource->AnimTarget(0);
    ASSERT_EQ(body->NumSharedChannels(), 2u);
    ASSERT_EQ(body->NumIKChains(), 1u);
    EXPECT_EQ(body->IKChain(0)->NameHashID(), 0x00616D72u);
    EXPECT_STREQ(body->IKChain(0)->Name(), "rma");
    EXPECT_EQ(body->IKChain(0)->NumIKTargets(), 1u);
    EXPECT_EQ(body->IKChain(0)->IKStrategy(), nullptr);
    // The chain's twist vector is a translation it drives; its target's translation another.
    EXPECT_TRUE(body->IKChain(0)->UsesSharedChannel(0x77777777, animtest::kBoneTranslation));
    EXPECT_TRUE(body->IKChain(0)->UsesSharedChannel(0x12345678, animtest::kBoneTranslation));
    EXPECT_FALSE(body->IKChain(0)->UsesSharedChannel(0x12345678, animtest::kBoneOrientation));

    cISharedChannel* spine = body->SharedChannel(0);
    EXPECT_STREQ(spine->Name(), "spine");
    EXPECT_EQ(spine->HashID(), 0xABCD0001u);
    EXPECT_EQ(spine->AttributeGUID(), animtest::kBoneOrientation);
    EXPECT_EQ(spine->ChannelType(), cChannelTypeXYZ::GetChannelType());
    // The lookup needs the name's hash and the attribute together. Ponytail is stored with
    // attribute 1, which is the translation.
    EXPECT_EQ(body->SharedChannelByHashIDAndAttributeGUID(0xABCD0002, animtest::kBoneTranslation),
              body->SharedChannel(1));
    EXPECT_EQ(spine->Resource(), resource->Resource());

    const cIEventChannel* events = resource->EventChannel();
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->NumEventKeys(), 2u);
    EXPECT_EQ(events->EventKey(0)->Ticks(), 10.0f);
    EXPECT_STREQ(events->EventKey(0)->String(), "sound=step");
    EXPECT_EQ(events->EventKey(1)->Type(), 0xFFFFFFFEu);

    // The texts with their NULs are 6 and 16 bytes. Two targets of 28 bytes make 56, three
    // channels of 24 make 72, and four components of 8 make 32. The key bytes are 28 for spine, 24
    // for ponytail and 4 for the nose. The two events take 14 bytes each, so 28, and their texts
    // 11 + 1.
    uint32_t stats[cIAnimResourceConst::kNumAnimStats];
    // The last group of figures repeats the channel count for high-quality channels only, here
    // ponytail and the nose: 2 x 24 = 48 bytes of channels, 9 + 7 of names, 2 x 8 = 16 of
    // components and 24 + 4 of keys. Spine is left out, as IsHighQualityChannel answers false for
    // that name with attribute 0.
    resource->GetAnimStats(stats);
    // Baked component 4 bytes, float component 24; spine has both, ponytail the float one, the nose the
    // baked one.
    const uint32_t expected[] = {64 + 6 + 16, 56, 5 + 3,  72, 6 + 9 + 7, 32, 28 + 24 + 4, 0, 0, 70,
                                 43,          28, 11 + 1, 48, 9 + 7,     16, 24 + 4,      0, 0};
    for (uint32_t i = 0; i < cIAnimResourceConst::kNumAnimStats; ++i) {
        EXPECT_EQ(stats[i], expected[i]) << "figure " << i + 1;
    }
}

TEST_F(CompactResources, WritingFillsPlaceholdersPaddingAndStrategyIDsAsTheFormatWants) {
    const Block block = FullBlock();
    // The untouched block is kept as the expected result, so each change made to the stored copy
    // has to be gone after writing.
    Block stored = block;
    // A strategy class that nothing makes: the chain has no strategy object and writes 0.
    stored.targets[0].chains[0].strategy = 0x7E57AAAA;
    std::vector<uint8_t> data = compacttest::Build(stored);
    // What a block may hold in the slots the reader ignores.
    for (uint32_t offset : {12u, 16u, 20u, 24u}) {
        data[offset] = 0xEE;
    }
    // The header and texts end at 64 + 6 + 16 = 86 and are padded to 88, so the padding is bytes
    // 86 and 87.
    data[64 + 6 + 16 + 1] = 0x7F; // the second padding byte after the texts
    cKJAutoRefCount<cAnimResourceConst> resource = compacttest::NewResource();
    ASSERT_TRUE(compacttest::Read(resource, compacttest::Persisted(data, 6)));
    EXPECT_EQ(resource->AnimTarget(0)->IKChain(0)->IKStrategy(), nullptr);
    // Writing is not a plain copy of what was read: the ignored slots, the padding and the unknown
    // strategy come out as Build makes them for the clean block.
    EXPECT_EQ(compacttest::Written(resource), compacttest::Persisted(compacttest::Build(block), 6));
}

TEST_F(CompactResources, SizeInKilobytesRoundsAndIsAtLeastOne) {
    struct Case {
        size_t stringBytes;
        uint32_t size;
        uint32_t kilobytes;
    };
    // Event texts make up the size: header 64 + 2 (empty texts) + 2 padding + one key of 14 + its text.
    for (const Case& c : {Case{0, 100, 1}, Case{0, 1500, 1}, Case{0, 1600, 2}}) {
        SCOPED_TRACE(c.size);
        Block block;
        // The final 1 is the text's NUL. For a size of 100 this leaves 17 characters.
        const size_t text = c.size - 64 - 4 - 14 - 1;
        block.events = {{0, 0, std::string(text % 60000, 'x')}};
        std::vector<uint8_t> data = compacttest::Build(block);
        ASSERT_EQ(data.size(), c.size);
        cKJAutoRefCount<cAnimResourceConst> resource = compacttest::NewResource();
        ASSERT_TRUE(compacttest::Read(resource, compacttest::Persisted(data, 6)));
        EXPECT_EQ(resource->Size(), c.kilobytes);
    }
}

TEST_F(CompactResources, AStoredVersionOfZeroTakesTheTypeInfos) {
    Block block;
    // Only the byte inside the block is 0; the type info around it still says 6, and that is the
    // version the resource has to report.
    block.versionByte = 0;
    cKJAutoRefCount<cAnimResourceConst> resource = compacttest::NewResource();
    ASSERT_TRUE(compacttest::Read(resource, compacttest::Persisted(compacttest::Build(block), 6)));
    EXPECT_EQ(resource->FormatVersion(), 6u);
    EXPECT_EQ(resource->TypeInfo().version, 6u);
}

TEST_F(CompactResources, ANeverReadResourceIsEmpty) {
    cKJAutoRefCount<cAnimResourceConst> resource = compacttest::NewResource();
    uint32_t stats[cIAnimResourceConst::kNumAnimStats];
    // The array starts with a value that is not zero, so the test shows that GetAnimStats clears
    // every figure even without a block and does not just leave the array alone.
    for (uint32_t& s : stats) {
        s = 0xDEAD;
    }
    resource->GetAnimStats(stats);
    for (uint32_t s : stats) {
        EXPECT_EQ(s, 0u);
    }
    // Zero marks a resource without a block; a loaded one reports at least 1.
    EXPECT_EQ(resource->Size(), 0u);
    EXPECT_EQ(resource->CalculatePersistSize(), 0u);
    EXPECT_EQ(resource->TypeInfo().version, 6u);
    EXPECT_EQ(resource->NumAnimTargets(), 0u);
    EXPECT_EQ(resource->EventChannel(), nullptr);
    EXPECT_STREQ(resource->NameSuffix(), "_anim");
    EXPECT_STREQ(resource->NameExtension(), "6an");
    void* view = nullptr;
    // A successful QueryInterface adds a reference, and view is a raw pointer, so each query is
    // paired with a Release to keep the count even.
    EXPECT_TRUE(resource->QueryInterface(cIAnimResourceConst::kIID, &view));
    resource->Release();
    EXPECT_TRUE(resource->QueryInterface(cIAnimResource::kIID, &view));
    resource->Release();
}

TEST_F(CompactResources, HighQualityChannelsByAttributeAndName) {
    struct Case {
        uint32_t attributeIndex;
        const char* name;
        bool high;
    };
    // Neither the name nor the attribute decides alone: "ponytail" is high with attribute 1 but
    // not with 2, and with attribute 0 "L_Toe" is high while "spine" is not.
    for (const Case& c : {Case{1, "ponytail", true}, Case{2, "ponytail", false}, Case{2, "x_nose", true},
                          Case{0, "L_Toe", true}, Case{0, "spine", false}}) {
        SCOPED_TRACE(c.name);
        Block block;
        Channel channel;
        channel.name = c.name;
        channel.packed = c.attributeIndex << 17;
        block.targets = {{1, "", {channel}, {}}};
        cKJAutoRefCount<cAnimResourceConst> resource = compacttest::NewResource();
        ASSERT_TRUE(compacttest::Read(resource, compacttest::Persisted(compacttest::Build(block), 6)));
        EXPECT_EQ(resource->IsHighQualityChannel(resource->AnimTarget(0)->SharedChannel(0)), c.high);
    }
}

TEST_F(CompactResources, OlderFormatsReadWithTheirChannelFormAndAreNotWritten) {
    struct Case {
        uint32_t version;
        uint32_t typeID;
        uint32_t word;
        std::vector<uint8_t> keys;
        float value;
    };
    compacttest::Bytes floats;
    for (float f : {0.0f, 2.0f, 0.0f, 0.0f}) {
        floats.F32(f);
    }
    compacttest::Bytes packed;
    // The low 15 bits of the word are the tick and the code lies above them, so 256 << 15 is tick
    // 0 with 256 / 128 = 2.0.
    packed.U32(uint32_t{256} << 15); // <9,7> code 256 at tick 0: 2.0
    // All three cases hold one key and expect the same value, so they differ in how the key is
    // stored and in the type ID the channel reports. Version 3 keeps plain floats, with the value
    // in the second; versions 4 and 5 share the packed word.
    for (const Case& c : {Case{3, 0x5D35D711, 1, floats.b, 2.0f}, Case{4, 0x5D35D712, 1, packed.b, 2.0f},
                          Case{5, 0x5D35D713, 1, packed.b, 2.0f}}) {
        SCOPED_TRACE(c.version);
        Block block;
        block.version = c.version;
        // The version is given in the block and in the type info passed to Persisted; the two have
        // to agree or the block is refused.
        block.versionByte = static_cast<uint8_t>(c.version);
        Channel channel;
        channel.name = "l_arm";
        channel.mirror = "r_arm";
        // In these versions the type, attribute, duration and mirror name are given as fields of
        // their own, while the version-6 blocks above set the packed word.
        channel.typeCLSID = 0x3C163443; // cChannelTypeF1
        channel.guid = animtest::kMorphWeight;
        channel.duration = 33;
        channel.components = {{c.word, c.keys}};
        block.targets = {{1, "body", {channel}, {}}};
        cKJAutoRefCount<cAnimResourceConst> resource = compacttest::NewResource();
        ASSERT_TRUE(
            compacttest::Read(resource, compacttest::Persisted(compacttest::Build(block), c.version)));
        EXPECT_EQ(resource->TypeInfo().version, c.version);
        const cISharedChannel* read = resource->AnimTarget(0)->SharedChannel(0);
        EXPECT_EQ(read->TypeInfo().typeId, c.typeID);
        EXPECT_EQ(read->ChannelType(), cChannelTypeF1::GetChannelType());
        EXPECT_EQ(read->AttributeGUID(), animtest::kMorphWeight);
        EXPECT_EQ(read->DurationTicks(), 33.0f);
        cKJString mirror;
        read->NameMirror(mirror);
        EXPECT_STREQ(mirror.ToChar(), "r_arm");
        cKJAutoRefCount<cIChannelData> data(compacttest::Value(cChannelTypeF1::GetChannelType()));
        uint32_t hint = 0;
        ASSERT_TRUE(read->ChannelData(0.0f, &hint, data));
        EXPECT_EQ(data->Data(0), c.value);

        EXPECT_EQ(resource->CalculatePersistSize(), 0u);
        // It starts as true, so a false can only come from WriteTo having run and refused. The
        // callback itself returns true, which keeps the refusal apart from a failure of the
        // helper.
        bool written = true;
        const std::vector<uint8_t> out = animtest::WriteBlock([&](cIVXPersistWriter* writer) {
            written = resource->WriteTo(writer);
            return true;
        });
        EXPECT_FALSE(written);
        // The output equals that of a callback that writes nothing, so the refusal comes before
        // the first byte and leaves no half-written record.
        EXPECT_EQ(out, animtest::WriteBlock([](cIVXPersistWriter*) { return true; }));
    }
}

// Damaged blocks: each is refused whole and leaves the resource empty, whatever it held before.
TEST_F(CompactResources, BlocksThatFailTheirChecksAreRefusedAndLeaveTheResourceEmpty) {
    const std::vector<uint8_t> good = compacttest::Build(FullBlock());
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        uint32_t typeVersion;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated by one byte", {good.begin(), good.end() - 1}, 6});
    cases.push_back({"a byte beyond the end", good, 6});
    cases.back().data.push_back(0);
    // The header still announces two targets and two events, but nothing follows it.
    cases.push_back({"only a header", {good.begin(), good.begin() + 64}, 6});
    cases.push_back({"format version 2", good, 2});
    // Byte 7 is the block's version. It is set to match the type info, so the two agree and the
    // refusal is about version 2 itself.
    cases.back().data[7] = 2;
    cases.push_back({"stored version unlike the type info's", good, 5});
    cases.push_back({"a tag without its NUL", good, 6});
    // Offset 64 is where "adult" begins, so 64 + 5 is the NUL that ends it.
    cases.back().data[64 + 5] = 'x';
    cases.push_back({"too many targets", good, 6});
    // Byte 2 belongs to the target count and byte 4, used in the next case, to the event-key
    // count. The good block has two of each.
    cases.back().data[2] = 0xFF;
    cases.push_back({"too many event keys", good, 6});
    cases.back().data[4] = 0xFF;
    Block many = FullBlock();
    // The component claims 65535 keys of 8 bytes, or 524280 bytes, while Build still stores only
    // the 24 bytes of three keys.
    many.targets[0].channels[0].components[1].word = 0xFFFF | 17u << 16;
    cases.push_back({"a key array past the end", compacttest::Build(many), 6});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cKJAutoRefCount<cAnimResourceConst> resource = compacttest::NewResource();
        // A good block goes in first, so the empty answers below show that a refused read also
        // clears what was loaded before.
        ASSERT_TRUE(compacttest::Read(resource, compacttest::Persisted(good, 6)));
        EXPECT_FALSE(compacttest::Read(resource, compacttest::Persisted(c.data, c.typeVersion)));
        EXPECT_EQ(resource->Size(), 0u);
        EXPECT_EQ(resource->NumAnimTargets(), 0u);
        EXPECT_EQ(resource->EventChannel(), nullptr);
        EXPECT_STREQ(resource->SkeletonTag(), "");
        EXPECT_EQ(resource->CalculatePersistSize(), 0u);
    }

    // A stated size beyond 64 MiB is refused before anything is allocated.
    const std::vector<uint8_t> huge = animtest::WriteBlock([](cIVXPersistWriter* writer) {
        // The record is written by hand in the order the reader takes it: the class's type info,
        // its base's, a string and the block size. The size is 67108865, one byte over the limit,
        // and no block follows.
        return writer->WriteTypeInfo({animtest::TypeName("cAnimResourceConst"), 0xFB00791E, 6}) &&
               writer->WriteTypeInfo({animtest::TypeName("cSGResource"), 0, 2}) && writer->SWriteString("") &&
               writer->SWriteUint32((64u << 20) + 1);
    });
    cKJAutoRefCount<cAnimResourceConst> resource = compacttest::NewResource();
    EXPECT_FALSE(compacttest::Read(resource, huge));
    EXPECT_EQ(resource->Size(), 0u);
}

TEST_F(CompactResources, RandomlyDamagedBlocksAreReadOrRefusedWithinTheirBytes) {
    const std::vector<uint8_t> good = compacttest::Build(FullBlock());
    // The seed is fixed, so every run damages the same bytes and a failing round can be repeated.
    std::mt19937 random(0x5EED);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> data = good;
        // One to four bytes are overwritten, depending on the round. Each round starts from a new
        // copy of the good block, so the damage does not add up.
        for (int flips = 0; flips < 1 + round % 4; ++flips) {
            data[random() % data.size()] = static_cast<uint8_t>(random());
        }
        cKJAutoRefCount<cAnimResourceConst> resource = compacttest::NewResource();
        // Damage may hit a value that no check covers, so both outcomes are allowed. A refusal
        // still has to leave the resource empty.
        if (!compacttest::Read(resource, compacttest::Persisted(data, 6))) {
            EXPECT_EQ(resource->NumAnimTargets(), 0u);
            continue;
        }
        // Whatever was read evaluates and writes without leaving its block (the sanitizers watch).
        for (uint32_t t = 0; t < resource->NumAnimTargets(); ++t) {
            cIAnimTarget* target = resource->AnimTarget(t);
            for (uint32_t c = 0; c < target->NumSharedChannels(); ++c) {
                cISharedChannel* channel = target->SharedChannel(c);
                cIChannelType* type = channel->ChannelType();
                // A damaged type field may name no known channel type; there is then no value
                // object to evaluate into.
                if (type == nullptr) {
                    continue;
                }
                cKJAutoRefCount<cIChannelData> value(compacttest::Value(type));
                uint32_t hints[8] = {};
                // The result is ignored, since damaged keys may give any value or none. What
                // counts is that the evaluation and the chain lookup stay inside the block.
                channel->ChannelData(50.0f, hints, value);
                channel->IKChain();
            }
        }
        compacttest::Written(resource);
    }
}

} // namespace
