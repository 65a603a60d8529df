// The smooth camera's saved positions (the digit keys and their message) and the camera state stream, on
// its own and through the manager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "family/cameras/tests/QVCameraSmoothInputTestSupport.h"
#include "framework/tests/VXMessageTestSupport.h"

namespace {

using namespace nQVSmoothInputTest;
using vx::testing::ByteIStream;
using vx::testing::ByteOStream;
using vx::testing::Bytes;

// The saved-position slots are tested here through the digit keys, through direct calls and
// through the byte stream that stores them. The fixture listens for this message and logs it, so a
// test can count how many saves were announced. StateBytes writes streams by hand for each format
// version, and the byte stream helpers feed them to LoadFromStream or collect what SaveToStream
// writes. A load fills the slots one after another and moves the camera only once the whole stream
// has been read. Saving first refreshes slot 0 from the current camera, and loading places the
// camera from that slot.
constexpr uint32_t kPositionSaved = 0xED5059D3;

class QVCameraSmoothKivos1Stream : public cSmoothInputFixture {
protected:
    void SetUp() override {
        cSmoothInputFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the next line would run with a server that may not have been set up.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(mServer->AddNotification(mSaved, kPositionSaved));
    }
    void TearDown() override {
        // Has to come before the base TearDown, since the server belongs to the base fixture.
        mServer->RemoveNotification(mSaved, kPositionSaved);
        cSmoothInputFixture::TearDown();
    }
    // The target is registered for one message type only, so each log entry is one position-saved
    // message.
    size_t SavedMessages() const { return mLog.size(); }

    // Declared before the target that receives its address: members are built in this order and
    // destroyed in reverse, so the log outlives its user.
    vx::testing::DeliveryLog mLog;
    cKJAutoRefCount<vx::testing::cRecordingTarget2> mSaved{
        new vx::testing::cRecordingTarget2("saved", &mLog)};
};

// A stream in the camera's format, written value by value, little-endian.
struct StateBytes {
    // Each camera stream opens with 64 zero bytes; the version byte follows at offset 64.
    Bytes bytes = Bytes(64, 0);

    StateBytes& U8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    StateBytes& S32(int32_t v) {
        for (int i = 0; i < 4; ++i) {
            // The shift works on the unsigned value, lowest byte first: 7 becomes 07 00 00 00 and
            // -1 becomes FF FF FF FF.
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        }
        return *this;
    }
    StateBytes& F32(float v) {
        int32_t word = 0;
        // Copies the bit pattern instead of converting the number, so NaN and infinity can be
        // written too; 0.5 becomes 00 00 00 3F.
        std::memcpy(&word, &v, 4);
        return S32(word);
    }
    // One valid slot; version 4 adds the reserved words.
    StateBytes& Slot(int32_t level, float distance, int32_t heading, float pitch, float x, bool reserved,
                     int32_t r1 = 0, int32_t r2 = 0) {
        // The order is valid flag, level, a zero byte, distance, heading index, a zero byte,
        // heading angle, pitch blend and the three coordinates, 35 bytes in all. The two reserved
        // words of version 4 make it 43.
        U8(1).S32(level).U8(0).F32(distance).S32(heading).U8(0).F32(1.0f).F32(pitch).F32(x).F32(0).F32(0);
        if (reserved) {
            S32(r1).S32(r2);
        }
        return *this;
    }
};

// Spaces may separate bytes but not the two digits of one byte, and the digits must come in
// complete pairs because the pointer advances by two.
Bytes Hex(const char* text) {
    Bytes out;
    for (const char* p = text; *p != '\0';) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoul(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

TEST_F(QVCameraSmoothKivos1Stream, TheDigitKeysSaveAndRestorePositions) {
    tSmooth* controller = MakeSmooth();
    cQVCameraControllerManager* manager = Drive(controller);
    controller->SetCurrentZoomLevel(3);
    controller->SetCurrentDiscreteOrientation(5);
    controller->COILerp().SetTarget(cVector3f(1.0f, 2.0f, 3.0f));
    // The update and StopMotion settle the camera, so the heading read next is the one that goes
    // into the slot.
    controller->Update(0, nullptr);
    controller->StopMotion();
    const float heading = controller->CurrentHeading();

    // The slot is the key code minus 51: key 52, the digit 4, is slot 1, and key 57, the digit 9,
    // is slot 6.
    EXPECT_EQ(Send(manager, {Input::KeyDown(52, Input::kControl, 1)}), 1);
    EXPECT_TRUE(controller->SavedPosition(1).mValid);
    EXPECT_EQ(controller->SavedPosition(1).mZoomLevel, 3);
    EXPECT_EQ(SavedMessages(), 1u) << "one position-saved message, at once";

    // The camera goes to a different level, heading and position, so that each restored value
    // differs from what it replaces.
    controller->SetCurrentZoomLevel(0);
    controller->SetCurrentDiscreteOrientation(0);
    controller->COILerp().SetTarget(cVector3f(0.0f));
    controller->Update(0, nullptr);
    controller->StopMotion();
    const float elsewhere = controller->CurrentHeading();

    EXPECT_EQ(Send(manager, {Input::KeyDown(52, 0, 1)}), 1);
    EXPECT_EQ(controller->ZoomLevel(), 3u);
    EXPECT_EQ(controller->OrientationIndex(), 5u);
    EXPECT_EQ(controller->DesiredSubject(), cVector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(controller->CurrentSubject(), cVector3f(0.0f)) << "4 glides";
    EXPECT_EQ(controller->CurrentHeading(), elsewhere);

    // The first StopMotion completes the glide to the saved position. The camera is then put back
    // at the origin, so that the jump of the immediate restore can be seen.
    controller->StopMotion();
    controller->COILerp().SetTarget(cVector3f(0.0f));
    controller->StopMotion();
    EXPECT_EQ(Send(manager, {Input::KeyDown(52, Input::kShift, 1)}), 1);
    EXPECT_EQ(controller->CurrentSubject(), cVector3f(1.0f, 2.0f, 3.0f)) << "Shift+4 is there at once";
    EXPECT_EQ(controller->CurrentHeading(), heading);
    // Restoring sends no message; the count is still that of the single save.
    EXPECT_EQ(SavedMessages(), 1u);

    // Slots outside 0 to 6 do nothing and send nothing; an invalid slot restores nothing.
    controller->SaveCameraPosition(7);
    controller->SaveCameraPosition(-1);
    EXPECT_TRUE(controller->HandleRequest(nVXEvent::nAttributes::kSavePosition.id, 0,
                                          nVXEvent::cScalarEventUint32(50)));
    EXPECT_EQ(SavedMessages(), 1u);
    const cVector3f target = controller->DesiredSubject();
    // The saved level is 3, so an unwanted restore would change this 2. Slots 2 and 6 are empty, 7
    // and -1 are out of range.
    controller->SetCurrentZoomLevel(2);
    for (int32_t slot : {2, 6, 7, -1}) {
        controller->RestoreCameraPosition(slot);
    }
    EXPECT_EQ(Send(manager, {Input::KeyDown(57, 0, 1)}), 1) << "9 is bound, its slot is empty";
    EXPECT_EQ(controller->ZoomLevel(), 2u);
    EXPECT_EQ(controller->DesiredSubject(), target);
}

TEST_F(QVCameraSmoothKivos1Stream, SavingAfterInitWritesTheCurrentCameraInSlotZero) {
    tSmooth* controller = MakeSmooth();
    ByteOStream stream;
    EXPECT_TRUE(controller->SaveToStream(stream));
    Bytes expected(64, 0);
    // After the 64 zeros come version 4 and a count of 7. Slot 0 is valid with level 0, distance
    // 0, heading index 0, the angle pi/4 (DB0F493F), pitch blend 0.5, the origin, and -1 in both
    // reserved words. The six empty slots take one zero byte each. The total is 64 + 2 + 43 + 6 =
    // 115 bytes.
    const Bytes tail = Hex("04 07 01 00000000 00 00000000 00000000 00 DB0F493F 0000003F 00000000 00000000 "
                           "00000000 FFFFFFFF FFFFFFFF 00 00 00 00 00 00");
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(stream.mBytes.size(), 115u);
    EXPECT_EQ(stream.mBytes, expected);
    EXPECT_EQ(SavedMessages(), 1u) << "saving refreshes slot 0 and says so";

    Drive(controller);
    ByteOStream managed;
    EXPECT_TRUE(mManagers.back()->SaveToStream(managed));
    // The manager puts six bytes in front of the camera's own: the last five are the length 4 and
    // the letters of "Live".
    Bytes withName = Hex("01 04 4C697665");
    withName.insert(withName.end(), expected.begin(), expected.end());
    EXPECT_EQ(managed.mBytes, withName);
}

// Refuses every write after the first `accepted` bytes.
class ShortOStream : public ByteOStream {
public:
    explicit ShortOStream(size_t accepted) : mAccepted(accepted) {}
    bool SetVoid(const void* bytes, uint32_t count) override {
        // A write that would cross the limit is refused whole, so no part of it is stored.
        if (mBytes.size() + count > mAccepted) {
            return false;
        }
        return ByteOStream::SetVoid(bytes, count);
    }
    size_t mAccepted;
};

TEST_F(QVCameraSmoothKivos1Stream, AStreamThatRefusesAWriteIsReported) {
    tSmooth* controller = MakeSmooth();
    // The limits fail at different places: the first write, the version byte, the start of slot 0,
    // the middle of slot 0 (which ends at 109), and the flag of the last slot.
    for (size_t accepted : {0u, 64u, 66u, 100u, 114u}) {
        SCOPED_TRACE(accepted);
        ShortOStream stream(accepted);
        EXPECT_FALSE(controller->SaveToStream(stream));
    }
    ShortOStream whole(115);
    EXPECT_TRUE(controller->SaveToStream(whole));
}

TEST_F(QVCameraSmoothKivos1Stream, VersionFourRoundTripsAndTheCameraZoomsInFromAfar) {
    tSmooth* source = MakeSmooth("source");
    source->SetCurrentZoomLevel(3);
    source->SetCurrentDiscreteOrientation(6);
    source->COILerp().SetTarget(cVector3f(4.0f, 5.0f, 6.0f));
    source->Update(0, nullptr);
    source->StopMotion();
    source->SaveCameraPosition(2);
    // The altered copy goes back through SetSavedCamera and turns up in slot 0 after loading,
    // while slot 2 keeps its -1. The refresh of slot 0 during saving must leave the reserved words
    // alone.
    tSavedCameraPosition reserved = source->SavedPosition(2);
    reserved.mReserved1 = 11;
    reserved.mReserved2 = -22;
    source->SetSavedCamera(reserved);
    ByteOStream out;
    ASSERT_TRUE(source->SaveToStream(out));

    tSmooth* controller = MakeSmooth();
    ByteIStream in(out.mBytes);
    EXPECT_TRUE(controller->LoadFromStream(in));
    // The whole stream is consumed; whatever follows it in a larger stream starts at the right
    // byte.
    EXPECT_EQ(in.mPosition, in.mBytes.size());
    EXPECT_TRUE(controller->SavedPosition(2).mValid);
    EXPECT_EQ(controller->SavedPosition(0).mReserved1, 11);
    EXPECT_EQ(controller->SavedPosition(0).mReserved2, -22);
    EXPECT_EQ(controller->SavedPosition(2).mReserved1, -1);
    EXPECT_FALSE(controller->SavedPosition(3).mValid);
    EXPECT_EQ(controller->ZoomLevel(), 3u);
    EXPECT_EQ(controller->OrientationIndex(), 6u);
    // Position and heading are there at once after a load; only the distance glides, from 56 to
    // level 3's 15.
    EXPECT_EQ(controller->CurrentSubject(), cVector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(controller->CurrentHeading(), source->CurrentHeading());
    EXPECT_EQ(controller->CurrentDistance(), 56.0f) << "the camera starts at the farthest level";
    EXPECT_EQ(controller->DistanceLerp().Target(), 15.0f);
    // One tick of 50 ms has to move the camera without finishing the glide, so the distance lies
    // strictly between its two ends.
    controller->Update(50, nullptr);
    EXPECT_LT(controller->CurrentDistance(), 56.0f);
    EXPECT_GT(controller->CurrentDistance(), 15.0f);

    // A new viewer does not re-frame the scene the loaded camera looks at.
    vx::testing::CameraScene scene;
    scene.AddBox(nVXCompGeom::cPoint(-1, -1, -1), nVXCompGeom::cPoint(1, 1, 1), cVector3f(30.0f, 0.0f, 0.0f));
    scene.viewer->SetNumberOfViews(1);
    controller->OnUpdateTargetSet(scene.viewer);
    EXPECT_EQ(controller->DesiredSubject(), cVector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(controller->ZoomLevel(), 3u);
    // One that was not loaded does.
    tSmooth* fresh = MakeSmooth("fresh");
    // The same viewer makes an unloaded camera look at the middle of the box, which lies at x =
    // 30.
    fresh->OnUpdateTargetSet(scene.viewer);
    EXPECT_NEAR(fresh->DesiredSubject()[0], 30.0f, 1e-4f);
}

TEST_F(QVCameraSmoothKivos1Stream, LoadingMakesSlotsConsistentWithTheTables) {
    struct Case {
        const char* name;
        StateBytes stream;
        int32_t level;
        float distance;
        int32_t heading;
        float pitch;
        int32_t reserved1;
    };
    // Levels are held to 0 to 4, distances to 10 to 56, and headings wrap modulo eight. A distance
    // that differs from its level's is kept as long as it is in range: level 2 stands for 20, yet
    // the stored 30 stays.
    const Case cases[] = {
        {"version 3 slots get reserved words -1", StateBytes().U8(3).U8(1).Slot(2, 30, 3, 0.25f, 1, false), 2,
         30, 3, 0.25f, -1},
        {"version 4 reads them", StateBytes().U8(4).U8(1).Slot(2, 30, 3, 0.25f, 1, true, 7, 8), 2, 30, 3,
         0.25f, 7},
        {"level 9 of five loads as 4", StateBytes().U8(4).U8(1).Slot(9, 30, 3, 0.25f, 1, true), 4, 30, 3,
         0.25f, 0},
        {"a negative level loads as 0", StateBytes().U8(4).U8(1).Slot(-3, 30, 3, 0.25f, 1, true), 0, 30, 3,
         0.25f, 0},
        {"distance 100 loads as 56", StateBytes().U8(4).U8(1).Slot(1, 100, 3, 0.25f, 1, true), 1, 56, 3,
         0.25f, 0},
        {"distance 2 loads as 10", StateBytes().U8(4).U8(1).Slot(1, 2, 3, 0.25f, 1, true), 1, 10, 3, 0.25f,
         0},
        {"heading 9 of eight wraps to 1", StateBytes().U8(4).U8(1).Slot(1, 20, 9, 0.25f, 1, true), 1, 20, 1,
         0.25f, 0},
        {"heading -1 wraps to 7", StateBytes().U8(4).U8(1).Slot(1, 20, -1, 0.25f, 1, true), 1, 20, 7, 0.25f,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tSmooth* controller = MakeSmooth();
        ByteIStream in(c.stream.bytes);
        EXPECT_TRUE(controller->LoadFromStream(in));
        const tSavedCameraPosition& slot = controller->SavedPosition(0);
        EXPECT_TRUE(slot.mValid);
        EXPECT_EQ(slot.mZoomLevel, c.level);
        EXPECT_EQ(slot.mDistance, c.distance);
        EXPECT_EQ(slot.mOrientationIndex, c.heading);
        EXPECT_EQ(slot.mPitchBlend, c.pitch);
        EXPECT_EQ(slot.mReserved1, c.reserved1);
        // The clip planes and the field of view are not part of the stream; the loaded slot gets
        // them from the camera's own settings.
        EXPECT_EQ(slot.mNearClip, 1.0f);
        EXPECT_EQ(slot.mFarClip, 100.0f);
        EXPECT_EQ(slot.mFOV, 0.56199604f) << "the first level's field of view";
        EXPECT_EQ(controller->ZoomLevel(), static_cast<uint32_t>(c.level));
        EXPECT_EQ(controller->DistanceLerp().Target(), c.distance);
        EXPECT_EQ(controller->PitchBlend(), c.pitch);
        EXPECT_EQ(controller->CurrentSubject(), cVector3f(1.0f, 0.0f, 0.0f));
        EXPECT_TRUE(controller->LoadedFromStream());
    }
    // With clip lists and no fields of view the slot takes the first clips and 60 degrees.
    tSmooth* controller = MakeSmooth();
    controller->SetClipPlanes({2.0f, 3.0f}, {200.0f, 300.0f});
    // The new table runs from 50 to 25, so the stored distance of 30 is still inside it and is not
    // changed. 1.0471975 is 60 degrees in radians.
    controller->SetZoomLevels({50.0f, 25.0f}, {});
    ByteIStream in(StateBytes().U8(4).U8(1).Slot(1, 30, 0, 0.5f, 0, true).bytes);
    EXPECT_TRUE(controller->LoadFromStream(in));
    EXPECT_EQ(controller->SavedPosition(0).mNearClip, 2.0f);
    EXPECT_EQ(controller->SavedPosition(0).mFarClip, 200.0f);
    EXPECT_EQ(controller->SavedPosition(0).mFOV, 1.0471975f);
}

TEST_F(QVCameraSmoothKivos1Stream, NineSlotsReadSevenAndLeaveTheRestUnread) {
    tSmooth* controller = MakeSmooth();
    StateBytes stream;
    stream.U8(4).U8(9);
    for (int slot = 0; slot < 9; ++slot) {
        // Heading and position follow the slot number, so a slot read at the wrong offset would
        // show. The remainder keeps the level within the five that exist.
        stream.Slot(slot % 5, 20, slot, 0.5f, static_cast<float>(slot), true);
    }
    // 64 zero bytes, version and count, then seven slots of 43 bytes each: 367.
    const size_t sevenSlots = 64 + 2 + 7 * 43;
    ByteIStream in(stream.bytes);
    EXPECT_TRUE(controller->LoadFromStream(in));
    EXPECT_EQ(in.mPosition, sevenSlots);
    EXPECT_EQ(controller->SavedPosition(6).mOrientationIndex, 6);
    EXPECT_EQ(controller->SavedPosition(6).mCOI, cVector3f(6.0f, 0.0f, 0.0f));

    // A count below seven keeps the later slots; an invalid flag empties the slot.
    controller->SaveCameraPosition(5);
    // An empty slot is just its zero flag, with none of the other fields after it.
    ByteIStream two(StateBytes().U8(4).U8(2).Slot(1, 20, 0, 0.5f, 0, true).U8(0).bytes);
    EXPECT_TRUE(controller->LoadFromStream(two));
    EXPECT_FALSE(controller->SavedPosition(1).mValid);
    EXPECT_TRUE(controller->SavedPosition(5).mValid);
    EXPECT_EQ(controller->SavedPosition(6).mOrientationIndex, 6);
}

TEST_F(QVCameraSmoothKivos1Stream, OlderVersionsSetTheCameraAndInvalidateEverySlot) {
    tSmooth* controller = MakeSmooth();
    // Gives the load a valid slot to clear. The pitch blend below is likewise moved off its
    // initial 0.5, so that a reset would show.
    controller->SaveCameraPosition(3);
    controller->PitchBlendLerp().SetTarget(0.75f);
    controller->StopMotion();
    // Version 1 has no count and no slots, only level, heading index and position. Heading 10
    // wraps to 10 - 8 = 2.
    ByteIStream one(StateBytes().U8(1).S32(3).S32(10).F32(1).F32(2).F32(3).bytes);
    EXPECT_TRUE(controller->LoadFromStream(one));
    EXPECT_EQ(one.mPosition, one.mBytes.size());
    EXPECT_EQ(controller->ZoomLevel(), 3u);
    EXPECT_EQ(controller->OrientationIndex(), 2u) << "heading 10 of eight";
    EXPECT_EQ(controller->CurrentHeading(), controller->Orientations()[2]);
    EXPECT_EQ(controller->CurrentSubject(), cVector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(controller->DesiredSubject(), cVector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(controller->CurrentDistance(), 56.0f);
    EXPECT_EQ(controller->PitchBlend(), 0.75f) << "version 1 has no pitch blend";
    for (uint32_t slot = 0; slot < tSmooth::kSavedPositionCount; ++slot) {
        EXPECT_FALSE(controller->SavedPosition(slot).mValid) << slot;
    }
    EXPECT_TRUE(controller->LoadedFromStream());

    // Version 2 adds the pitch blend at the end; 1.7 is limited to 1.
    ByteIStream two(StateBytes().U8(2).S32(0).S32(0).F32(0).F32(0).F32(0).F32(1.7f).bytes);
    EXPECT_TRUE(controller->LoadFromStream(two));
    EXPECT_EQ(controller->PitchBlend(), 1.0f);
    EXPECT_EQ(controller->PitchBlendLerp().Target(), 1.0f);
}

TEST_F(QVCameraSmoothKivos1Stream, TruncatedOrNonFiniteStreamsLeaveTheRemainingSlotsAndAnswerFalse) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    StateBytes good;
    // The count promises three slots but only two are written. The cases below copy this stream
    // and add a damaged third slot, so the failure comes after two slots that read well.
    good.U8(4).U8(3).Slot(1, 20, 1, 0.5f, 1, true).Slot(2, 20, 2, 0.5f, 2, true);
    struct Case {
        const char* name;
        Bytes bytes;
        // Tells whether slot 0 was read completely before the failure and so holds the stream's
        // level 1 instead of the fresh camera's 0.
        bool firstStored;
    };
    std::vector<Case> cases = {
        {"empty", {}, false},
        {"no version", Bytes(64, 0), false},
        {"no count", StateBytes().U8(4).bytes, false},
        {"the first slot cut short", StateBytes().U8(4).U8(3).U8(1).S32(1).bytes, false},
        {"the third slot missing", good.bytes, true},
        {"the third slot without reserved words", StateBytes(good).Slot(3, 20, 3, 0.5f, 3, false).bytes,
         true},
        {"a NaN distance", StateBytes(good).Slot(3, nan, 3, 0.5f, 3, true).bytes, true},
        {"an infinite heading",
         StateBytes()
             .U8(4)
             .U8(1)
             .U8(1)
             .S32(0)
             .U8(0)
             .F32(20)
             .S32(0)
             .U8(0)
             .F32(inf)
             .F32(0.5f)
             .F32(0)
             .F32(0)
             .F32(0)
             .S32(0)
             .S32(0)
             .bytes,
         false},
        {"a NaN pitch blend", StateBytes(good).Slot(3, 20, 3, nan, 3, true).bytes, true},
        {"an infinite COI", StateBytes(good).Slot(3, 20, 3, 0.5f, -inf, true).bytes, true},
        {"version 1 cut short", StateBytes().U8(1).S32(1).S32(1).F32(1).bytes, false},
        {"version 2 without its pitch", StateBytes().U8(2).S32(1).S32(1).F32(1).F32(1).F32(1).bytes, false},
        {"version 1 with a NaN COI", StateBytes().U8(1).S32(1).S32(1).F32(nan).F32(1).F32(1).bytes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tSmooth* controller = MakeSmooth();
        // Makes the slots valid beforehand, so that one wrongly cleared or overwritten by the
        // failing load can be noticed.
        for (int32_t slot : {0, 1, 2, 5}) {
            controller->SaveCameraPosition(slot);
        }
        const tSavedCameraPosition before = controller->SavedPosition(2);
        ByteIStream in(c.bytes);
        EXPECT_FALSE(controller->LoadFromStream(in));
        // Slots are stored as they are read, and a later failure does not undo the earlier ones.
        EXPECT_EQ(controller->SavedPosition(0).mZoomLevel, c.firstStored ? 1 : 0);
        EXPECT_EQ(controller->SavedPosition(2).mCOI, before.mCOI) << "the failing slot is left as it was";
        EXPECT_TRUE(controller->SavedPosition(5).mValid);
        // Unlike the slots, the camera itself is set only after a complete read, so it stays at
        // level 0 and does not count as loaded.
        EXPECT_EQ(controller->ZoomLevel(), 0u) << "no camera moves";
        EXPECT_EQ(controller->CurrentDistance(), 0.0f);
        EXPECT_FALSE(controller->LoadedFromStream());
    }
    // The manager passes the answer on.
    tSmooth* live = MakeSmooth();
    Drive(live);
    Bytes managed = Hex("01 04 4C697665");
    managed.insert(managed.end(), good.bytes.begin(), good.bytes.end());
    ByteIStream in(managed);
    EXPECT_FALSE(mManagers.back()->LoadFromStream(in));
    // Index 6 + 65 is the count: six bytes from the manager, 64 zeros, then the version byte.
    // Changing 3 to 2 makes it match the two slots present, and the same bytes now load.
    managed[6 + 65] = 2;
    ByteIStream whole(managed);
    EXPECT_TRUE(mManagers.back()->LoadFromStream(whole));
    EXPECT_EQ(live->ZoomLevel(), 1u);
}

} // namespace
