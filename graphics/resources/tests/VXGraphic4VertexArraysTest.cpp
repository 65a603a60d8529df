/*
 * Checks how static and dynamic vertex and index arrays choose usage and pool, reserve ranges,
 * lock memory, react to device setup and answer interface queries, using a test device whose
 * recorder keeps the Direct3D calls. Two table tests call the usage and pool functions directly.
 * Apart from the interface test, the fixture tests build arrays through Make, call Init with a
 * byte size and flags, and drop their one reference with Release. On a dynamic array Reserve picks
 * a byte range and Lock then works inside it, so Reserve has to come first. The closing test draws
 * from wrapping arrays and compares the images.
 */
#include "graphics/resources/VXGraphic4VertexArrays.h"

#include <cstring>

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/resources/VXGraphic4VertexDeclaration.h"
#include "graphics/resources/tests/ArraysTestSupport.h"

namespace {

using namespace nVXGraphic4;
using vx::testing::ArraysDeviceTest;
using vx::testing::MakeVertexFormat;
using E = cVertexElement;

// Flag 1 asks for the managed pool and is honoured when the device has hardware processing; flag 2
// asks for usage 0x10 and is honoured when it has software processing. The two are decided
// separately, so flags 3 on a software-only device keeps 0x10 but drops to system memory.
TEST(VertexArrayUsage, StaticFlagsAgainstTheDevice) {
    struct Case {
        uint32_t flags;
        bool hardware, software;
        tUsageAndPool expected;
    };
    const Case cases[] = {
        {0, true, true, {0, D3DPOOL_SYSTEMMEM}},     {1, true, true, {0, D3DPOOL_MANAGED}},
        {2, true, true, {0x10, D3DPOOL_SYSTEMMEM}},  {3, true, true, {0x10, D3DPOOL_MANAGED}},
        {3, true, false, {0, D3DPOOL_MANAGED}},      {3, false, true, {0x10, D3DPOOL_SYSTEMMEM}},
        {1, false, true, {0, D3DPOOL_SYSTEMMEM}},    {2, true, false, {0, D3DPOOL_SYSTEMMEM}},
        {3, false, false, {0, D3DPOOL_SYSTEMMEM}},
    };
    for (const Case& c : cases) {
        // The pair is compared as a whole, and the message prints the flags and both capabilities
        // because the loop would otherwise not show which row failed.
        EXPECT_EQ(StaticUsageAndPool(c.flags, c.hardware, c.software), c.expected)
            << c.flags << " " << c.hardware << c.software;
    }
}

// Here a single flag the device can't honour is swapped for the other kind instead of being
// dropped: flag 1 without hardware gives the same 0x218 in system memory as flag 2, and flag 2
// without software gives the same 0x208 in the default pool as flag 1. Flags 3 and 0 share one
// result, 0x208 in system memory.
TEST(VertexArrayUsage, DynamicFlagsAgainstTheDevice) {
    struct Case {
        uint32_t flags;
        bool hardware, software;
        tUsageAndPool expected;
    };
    const Case cases[] = {
        {1, true, true, {0x208, D3DPOOL_DEFAULT}},    {2, true, true, {0x218, D3DPOOL_SYSTEMMEM}},
        {1, false, true, {0x218, D3DPOOL_SYSTEMMEM}}, {2, true, false, {0x208, D3DPOOL_DEFAULT}},
        {3, true, true, {0x208, D3DPOOL_SYSTEMMEM}},  {0, true, true, {0x208, D3DPOOL_SYSTEMMEM}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DynamicUsageAndPool(c.flags, c.hardware, c.software), c.expected)
            << c.flags << " " << c.hardware << c.software;
    }
}

// Returns the object with exactly one reference, the one QueryInterface adds, since the factory's
// object starts with none; the caller pairs it with one Release. T has to be the interface that
// iid names, because the pointer passes through void* and the cast can't check it. The check is an
// EXPECT because ASSERT macros can't be used in a function that returns a value.
template <class T> T* Make(cIVXUnknown* (*factory)(), uint32_t iid) {
    cIVXUnknown* made = factory();
    void* out = nullptr;
    EXPECT_TRUE(made->QueryInterface(iid, &out));
    return static_cast<T*>(out);
}

using VertexArraysTest = ArraysDeviceTest;

// Asks Direct3D itself for the description, so the usage and pool seen are those of the real
// buffer and not the array's own record. The array must be initialised, as the buffer pointer is
// null before that.
D3DVERTEXBUFFER_DESC DescOf(cIDynamicVertexComponentArray* array) {
    void* buffer = nullptr;
    EXPECT_TRUE(array->QueryInterface(0x0998D7E9, &buffer));
    D3DVERTEXBUFFER_DESC description{};
    EXPECT_EQ(static_cast<IDirect3DVertexBuffer9*>(buffer)->GetDesc(&description), D3D_OK);
    return description;
}

TEST_F(VertexArraysTest, UsageAndPoolFollowTheDevice) {
    Device().enumeration = &Device().StateEnumeration();
    // These capabilities produce the row "hardware yes, software no" of the static table, so flags
    // 3 should end up as usage 0 in the managed pool.
    Device().StateEnumeration().boolCaps = {{1, false}, {3, false}};
    auto* array = Make<cIStaticVertexComponentArray>(VXCOM_nVXGraphic4_CreatecStaticVertexComponentArrayDX,
                                                     cIStaticVertexComponentArray::kIID);
    ASSERT_TRUE(array->Init(&Device(), 256, 3));
    // CreateFlags keeps the flags as requested, even though the software part of them could not be
    // honoured. ValidateResource needs the request to work out the usage again later.
    EXPECT_EQ(array->CreateFlags(), 3u);
    EXPECT_EQ(array->AllocationType(), 1u);
    EXPECT_EQ(array->Size(), 256u);
    EXPECT_TRUE(array->ValidateResource());
    EXPECT_TRUE(array->SurvivesDeviceSetup());
    auto calls = Device().Recorder()->CallsOf("CreateVertexBuffer");
    ASSERT_EQ(calls.size(), 1u);
    // The recorded arguments follow CreateVertexBuffer's order: length, usage, FVF, pool.
    EXPECT_EQ(calls[0].args[0], 256u);
    EXPECT_EQ(calls[0].args[1], 0u);
    EXPECT_EQ(calls[0].args[3], 1u);
    // The device gains software processing: the buffer no longer matches its flags.
    Device().StateEnumeration().boolCaps = {{0, true}, {1, true}, {2, true}, {3, true}};
    // Flags 3 now map to usage 0x10, while the buffer was made with 0. Validation compares against
    // the device's present capabilities, not those at Init.
    EXPECT_FALSE(array->ValidateResource());
    array->Release();

    // The reverse situation: hardware is missing, so flag 1 on a dynamic array falls back to the
    // software row, 0x218 in system memory.
    Device().StateEnumeration().boolCaps = {{0, false}, {2, false}};
    auto* dynamic = Make<cIDynamicVertexComponentArray>(VXCOM_nVXGraphic4_CreatecDynamicVertexComponentArrayDX,
                                                        cIDynamicVertexComponentArray::kIID);
    ASSERT_TRUE(dynamic->Init(&Device(), 512, 1));
    const D3DVERTEXBUFFER_DESC description = DescOf(dynamic);
    EXPECT_EQ(description.Usage, 0x218u);
    EXPECT_EQ(description.Pool, D3DPOOL_SYSTEMMEM);
    // False although the capabilities have not changed since Init, so for a dynamic array this
    // result does not signal a mismatch as it does for the static one above.
    EXPECT_FALSE(dynamic->ValidateResource());
    EXPECT_EQ(dynamic->MaxReserve(), 512u);
    dynamic->Release();
}

// Reserve takes a stride and a count and returns the first vertex in units of that stride, while
// RangeStart and Size are in bytes. Strides may change from call to call, so each start is rounded
// up to a multiple of the new stride.
TEST_F(VertexArraysTest, ComponentReserveRoundsAndRestarts) {
    auto* array = Make<cIDynamicVertexComponentArray>(VXCOM_nVXGraphic4_CreatecDynamicVertexComponentArrayDX,
                                                      cIDynamicVertexComponentArray::kIID);
    ASSERT_TRUE(array->Init(&Device(), 1000, 1));
    EXPECT_EQ(array->Reserve(24, 10), 0u);
    EXPECT_EQ(array->RangeStart(), 0u);
    EXPECT_EQ(array->Size(), 240u);
    // The previous range ends at byte 240, already a multiple of 16, so no padding is added and
    // the first vertex is 240 / 16 = 15.
    EXPECT_EQ(array->Reserve(16, 5), 15u);
    EXPECT_EQ(array->RangeStart(), 240u);
    EXPECT_EQ(array->Size(), 80u);
    // 240 + 80 rounds up to 336, and 336 + 960 does not fit: the ring starts again.
    EXPECT_EQ(array->Reserve(24, 40), 0u);
    EXPECT_EQ(array->RangeStart(), 0u);
    EXPECT_EQ(array->Size(), 960u);
    // Rounding to the stride: 960 / 7 rounds up to vertex 138 (byte 966).
    EXPECT_EQ(array->Reserve(7, 2), 138u);
    // The 14 bytes end at 980, within the 1000 available, so this range follows the last one
    // without a restart.
    EXPECT_EQ(array->RangeStart(), 966u);
    array->Release();
}

TEST_F(VertexArraysTest, IndexReserveAndRestart) {
    auto* array = Make<cIDynamicVertexIndexArray>(VXCOM_nVXGraphic4_CreatecDynamicVertexIndexArrayDX,
                                                  cIDynamicVertexIndexArray::kIID);
    ASSERT_TRUE(array->Init(&Device(), 4000, 1));
    EXPECT_EQ(array->Reserve(2, 300), 0u);
    // The second range starts at index 300, which is byte 600 at two bytes per index.
    EXPECT_EQ(array->Reserve(2, 300), 300u);
    EXPECT_EQ(array->RangeStart(), 600u);
    // The two ranges end at byte 1200, and 1200 + 3000 exceeds 4000, so the ring restarts at zero.
    EXPECT_EQ(array->Reserve(2, 1500), 0u);
    EXPECT_EQ(array->RangeStart(), 0u);
    EXPECT_EQ(array->Size(), 3000u);
    auto calls = Device().Recorder()->CallsOf("CreateIndexBuffer");
    // One recorded creation after three reservations shows that a restart reuses the same buffer.
    // Argument 2 is the index format, which the array supplies itself, as Init receives just a
    // size and flags.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[2], 101u);
    array->Release();
}

// A refused reservation returns 0xFFFFFFFF and leaves an empty range, so a caller that ignores the
// result gets null from Lock and can't write over the range reserved before.
TEST_F(VertexArraysTest, ImpossibleReservationsReserveNothing) {
    auto* array = Make<cIDynamicVertexComponentArray>(VXCOM_nVXGraphic4_CreatecDynamicVertexComponentArrayDX,
                                                      cIDynamicVertexComponentArray::kIID);
    ASSERT_TRUE(array->Init(&Device(), 1000, 1));
    EXPECT_EQ(array->Reserve(24, 10), 0u);
    // A zero stride gives no way to count vertices. The refusal also clears the 240-byte range
    // from the call above, hence Size 0, and the failed Lock leaves the lock count at 0.
    EXPECT_EQ(array->Reserve(0, 10), 0xFFFFFFFFu);
    EXPECT_EQ(array->Size(), 0u);
    EXPECT_EQ(array->Lock(2, 0, 0), nullptr);
    EXPECT_EQ(array->Locks(), 0u);
    // 16 * 63 is 1008 bytes, eight more than the whole buffer, so restarting the ring can't help
    // either.
    EXPECT_EQ(array->Reserve(16, 63), 0xFFFFFFFFu);
    EXPECT_EQ(array->Lock(2, 0, 0), nullptr);
    // Counts whose product overflows 32 bits are too large as well.
    EXPECT_EQ(array->Reserve(0x10000, 0x10001), 0xFFFFFFFFu);
    // Exactly 1000 bytes is allowed, and the earlier refusals do not stop a later reservation from
    // succeeding.
    EXPECT_EQ(array->Reserve(4, 250), 0u);
    void* data = array->Lock(2, 0, 0);
    EXPECT_NE(data, nullptr);
    array->Unlock();
    array->Release();

    auto* indices = Make<cIDynamicVertexIndexArray>(VXCOM_nVXGraphic4_CreatecDynamicVertexIndexArrayDX,
                                                    cIDynamicVertexIndexArray::kIID);
    ASSERT_TRUE(indices->Init(&Device(), 100, 1));
    EXPECT_EQ(indices->Reserve(0, 1), 0xFFFFFFFFu);
    // The limit is in bytes: 51 indices need 102 of the 100 available, while 50 fill the buffer
    // exactly.
    EXPECT_EQ(indices->Reserve(2, 51), 0xFFFFFFFFu);
    EXPECT_EQ(indices->Lock(2, 0, 0), nullptr);
    EXPECT_EQ(indices->Reserve(2, 50), 0u);
    indices->Release();
}

// Lock's offset counts from the start of the reserved range, and a size of 0 means up to the end
// of that range.
TEST_F(VertexArraysTest, DynamicLockWritesTheReservedRange) {
    auto* array = Make<cIDynamicVertexComponentArray>(VXCOM_nVXGraphic4_CreatecDynamicVertexComponentArrayDX,
                                                      cIDynamicVertexComponentArray::kIID);
    ASSERT_TRUE(array->Init(&Device(), 256, 2));
    // A new buffer's bytes are undefined, as in Direct3D: the bytes around the range start out zero.
    void* raw = nullptr;
    ASSERT_TRUE(array->QueryInterface(0x0998D7E9, &raw));
    auto* buffer = static_cast<IDirect3DVertexBuffer9*>(raw);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 64, &data, 0), D3D_OK);
    std::memset(data, 0, 64);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    ASSERT_EQ(array->Reserve(8, 4), 0u);
    // This range covers bytes 32 to 55. The first reservation is there to move it away from zero,
    // so a Lock that ignored the range start would write to the wrong place and be noticed.
    ASSERT_EQ(array->Reserve(8, 3), 4u);
    // Offset 4 lands on byte 36, leaving 24 - 4 = 20 bytes, the amount filled below.
    auto* bytes = static_cast<uint8_t*>(array->Lock(2, 4, 0));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(array->Locks(), 1u);
    std::memset(bytes, 0xAB, 20);
    array->Unlock();
    EXPECT_EQ(array->Locks(), 0u);
    // Read the whole buffer back through Direct3D.
    ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    const auto* all = static_cast<const uint8_t*>(data);
    // Bytes 35 and 56 are the neighbours just outside the written range 36 to 55, so an error of
    // one byte at either end shows up.
    EXPECT_NE(all[35], 0xAB);
    for (int i = 36; i < 56; ++i) {
        EXPECT_EQ(all[i], 0xAB) << i;
    }
    EXPECT_NE(all[56], 0xAB);
    buffer->Unlock();
    array->Release();
}

TEST_F(VertexArraysTest, StaticLockReadsAndWrites) {
    auto* array = Make<cIStaticVertexIndexArray>(VXCOM_nVXGraphic4_CreatecStaticVertexIndexArrayDX,
                                                 cIStaticVertexIndexArray::kIID);
    ASSERT_TRUE(array->Init(&Device(), 64, 3));
    auto* words = static_cast<uint16_t*>(array->Lock(2, 0, 0));
    ASSERT_NE(words, nullptr);
    for (uint16_t i = 0; i < 32; ++i) {
        words[i] = static_cast<uint16_t>(i * 3);
    }
    array->Unlock();
    // Mode 0 reads where mode 2 wrote. Offset and size are in bytes, so offset 8 is word 4,
    // holding 4 * 3 = 12, and the 8 bytes end with word 7, holding 21.
    const auto* back = static_cast<const uint16_t*>(array->Lock(0, 8, 8));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back[0], 12);
    EXPECT_EQ(back[3], 21);
    array->Unlock();
    EXPECT_EQ(array->Size(), 64u);
    array->Release();
}

// A Direct3D 9 device can't be reset while default-pool resources exist, so the dynamic array has
// to give up its buffer during device setup, while the managed one keeps it.
TEST_F(VertexArraysTest, DeviceSetupAndMemoryEstimates) {
    auto* managed = Make<cIStaticVertexComponentArray>(VXCOM_nVXGraphic4_CreatecStaticVertexComponentArrayDX,
                                                       cIStaticVertexComponentArray::kIID);
    auto* dynamic = Make<cIDynamicVertexComponentArray>(VXCOM_nVXGraphic4_CreatecDynamicVertexComponentArrayDX,
                                                        cIDynamicVertexComponentArray::kIID);
    // Before Init there is no buffer, so the estimate is the object alone.
    EXPECT_EQ(managed->SystemMemorySizeEstimate(), sizeof(cStaticVertexComponentArrayDX));
    ASSERT_TRUE(managed->Init(&Device(), 400, 1));
    ASSERT_TRUE(dynamic->Init(&Device(), 300, 1));
    // A managed buffer counts twice, once for its system memory copy and once in video memory. The
    // default-pool one below counts in video memory alone.
    EXPECT_EQ(managed->SystemMemorySizeEstimate(), sizeof(cStaticVertexComponentArrayDX) + 400);
    EXPECT_EQ(managed->LocalVideoMemorySizeEstimate(), 400u);
    EXPECT_EQ(dynamic->SystemMemorySizeEstimate(), sizeof(cDynamicVertexComponentArrayDX));
    EXPECT_EQ(dynamic->LocalVideoMemorySizeEstimate(), 300u);
    EXPECT_EQ(dynamic->AllocationType(), 0u);
    EXPECT_FALSE(dynamic->SurvivesDeviceSetup());

    Device().SetupState();
    EXPECT_TRUE(managed->IsInitialized());
    // The array object itself lives on, since the test still holds its reference; it is just back
    // in its uninitialised state, where Lock and Reserve refuse as they do for an impossible
    // range.
    EXPECT_FALSE(dynamic->IsInitialized());
    EXPECT_EQ(dynamic->CreateFlags(), 0u);
    EXPECT_EQ(dynamic->MaxReserve(), 0u);
    EXPECT_EQ(dynamic->Device(), nullptr);
    EXPECT_EQ(dynamic->Lock(2, 0, 0), nullptr);
    EXPECT_EQ(dynamic->Reserve(4, 1), 0xFFFFFFFFu);
    // Initialised again, it works as before.
    ASSERT_TRUE(dynamic->Init(&Device(), 300, 1));
    EXPECT_EQ(dynamic->Reserve(4, 10), 0u);
    managed->Release();
    dynamic->Release();

    auto* system = Make<cIStaticVertexComponentArray>(VXCOM_nVXGraphic4_CreatecStaticVertexComponentArrayDX,
                                                      cIStaticVertexComponentArray::kIID);
    ASSERT_TRUE(system->Init(&Device(), 128, 0));
    // Flags 0 select system memory, so nothing is charged to video memory.
    EXPECT_EQ(system->AllocationType(), 2u);
    EXPECT_EQ(system->LocalVideoMemorySizeEstimate(), 0u);
    system->Release();
}

// Conditions a program can meet at run time, a device that is not operational or is out of video
// memory, make Init return false; an invalid call throws instead. The same object is used for all
// three attempts, and the failed creations leave it uninitialised.
TEST_F(VertexArraysTest, InitFailures) {
    auto* array = Make<cIStaticVertexComponentArray>(VXCOM_nVXGraphic4_CreatecStaticVertexComponentArrayDX,
                                                     cIStaticVertexComponentArray::kIID);
    Device().operational = false;
    EXPECT_FALSE(array->Init(&Device(), 64, 1));
    // Needed before the injected errors, so that Init gets as far as CreateVertexBuffer.
    Device().operational = true;
    Device().Recorder()->Inject("CreateVertexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_FALSE(array->Init(&Device(), 64, 1));
    EXPECT_FALSE(array->IsInitialized());
    Device().Recorder()->Inject("CreateVertexBuffer", D3DERR_INVALIDCALL);
    EXPECT_THROW(array->Init(&Device(), 64, 1), nKJGraphic4::cD3DException);
    EXPECT_FALSE(array->IsInitialized());
    array->Release();
}

// Each array answers its own ids plus four shared ones. References are balanced at every step, so
// the last Release must return 0.
TEST_F(VertexArraysTest, Interfaces) {
    struct Case {
        cIVXUnknown* (*factory)();
        uint32_t creationIID;
        uint32_t viewIID;
        uint32_t bufferIID;
        std::vector<uint32_t> ownIIDs;
    };
    const Case cases[] = {
        {VXCOM_nVXGraphic4_CreatecStaticVertexComponentArrayDX, 0xFBFFEC42, 0x5B7A96C6, 0x0998D7E9, {0xFBFFEC42}},
        {VXCOM_nVXGraphic4_CreatecDynamicVertexComponentArrayDX, 0xFBFFFCD7, 0x5B7A96C6, 0x0998D7E9,
         {0x7C0503F9, 0xFBFFFCD7}},
        {VXCOM_nVXGraphic4_CreatecStaticVertexIndexArrayDX, 0xDBFFF0DE, 0xBB813FED, 0x4998D917, {0xDBFFF0DE}},
        {VXCOM_nVXGraphic4_CreatecDynamicVertexIndexArrayDX, 0x3C0437F9, 0xBB813FED, 0x4998D917,
         {0x7C0503F9, 0x3C0437F9}},
    };
    EXPECT_EQ(VXCOM_nVXGraphic4_cStaticVertexComponentArrayDXCLSID(), 0x3BFFEC52u);
    EXPECT_EQ(VXCOM_nVXGraphic4_cDynamicVertexComponentArrayDXCLSID(), 0xBBFFFCE5u);
    EXPECT_EQ(VXCOM_nVXGraphic4_cStaticVertexIndexArrayDXCLSID(), 0x9BFFF0EAu);
    EXPECT_EQ(VXCOM_nVXGraphic4_cDynamicVertexIndexArrayDXCLSID(), 0x9C043807u);
    for (const Case& c : cases) {
        cIVXUnknown* made = c.factory();
        void* out = nullptr;
        ASSERT_TRUE(made->QueryInterface(c.creationIID, &out));
        auto* array = static_cast<cIVertexBufferAccess*>(static_cast<cIStaticVertexComponentArray*>(out));
        // Reaching 2 shows that the query above took the first and only reference and that the
        // factory took none.
        EXPECT_EQ(array->AddRef(), 2u);
        EXPECT_EQ(array->Release(), 1u);
        auto* resource = static_cast<cIAllocDeviceResource*>(out);
        ASSERT_TRUE(c.creationIID == 0xFBFFEC42 || c.creationIID == 0xDBFFF0DE ||
                    c.creationIID == 0xFBFFFCD7 || c.creationIID == 0x3C0437F9);
        std::vector<uint32_t> own = c.ownIIDs;
        for (uint32_t iid : {1u, 0x0973E60Fu, 0xDA02E09Fu, 0xFB7A964Eu}) {
            own.push_back(iid);
        }
        for (uint32_t iid : own) {
            void* again = nullptr;
            ASSERT_TRUE(resource->QueryInterface(iid, &again)) << std::hex << iid;
            static_cast<cIVXUnknown*>(again)->Release();
        }
        void* view = nullptr;
        ASSERT_TRUE(resource->QueryInterface(c.viewIID, &view));
        // The view interface is a separate base inside the object, so its address differs from the
        // creation interface and the two pointers can't be swapped through void*.
        EXPECT_NE(view, out);
        static_cast<cIVXUnknown*>(view)->Release();
        // Uninitialised, the buffer ids hand out null without a reference.
        void* buffer = reinterpret_cast<void*>(1);
        // The variable starts as a non-null value to prove that the query really writes null.
        EXPECT_TRUE(resource->QueryInterface(c.bufferIID, &buffer));
        EXPECT_EQ(buffer, nullptr);
        EXPECT_TRUE(resource->QueryInterface(0xCB60E61D, &buffer));
        // A vertex array refuses the index buffer's id and an index array the vertex buffer's.
        EXPECT_FALSE(resource->QueryInterface(c.bufferIID == 0x0998D7E9 ? 0x4998D917 : 0x0998D7E9, &buffer));
        // Id 1 was accepted above, so the refusal here comes from the null output pointer.
        EXPECT_FALSE(resource->QueryInterface(1, nullptr));
        EXPECT_EQ(resource->Release(), 0u);
    }
}

// A strip drawn every frame from dynamic vertex and index arrays whose rings wrap every few frames.
TEST_F(VertexArraysTest, StripOverWrappingFramesReadsBackTheSame) {
    cKJAutoRefCount<cIVertexFormat> format;
    *format.AsPPTypeParam() = MakeVertexFormat(
        {{0, E::kFloat3, nVertexElementID::kPosition, 0}, {0, E::kColorARGB, nVertexElementID::kColor, 0}});
    cKJAutoRefCount<cIVertexDeclaration> declaration;
    ASSERT_TRUE(cVertexDeclarationsManagerDX::Instance().CreateDeclaration(&Device(), format,
                                                                           declaration.AsPPTypeParam()));
    auto* vertices = Make<cIDynamicVertexComponentArray>(VXCOM_nVXGraphic4_CreatecDynamicVertexComponentArrayDX,
                                                         cIDynamicVertexComponentArray::kIID);
    auto* indices = Make<cIDynamicVertexIndexArray>(VXCOM_nVXGraphic4_CreatecDynamicVertexIndexArrayDX,
                                                    cIDynamicVertexIndexArray::kIID);
    // Room for two and a half strips of four vertices and three strips of four indices and a bit.
    ASSERT_TRUE(vertices->Init(&Device(), 16 * 10, 1));
    ASSERT_TRUE(indices->Init(&Device(), 2 * 14, 1));

    IDirect3DDevice9* d3d = Device().Real();
    // The vertices have no normals and should show their plain colours, and without culling the
    // winding of the strip doesn't matter.
    d3d->SetRenderState(D3DRS_LIGHTING, 0);
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Must match the declaration above: three floats, then a packed colour, 16 bytes in all.
    struct Vertex {
        float x, y, z;
        uint32_t color;
    };
    // The left half of the target, red above and green below.
    const Vertex strip[4] = {{-1, 1, 0.5f, 0xFFFF0000}, {0, 1, 0.5f, 0xFFFF0000},
                             {-1, -1, 0.5f, 0xFF00FF00}, {0, -1, 0.5f, 0xFF00FF00}};
    std::vector<uint32_t> firsts;
    vx::testing::TestImage reference;
    for (int frame = 0; frame < 7; ++frame) {
        ASSERT_EQ(d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
        ASSERT_EQ(d3d->BeginScene(), D3D_OK);
        const uint32_t first = vertices->Reserve(sizeof(Vertex), 4);
        firsts.push_back(first);
        auto* out = static_cast<Vertex*>(vertices->Lock(2, 0, 0));
        ASSERT_NE(out, nullptr);
        std::memcpy(out, strip, sizeof(strip));
        vertices->Unlock();
        const uint32_t firstIndex = indices->Reserve(2, 4);
        auto* index = static_cast<uint16_t*>(indices->Lock(2, 0, 0));
        ASSERT_NE(index, nullptr);
        for (uint16_t i = 0; i < 4; ++i) {
            // Indices stay relative to the strip, 0 to 3, wherever the vertices land; the draw
            // call adds the base vertex.
            index[i] = i;
        }
        indices->Unlock();
        void* buffer = nullptr;
        ASSERT_TRUE(vertices->QueryInterface(0x0998D7E9, &buffer));
        ASSERT_EQ(d3d->SetStreamSource(0, static_cast<IDirect3DVertexBuffer9*>(buffer), 0, sizeof(Vertex)), D3D_OK);
        ASSERT_TRUE(indices->QueryInterface(0x4998D917, &buffer));
        ASSERT_EQ(d3d->SetIndices(static_cast<IDirect3DIndexBuffer9*>(buffer)), D3D_OK);
        ASSERT_EQ(d3d->SetVertexDeclaration(
                      static_cast<cIVertexDeclarationDX*>(declaration.operator->())->Direct3DVertexDeclaration()),
                  D3D_OK);
        // The value from the vertex Reserve is the base vertex and that from the index Reserve is
        // the start index. This works because the stream is bound at offset 0 with the same stride
        // that was reserved.
        ASSERT_EQ(d3d->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, static_cast<INT>(first), 0, 4, firstIndex, 2),
                  D3D_OK);
        ASSERT_EQ(d3d->EndScene(), D3D_OK);
        const vx::testing::TestImage image = Device().ReadBack();
        ASSERT_GT(image.width, 0);
        if (frame == 0) {
            reference = image;
            // The clear colour tells the channel order of the read-back: blue is its only full channel.
            const uint8_t* right = image.At(48, 32);
            // If channel 0 is full, blue is 0 and red is 2; otherwise blue is 2 and red is 0.
            // Green is channel 1 in both orders.
            const int blue = right[0] == 255 ? 0 : 2;
            const int red = 2 - blue;
            EXPECT_EQ(right[blue], 255);
            EXPECT_EQ(right[red], 0);
            EXPECT_EQ(right[1], 0);
            const uint8_t* top = image.At(8, 1);
            // Colour blends from red to green down the strip, so rows near the edges are close to
            // pure but not exact, hence the bounds. Blue is absent from both colours and must be
            // exactly 0.
            EXPECT_GT(top[red], 240);
            EXPECT_LT(top[1], 16);
            EXPECT_EQ(top[blue], 0);
            const uint8_t* bottom = image.At(8, 62);
            EXPECT_GT(bottom[1], 240);
            EXPECT_LT(bottom[red], 16);
        } else {
            // Later frames read other parts of the buffers but must give the same pixels, so stale
            // data or a wrong offset after a restart would show here.
            EXPECT_EQ(image.rgba, reference.rgba) << "frame " << frame;
        }
    }
    // Frame 2 would need bytes 128 to 191 of 160, so the first vertex alternates between 0 and 4.
    const std::vector<uint32_t> expected = {0, 4, 0, 4, 0, 4, 0};
    EXPECT_EQ(firsts, expected);
    vertices->Release();
    indices->Release();
}

} // namespace
