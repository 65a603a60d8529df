// The program-constant controller over a recording device state whose register files are real arrays:
// ranges and their validation against the device's register counts, the binding rules and their
// messages, the per-draw locking order, gaps, booleans, integer truncation, hashing and equality.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/VXSGShaderProgramConstants.h"
#include "scenegraph/materials/tests/VXSGControllerTestSupport.h"
#include "scenegraph/materials/tests/VXSGMaterialsTestSupport.h"
#include "testing/VXChildProcess.h"
#include "testing/VXFakeFrameWork.h"

using namespace nVXSceneGraph;
using namespace nVXSGControllerTest;

namespace {

using B = cIApplyShaderProgramConstants;
using tBinding = B::cRegisterBindingDefinition;
using tCall = cRecordingDeviceState::tConstantCall;

// Starts from a zeroed record, so the immediate data is 0 unless a test fills it. The attribute
// offset is set to -1, which the material-attribute rule refuses as no offset; a test of that kind
// has to overwrite it, as the lambda in BindingRules does.
tBinding Binding(uint8_t kind, uint8_t file, uint32_t base, uint32_t count) {
    tBinding b{};
    b.bindingID = kind;
    b.registerFile = file;
    b.dataDimension = 0;
    b.startChannel = 0;
    b.baseRegister = base;
    b.constantCount = count;
    b.attributeDataOffset = -1;
    return b;
}

// One register with x, y, z and w in data[0] to data[3]. A float or integer register takes all
// four; the boolean tests expect a single value per register, decided by x.
tBinding Immediate(uint8_t file, uint32_t base, float x, float y = 0, float z = 0, float w = 0) {
    tBinding b = Binding(B::kImmediateData, file, base, 1);
    b.data[0] = x;
    b.data[1] = y;
    b.data[2] = z;
    b.data[3] = w;
    return b;
}

// The list order is part of the result: HashAndEqualityFollowTheRecordsInOrder expects the same
// bindings in another order to make an unequal controller. The register ranges are already widened
// here, before a device is involved.
cKJAutoRefCount<cApplyShaderProgramConstants> Controller(std::initializer_list<tBinding> bindings) {
    cKJAutoRefCount<cApplyShaderProgramConstants> controller(new cApplyShaderProgramConstants());
    for (const tBinding& b : bindings) {
        controller->AddShaderProgramConstantBinding(b);
    }
    return controller;
}

// A device whose register counts are large enough for every binding of the tests.
void RoomyCaps(cRecordingDevice& device) {
    // Capabilities 16 to 24 are the nine register limits that RangeLimitsPerFile names. With 256
    // in each, the longest valid case of BindingRules, 200 pose registers, still fits, so a
    // refusal there comes from the binding rule and not from the range check.
    for (uint32_t cap = 16; cap <= 24; ++cap) {
        device.deviceEnum.intCaps[cap] = 256;
    }
}

cRenderContext Context(cRecordingDevice& device) {
    cRenderContext context;
    context.device = &device;
    context.deviceState = &device.state;
    return context;
}

using cLogFramework = nVXSGMaterialsTest::cLogKeepingFramework<vx::testing::FakeFrameWork>;

// Runs `body` in a child whose framework keeps the log; `messages` gives the validation lines so far.
void WithLog(const std::function<void(const std::function<std::vector<std::string>()>& messages)>& body) {
    // A gtest failure recorded in the child does not reach the parent's test result by itself, so
    // the child turns it into exit status 1 and the parent expects 0.
    const int status = vx::testing::RunInChild([&] {
        {
            // The inner block ends the framework's life before HasFailure is read, so a failure
            // raised while it shuts down still counts.
            cLogFramework framework;
            body([&] {
                const std::string log = framework.LogText();
                std::vector<std::string> found;
                size_t at = 0;
                // Each hit runs from the three dots to the end of its line, which drops the prefix
                // in front: "f(1): ...failed -- x" gives "...failed -- x" with its newline. The
                // search goes on behind that newline, so a second "..." in the same line starts no
                // new entry.
                while ((at = log.find("...", at)) != std::string::npos) {
                    const size_t end = log.find('\n', at);
                    // The + 1 keeps the newline, which the expected messages contain. A last line
                    // without one is taken to the end of the log; the next statement then moves to
                    // log.size(), where find returns npos and the loop ends.
                    found.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at + 1));
                    at = end == std::string::npos ? log.size() : end + 1;
                }
                return found;
            });
        }
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "the child process's failures are listed above";
}

TEST(VXSGShaderProgramConstants, FactoryRowAndEmptyController) {
    EXPECT_EQ(VXCOM_nVXSceneGraph_cApplyShaderProgramConstantsCLSID(), 0xAA60FFF1u);
    cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXSceneGraph_CreatecApplyShaderProgramConstants());
    cKJAutoRefCount<cIApplyShaderProgramConstants> constants;
    ASSERT_TRUE(made->QueryInterface(0x8A60FFEB, constants.AsPPVoidParam()));
    bool found = false;
    for (const tClassEntry& entry : MaterialsClasses()) {
        found = found || (entry.clsid == 0xAA60FFF1 && entry.row == 55 &&
                          entry.create == VXCOM_nVXSceneGraph_CreatecApplyShaderProgramConstants);
    }
    EXPECT_TRUE(found);

    cRecordingDevice device;
    auto empty = Controller({});
    auto other = Controller({});
    EXPECT_EQ(empty->DynamicStateFlags(), 0u);
    ASSERT_TRUE(empty->InitDeviceResourcesAndValidate(device.AsIDeviceEnum(), {}, true, false));
    ASSERT_TRUE(other->InitDeviceResourcesAndValidate(device.AsIDeviceEnum(), {}, true, false));
    // The base mixes the configuration hash 0 with the interface id.
    const uint32_t withStateZero = nVXNumerics::Hash32(
        uint64_t{nVXNumerics::Hash32(uint32_t{0x8A60FFEB})} << 32 | nVXNumerics::Hash32(uint32_t{0}));
    EXPECT_EQ(empty->Hash(), withStateZero);
    EXPECT_TRUE(empty->IsEqualTo(other));
    empty->ApplyDynamicState(Context(device), {});
    EXPECT_TRUE(device.state.constantCalls.empty());
}

TEST(VXSGShaderProgramConstants, RangesWidenWithTheirBindings) {
    auto c = Controller({Binding(B::kImmediateData, B::kPixelFloat, 6, 1), Binding(B::kGeomToClip, B::kPixelFloat, 1, 4),
                         Binding(B::kImmediateData, B::kVertexBoolean, 3, 1)});
    // A range is half open, from the smallest base to the largest base plus count. Bindings at 6
    // for 1 and at 1 for 4 give min(6, 1) = 1 and max(7, 5) = 7, so register 5 lies inside
    // although no binding writes it.
    EXPECT_EQ(c->RangeFirst(B::kPixelFloat), 1u);
    EXPECT_EQ(c->RangeEnd(B::kPixelFloat), 7u);
    EXPECT_EQ(c->RangeFirst(B::kVertexBoolean), 3u);
    EXPECT_EQ(c->RangeEnd(B::kVertexBoolean), 4u);
    // An unused file starts at 0x7FFFFFFF and ends at 0, so its first binding can replace both by
    // plain minimum and maximum, and an end below the first register marks the file as empty.
    EXPECT_EQ(c->RangeFirst(B::kVertexFloat), 0x7FFFFFFFu);
    EXPECT_EQ(c->RangeEnd(B::kVertexFloat), 0u);
    EXPECT_EQ(c->DynamicStateFlags(), 1u);
    EXPECT_EQ(c->Bindings().size(), 3u);
}

// Lowers one register count at a time to 12 and tries both sides of it. The vertex files have
// separate counts for hardware and software vertex processing, chosen by the third argument of the
// validation; the pixel files use one count for both, so their rows name it twice.
TEST(VXSGShaderProgramConstants, RangeLimitsPerFile) {
    struct {
        uint8_t file;
        uint32_t hardwareCap;
        uint32_t softwareCap;
        const char* message;
    } const files[] = {
        {B::kVertexFloat, 16, 17, "...failed -- too many float vertex program constants bound\n"},
        {B::kVertexInteger, 18, 19, "...failed -- too many integer vertex program constants bound\n"},
        {B::kVertexBoolean, 20, 21, "...failed -- too many boolean vertex program constants bound\n"},
        {B::kPixelFloat, 22, 22, "...failed -- too many float pixel program constants bound\n"},
        {B::kPixelInteger, 23, 23, "...failed -- too many integer pixel program constants bound\n"},
        {B::kPixelBoolean, 24, 24, "...failed -- too many boolean pixel program constants bound\n"},
    };
    WithLog([&](const auto& messages) {
        for (const auto& f : files) {
            for (const bool hardware : {true, false}) {
                SCOPED_TRACE(testing::Message() << "file " << int{f.file} << (hardware ? " hardware" : " software"));
                cRecordingDevice device;
                RoomyCaps(device);
                const uint32_t cap = hardware ? f.hardwareCap : f.softwareCap;
                // Register 11 with a count of 1 ends at 12 and passes; register 12 ends at 13 and
                // fails. The limit is compared with the end of the range, not with the number of
                // registers bound, which is 1 in both.
                device.deviceEnum.intCaps[cap] = 12;
                // Ends exactly at the limit: passes.
                auto atLimit = Controller({Binding(B::kImmediateData, f.file, 11, 1)});
                EXPECT_TRUE(atLimit->InitDeviceResourcesAndValidate(device.AsIDeviceEnum(), {}, hardware, true));
                // One register more fails with this file's message only, although the pixel boolean range
                // (checked last) is too long as well.
                device.deviceEnum.intCaps[24] = f.file == B::kPixelBoolean ? 12 : 1;
                const size_t before = messages().size();
                // For the other five files the second binding, ending at 31, breaks a limit of 1
                // too, and the single expected line shows that checking stops at the first
                // failure. For the pixel boolean file both bindings join into one range from 12 to
                // 31 against its limit of 12.
                auto over = Controller({Binding(B::kImmediateData, f.file, 12, 1),
                                        Binding(B::kImmediateData, B::kPixelBoolean, 30, 1)});
                EXPECT_FALSE(over->InitDeviceResourcesAndValidate(device.AsIDeviceEnum(), {}, hardware, true));
                const std::vector<std::string> now = messages();
                ASSERT_EQ(now.size(), before + 1);
                EXPECT_EQ(now.back(), f.message);
            }
        }
        // Silent without reporting.
        cRecordingDevice device;
        const size_t before = messages().size();
        EXPECT_FALSE(Controller({Binding(B::kImmediateData, B::kVertexFloat, 0, 1)})
                         ->InitDeviceResourcesAndValidate(device.AsIDeviceEnum(), {}, true, false));
        EXPECT_EQ(messages().size(), before);
    });
}

// A base and a count whose sum passes 2^32 - 1 would wrap to a small end inside the limits.
TEST(VXSGShaderProgramConstants, RangePastTheLastRegisterNumberFails) {
    WithLog([](const auto& messages) {
        cRecordingDevice device;
        RoomyCaps(device);
        // With the largest 32-bit limit, only an overflow of the end can refuse the range:
        // 0xFFFFFFF0 + 0x20 is 0x100000010, which in 32 bits becomes 0x10. The second controller's
        // 0xFFFFFFF0 + 0x0F is 0xFFFFFFFF, equal to the limit, and passes.
        device.deviceEnum.intCaps[23] = 0xFFFFFFFF;
        auto c = Controller({Binding(B::kAllStandardLightColors, B::kPixelInteger, 0xFFFFFFF0u, 0x20)});
        EXPECT_FALSE(c->InitDeviceResourcesAndValidate(device.AsIDeviceEnum(), {}, true, true));
        EXPECT_EQ(messages(), std::vector<std::string>{"...failed -- too many integer pixel program constants bound\n"});
        // Ending exactly at 2^32 - 1 is a range like any other.
        auto fits = Controller({Binding(B::kAllStandardLightColors, B::kPixelInteger, 0xFFFFFFF0u, 0x0F)});
        EXPECT_TRUE(fits->InitDeviceResourcesAndValidate(device.AsIDeviceEnum(), {}, true, true));
    });
}

TEST(VXSGShaderProgramConstants, BindingRules) {
    struct tCase {
        const char* name;
        tBinding binding;
        const char* message;  // null: passes
    };
    // Start channel and dimension may add up to 4: 0 + 4 passes, 2 + 3 = 5 is refused. The case
    // without an offset uses 2 and 3 as well, yet expects the offset message, so the offset is
    // checked before the channels.
    const auto attribute = [](uint8_t start, uint8_t dimension, int32_t offset, uint32_t count = 1) {
        tBinding b = Binding(B::kMaterialAttribute, B::kVertexFloat, 0, count);
        b.startChannel = start;
        b.dataDimension = dimension;
        b.attributeDataOffset = offset;
        return b;
    };
    constexpr const char* kTooMany = "...failed -- too many constants for source data\n";
    constexpr const char* kOne = "...failed -- constant count must be 1\n";
    // An affine transform fills 3 registers and a full matrix 4, so 4 and 5 are the first counts
    // refused for them. A kind without a rule is bound by the register range alone, as the 200
    // poses and the 7 registers of kind 39 show.
    const tCase cases[] = {
        {"affine with 3", Binding(B::kGlobalToGeom, 0, 0, 3), nullptr},
        {"affine with 4", Binding(B::kGeomToCamera, 0, 0, 4), kTooMany},
        {"matrix with 4", Binding(B::kCameraToClipWithDepthOffset, 0, 0, 4), nullptr},
        {"matrix with 5", Binding(B::kClipToCamera, 0, 0, 5), kTooMany},
        {"frame info with 2", Binding(B::kFrameInfo, 0, 0, 2), kOne},
        {"linear fog with 0", Binding(B::kLinearFog, 0, 0, 0), kOne},
        {"shape colour with 1", Binding(B::kShapeColorIndex0, 0, 0, 1), nullptr},
        {"attribute x to w", attribute(0, 4, 8), nullptr},
        {"attribute with 2 registers", attribute(0, 1, 8, 2), kOne},
        {"attribute z with 3", attribute(2, 3, 8), "...failed -- channel and data dimension exceed 4\n"},
        {"attribute without offset", attribute(2, 3, -1), "...failed -- no attribute data offset\n"},
        {"light data 12", Binding(B::kAllStandardLightData, 0, 0, 12), nullptr},
        {"light data 10", Binding(B::kAllStandardLightData, 0, 0, 10), "...failed -- constant count must be multiple of 4\n"},
        {"light data 2 with 31", Binding(B::kAllStandardLightData2, 0, 0, 31),
         "...kAllStandardLightData2 failed -- constant count must be 32\n"},
        {"light data 2 with 32", Binding(B::kAllStandardLightData2, 0, 0, 32), nullptr},
        {"extra data 7", Binding(B::kAllStandardLightExtraData, 0, 0, 7),
         "...AllStandardLightExtraData binding - constant count must be 8\n"},
        {"per-pixel colours 4", Binding(B::kPerPixelLightColors, 0, 0, 4),
         "...perPixelLightColor binding - constant count must be 3\n"},
        {"loop per pixel 5", Binding(B::kAllStandardLightLoopDataPerPixel, 1, 0, 5),
         "...failed -- constant count must be 6\n"},
        {"loop per vertex 0", Binding(B::kAllStandardLightLoopDataPerVertex, 1, 0, 0),
         "...failed -- constant count must be 6\n"},
        {"loop per pixel 6", Binding(B::kAllStandardLightLoopDataPerPixel, 1, 0, 6), nullptr},
        {"loop per vertex 8", Binding(B::kAllStandardLightLoopDataPerVertex, 1, 0, 8), nullptr},
        {"poses without a rule", Binding(B::kPosesToCamera, 0, 0, 200), nullptr},
        {"a kind above 38", Binding(39, 0, 0, 7), nullptr},
    };
    WithLog([&](const auto& messages) {
        for (const tCase& c : cases) {
            SCOPED_TRACE(c.name);
            cRecordingDevice device;
            RoomyCaps(device);
            const size_t before = messages().size();
            // The immediate binding in front is valid and occupies register 0, which the tested
            // binding covers too unless its count is 0. So the rules have to run past the first
            // binding, and overlapping registers have to be accepted.
            auto controller = Controller({Binding(B::kImmediateData, 0, 0, 1), c.binding});
            EXPECT_EQ(controller->InitDeviceResourcesAndValidate(device.AsIDeviceEnum(), {}, true, true),
                      c.message == nullptr);
            const std::vector<std::string> now = messages();
            if (c.message == nullptr) {
                EXPECT_EQ(now.size(), before);
            } else {
                ASSERT_EQ(now.size(), before + 1);
                EXPECT_EQ(now.back(), c.message);
            }
        }
        // The first failing binding is the only one reported.
        cRecordingDevice device;
        RoomyCaps(device);
        const size_t before = messages().size();
        EXPECT_FALSE(Controller({Binding(B::kAmbientLight, 0, 0, 2), Binding(B::kGeomToCamera, 0, 4, 4)})
                         ->InitDeviceResourcesAndValidate(device.AsIDeviceEnum(), {}, true, true));
        const std::vector<std::string> now = messages();
        ASSERT_EQ(now.size(), before + 1);
        EXPECT_EQ(now.back(), kOne);
    });
}

TEST(VXSGShaderProgramConstants, OneLockPerFileInOrderAndGapsUntouched) {
    auto c = Controller({Immediate(B::kPixelBoolean, 2, 1), Immediate(B::kVertexBoolean, 0, 1),
                         Immediate(B::kPixelInteger, 1, 5), Immediate(B::kVertexInteger, 3, 6),
                         Immediate(B::kPixelFloat, 0, 7), Immediate(B::kVertexFloat, 2, 1, 2, 3, 4),
                         Immediate(B::kVertexFloat, 5, 5, 6, 7, 8)});
    cRecordingDevice device;
    std::vector<float>& floats = device.state.floats[0];
    floats.assign(floats.size(), 9.0f);
    c->ApplyDynamicState(Context(device), {});
    using S = cRecordingDeviceState;
    // Each call names file, first register and register count. The vertex float registers 2 and 5
    // share one lock of 4 registers. The bindings were added in another order, so the order of the
    // locks comes from the files and not from the list.
    EXPECT_EQ(device.state.constantCalls,
              (std::vector<tCall>{{S::kVertexFloatFile, 2, 4}, {S::kPixelFloatFile, 0, 1}, {S::kVertexIntegerFile, 3, 1},
                                  {S::kPixelIntegerFile, 1, 1}, {S::kVertexBooleanFile, 0, 1},
                                  {S::kPixelBooleanFile, 2, 1}}));
    // A float register is 4 values wide: register 2 starts at index 8, registers 3 and 4 fill 12
    // to 19 and keep the filler 9, register 5 ends at 23. Integer registers are laid out alike,
    // hence 3 * 4 = 12 and 1 * 4 = 4 below, while a boolean register is one value.
    EXPECT_EQ(std::vector<float>(floats.begin() + 8, floats.begin() + 24),
              (std::vector<float>{1, 2, 3, 4, 9, 9, 9, 9, 9, 9, 9, 9, 5, 6, 7, 8}));
    EXPECT_EQ(device.state.floats[1][0], 7.0f);
    EXPECT_EQ(device.state.integers[0][12], 6);
    EXPECT_EQ(device.state.integers[1][4], 5);
    EXPECT_EQ(device.state.booleans[0][0], 1u);
    EXPECT_EQ(device.state.booleans[1][2], 1u);

    // Validation zeroes the whole range, gap included, with the same locks.
    device.state.constantCalls.clear();
    c->ApplyDynamicStateForValidation(&device.state, {});
    EXPECT_EQ(device.state.constantCalls.size(), 6u);
    // The window holds registers 1 to 6, 24 values. Registers 1 and 6 lie outside the range and
    // keep the filler, so the zeroing is shown to stop exactly at 2 and 5.
    std::vector<float> zeroed(24, 0.0f);
    for (int i = 0; i < 4; ++i) {
        zeroed[i] = zeroed[20 + i] = 9.0f;
    }
    EXPECT_EQ(std::vector<float>(floats.begin() + 4, floats.begin() + 28), zeroed) << "registers 1 to 6";
    EXPECT_EQ(device.state.booleans[1][2], 0u);
}

TEST(VXSGShaderProgramConstants, BooleansAndTruncatedIntegers) {
    struct {
        float x;
        uint32_t expected;
    } const booleans[] = {{0.5f, 1}, {0.0f, 0}, {-0.0f, 0}, {-2.0f, 1}};
    for (const auto& b : booleans) {
        SCOPED_TRACE(b.x);
        cRecordingDevice device;
        // 7 is neither 0 nor 1, so a register left alone is told from one written. 0.5 has to give
        // 1, which shows a test for non-zero and not a truncation to integer; -0.0 compares equal
        // to zero and gives 0.
        device.state.booleans[1][4] = 7;
        Controller({Immediate(B::kPixelBoolean, 4, b.x)})->ApplyDynamicState(Context(device), {});
        EXPECT_EQ(device.state.booleans[1][4], b.expected);
    }
    // A boolean binding of no registers writes nothing.
    cRecordingDevice device;
    device.state.booleans[0][1] = 7;
    device.state.booleans[0][2] = 7;
    tBinding none = Immediate(B::kVertexBoolean, 1, 1.0f);
    none.constantCount = 0;
    Controller({Immediate(B::kVertexBoolean, 2, 0.0f), none})->ApplyDynamicState(Context(device), {});
    EXPECT_EQ(device.state.booleans[0][1], 7u);
    EXPECT_EQ(device.state.booleans[0][2], 0u);

    // Integer files truncate toward zero; the frame number goes through its float.
    tBinding frame = Binding(B::kFrameInfo, B::kVertexInteger, 1, 1);
    cRenderContext context = Context(device);
    context.frameValue = 3.75f;
    context.frameNumber = 12;
    // Truncation gives 1, -1, 2 and 0; rounding down would give -2 and -1 for the two negative
    // values. The frame binding fills register 1, with the frame number 12 in z and the frame
    // value 3.75, cut to 3, in w.
    Controller({Immediate(B::kVertexInteger, 0, 1.9f, -1.9f, 2.5f, -0.5f), frame})->ApplyDynamicState(context, {});
    EXPECT_EQ(std::vector<int32_t>(device.state.integers[0].begin(), device.state.integers[0].begin() + 8),
              (std::vector<int32_t>{1, -1, 2, 0, 0, 0, 12, 3}));
}

TEST(VXSGShaderProgramConstants, RefusedRangesAndEmptyBindingsWriteNothing) {
    cRecordingDevice device;
    device.state.refuseConstants = true;
    auto c = Controller({Immediate(B::kVertexFloat, 0, 1), Immediate(B::kPixelBoolean, 0, 1)});
    c->ApplyDynamicState(Context(device), {});
    c->ApplyDynamicStateForValidation(&device.state, {});
    // Two files are used and each of the two apply calls tries both, so 4 calls are recorded even
    // though all are refused. A refusal of the float range does not keep the boolean range from
    // being tried.
    EXPECT_EQ(device.state.constantCalls.size(), 4u);
    EXPECT_EQ(device.state.floats[0][0], 0.0f);
    EXPECT_EQ(device.state.booleans[1][0], 0u);

    // A float binding of no registers leaves its neighbour's value.
    device.state.refuseConstants = false;
    // The empty binding names the same register 1 and comes later in the list, so writing it would
    // replace the 3 by its 5.
    tBinding none = Immediate(B::kVertexFloat, 1, 5);
    none.constantCount = 0;
    Controller({Immediate(B::kVertexFloat, 1, 3), none})->ApplyDynamicState(Context(device), {});
    EXPECT_EQ(device.state.floats[0][4], 3.0f);
}

TEST(VXSGShaderProgramConstants, HashAndEqualityFollowTheRecordsInOrder) {
    cRecordingDevice device;
    RoomyCaps(device);
    const tBinding first = Immediate(B::kVertexFloat, 0, 1);
    const tBinding second = Immediate(B::kVertexFloat, 1, 2);
    auto ab = Controller({first, second});
    auto ab2 = Controller({first, second});
    auto ba = Controller({second, first});
    auto a = Controller({first});
    tBinding changed = second;
    // -0.0 and 0.0 compare equal as floats and differ in the sign bit alone, so a comparison of
    // the data as floats would call these two controllers equal.
    changed.data[3] = -0.0f;
    auto abChanged = Controller({first, changed});
    for (cIShaderController* c : {static_cast<cIShaderController*>(ab), static_cast<cIShaderController*>(ab2),
                                  static_cast<cIShaderController*>(ba), static_cast<cIShaderController*>(a),
                                  static_cast<cIShaderController*>(abChanged)}) {
        ASSERT_TRUE(c->InitDeviceResourcesAndValidate(device.AsIDeviceEnum(), {}, true, false));
    }
    EXPECT_TRUE(ab->IsEqualTo(ab2));
    EXPECT_EQ(ab->Hash(), ab2->Hash());
    EXPECT_FALSE(ab->IsEqualTo(ba)) << "the same bindings in another order";
    EXPECT_FALSE(ab->IsEqualTo(a));
    EXPECT_FALSE(ab->IsEqualTo(abChanged)) << "every byte counts, -0 included";
}

} // namespace
