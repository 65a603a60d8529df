/*
 * Checks how a device enumeration turns the answers of a fake Direct3D object into capabilities,
 * configuration flags, display modes and decisions on pixel formats and surface copies. A typical
 * fixture test edits the fake's caps, mode lists or refusals, makes an enumeration over the fake
 * device, sets property keys if it needs them, calls Setup and then queries. That order matters,
 * because Setup is where caps and keys are read, while format checks ask the fake again at each
 * query. Two plain tests at the end cover the display mode sequence and the monitor object without
 * the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DeviceEnumTestSupport.h"
#include "files/VXStream.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/VXGraphic4DeviceEnumDX.h"
#include "graphics/device/VXGraphic4DisplayModeIterator.h"
#include "graphics/device/VXGraphic4DisplayMonitorW32.h"
#include "text/KJString.h"
#include "text/VXAny.h"

using namespace nVXGraphic4;
using namespace nVXGraphic4::nDeviceEnumCaps;
using vx::testing::FakeDirect3D;
using vx::testing::FakeDirect3DDevice;
using vx::testing::FakeEnumDevice;

namespace {

// Looks the format up in the shared manager. The tests compare the returned pointers directly, so
// they rely on one id giving the same object at every call.
cIPixelFormat* Format(D3DFORMAT id) {
    return cPixelFormatsManagerDX::Instance().FromID(id);
}

// The arguments follow the member order of D3DDISPLAYMODE, so the braces can fill the structure by
// position.
D3DDISPLAYMODE Mode(UINT width, UINT height, UINT refresh, D3DFORMAT format) {
    return D3DDISPLAYMODE{width, height, refresh, format};
}

// Takes the sequence by value and walks that copy to its end, so a sequence held by the caller
// keeps its position. An empty sequence gives an empty vector.
std::vector<cDisplayMode> Collect(tDisplayModeSequence modes) {
    std::vector<cDisplayMode> out;
    for (; !modes.AtEnd(); modes.Next()) {
        out.push_back(modes.Current());
    }
    return out;
}

// Keeps the ids instead of the format objects, so that a test can count or compare them with
// D3DFMT constants.
std::vector<D3DFORMAT> Collect(tPixelFormatSequence formats) {
    std::vector<D3DFORMAT> out;
    for (; !formats.AtEnd(); formats.Next()) {
        out.push_back(static_cast<D3DFORMAT>(formats.Current()->FormatID()));
    }
    return out;
}

// Text written through SetKJCharStr, in order.
class TextStream : public cIVXOStream {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    // The count is a constant because the stream lives on a test's stack: Release must not delete
    // it, however the callee balances its references.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool Flush() override { return true; }
    // The typed setters refuse their data and leave the text alone, so output sent through one of
    // them would be missing from the comparison.
    bool SetSint8(int8_t) override { return false; }
    bool SetUint8(uint8_t) override { return false; }
    bool SetSint16(int16_t) override { return false; }
    bool SetUint16(uint16_t) override { return false; }
    bool SetSint32(int32_t) override { return false; }
    bool SetUint32(uint32_t) override { return false; }
    bool SetSint64(int64_t) override { return false; }
    bool SetUint64(uint64_t) override { return false; }
    bool SetFloat32(float) override { return false; }
    bool SetFloat64(double) override { return false; }
    bool SetKJCharStr(const char* piece) override {
        // Pieces are joined without separators. A test sees the finished text and does not depend
        // on how many calls produced it.
        text += piece;
        return true;
    }
    bool SetVXStr(const cIVXString&) override { return false; }
    bool SetVXSerializable(const cIVXSerializable&) override { return false; }
    bool SetVoid(const void*, uint32_t) override { return false; }
    bool GetError() override { return false; }
    void SetUserData(cIVXVariant*) override {}
    cIVXVariant* GetUserData() override { return nullptr; }
    virtual ~TextStream() = default;

    std::string text;
};

// Fixture that supplies the fakes an enumeration asks: the Direct3D object, the graphic system
// that hands it out, the device and its monitor. The fakes are public to the tests through
// inheritance and are meant to be edited before Make or Setup, since a finished enumeration keeps
// much of what it has read.
class DeviceEnum : public ::testing::Test {
protected:
    DeviceEnum() : mSystem(&direct3D) {
        device.monitor = &monitor;
        // All three types are offered at first, so a request for a reference or software device is
        // met. The video memory test shortens this list to reach the fallback.
        mSystem.system.supportedTypes = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF, D3DDEVTYPE_SW};
    }

    // A new enumeration over the fake adapter, held by the fixture.
    cDeviceEnumDX& Make() {
        // Assigning drops the enumeration held before, so a reference from an earlier call must
        // not be used after the next one. Property keys set on the old enumeration do not carry
        // over to the new one.
        mEnum = new cDeviceEnumDX(0, &device);
        return *mEnum;
    }
    // Needs an earlier Make, as it writes to the property set of the enumeration held now. The
    // value has no effect until the next Setup reads the keys. SetUint works under the same two
    // rules.
    void SetBool(const char* key, bool value) {
        mEnum->DevicePropertySet()->SetValue(key, AnyBoolean(value));
    }
    void SetUint(const char* key, uint32_t value) {
        mEnum->DevicePropertySet()->SetValue(key, AnyUint32(value));
    }

    FakeDirect3D direct3D;
    // An aspect of zero means that the monitor's shape is unknown; display modes then get a pixel
    // aspect of 1.0.
    FixedAspectMonitor monitor{0.0f};
    FakeEnumDevice device;
    // Declared after direct3D because the constructor passes that object's address. Tests also
    // reach through it to change the offered device types or to take the Direct3D object away.
    ScopedEnumGraphicSystem mSystem;
    // Declared last and therefore destroyed first, so the enumeration is let go while the device,
    // monitor and graphic system still exist.
    cKJAutoRefCount<cDeviceEnumDX> mEnum;
};

// All three interface ids must yield the same address, that of the cIDeviceEnumDX base, whichever
// id the caller asks for.
TEST_F(DeviceEnum, AnswersItsThreeInterfaces) {
    cDeviceEnumDX& deviceEnum = Make();
    for (uint32_t iid : {cIVXUnknown::kIID, cIDeviceEnum::kIID, cIDeviceEnumDX::kIID}) {
        void* out = nullptr;
        ASSERT_TRUE(deviceEnum.QueryInterface(iid, &out)) << std::hex << iid;
        EXPECT_EQ(out, static_cast<cIDeviceEnumDX*>(&deviceEnum));
        // Returns the reference that the successful query added. Without it the count would stay
        // above zero after the fixture lets go.
        deviceEnum.Release();
    }
    void* out = nullptr;
    EXPECT_FALSE(deviceEnum.QueryInterface(cIDeviceResourceManager::kIID, &out));
    EXPECT_EQ(deviceEnum.AsIDevice(), &device);
}

// With a null device, Setup fills the tables from the adapter's caps. Hardware and software
// entries are both filled then, although no caps record is handed out.
TEST_F(DeviceEnum, CapabilitiesOfAnAdapterWithoutDevice) {
    cDeviceEnumDX& deviceEnum = Make();
    EXPECT_EQ(deviceEnum.Setup(nullptr, 0), D3DDEVTYPE_HAL);
    // The position in this table is the capability index, so a capability inserted in the middle
    // shifts everything after it. Missing initialisers would become false without a compile error,
    // which makes it necessary to extend the table together with kNumBoolCaps.
    const bool bools[kNumBoolCaps] = {true, true, true, true, true, true, true, true, false, false, false};
    for (uint32_t i = 0; i < kNumBoolCaps; ++i) {
        EXPECT_EQ(deviceEnum.BoolCap(i), bools[i]) << "bool capability " << i;
    }
    // Indexed like the table above, with 27 entries. The values depend on the fake's default caps,
    // so a change to those defaults has to be repeated here.
    const uint32_t ints[kNumIntCaps] = {0,   1,   8,  8,    1, 1,   3, 0,   1, 1, 2, 2, 0xFFFF, 0xFFFFFFFF,
                                        255, 256, 96, 1024, 0, 256, 0, 256, 8, 0, 0, 8, 16};
    for (uint32_t i = 0; i < kNumIntCaps; ++i) {
        EXPECT_EQ(deviceEnum.IntCap(i), ints[i]) << "integer capability " << i;
    }
    EXPECT_TRUE(deviceEnum.StreamOffsetsSupported());
    EXPECT_EQ(deviceEnum.Direct3DDeviceCaps(true), nullptr)
        << "the caps records stay invalid without a device";
    EXPECT_EQ(deviceEnum.Direct3DDeviceCaps(), nullptr);
}

// Feeds in values above the limits the enumeration keeps, then checks the limits: 8 render targets
// become 4, 12 blend stages become 8, 20 textures, 32 streams and 40 lights each become 16, and
// 4096 shader constants become 1024.
TEST_F(DeviceEnum, CapsAreCorrectedAndClamped) {
    direct3D.caps.NumSimultaneousRTs = 8;
    direct3D.caps.MaxTextureBlendStages = 12;
    direct3D.caps.MaxSimultaneousTextures = 20;
    direct3D.caps.MaxStreams = 32;
    direct3D.caps.MaxActiveLights = 40;
    // The low word holds the shader version, major in its high byte and minor in its low byte:
    // 0x0200 is 2.0 here, and 0x0201 for the pixel shaders is 2.1. The minor number counts, since
    // the integer constants of pixel shaders are expected above 2.0.
    direct3D.caps.VertexShaderVersion = 0xFFFE0200;
    direct3D.caps.MaxVertexShaderConst = 4096;
    direct3D.caps.PixelShaderVersion = 0xFFFF0201;
    // Clears the POW2 bit, then sets the conditional non-power-of-two bit and the alpha palette
    // bit. The conditional bit only relaxes a POW2 restriction, so once that restriction is gone
    // the enumeration should report full support and drop the condition.
    direct3D.caps.TextureCaps = (direct3D.caps.TextureCaps & ~0x2u) | 0x100 | 0x80;
    cDeviceEnumDX& deviceEnum = Make();
    deviceEnum.Setup(nullptr, 0);
    EXPECT_EQ(deviceEnum.IntCap(kSimultaneousRenderTargets), 4u);
    EXPECT_EQ(deviceEnum.IntCap(kTextureBlendStages), 8u);
    EXPECT_EQ(deviceEnum.IntCap(kSimultaneousTextures), 16u);
    EXPECT_EQ(deviceEnum.IntCap(kHardwareStreams), 16u);
    EXPECT_EQ(deviceEnum.IntCap(kHardwareActiveLights), 16u);
    EXPECT_EQ(deviceEnum.IntCap(kHardwareVertexShaderFloatConstants), 1024u);
    EXPECT_EQ(deviceEnum.IntCap(kHardwareVertexShaderIntConstants), 16u)
        << "vertex shaders 2.0 have integers";
    EXPECT_EQ(deviceEnum.IntCap(kPixelShaderFloatConstants), 32u);
    EXPECT_EQ(deviceEnum.IntCap(kPixelShaderIntConstants), 16u) << "pixel shaders 2.x above 2.0";
    EXPECT_TRUE(deviceEnum.BoolCap(kNonPow2Textures));
    EXPECT_FALSE(deviceEnum.BoolCap(kNonPow2Conditional)) << "conditional is dropped without POW2";
    EXPECT_TRUE(deviceEnum.BoolCap(kAlphaPalettes));
}

// Pixel shader version 0.0 takes the hardware vertex shaders down with it, whatever version the
// adapter gives for them. Fixed-function transform and lighting does not depend on shaders and
// stays.
TEST_F(DeviceEnum, VertexShadersWithoutPixelShadersAreNotReported) {
    direct3D.caps.PixelShaderVersion = 0xFFFF0000;
    cDeviceEnumDX& deviceEnum = Make();
    deviceEnum.Setup(nullptr, 0);
    EXPECT_TRUE(deviceEnum.BoolCap(kHardwareTnL));
    EXPECT_FALSE(deviceEnum.BoolCap(kHardwareVertexShaders));
    EXPECT_EQ(deviceEnum.IntCap(kHardwareVertexShaderMajor), 0u);
    EXPECT_EQ(deviceEnum.IntCap(kPixelShaderFloatConstants), 0u);
}

// Hardware vertex processing counts only if the adapter meets every minimum. A miss on one of
// them, or the configuration flag, turns it off as a whole, while software vertex processing
// remains available.
TEST_F(DeviceEnum, WeakTransformAndLightingMeansSoftwareVertexProcessing) {
    struct Case {
        const char* name;
        DWORD stride;
        DWORD maxIndex;
        DWORD vertexProcessing;
        uint32_t configFlags;
        bool hardware;
    };
    // The first row sits exactly on the limits, stride 255 and index 65535. The next two miss one
    // limit by one. In the processing caps 0x18 is 0x08 for directional plus 0x10 for positional
    // lights, and the rows after that keep just one of the two bits.
    const Case cases[] = {
        {"capable", 255, 65535, 0x18, 0, true},
        {"short stride", 254, 65535, 0x18, 0, false},
        {"few indices", 255, 65534, 0x18, 0, false},
        {"no positional lights", 255, 65535, 0x08, 0, false},
        {"no directional lights", 255, 65535, 0x10, 0, false},
        {"asked for software", 255, 65535, 0x18, kDeviceConfigNoHardwareVertexProcessing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        direct3D.caps.MaxStreamStride = c.stride;
        direct3D.caps.MaxVertexIndex = c.maxIndex;
        direct3D.caps.VertexProcessingCaps = c.vertexProcessing;
        cDeviceEnumDX& deviceEnum = Make();
        deviceEnum.Setup(nullptr, c.configFlags);
        EXPECT_EQ(deviceEnum.BoolCap(kHardwareTnL), c.hardware);
        EXPECT_EQ(deviceEnum.BoolCap(kHardwareVertexShaders), c.hardware);
        EXPECT_EQ(deviceEnum.NoHardwareVertexProcessing(), !c.hardware);
        EXPECT_TRUE(deviceEnum.BoolCap(kSoftwareVertexProcessing));
        // A rejected adapter reports zero for the hardware stride, not the 254 or 255 it gave, so
        // callers cannot pick up a hardware limit that is not in use.
        EXPECT_EQ(deviceEnum.IntCap(kHardwareMaxStreamStride), c.hardware ? c.stride : 0u);
    }
}

// The key takes away only the fixed-function part: transform and lighting and the hardware light
// count. Vertex shaders stay, which separates this from the configuration flag that refuses
// hardware vertex processing altogether.
TEST_F(DeviceEnum, FixedFunctionHardwareCanBeSwitchedOff) {
    cDeviceEnumDX& deviceEnum = Make();
    // Must come between Make and Setup: before Make there is no enumeration to hold the key, and
    // after Setup it would be read too late.
    SetBool("fixedFunctionHWVertexProcessingOK", false);
    deviceEnum.Setup(nullptr, 0);
    EXPECT_FALSE(deviceEnum.BoolCap(kHardwareTnL));
    EXPECT_TRUE(deviceEnum.BoolCap(kHardwareVertexShaders));
    EXPECT_EQ(deviceEnum.IntCap(kHardwareActiveLights), 0u);
}

// Once a device exists, its creation flags decide which caps records are valid. Capabilities
// belonging to a record that is not valid must read as false or zero.
TEST_F(DeviceEnum, CapsOfADirect3DDeviceByItsVertexProcessing) {
    struct Case {
        const char* name;
        DWORD behaviour;
        // The software vertex processing switches the fake device is expected to receive during
        // Setup, in order.
        std::vector<bool> switches;
        bool hardwareRecord;
        bool softwareRecord;
        bool softwareCaps;
    };
    // The mixed device, flag 0x80, is switched to software and then to hardware, because Direct3D
    // reports the caps of a mixed device for the mode it is in. It therefore ends in hardware
    // mode. The other two devices receive only the one value that fits them.
    const Case cases[] = {
        {"hardware", D3DCREATE_HARDWARE_VERTEXPROCESSING, {false}, true, false, false},
        {"mixed", 0x80, {true, false}, true, true, true},
        {"software", D3DCREATE_SOFTWARE_VERTEXPROCESSING, {true}, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDirect3DDevice d3dDevice(&direct3D);
        d3dDevice.creation.BehaviorFlags = c.behaviour;
        cDeviceEnumDX& deviceEnum = Make();
        deviceEnum.Setup(&d3dDevice, 0);
        EXPECT_EQ(d3dDevice.switches, c.switches);
        EXPECT_EQ(deviceEnum.Direct3DDeviceCaps(true) != nullptr, c.hardwareRecord);
        EXPECT_EQ(deviceEnum.Direct3DDeviceCaps(false) != nullptr, c.softwareRecord);
        EXPECT_EQ(deviceEnum.BoolCap(kSoftwareVertexProcessing), c.softwareCaps);
        EXPECT_EQ(deviceEnum.BoolCap(kSoftwareVertexShaders), c.softwareCaps);
        EXPECT_EQ(deviceEnum.BoolCap(kHardwareTnL), c.hardwareRecord);
        EXPECT_EQ(deviceEnum.IntCap(kSoftwareActiveLights), c.softwareCaps ? 16u : 0u);
        // The record handed out follows the processing the device does now.
        EXPECT_EQ(deviceEnum.Direct3DDeviceCaps(), deviceEnum.Direct3DDeviceCaps(!d3dDevice.software));
    }
}

// Both calls go to the same enumeration with an unchanged device, so the only difference between
// the two expectations is that Setup has already run once. Making a new enumeration in between
// would test something else.
TEST_F(DeviceEnum, ProjectedTexturesAreDroppedFromTheSecondSetUpOn) {
    FakeDirect3DDevice d3dDevice(&direct3D);
    // The bit is set on the device's own hardware caps, not on the adapter's, because Setup is
    // given a device here.
    d3dDevice.hardwareCaps.TextureCaps |= D3DPTEXTURECAPS_PROJECTED;
    cDeviceEnumDX& deviceEnum = Make();
    deviceEnum.Setup(&d3dDevice, 0);
    EXPECT_NE(deviceEnum.Direct3DDeviceCaps(true)->TextureCaps & D3DPTEXTURECAPS_PROJECTED, 0u);
    deviceEnum.Setup(&d3dDevice, 0);
    EXPECT_EQ(deviceEnum.Direct3DDeviceCaps(true)->TextureCaps & D3DPTEXTURECAPS_PROJECTED, 0u);
}

// The device type picks the source of the memory size. A software device uses its own key, a
// hardware device uses the default key when the adapter reports no memory, and a reference device
// gets 0x10000000 bytes, 256 MB, regardless of both keys.
TEST_F(DeviceEnum, LocalVideoMemoryByDeviceType) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool forceSoftware;
        D3DDEVTYPE type;
        uint32_t memory;
    };
    // Both keys are set in every row, to 16 MB (0x1000000) and 48 MB (0x3000000), so the size
    // shows which source was used. The last row sets both type flags to show that the reference
    // device takes precedence over the software one.
    const Case cases[] = {
        {"hardware", 0, false, D3DDEVTYPE_HAL, 0x3000000},
        {"software flag", kDeviceConfigSoftwareDevice, false, D3DDEVTYPE_SW, 0x1000000},
        {"software key", 0, true, D3DDEVTYPE_SW, 0x1000000},
        {"reference wins", kDeviceConfigSoftwareDevice | kDeviceConfigReferenceDevice, false, D3DDEVTYPE_REF,
         0x10000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cDeviceEnumDX& deviceEnum = Make();
        SetUint("softwareDeviceLocalVideoMemorySize", 0x1000000);
        SetUint("deviceLocalVideoMemorySizeDefault", 0x3000000);
        SetBool("forceSoftwareDevice", c.forceSoftware);
        EXPECT_EQ(deviceEnum.Setup(nullptr, c.flags), c.type);
        EXPECT_EQ(deviceEnum.IntCap(kLocalVideoMemory), c.memory);
    }
    // A type the graphic system does not offer falls back to the hardware one.
    mSystem.system.supportedTypes = {D3DDEVTYPE_HAL};
    cDeviceEnumDX& deviceEnum = Make();
    EXPECT_EQ(deviceEnum.Setup(nullptr, kDeviceConfigReferenceDevice), D3DDEVTYPE_HAL);
    // This Make replaces the enumeration deviceEnum refers to, so the next check goes through
    // mEnum. The new enumeration has no memory keys set, which is why the hardware fallback ends
    // at zero and not at 48 MB.
    EXPECT_EQ(Make().Setup(nullptr, kDeviceConfigSoftwareDevice), D3DDEVTYPE_HAL);
    EXPECT_EQ(mEnum->IntCap(kLocalVideoMemory), 0u) << "the fake adapter reports no memory of its own";
}

// No key is set, so the built-in default for software devices applies: 32 times 0x100000 bytes is
// 0x2000000.
TEST_F(DeviceEnum, SoftwareDeviceMemoryDefaultsTo32MB) {
    cDeviceEnumDX& deviceEnum = Make();
    deviceEnum.Setup(nullptr, kDeviceConfigSoftwareDevice);
    EXPECT_EQ(deviceEnum.IntCap(kLocalVideoMemory), 0x2000000u);
}

// Goes through one enumeration three times: defaults after the first Setup, the old values while
// new keys are waiting, and the new values after the second Setup.
TEST_F(DeviceEnum, ConfigurationKeysAndDefaults) {
    struct Key {
        const char* key;
        bool fallback;
    };
    // The position is the flag index, so the order has to match the enumeration's own flags. The
    // fallback is the value expected when the key is absent.
    const Key keys[kNumBoolConfigFlags] = {
        {"queriesOK", false},
        {"skipValidateDevice", false},
        {"enableDriverMemoryManager", true},
        {"disableVSyncSupport", false},
        {"substituteFlipForDiscardSwapEffect", false},
        {"disableTexMemEstimateAdjustment", false},
        {"createNVidiaWorkaroundTexture", false},
    };
    cDeviceEnumDX& deviceEnum = Make();
    deviceEnum.Setup(nullptr, 0);
    for (uint32_t i = 0; i < kNumBoolConfigFlags; ++i) {
        EXPECT_EQ(deviceEnum.BoolConfigFlag(i), keys[i].fallback) << keys[i].key;
    }
    EXPECT_EQ(deviceEnum.IntConfigFlag(kMinTextureDimensionForBalance), 64u);
    EXPECT_TRUE(deviceEnum.WindowedModeFormatConversionOK()) << "follows the stream-offset capability";

    for (uint32_t i = 0; i < kNumBoolConfigFlags; ++i) {
        // Each key gets the opposite of its default, so a key that is not read under this name
        // would still show its default after the next Setup.
        SetBool(keys[i].key, !keys[i].fallback);
    }
    SetUint("minTextureDimensionForBalance", 128);
    SetBool("windowedModeFormatConversionOK", false);
    EXPECT_FALSE(deviceEnum.BoolConfigFlag(0)) << "read again only at the next set-up";
    deviceEnum.Setup(nullptr, 0);
    for (uint32_t i = 0; i < kNumBoolConfigFlags; ++i) {
        EXPECT_EQ(deviceEnum.BoolConfigFlag(i), !keys[i].fallback) << keys[i].key;
    }
    EXPECT_EQ(deviceEnum.IntConfigFlag(kMinTextureDimensionForBalance), 128u);
    EXPECT_FALSE(deviceEnum.WindowedModeFormatConversionOK());

    // Without the caps bits for stream offsets, the default for windowed conversion becomes false.
    // A new enumeration is needed to see this, because the present one has the key set explicitly
    // and that would hide the default.
    direct3D.caps.DevCaps2 = 0;
    cDeviceEnumDX& withoutOffsets = Make();
    withoutOffsets.Setup(nullptr, 0);
    EXPECT_FALSE(withoutOffsets.WindowedModeFormatConversionOK());
}

// Traces seven modes offered in the display formats plus one outside them. A8R8G8B8 has four
// entries with one duplicate and gives three, X8R8G8B8 gives one, and the other display formats
// are ruled out by the device type or depth checks below. Four modes remain.
TEST_F(DeviceEnum, ModeSetHoldsUsableFullScreenModesOnce) {
    direct3D.modes[D3DFMT_A8R8G8B8] = {
        Mode(800, 600, 60, D3DFMT_A8R8G8B8), Mode(640, 480, 75, D3DFMT_A8R8G8B8),
        Mode(800, 600, 60, D3DFMT_A8R8G8B8), Mode(640, 480, 60, D3DFMT_A8R8G8B8)};
    direct3D.modes[D3DFMT_X8R8G8B8] = {Mode(640, 480, 60, D3DFMT_X8R8G8B8)};
    direct3D.modes[D3DFMT_R5G6B5] = {Mode(640, 480, 60, D3DFMT_R5G6B5)};
    direct3D.modes[D3DFMT_X1R5G5B5] = {Mode(640, 480, 60, D3DFMT_X1R5G5B5)};
    direct3D.modes[D3DFMT_A1R5G5B5] = {Mode(640, 480, 60, D3DFMT_A1R5G5B5)};
    // Not one of the five display formats.
    direct3D.modes[D3DFMT_A4R4G4B4] = {Mode(640, 480, 60, D3DFMT_A4R4G4B4)};
    // No full-screen device on X1R5G5B5, and no depth buffer goes with R5G6B5 or A1R5G5B5.
    direct3D.refusedDeviceTypes = {D3DFMT_X1R5G5B5};
    for (D3DFORMAT depth : {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D32}) {
        direct3D.refusedDepthMatches.insert({D3DFMT_R5G6B5, depth});
        direct3D.refusedDepthMatches.insert({D3DFMT_A1R5G5B5, depth});
    }
    cDeviceEnumDX& deviceEnum = Make();
    deviceEnum.Setup(nullptr, 0);
    const std::vector<cDisplayMode> modes = Collect(deviceEnum.DisplayModes(nullptr));
    ASSERT_EQ(modes.size(), 4u);
    // The sort order brings equal modes together, so comparing neighbours is enough to find
    // duplicates. The sort check alone would accept equal neighbours, which is why the loop
    // follows.
    EXPECT_TRUE(std::is_sorted(modes.begin(), modes.end(), cDeviceEnumDX::cLessDisplayMode()));
    for (size_t i = 1; i < modes.size(); ++i) {
        EXPECT_FALSE(modes[i - 1] == modes[i]);
    }
    int argb = 0;
    for (const cDisplayMode& mode : modes) {
        EXPECT_EQ(mode.aspect, 1.0f) << "a monitor of unknown aspect gives square pixels";
        EXPECT_TRUE(mode.format == Format(D3DFMT_A8R8G8B8) || mode.format == Format(D3DFMT_X8R8G8B8));
        argb += mode.format == Format(D3DFMT_A8R8G8B8);
    }
    EXPECT_EQ(argb, 3);
    // A null format lists modes of every format, as above; a given format keeps only its own modes
    // in the same order. Here that is 640 at 60 Hz, 640 at 75 Hz and 800 at 60 Hz, so size sorts
    // before refresh rate.
    const std::vector<cDisplayMode> filtered = Collect(deviceEnum.DisplayModes(Format(D3DFMT_A8R8G8B8)));
    ASSERT_EQ(filtered.size(), 3u);
    EXPECT_EQ(filtered[0].width, 640u);
    EXPECT_EQ(filtered[0].refreshRate, 60u);
    EXPECT_EQ(filtered[1].refreshRate, 75u);
    EXPECT_EQ(filtered[2].width, 800u);
    // Only formats that still own a mode are listed, each once, however many modes they have.
    EXPECT_EQ(Collect(deviceEnum.DisplayModeFormats()).size(), 2u);
}

// Pixel aspect is width divided by height times the monitor's aspect. On a 1.6 monitor 1280 by 800
// gives 1280 / 1280 = 1.0, while 1024 by 768 gives 1024 / 1228.8, about 0.83, so its pixels are
// narrower than high.
TEST_F(DeviceEnum, PixelAspectFollowsTheMonitor) {
    FixedAspectMonitor wide(16.0f / 10.0f);
    device.monitor = &wide;
    direct3D.modes[D3DFMT_X8R8G8B8] = {Mode(1280, 800, 60, D3DFMT_X8R8G8B8),
                                       Mode(1024, 768, 60, D3DFMT_X8R8G8B8)};
    cDeviceEnumDX& deviceEnum = Make();
    deviceEnum.Setup(nullptr, 0);
    const std::vector<cDisplayMode> modes = Collect(deviceEnum.DisplayModes(nullptr));
    ASSERT_EQ(modes.size(), 2u);
    // The smaller mode comes first although it was added second, because the set is sorted.
    EXPECT_FLOAT_EQ(modes[0].aspect, 1024.0f / (768.0f * 1.6f));
    EXPECT_FLOAT_EQ(modes[1].aspect, 1.0f);
    // The current mode comes from the adapter's present display setting and passes through the
    // same aspect calculation as the listed modes.
    const cDisplayMode current = deviceEnum.CurrentDisplayMode();
    EXPECT_EQ(current.width, 1024u);
    EXPECT_EQ(current.format, Format(D3DFMT_X8R8G8B8));
    EXPECT_FLOAT_EQ(current.aspect, 1024.0f / (768.0f * 1.6f));
}

// Enumerating modes is tied to the device type. The second Setup runs with the same type and so
// does not see the mode added in between; the third asks for a reference device, which builds the
// set again and finds both.
TEST_F(DeviceEnum, ModeSetIsRebuiltOnlyWhenTheDeviceTypeChanges) {
    direct3D.modes[D3DFMT_X8R8G8B8] = {Mode(640, 480, 60, D3DFMT_X8R8G8B8)};
    cDeviceEnumDX& deviceEnum = Make();
    deviceEnum.Setup(nullptr, 0);
    direct3D.modes[D3DFMT_X8R8G8B8].push_back(Mode(800, 600, 60, D3DFMT_X8R8G8B8));
    deviceEnum.Setup(nullptr, 0);
    EXPECT_EQ(Collect(deviceEnum.DisplayModes(nullptr)).size(), 1u);
    deviceEnum.Setup(nullptr, kDeviceConfigReferenceDevice);
    EXPECT_EQ(Collect(deviceEnum.DisplayModes(nullptr)).size(), 2u);
}

// Checks the question put to Direct3D, not the answer, so the result of ValidatePixelFormat is
// left unread. kBackbuffer is absent from the table because back buffers are judged by other
// rules, tested separately.
TEST_F(DeviceEnum, EachUseKindAsksWithItsUsageAndResourceType) {
    struct Case {
        cIDeviceEnum::tPxfEnumType use;
        DWORD usage;
        D3DRESOURCETYPE type;
    };
    // Usage 1 marks a render target and 2 a depth-stencil target. The blending kinds add 0x80000,
    // which asks for blending after the pixel shader, giving 0x80001; the NoBlend kinds leave that
    // bit out and so accept formats that can be drawn to but not blended.
    const Case cases[] = {
        {cIDeviceEnum::kPlainSurface, 0, D3DRTYPE_SURFACE},
        {cIDeviceEnum::kRenderTargetSurface, 0x80001, D3DRTYPE_SURFACE},
        {cIDeviceEnum::kNoBlendRenderTargetSurface, 1, D3DRTYPE_SURFACE},
        {cIDeviceEnum::kTexture, 0, D3DRTYPE_TEXTURE},
        {cIDeviceEnum::kVolumeTexture, 0, D3DRTYPE_VOLUMETEXTURE},
        {cIDeviceEnum::kCubeTexture, 0, D3DRTYPE_CUBETEXTURE},
        {cIDeviceEnum::kRenderTargetTexture, 0x80001, D3DRTYPE_TEXTURE},
        {cIDeviceEnum::kNoBlendRenderTargetTexture, 1, D3DRTYPE_TEXTURE},
        {cIDeviceEnum::kRenderTargetCubeTexture, 0x80001, D3DRTYPE_CUBETEXTURE},
        {cIDeviceEnum::kNoBlendRenderTargetCubeTexture, 1, D3DRTYPE_CUBETEXTURE},
        {cIDeviceEnum::kDepthStencilSurface, 2, D3DRTYPE_SURFACE},
        {cIDeviceEnum::kDepthStencilTexture, 2, D3DRTYPE_TEXTURE},
        {cIDeviceEnum::kDepthStencilCubeTexture, 2, D3DRTYPE_CUBETEXTURE},
    };
    cDeviceEnumDX& deviceEnum = Make();
    deviceEnum.Setup(nullptr, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.use);
        // Drops the checks recorded by Setup and by the previous row, so that the count of one
        // covers just the call below.
        direct3D.formatChecks.clear();
        deviceEnum.ValidatePixelFormat(Format(D3DFMT_A8R8G8B8), c.use);
        ASSERT_EQ(direct3D.formatChecks.size(), 1u);
        EXPECT_EQ(direct3D.formatChecks[0].usage, c.usage);
        EXPECT_EQ(direct3D.formatChecks[0].type, c.type);
        EXPECT_EQ(direct3D.formatChecks[0].format, D3DFMT_A8R8G8B8);
    }
}

// An adapter's consent is necessary but not sufficient: some formats are refused whatever it says,
// and a null format is refused as well instead of being dereferenced.
TEST_F(DeviceEnum, PixelFormatValidation) {
    cDeviceEnumDX& deviceEnum = Make();
    deviceEnum.Setup(nullptr, 0);
    EXPECT_TRUE(deviceEnum.ValidatePixelFormat(Format(D3DFMT_DXT1), cIDeviceEnum::kTexture));
    EXPECT_FALSE(deviceEnum.ValidatePixelFormat(Format(D3DFMT_DXT1), cIDeviceEnum::kRenderTargetTexture));
    EXPECT_FALSE(deviceEnum.ValidatePixelFormat(Format(D3DFMT_P8), cIDeviceEnum::kTexture))
        << "accepted by the adapter, never used directly";
    EXPECT_FALSE(deviceEnum.ValidatePixelFormat(Format(D3DFMT_A8P8), cIDeviceEnum::kTexture))
        << "a format of the generic kind";
    EXPECT_FALSE(deviceEnum.ValidatePixelFormat(nullptr, cIDeviceEnum::kTexture));
    // The texture list keeps the manager's order and only what validates.
    const std::vector<D3DFORMAT> textures =
        Collect(deviceEnum.PixelFormats(cIDeviceEnum::kTexture, cIPixelFormatARGB::kIID));
    // The count follows from the texture formats the fake accepts and the ARGB interface filter,
    // so it changes with the fake's list.
    EXPECT_EQ(textures.size(), 5u);
    EXPECT_EQ(std::count(textures.begin(), textures.end(), D3DFMT_A4R4G4B4), 1);
    // A format check that fails for another reason than "not available" throws.
    direct3D.checkFormatResult = D3DERR_INVALIDCALL;
    EXPECT_THROW(deviceEnum.ValidatePixelFormat(Format(D3DFMT_A8R8G8B8), cIDeviceEnum::kTexture),
                 nKJGraphic4::cD3DException);
}

// A back buffer is judged against a display format. For a window that is the format of the current
// mode; for full screen it is the format passed in or the one requested by the device.
TEST_F(DeviceEnum, BackbufferFormats) {
    cDeviceEnumDX& deviceEnum = Make();
    deviceEnum.Setup(nullptr, 0);
    // Windowed (the device asks for the windowed mode): the current mode is X8R8G8B8.
    EXPECT_TRUE(deviceEnum.ValidatePixelFormat(Format(D3DFMT_X8R8G8B8), cIDeviceEnum::kBackbuffer));
    EXPECT_TRUE(deviceEnum.ValidatePixelFormat(Format(D3DFMT_A8R8G8B8), cIDeviceEnum::kBackbuffer))
        << "windowed conversion allowed";
    EXPECT_FALSE(deviceEnum.ValidatePixelFormat(Format(D3DFMT_A4R4G4B4), cIDeviceEnum::kBackbuffer))
        << "not a back-buffer format";
    // Makes the answer depend on the mode alone: the short overload asks for a window and is
    // refused, while naming R5G6B5 as the display format asks for full screen and succeeds.
    direct3D.fullscreenOnlyFormats = {D3DFMT_R5G6B5};
    EXPECT_FALSE(deviceEnum.ValidatePixelFormat(Format(D3DFMT_R5G6B5), cIDeviceEnum::kBackbuffer));
    EXPECT_TRUE(deviceEnum.ValidatePixelFormat(Format(D3DFMT_R5G6B5), cIDeviceEnum::kBackbuffer,
                                               Format(D3DFMT_R5G6B5)));
    // Without windowed conversion only the current mode's format serves a window.
    SetBool("windowedModeFormatConversionOK", false);
    // The key is read only during Setup, so the change above would go unnoticed without this call.
    deviceEnum.Setup(nullptr, 0);
    EXPECT_TRUE(deviceEnum.ValidatePixelFormat(Format(D3DFMT_X8R8G8B8), cIDeviceEnum::kBackbuffer));
    EXPECT_FALSE(deviceEnum.ValidatePixelFormat(Format(D3DFMT_A8R8G8B8), cIDeviceEnum::kBackbuffer));
    // The requested full-screen mode's format is the display format of the short overloads.
    device.param.displayMode = cDisplayMode{640, 480, 1.0f, 60, Format(D3DFMT_R5G6B5)};
    EXPECT_TRUE(deviceEnum.ValidatePixelFormat(Format(D3DFMT_R5G6B5), cIDeviceEnum::kBackbuffer));
}

// A8 textures are preferred, and P8 is the substitute when the adapter has alpha palettes.
// ValidatePixelFormat follows the same choice, so A8 counts as usable for a texture even where
// only the palette route exists.
TEST_F(DeviceEnum, A8TexturesWithAndWithoutAlphaPalettes) {
    struct Case {
        const char* name;
        bool a8;
        bool alphaPalettes;
        D3DFORMAT expected;
    };
    const Case cases[] = {
        {"A8 textures", true, true, D3DFMT_A8},
        {"alpha palettes only", false, true, D3DFMT_P8},
        {"neither", false, false, D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refused first and accepted again only where the row wants it, so no row depends on what
        // the one before left in the fake.
        direct3D.Refuse(D3DRTYPE_TEXTURE, D3DFMT_A8);
        if (c.a8) {
            direct3D.Accept(D3DRTYPE_TEXTURE, D3DFMT_A8, 0);
        }
        // Bit 0x80 is the alpha palette capability; both branches leave the other texture caps as
        // they were.
        direct3D.caps.TextureCaps =
            c.alphaPalettes ? (direct3D.caps.TextureCaps | 0x80) : (direct3D.caps.TextureCaps & ~0x80u);
        cDeviceEnumDX& deviceEnum = Make();
        deviceEnum.Setup(nullptr, 0);
        EXPECT_EQ(deviceEnum.ValidateA8FormatForTextures(cIDeviceEnum::kTexture), c.expected);
        EXPECT_EQ(deviceEnum.ValidatePixelFormat(Format(D3DFMT_A8), cIDeviceEnum::kTexture),
                  c.expected != D3DFMT_UNKNOWN);
        EXPECT_FALSE(deviceEnum.ValidatePixelFormat(Format(D3DFMT_A8), cIDeviceEnum::kPlainSurface))
            << "the palette stands in for textures only";
    }
}

// A depth format has to pass two tests: the adapter must support it for the use kind, and it must
// go with the render target. D15S1 and the depth texture fail the first, and D16 fails the second
// because of the refused pair.
TEST_F(DeviceEnum, DepthStencilFormatsMatchTheTarget) {
    direct3D.refusedDepthMatches = {{D3DFMT_X8R8G8B8, D3DFMT_D16}};
    cDeviceEnumDX& deviceEnum = Make();
    deviceEnum.Setup(nullptr, 0);
    const cIPixelFormat* target = Format(D3DFMT_X8R8G8B8);
    EXPECT_TRUE(deviceEnum.ValidateDepthStencilFormat(Format(D3DFMT_D24S8),
                                                      cIDeviceEnum::kDepthStencilSurface, target));
    EXPECT_FALSE(deviceEnum.ValidateDepthStencilFormat(Format(D3DFMT_D16), cIDeviceEnum::kDepthStencilSurface,
                                                       target));
    EXPECT_FALSE(deviceEnum.ValidateDepthStencilFormat(Format(D3DFMT_D15S1),
                                                       cIDeviceEnum::kDepthStencilSurface, target));
    EXPECT_FALSE(deviceEnum.ValidateDepthStencilFormat(Format(D3DFMT_D24S8),
                                                       cIDeviceEnum::kDepthStencilTexture, target))
        << "no depth textures on the fake adapter";
    const std::vector<D3DFORMAT> formats =
        Collect(deviceEnum.DepthStencilFormats(cIDeviceEnum::kDepthStencilSurface, target));
    // One format refused for this target leaves two of those the fake supports; the list applies
    // the same rule as the single check.
    EXPECT_EQ(formats.size(), 2u);
    EXPECT_EQ(std::count(formats.begin(), formats.end(), D3DFMT_D16), 0);
}

// The first Setup has a Direct3D object, the second finds none. Validation must then answer no,
// without throwing and without relying on anything kept from the first call.
TEST_F(DeviceEnum, WithoutADirect3DObjectNothingValidates) {
    cDeviceEnumDX& deviceEnum = Make();
    deviceEnum.Setup(nullptr, 0);
    mSystem.system.direct3D = nullptr;
    deviceEnum.Setup(nullptr, 0);
    EXPECT_FALSE(deviceEnum.ValidatePixelFormat(Format(D3DFMT_A8R8G8B8), cIDeviceEnum::kTexture));
    EXPECT_FALSE(deviceEnum.ValidateDepthStencilFormat(
        Format(D3DFMT_D24S8), cIDeviceEnum::kDepthStencilSurface, Format(D3DFMT_X8R8G8B8)));
    EXPECT_EQ(deviceEnum.ValidateA8FormatForTextures(cIDeviceEnum::kTexture), D3DFMT_UNKNOWN);
}

TEST_F(DeviceEnum, AFailedIdentifierThrows) {
    direct3D.identifierResult = D3DERR_INVALIDCALL;
    // The adapter identifier is read in the constructor, so the failure appears before any Setup.
    // As construction does not finish, there is no object to release and a temporary is enough.
    EXPECT_THROW(cDeviceEnumDX(0, &device), nKJGraphic4::cD3DException);
}

// Level 0, no multisampling, is accepted as it is. Other levels give -1, even though the target
// format itself is supported.
TEST_F(DeviceEnum, MultisampleLevelsAreNeverEnumerated) {
    cDeviceEnumDX& deviceEnum = Make();
    deviceEnum.Setup(nullptr, 0);
    const cIPixelFormat* target = Format(D3DFMT_X8R8G8B8);
    EXPECT_EQ(deviceEnum.ValidateMultisampleLevel(0, target), 0);
    for (int32_t level : {1, 2, 4, 16, 17}) {
        EXPECT_EQ(deviceEnum.ValidateMultisampleLevel(level, target), -1) << level;
    }
}

// Runs each row twice, with and without the device capability 0x10, which in Direct3D 9 allows
// StretchRect from textures. The table states the expected answer for both runs.
TEST_F(DeviceEnum, SurfaceCopiesFollowTheStretchRectRules) {
    using P = cIDeviceEnum;
    struct Case {
        const char* name;
        P::tPxfEnumType from;
        P::tPxfEnumType to;
        D3DFORMAT fromFormat;
        D3DFORMAT toFormat;
        // When set, the 64 by 64 source goes to a 32 by 32 destination; otherwise both rectangles
        // cover the whole surface.
        bool stretched;
        bool withoutCaps;
        bool withCaps;
    };
    // Some patterns to keep in mind: a plain texture as source always needs the capability, a
    // render target texture needs it only when stretched, and plain surfaces may be stretched only
    // onto a target. A compressed source is never stretched. Depth surfaces must match in format
    // and be copied whole.
    const Case cases[] = {
        {"plain to plain", P::kPlainSurface, P::kPlainSurface, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false, true,
         true},
        {"plain to plain stretched", P::kPlainSurface, P::kPlainSurface, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
         true, false, false},
        {"plain to texture", P::kPlainSurface, P::kTexture, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false, false,
         false},
        {"plain to target stretched", P::kPlainSurface, P::kRenderTargetSurface, D3DFMT_X8R8G8B8,
         D3DFMT_X8R8G8B8, true, true, true},
        {"texture to target", P::kTexture, P::kRenderTargetSurface, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false,
         false, true},
        {"target texture to target texture", P::kRenderTargetTexture, P::kNoBlendRenderTargetTexture,
         D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false, true, true},
        {"target texture stretched", P::kRenderTargetTexture, P::kRenderTargetSurface, D3DFMT_X8R8G8B8,
         D3DFMT_X8R8G8B8, true, false, true},
        {"target to plain", P::kRenderTargetSurface, P::kPlainSurface, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
         false, false, false},
        {"back buffer to target", P::kBackbuffer, P::kRenderTargetSurface, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
         false, true, true},
        {"stretched from DXT", P::kTexture, P::kRenderTargetSurface, D3DFMT_DXT1, D3DFMT_X8R8G8B8, true,
         false, false},
        {"unstretched from DXT", P::kTexture, P::kRenderTargetSurface, D3DFMT_DXT1, D3DFMT_X8R8G8B8, false,
         false, true},
        {"volume texture", P::kVolumeTexture, P::kRenderTargetSurface, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
         false, false, false},
        {"depth texture", P::kDepthStencilTexture, P::kDepthStencilTexture, D3DFMT_D24S8, D3DFMT_D24S8, false,
         false, false},
        {"depth surface whole", P::kDepthStencilSurface, P::kDepthStencilSurface, D3DFMT_D24S8, D3DFMT_D24S8,
         false, false, true},
        {"depth surfaces of two formats", P::kDepthStencilSurface, P::kDepthStencilSurface, D3DFMT_D24S8,
         D3DFMT_D16, false, false, false},
    };
    FakeDirect3DDevice d3dDevice(&direct3D);
    for (bool caps : {false, true}) {
        // Set before Make and Setup, since the copy rules work from the caps that Setup takes from
        // the device.
        d3dDevice.hardwareCaps.DevCaps2 = caps ? 0x10 : 0;
        cDeviceEnumDX& deviceEnum = Make();
        deviceEnum.Setup(&d3dDevice, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (caps ? " with caps" : " without caps"));
            const cKJSize size{64, 64};
            const cKJRect whole{0, 0, 64, 64};
            const cKJRect dest = c.stretched ? cKJRect{0, 0, 32, 32} : whole;
            EXPECT_EQ(deviceEnum.ValidateSurfacePixelCopy(c.from, size, whole, Format(c.fromFormat), c.to,
                                                          size, dest, Format(c.toFormat)),
                      caps ? c.withCaps : c.withoutCaps);
        }
        // A depth-stencil copy of part of the surface is refused even with the capability.
        EXPECT_FALSE(deviceEnum.ValidateSurfacePixelCopy(P::kDepthStencilSurface, {64, 64}, {0, 0, 32, 32},
                                                         Format(D3DFMT_D24S8), P::kDepthStencilSurface,
                                                         {64, 64}, {0, 0, 32, 32}, Format(D3DFMT_D24S8)));
        // Nothing left after clipping: nothing to refuse.
        EXPECT_TRUE(deviceEnum.ValidateSurfacePixelCopy(P::kVolumeTexture, {64, 64}, {100, 100, 120, 120},
                                                        Format(D3DFMT_X8R8G8B8), P::kTexture, {64, 64},
                                                        {0, 0, 20, 20}, Format(D3DFMT_X8R8G8B8)));
    }
    // A conversion the adapter refuses.
    direct3D.conversions = false;
    // mEnum still holds the enumeration of the last pass, the one with the capability. The two
    // formats differ, so the copy depends on the adapter's answer about conversion, which is asked
    // for at this call with no new Setup.
    EXPECT_FALSE(mEnum->ValidateSurfacePixelCopy(P::kPlainSurface, {8, 8}, {0, 0, 8, 8},
                                                 Format(D3DFMT_X8R8G8B8), P::kPlainSurface, {8, 8},
                                                 {0, 0, 8, 8}, Format(D3DFMT_R5G6B5)));
}

// None of these texts need Setup, because the identifier they are built from is read when the
// enumeration is made.
TEST_F(DeviceEnum, DriverInfoTexts) {
    // The last eight bytes print as two groups: 0 and 1 become 0001, and the remaining six become
    // 020304050607. Leading zeros must survive, hence a first field starting with 0.
    direct3D.identifier.DeviceIdentifier = GUID{0x01234567, 0x89AB, 0xCDEF, {0, 1, 2, 3, 4, 5, 6, 7}};
    cDeviceEnumDX& deviceEnum = Make();
    cKJString name, version, driver, driverVersion, description, ids;
    deviceEnum.DriverInfo(&name, &version, &driver, &driverVersion, &description, &ids);
    EXPECT_STREQ(name.ToChar(), "Graphic4 DX9 Driver");
    EXPECT_STREQ(version.ToChar(), "4");
    EXPECT_STREQ(driver.ToChar(), "fake.drv");
    EXPECT_STREQ(driverVersion.ToChar(), "6.14.10.7, GUID: 01234567-89ab-cdef-0001-020304050607");
    EXPECT_STREQ(description.ToChar(), "Fake adapter");
    EXPECT_STREQ(ids.ToChar(), "Vendor: 10de, Device: 0311, Board: 12345678, Chipset: 00a1");
    // A caller may leave out outputs it does not want; a null pointer is skipped.
    deviceEnum.DriverInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);

    struct Case {
        DWORD level;
        const char* line;
    };
    // Level 0 means not certified and 1 means certified without a date. Larger values pack the
    // date as year in the high word, then month, then day in the lowest byte, so the third row
    // unpacks to 2004, 7 and 21.
    const Case cases[] = {{0, "WHQL cert: no\n"},
                          {1, "WHQL cert: yes\n"},
                          {(2004u << 16) | (7 << 8) | 21, "WHQL cert: 2004-7-21\n"}};
    for (const Case& c : cases) {
        direct3D.identifier.WHQLLevel = c.level;
        TextStream stream;
        // A new enumeration for each row, since an existing one would still hold the identifier
        // with the previous level.
        Make().PrintDeviceInfo(&stream);
        EXPECT_EQ(stream.text, std::string("Device name: 'Fake adapter'\nDriver version: 6.14.10.7\n"
                                           "VendorId: 0x10de\nDeviceId: 0x0311\nSubSysId: 0x12345678\n"
                                           "Revision: 0x00a1\n") +
                                   c.line);
    }
}

// An index equal to the table size is the first one outside it. Such a call must return false,
// zero or an unknown format and leave a debug message, with no read past the table.
TEST_F(DeviceEnum, IndexesPastTheTablesAreRefused) {
    cDeviceEnumDX& deviceEnum = Make();
    deviceEnum.Setup(nullptr, 0);
    // Collects debug output from here on, so it has to exist before the refused calls are made.
    DebugMessages messages;
    EXPECT_FALSE(deviceEnum.BoolCap(kNumBoolCaps));
    EXPECT_EQ(deviceEnum.IntCap(kNumIntCaps), 0u);
    // The largest unsigned value catches a bounds check done with signed numbers, where it would
    // pass as -1.
    EXPECT_EQ(deviceEnum.IntCap(0xFFFFFFFF), 0u);
    EXPECT_FALSE(deviceEnum.BoolConfigFlag(kNumBoolConfigFlags));
    EXPECT_EQ(deviceEnum.IntConfigFlag(kNumIntConfigFlags), 0u);
    // The first value after the use kinds. The cast is needed because no enumerator has it.
    const auto pastKinds = static_cast<cIDeviceEnum::tPxfEnumType>(14);
    EXPECT_FALSE(deviceEnum.ValidatePixelFormat(Format(D3DFMT_A8R8G8B8), pastKinds));
    EXPECT_EQ(deviceEnum.ValidateA8FormatForTextures(pastKinds), D3DFMT_UNKNOWN);
    EXPECT_FALSE(deviceEnum.ValidateSurfacePixelCopy(pastKinds, {8, 8}, {0, 0, 8, 8}, Format(D3DFMT_X8R8G8B8),
                                                     cIDeviceEnum::kPlainSurface, {8, 8}, {0, 0, 8, 8},
                                                     Format(D3DFMT_X8R8G8B8)));
    const std::string text = messages.Text();
    // The numbers in these messages are the table sizes: 11 and 27 capabilities, 7 and 1
    // configuration flags. Adding an entry to a table means changing the matching text here.
    EXPECT_NE(text.find("BoolCap: index 11"), std::string::npos) << text;
    EXPECT_NE(text.find("IntCap: index 27"), std::string::npos);
    EXPECT_NE(text.find("BoolConfigFlag: index 7"), std::string::npos);
    EXPECT_NE(text.find("IntConfigFlag: index 1"), std::string::npos);
    EXPECT_NE(text.find("use kind 14"), std::string::npos);
    // The tables next to the refused entries are untouched.
    EXPECT_TRUE(deviceEnum.BoolCap(kPureDevice));
    EXPECT_EQ(deviceEnum.IntCap(kSoftwareActiveLights), 16u);
}

// The sequence shares the list but each copy has its own position, so copying it must clone the
// iterator rather than share it.
TEST(DisplayModeIterator, WalksASharedListAndClones) {
    cKJAutoRefCount<tDisplayModeList> list(new tDisplayModeList());
    list->push_back(cDisplayMode{640, 480, 1.0f, 60, nullptr});
    list->push_back(cDisplayMode{800, 600, 1.0f, 60, nullptr});
    tDisplayModeSequence modes = MakeDisplayModeSequence(list);
    // Drops the test's own reference. The steps that follow work only if the sequence keeps the
    // list alive itself.
    list = nullptr;
    ASSERT_FALSE(modes.AtEnd());
    EXPECT_EQ(modes.Current().width, 640u);
    tDisplayModeSequence copy = modes;
    modes.Next();
    EXPECT_EQ(modes.Current().width, 800u);
    EXPECT_EQ(copy.Current().width, 640u) << "a copy walks on its own";
    modes.Prev();
    EXPECT_TRUE(modes.AtBegin());
    modes.Next();
    modes.Next();
    EXPECT_TRUE(modes.AtEnd());
    // At the end, Current gives the windowed mode as a neutral value, so a caller that forgets to
    // test AtEnd does not read beyond the two entries.
    EXPECT_TRUE(modes.Current() == kWindowedDisplayMode) << "nothing is read past the list";
    void* out = nullptr;
    EXPECT_FALSE(modes.CurrentIterator()->QueryInterface(cIDeviceEnum::kIID, &out));
    ASSERT_TRUE(modes.CurrentIterator()->QueryInterface(cIVXUnknown::kIID, &out));
    // Balances the reference taken by the successful query; the refused query above gives none.
    static_cast<cIVXUnknown*>(out)->Release();
}

// Creates the monitor through its factory function and reaches the other interfaces by query, so
// the test needs no access to the concrete class.
TEST(DisplayMonitor, UnknownMonitorDefaultsAndInterfaces) {
    cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXGraphic4_CreatecDisplayMonitorW32());
    EXPECT_EQ(VXCOM_nVXGraphic4_cDisplayMonitorW32CLSID(), 0x7B64CE01u);
    cKJAutoRefCount<cIDisplayMonitorW32> monitor;
    // The query stores its result straight into the holder, which then owns that reference and
    // releases it at the end of the test.
    ASSERT_TRUE(made->QueryInterface(cIDisplayMonitorW32::kIID, monitor.AsPPVoidParam()));
    void* out = nullptr;
    ASSERT_TRUE(made->QueryInterface(cIDisplayMonitor::kIID, &out));
    static_cast<cIDisplayMonitor*>(out)->Release();
    EXPECT_FALSE(made->QueryInterface(cIDeviceEnum::kIID, &out));
    // A null handle stands for no known monitor. Init must fill in usable defaults: a name, an 800
    // by 600 area and an aspect of 0.0, the same value for unknown that makes the enumeration
    // assume square pixels.
    monitor->Init(nullptr);
    EXPECT_STREQ(monitor->Name(), "UNKNOWN");
    EXPECT_EQ(monitor->PaintableArea(), (cKJRect{0, 0, 800, 600}));
    EXPECT_EQ(monitor->PhysicalAspect(), 0.0f);
    EXPECT_EQ(monitor->Handle(), nullptr);
}

} // namespace
