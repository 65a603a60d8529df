/*
 * Checks IK chains and their targets in two forms: objects built through setters, and proxies laid
 * over a hand-made record. The object tests go from the names that are set to the mirrors and hash
 * ids derived from them, then to the channel queries that compare against those ids. Persistence
 * is checked by writing a chain inside an animation resource and reading it back, and by
 * hand-written records of an older version and of a wrong length. The proxy tests fill a byte
 * block with a different value per hash, so that a wrong offset shows up as a wrong number.
 */
#include "anim/runtime/VXIKChain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXIKConstProxy.h"
#include "anim/resources/tests/AnimResourceTestSupport.h"
#include "anim/resources/tests/BlockTestSupport.h"
#include "anim/runtime/VXIKStrategy.h"
#include "anim/runtime/tests/TestCharacter.h"
#include "files/KJByteOrder.h"
#include "scenegraph/util/KJSceneDBAnimNames.h"

namespace {

using namespace nVXSceneDBAnim;
using nKJSceneDBAnim::ComputeHashID;

// Channel ids, passed beside the hash of a channel name. A query matches when both fit: a rotation
// name asked for with the translation id is not in use.
constexpr uint32_t kBoneTranslation = 0xFB5B3383;
constexpr uint32_t kBoneOrientation = 0x9B5B3506;
constexpr uint32_t kIKContact = 0xE9C7F1A6;
constexpr uint32_t kIKWeight = 0xE9C7F1AD;

cKJAutoRefCount<cIKChain> NewChain() {
    return cKJAutoRefCount<cIKChain>(new cIKChain());
}

// An empty bone name makes a target without a bone. Rotation and contact names stay unset, so a
// test adds the ones it asks about.
cKJAutoRefCount<cIKTarget> NewTarget(cIIKTarget::tTargetType type, const char* bone,
                                     const char* translation) {
    cKJAutoRefCount<cIKTarget> target(new cIKTarget());
    target->SetTargetType(type);
    target->SetBoneName(bone);
    target->SetTranslationName(translation);
    return target;
}

// The animation classes creatable and persistable, the persist reader's and writer's too.
class IKChains : public animtest::AnimFixture {
protected:
    void SetUp() override {
        runtimetest::ChainCharacterDirectors();
        animtest::AnimFixture::SetUp();
        // The reader makes objects from the class id in a record, so each class that the round
        // trips below read back is registered here.
        for (uint32_t clsid : {cIIKChain::kCLSID, cIIKTarget::kCLSID, cIKStrategy7DOF::kCLSID,
                               cIKStrategyLookAt::kCLSID, cAnimTarget::kCLSID, cAnimResource::kCLSID}) {
            cVXPersistBinaryReader::RegisterPersistableClass(clsid);
        }
    }
};

TEST_F(IKChains, NameSettersDeriveMirrorsAndHashes) {
    cKJAutoRefCount<cIKChain> chain = NewChain();
    // The setter swaps the side prefix for the mirror. It works from either side: l_arm gives
    // r_arm here, and r_upperarm gives l_upperarm below.
    chain->SetName("l_arm");
    EXPECT_STREQ(chain->Name(), "l_arm");
    EXPECT_STREQ(chain->NameMirror(), "r_arm");
    EXPECT_EQ(chain->NameHashID(), ComputeHashID("l_arm"));
    EXPECT_EQ(chain->NameMirrorHashID(), ComputeHashID("r_arm"));
    chain->SetBeginBoneName("r_upperarm");
    EXPECT_STREQ(chain->BeginBoneNameMirror(), "l_upperarm");
    EXPECT_EQ(chain->BeginBoneMirrorHashID(), ComputeHashID("l_upperarm"));
    chain->SetEndBoneName("l_hand");
    EXPECT_EQ(chain->EndBoneHashID(), ComputeHashID("l_hand"));
    EXPECT_EQ(chain->EndBoneMirrorHashID(), ComputeHashID("r_hand"));

    // The twist-vector bone keeps its own name only; the mirror is a hash id.
    chain->SetTwistVectorBoneName("l_hand");
    EXPECT_STREQ(chain->TwistVectorBoneName(), "l_hand");
    EXPECT_EQ(chain->TwistVectorBoneHashID(), ComputeHashID("l_hand"));
    // The literal pins the hash function itself. Comparing against ComputeHashID alone would still
    // pass if the function changed, while ids already stored in data would no longer match.
    EXPECT_EQ(chain->TwistVectorMirrorBoneHashID(), 0x02929242u);
    EXPECT_EQ(ComputeHashID("r_hand"), 0x02929242u);

    // A hash id becomes the name's four host-order bytes; the mirror stays.
    chain->SetNameHashID(0x42CD1793);
    EXPECT_EQ(chain->NameHashID(), 0x42CD1793u);
    // Low byte first, as a little-endian host stores 0x42CD1793. None of the four bytes is 0, so
    // the string length is exactly 4.
    const uint8_t bytes[4] = {0x93, 0x17, 0xCD, 0x42};
    ASSERT_EQ(std::strlen(chain->Name()), 4u);
    EXPECT_EQ(std::memcmp(chain->Name(), bytes, 4), 0);
    EXPECT_STREQ(chain->NameMirror(), "r_arm");
    EXPECT_EQ(chain->NameMirrorHashID(), ComputeHashID("r_arm"));

    // A target derives the mirror of its bone as a chain does, so l_hand leads to the same r_hand
    // id as the twist-vector bone above.
    cKJAutoRefCount<cIKTarget> target = NewTarget(cIIKTarget::kObjectNode, "l_hand", "l_hand_ikctr");
    EXPECT_STREQ(target->BoneNameMirror(), "r_hand");
    EXPECT_EQ(target->MirrorBoneHashID(), 0x02929242u);
    EXPECT_EQ(target->TranslationHashID(), ComputeHashID("l_hand_ikctr"));
}

TEST_F(IKChains, TargetsPointBackAndIndexesBeyondTheCountGiveNull) {
    cKJAutoRefCount<cIKChain> chain = NewChain();
    cKJAutoRefCount<cIKTarget> first = NewTarget(cIIKTarget::kNone, "", "a");
    cKJAutoRefCount<cIKTarget> second = NewTarget(cIIKTarget::kOtherObject, "r_hand", "b");
    chain->AddIKTarget(first);
    chain->AddIKTarget(second);
    // Adding a target also sets its pointer back to the chain. The cast to the interface type
    // makes both sides of the comparison the same kind of pointer.
    EXPECT_EQ(first->IKChain(), static_cast<cIIKChain*>(chain.operator->()));
    EXPECT_EQ(chain->IKTarget(1), static_cast<cIIKTarget*>(second.operator->()));
    EXPECT_EQ(chain->IKTarget(2), nullptr);
    EXPECT_EQ(chain->IndexOfIKTarget(second), 1);
    // A target that was never added has no index; -1 tells that apart from index 0.
    cKJAutoRefCount<cIKTarget> stranger = NewTarget(cIIKTarget::kNone, "", "c");
    EXPECT_EQ(chain->IndexOfIKTarget(stranger), -1);
    // The test still holds the removed target, so its back pointer can be read: it must be
    // cleared, or it would go on naming a chain the target no longer belongs to.
    chain->RemoveIKTarget(0);
    EXPECT_EQ(first->IKChain(), nullptr);
    EXPECT_EQ(chain->NumIKTargets(), 1u);
    // One target is left, so index 5 is out of range and the removal does nothing.
    chain->RemoveIKTarget(5);
    EXPECT_EQ(chain->NumIKTargets(), 1u);
    EXPECT_EQ(chain->IKStrategy(), nullptr);
    EXPECT_EQ(chain->Resource(), nullptr);
}

TEST_F(IKChains, ChannelQueriesOfChainsAndTargets) {
    cKJAutoRefCount<cIKChain> chain = NewChain();
    chain->SetTwistVectorName("l_arm_ikpole");
    chain->SetIKWeightName("l_arm_ikweight");
    cKJAutoRefCount<cIKTarget> target = NewTarget(cIIKTarget::kNone, "", "l_hand_ikctr");
    target->SetRotationName("l_hand_ikrot");
    target->SetRotationName2("l_hand_ikrot2");
    target->SetContactName("l_hand_contact");
    chain->AddIKTarget(target);
    // Every name set above is asked for with its fitting channel id. Two rows pair a known name
    // with the wrong id and one uses an unknown name; these must be refused.
    const struct {
        const char* name;
        uint32_t guid;
        bool used;
    } cases[] = {
        {"l_arm_ikpole", kBoneTranslation, true}, {"l_arm_ikpole", kBoneOrientation, false},
        {"l_arm_ikweight", kIKWeight, true},      {"l_hand_ikctr", kBoneTranslation, true},
        {"l_hand_ikrot", kBoneOrientation, true}, {"l_hand_ikrot2", kBoneOrientation, true},
        {"l_hand_contact", kIKContact, true},     {"l_hand_ikrot", kBoneTranslation, false},
        {"unknown", kBoneTranslation, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chain->UsesSharedChannel(ComputeHashID(c.name), c.guid), c.used) << c.name;
    }
    // Without a twist-vector bone the twist vector and a typeless target's translation are free.
    EXPECT_TRUE(chain->UsesTranslationSharedChannelWithoutIKTargetBone(ComputeHashID("l_arm_ikpole")));
    EXPECT_TRUE(chain->UsesTranslationSharedChannelWithoutIKTargetBone(ComputeHashID("l_hand_ikctr")));
    // Naming a bone ties the twist vector to it, so its channel no longer counts as free. Giving
    // the target a type does the same for the target's translation below.
    chain->SetTwistVectorBoneName("l_forearm");
    EXPECT_FALSE(chain->UsesTranslationSharedChannelWithoutIKTargetBone(ComputeHashID("l_arm_ikpole")));
    target->SetTargetType(cIIKTarget::kObjectNode);
    EXPECT_FALSE(chain->UsesTranslationSharedChannelWithoutIKTargetBone(ComputeHashID("l_hand_ikctr")));
    // The answer comes from the types of the chain's targets. The one target is now kObjectNode,
    // so that type is required and kOtherObject is not.
    EXPECT_TRUE(chain->DoesIKRequireTarget(cIIKTarget::kObjectNode));
    EXPECT_FALSE(chain->DoesIKRequireTarget(cIIKTarget::kOtherObject));
}

TEST_F(IKChains, AChainAndItsTargetsRoundTripThroughThePersistWriterAndReader) {
    cKJAutoRefCount<cIKChain> chain = NewChain();
    chain->SetName("l_arm");
    chain->SetBeginBoneName("l_upperarm");
    chain->SetEndBoneName("l_hand");
    chain->SetTwistVectorName("l_arm_ikpole");
    chain->SetTwistVectorBoneName("l_forearm");
    chain->SetIKWeightName("l_arm_ikweight");
    cKJAutoRefCount<cIIKStrategy> strategy(new cIKStrategy7DOF());
    chain->SetIKStrategy(strategy);
    cKJAutoRefCount<cIKTarget> first = NewTarget(cIIKTarget::kOtherObject, "r_hand", "l_hand_ikctr");
    first->SetRotationName("l_hand_ikrot");
    first->SetContactName("l_hand_contact");
    chain->AddIKTarget(first);
    // The handle made here is gone at the end of the statement, so the chain's own reference has
    // to keep this target alive until the record is written.
    chain->AddIKTarget(NewTarget(cIIKTarget::kNone, "", "l_elbow_ikctr"));

    // The chain of an animation target of an animation resource, as stored animations hold them.
    cKJAutoRefCount<cAnimResource> resource(new cAnimResource());
    // The same key is handed to FactoryRead below together with the record's bytes.
    resource->SetKey(cVXPersistResourceKey(cAnimResource::kCLSID, 0x1C0532FA, 0x1234, 0x5678));
    cKJAutoRefCount<cAnimTarget> animTarget = animtest::Target(1, "body");
    animTarget->AddIKChain(chain);
    resource->AddAnimTarget(animTarget);
    cKJAutoRefCount<cIAnimResource> reread = animtest::FactoryRead<cIAnimResource>(
        cAnimResource::kCLSID, resource->GetKey(), animtest::FactoryRecord(resource));
    // The assertions stop the test before a null pointer or a missing entry is used by the lines
    // that follow.
    ASSERT_NE(reread, nullptr);
    ASSERT_EQ(reread->NumAnimTargets(), 1u);
    ASSERT_EQ(reread->AnimTarget(0)->NumIKChains(), 1u);
    cIIKChain* back = reread->AnimTarget(0)->IKChain(0);
    ASSERT_NE(back, nullptr);
    // The chain read back must be a new object. If it were the one written, the comparisons below
    // would prove nothing about the record.
    EXPECT_NE(back, static_cast<cIIKChain*>(chain.operator->()));
    EXPECT_STREQ(back->Name(), "l_arm");
    // In the field order that WriteChainFields follows there is no string for a mirror name, so
    // the reader has to derive it again from the name.
    EXPECT_STREQ(back->NameMirror(), "r_arm");
    EXPECT_EQ(back->NameHashID(), ComputeHashID("l_arm"));
    EXPECT_EQ(back->BeginBoneHashID(), ComputeHashID("l_upperarm"));
    EXPECT_EQ(back->BeginBoneMirrorHashID(), ComputeHashID("r_upperarm"));
    EXPECT_EQ(back->EndBoneHashID(), ComputeHashID("l_hand"));
    EXPECT_STREQ(back->TwistVectorBoneName(), "l_forearm");
    EXPECT_EQ(back->TwistVectorMirrorBoneHashID(), ComputeHashID("r_forearm"));
    EXPECT_EQ(back->TwistVectorHashID(), ComputeHashID("l_arm_ikpole"));
    EXPECT_EQ(back->IKWeightHashID(), ComputeHashID("l_arm_ikweight"));
    // IKStrategy gives the common interface. Asking for the id of the 7DOF class shows that the
    // reader created that class, and solver gives back the reference that the query adds.
    cKJAutoRefCount<cIVXUnknown> solver;
    ASSERT_NE(back->IKStrategy(), nullptr);
    EXPECT_TRUE(back->IKStrategy()->QueryInterface(cIKStrategy7DOF::kIID, solver.AsPPVoidParam()));
    ASSERT_EQ(back->NumIKTargets(), 2u);
    const cIIKTarget* target = back->IKTarget(0);
    // The pointer back to the chain must name the chain that was read, not the one that was
    // written.
    EXPECT_EQ(target->IKChain(), back);
    EXPECT_EQ(target->TargetType(), cIIKTarget::kOtherObject);
    EXPECT_STREQ(target->BoneName(), "r_hand");
    EXPECT_STREQ(target->BoneNameMirror(), "l_hand");
    EXPECT_EQ(target->RotationHashID(), ComputeHashID("l_hand_ikrot"));
    EXPECT_EQ(target->ContactHashID(), ComputeHashID("l_hand_contact"));
    EXPECT_STREQ(back->IKTarget(1)->TranslationName(), "l_elbow_ikctr");
}

// The fields of a chain record as an older writer stored them, or cut short.
struct tChainBlock {
    uint32_t version = 8;
    // The number of targets the record claims. It is kept apart from the number of references
    // really written, so that a record can promise more than it holds.
    uint32_t count = 0;
    uint32_t targetsWritten = 0;
};

// Writes the fields one by one in the order in which cIKChain::ReadFrom takes them. The && chain
// stops at the first failed write, and the result tells whether the whole record was written.
bool WriteChainFields(cIVXPersistWriter* w, const tChainBlock& block) {
    bool ok = w->WriteTypeInfo({animtest::TypeName("cIKChain"), cIIKChain::kCLSID, block.version}) &&
              w->SWriteObject(nullptr) && w->SWriteString("l_leg") && w->SWriteString("l_thigh") &&
              w->SWriteString("l_foot") && w->SWriteString("l_leg_ikpole");
    // Version 8 added the twist-vector bone. Its name comes here and its two ids come after the
    // other ids, so an older record lacks fields in two places.
    if (block.version > 7) {
        ok = ok && w->SWriteString("l_calf");
    }
    // Small numbers stand where hash ids belong, so a test can tell an id taken from the record
    // from one computed from a name.
    ok = ok && w->SWriteString("") && w->SWriteUint32(11) && w->SWriteUint32(22) && w->SWriteUint32(33);
    if (block.version > 7) {
        ok = ok && w->SWriteUint32(44) && w->SWriteUint32(55);
    }
    ok = ok && w->SWriteUint32(0) && w->SWriteUint32(block.count);
    // Null references are enough here: each takes its place in the stream without needing a target
    // object.
    for (uint32_t i = 0; i < block.targetsWritten; ++i) {
        ok = ok && w->SWriteObjectRef(static_cast<cIVXPersistSerializableReferent*>(nullptr));
    }
    return ok;
}

TEST_F(IKChains, OlderAndCutShortChainRecords) {
    // Version 7: no twist-vector bone, the bone hash ids as stored; a stored reference to nothing is
    // skipped and the held target stays.
    {
        // Version 7, with a count of 1 and one reference written, so the record is complete for
        // its version.
        const tChainBlock block{7, 1, 1};
        const std::vector<uint8_t> bytes =
            animtest::WriteBlock([&](cIVXPersistWriter* w) { return WriteChainFields(w, block); });
        cKJAutoRefCount<cIKChain> chain = NewChain();
        cKJAutoRefCount<cIKTarget> held = NewTarget(cIIKTarget::kNone, "", "held");
        // The target is added before the read. The count of 1 checked below is this target plus
        // nothing from the null reference.
        chain->AddIKTarget(held);
        EXPECT_TRUE(animtest::ReadBlock(bytes, [&](cIVXPersistReader* r) { return chain->ReadFrom(r); }));
        EXPECT_STREQ(chain->TwistVectorBoneName(), "");
        EXPECT_EQ(chain->TwistVectorBoneHashID(), 0u);
        EXPECT_EQ(chain->TwistVectorMirrorBoneHashID(), 0u);
        // The record also names the bone l_thigh, yet the id is the stored 11 and not the hash of
        // that name.
        EXPECT_EQ(chain->BeginBoneHashID(), 11u);
        EXPECT_EQ(chain->EndBoneHashID(), 22u);
        EXPECT_EQ(chain->TwistVectorHashID(), 33u);
        ASSERT_EQ(chain->NumIKTargets(), 1u);
        EXPECT_EQ(chain->IKTarget(0), static_cast<cIIKTarget*>(held.operator->()));
        // Only the targets decide: one without type, none of type 1.
        EXPECT_FALSE(chain->DoesIKRequireTarget(cIIKTarget::kObjectNode));
        EXPECT_TRUE(chain->DoesIKRequireTarget(cIIKTarget::kNone));
    }
    // A count beyond what the stream holds fails the read and adds nothing.
    {
        // The record claims a million targets and holds one reference, so the reader runs out of
        // data inside the target list.
        const tChainBlock block{8, 1000000, 1};
        const std::vector<uint8_t> bytes =
            animtest::WriteBlock([&](cIVXPersistWriter* w) { return WriteChainFields(w, block); });
        cKJAutoRefCount<cIKChain> chain = NewChain();
        chain->AddIKTarget(NewTarget(cIIKTarget::kNone, "", "held"));
        // Starts as true, so that the check below also fails if the callback is never run. The
        // callback keeps the result of ReadFrom itself.
        bool read = true;
        animtest::ReadBlock(bytes, [&](cIVXPersistReader* r) {
            read = chain->ReadFrom(r);
            return read;
        });
        EXPECT_FALSE(read);
        EXPECT_EQ(chain->NumIKTargets(), 1u);
        // A failed read is not rolled back: fields that come before the target list have already
        // replaced the chain's own.
        EXPECT_STREQ(chain->TwistVectorBoneName(), "l_calf");
    }
}

TEST_F(IKChains, TargetsAndStrategiesRoundTripAndReportTheirTypes) {
    cKJAutoRefCount<cIKTarget> target = NewTarget(cIIKTarget::kObjectNode, "l_hand", "l_hand_ikctr");
    target->SetRotationName2("second");
    cKJAutoRefCount<cIIKTarget> back = RoundTrip<cIIKTarget>(target);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->TargetType(), cIIKTarget::kObjectNode);
    EXPECT_STREQ(back->BoneNameMirror(), "r_hand");
    EXPECT_EQ(back->RotationHashID2(), ComputeHashID("second"));
    // Type id and version are given as literals because they are part of a stored record's type
    // info; a changed value would no longer agree with records already written.
    EXPECT_EQ(target->TypeInfo().typeId, 0xEB2A8E03u);
    EXPECT_EQ(target->TypeInfo().version, 2u);

    const struct {
        cIIKStrategy* strategy;
        uint32_t clsid;
        uint32_t iid;
        const char* name;
    } strategies[] = {
        {new cIKStrategy7DOF(), 0x48EE7A41, 0x48EE7A3C, "cIKStrategy7DOF"},
        {new cIKStrategyLookAt(), 0x09F9E87E, 0x09F9E875, "cIKStrategyLookAt"},
    };
    for (const auto& s : strategies) {
        // The table holds bare pointers. This handle takes the object over for one round of the
        // loop and frees it at the end.
        cKJAutoRefCount<cIIKStrategy> held(s.strategy);
        cKJAutoRefCount<cIVXPersistSerializable2> persisted;
        ASSERT_TRUE(held->QueryInterface(cIVXPersistSerializable2::kIID, persisted.AsPPVoidParam()));
        EXPECT_STREQ(persisted->TypeInfo().name->ToChar(), s.name);
        EXPECT_EQ(persisted->TypeInfo().typeId, s.clsid);
        EXPECT_EQ(persisted->TypeInfo().version, 1u);
        cKJAutoRefCount<cIIKStrategy> reread = RoundTrip<cIIKStrategy>(persisted);
        ASSERT_NE(reread, nullptr) << s.name;
        // Both classes come back through the same interface, so the class's own id is needed to
        // tell which one the reader created.
        cKJAutoRefCount<cIVXUnknown> own;
        EXPECT_TRUE(reread->QueryInterface(s.iid, own.AsPPVoidParam())) << s.name;
    }
}

// A chain record and its two target records, laid out as a compact block holds them (little-endian, a
// zero byte after each hash), with a fifth name byte that is not 0 in the first target.
class cHandMadeBlock {
public:
    // The chain record takes 70 bytes and each target 43, so the targets start at 70 and 113 and
    // the block ends at 156. What is not set below stays 0, including the byte after each hash.
    cHandMadeBlock() : mBytes(70 + 2 * 43, 0) {
        uint8_t* chain = mBytes.data();
        // Matches the two target records that follow the chain.
        chain[10] = 2;
        for (uint32_t i = 0; i < 10; ++i) {
            const uint32_t offset = kChainHashes[i];
            // The low byte runs from 0x61 to 0x6A, so every field has its own value and a getter
            // reading a neighbouring field is noticed. No byte is 0, which gives the names their
            // length of 4.
            nKJByteOrder::StoreLittleEndian(0x41424361u + i, chain + offset);
        }
        for (uint32_t t = 0; t < 2; ++t) {
            uint8_t* target = Target(t);
            target[10] = 0;
            // The target type: 0 for the first target and 1 for the second, the two cases that the
            // translation query tells apart.
            target[12] = static_cast<uint8_t>(t);
            for (uint32_t i = 0; i < 6; ++i) {
                // A hash and its zero byte take five bytes, so the six hashes start at 13, 18 and
                // so on up to 38, and the last zero byte is byte 42, the end of the record. The
                // step of 16 keeps the values of the two targets apart.
                nKJByteOrder::StoreLittleEndian(0x61626341u + 16 * t + i, target + 13 + 5 * i);
            }
        }
        // Byte 17 follows the first hash, which fills bytes 13 to 16, and would otherwise be 0.
        Target(0)[17] = 'x';
    }

    // The offsets go up by five, except from 17 to 26: bytes 22 to 25 lie between the two groups
    // and hold no hash.
    static constexpr uint32_t kChainHashes[10] = {12, 17, 26, 31, 36, 41, 46, 51, 56, 61};

    uint8_t* Chain() { return mBytes.data(); }
    uint8_t* Target(uint32_t t) { return mBytes.data() + 70 + 43 * t; }

private:
    std::vector<uint8_t> mBytes;
};

TEST_F(IKChains, ConstProxiesReadTheirRecords) {
    // Declared before the proxies, which are given bare pointers into it, so that it is destroyed
    // after them.
    cHandMadeBlock block;
    cIKTargetConstProxy first(block.Target(0), nullptr);
    cIKTargetConstProxy second(block.Target(1), nullptr);
    cIKTargetConstProxy* targets[2] = {&first, &second};
    cKJAutoRefCount<cIIKStrategy> strategy(new cIKStrategyLookAt());
    cIKChainConstProxy chain(block.Chain(), nullptr, targets, strategy);

    // The getters are listed in the order of kChainHashes, because one index runs through both. A
    // new entry has to go at the same place in each.
    const uint32_t chainHashes[10] = {chain.NameHashID(),
                                      chain.NameMirrorHashID(),
                                      chain.BeginBoneHashID(),
                                      chain.BeginBoneMirrorHashID(),
                                      chain.EndBoneHashID(),
                                      chain.EndBoneMirrorHashID(),
                                      chain.TwistVectorHashID(),
                                      chain.TwistVectorBoneHashID(),
                                      chain.TwistVectorMirrorBoneHashID(),
                                      chain.IKWeightHashID()};
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(chainHashes[i], 0x41424361u + i) << "chain hash at " << cHandMadeBlock::kChainHashes[i];
    }
    const uint32_t targetHashes[6] = {second.BoneHashID(),        second.MirrorBoneHashID(),
                                      second.RotationHashID(),    second.RotationHashID2(),
                                      second.TranslationHashID(), second.ContactHashID()};
    for (uint32_t i = 0; i < 6; ++i) {
        // The hashes come from the second target, hence the added 16. Reading the first record by
        // mistake would give values that are 16 too low.
        EXPECT_EQ(targetHashes[i], 0x61626341u + 16 + i) << "target hash at " << 13 + 5 * i;
    }
    // Names are the hash bytes, ended within the proxy even where the stored fifth byte is not 0.
    EXPECT_EQ(std::strlen(first.BoneName()), 4u);
    EXPECT_EQ(std::memcmp(first.BoneName(), block.Target(0) + 13, 4), 0);
    EXPECT_EQ(std::strlen(chain.Name()), 4u);

    EXPECT_EQ(chain.NumIKTargets(), 2u);
    EXPECT_EQ(chain.IKTarget(1), static_cast<cIIKTarget*>(&second));
    EXPECT_EQ(chain.IKTarget(2), nullptr);
    EXPECT_EQ(chain.IndexOfIKTarget(&second), 1);
    EXPECT_EQ(chain.IKStrategy(), strategy.operator->());
    EXPECT_EQ(chain.AnimTarget(), nullptr);

    // Type 0 uses its translation without a bone, type 1 does not.
    EXPECT_TRUE(first.UsesTranslationSharedChannelWithoutIKTargetBone(first.TranslationHashID()));
    EXPECT_FALSE(second.UsesTranslationSharedChannelWithoutIKTargetBone(second.TranslationHashID()));
    EXPECT_TRUE(chain.UsesTranslationSharedChannelWithoutIKTargetBone(first.TranslationHashID()));
    EXPECT_TRUE(chain.DoesIKRequireTarget(cIIKTarget::kObjectNode));

    // Setters change nothing; releasing never destroys.
    chain.SetName("l_arm");
    chain.SetNameHashID(7);
    // Neither setter may reach the record: the id is still the value stored in the block.
    EXPECT_EQ(chain.NameHashID(), 0x41424361u);
    // Ten releases without an AddRef leave the count at 1. The proxies live on the stack, so a
    // release that deleted them would corrupt memory.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(chain.Release(), 1u);
        EXPECT_EQ(first.Release(), 1u);
    }
    EXPECT_EQ(chain.IKTarget(0)->BoneHashID(), 0x61626341u);

    void* out = nullptr;
    EXPECT_TRUE(chain.QueryInterface(cIIKChain::kIID, &out));
    EXPECT_TRUE(chain.QueryInterface(cIVXPersistSerializable2::kIID, &out));
    // The target proxy answers the referent interface and the chain proxy does not, although both
    // answer their own.
    EXPECT_FALSE(chain.QueryInterface(cIVXPersistSerializableReferent::kIID, &out));
    EXPECT_TRUE(first.QueryInterface(cIVXPersistSerializableReferent::kIID, &out));
    EXPECT_TRUE(first.QueryInterface(cIIKTarget::kIID, &out));
    EXPECT_STREQ(chain.TypeInfo().name->ToChar(), "cIKChainConstProxy");
    EXPECT_EQ(chain.TypeInfo().typeId, 0x7D55B13Eu);
    EXPECT_EQ(chain.TypeInfo().version, 8u);
    EXPECT_STREQ(first.TypeInfo().name->ToChar(), "cIKTargetConstProxy");
    // The proxy has its own type name but the same type id and version as cIKTarget in the
    // round-trip test.
    EXPECT_EQ(first.TypeInfo().typeId, 0xEB2A8E03u);
    EXPECT_EQ(first.TypeInfo().version, 2u);
}

} // namespace
