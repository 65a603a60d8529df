/*
 * Wraps a real IDirect3DDevice9 so that tests can see which device calls were made and make chosen
 * ones fail. The usual path through a method is Begin, which opens a record under the method's
 * name, then the arguments flattened to 64-bit integers, then Injected, which may end the call
 * with a planned result, and last the wrapped device, whose HRESULT is stored and returned.
 * Methods that do not return an HRESULT skip the Injected step. The records in mCalls and the
 * planned results in mInjections are the shared state, and both are keyed by the plain method
 * name. Reference counting and QueryInterface stay outside the record.
 */
#include "testing/VXRecordingD3DDevice.h"

#include <algorithm>
#include <bit>

namespace vx::testing {

// The device must not be null, because it is used at once. The reference taken here belongs to the
// wrapper and is separate from the one the caller holds, so the caller may release its own while
// the wrapper lives.
RecordingD3DDevice::RecordingD3DDevice(IDirect3DDevice9* device) : mDevice(device) {
    mDevice->AddRef();
}

// Gives back the one reference taken by the constructor. Release reaches this through delete when
// the wrapper's own count falls to zero.
RecordingD3DDevice::~RecordingD3DDevice() {
    mDevice->Release();
}

// Answers for the wrapper's own identity and leaves other interfaces to the wrapped device. The
// call leaves no record and cannot be injected.
HRESULT RecordingD3DDevice::QueryInterface(REFIID riid, void** object) {
    // The pointer is checked before the ids because the matching branch writes through it.
    if (object == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Both ids must yield the wrapper itself. If they were forwarded, the caller would get the
    // real device, and its later calls would go unrecorded.
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirect3DDevice9)) {
        *object = static_cast<IDirect3DDevice9*>(this);
        // COM hands out an interface with a reference already added, so the caller owes one
        // Release for this pointer.
        AddRef();
        return D3D_OK;
    }
    // The wrapped device fills in the pointer and counts the reference on itself. Calls made
    // through an interface obtained this way go around the recorder.
    return mDevice->QueryInterface(riid, object);
}

// Counts references to the wrapper only. The wrapped device does not see them, since the wrapper
// holds a single reference on it however many callers share the wrapper.
ULONG RecordingD3DDevice::AddRef() {
    return ++mRefCount;
}

// Drops a reference to the wrapper and destroys it on the last one, so the wrapper must live on
// the heap. With a count of 2 the first call returns 1 and the second deletes the object and
// returns 0.
ULONG RecordingD3DDevice::Release() {
    if (--mRefCount == 0) {
        delete this;
        // A literal zero is returned because mRefCount went away with the object on the line
        // before, and reading it here would touch freed memory.
        return 0;
    }
    return mRefCount;
}

// Returns copies in the order the calls were made, so the result stays valid while further calls
// are recorded. The name must match the method name exactly, including case, and an unknown name
// gives an empty vector.
std::vector<RecordingD3DDevice::Call> RecordingD3DDevice::CallsOf(const std::string& name) const {
    std::vector<Call> found;
    std::copy_if(mCalls.begin(), mCalls.end(), std::back_inserter(found),
                 [&](const Call& call) { return call.name == name; });
    return found;
}

// Counts injected calls as well as forwarded ones, because both kinds have a record. Calls made
// while recording was off are not included.
size_t RecordingD3DDevice::Count(const std::string& name) const {
    return static_cast<size_t>(
        std::count_if(mCalls.begin(), mCalls.end(), [&](const Call& call) { return call.name == name; }));
}

// Gives the sequence of method names without arguments or results, which suits checks on call
// order. Repeated calls appear once per call, so BeginScene, Clear, Clear, EndScene gives four
// entries.
std::vector<std::string> RecordingD3DDevice::Names() const {
    std::vector<std::string> names;
    for (const Call& call : mCalls) {
        names.push_back(call.name);
    }
    return names;
}

// Plans a result for the next calls of the named method. The name has to equal the string that
// method passes to Begin. Methods that return void, BOOL, UINT or float do not ask for an
// injection, so a plan under such a name, for example ShowCursor, is stored but has no effect.
void RecordingD3DDevice::Inject(const std::string& name, HRESULT result, int times) {
    // Assignment replaces an earlier plan for the same name instead of adding to it: planning 3
    // times and then 1 time leaves 1. A count of zero or less therefore cancels a pending plan,
    // since Injected ignores such entries.
    mInjections[name] = Injection{result, times};
}

// Opens the record for one call and returns it for the method to fill in. The reference points
// into mCalls while recording is on, so nothing may append to or clear that vector until the
// method has finished with it.
RecordingD3DDevice::Call& RecordingD3DDevice::Begin(const char* name) {
    // With recording off, the methods still need somewhere to write their arguments and result.
    // The scratch record serves for that and is overwritten by the next call, so mCalls does not
    // grow. Its name is still set, which keeps injections working while recording is off.
    if (!mRecording) {
        mScratch = Call{name, {}, D3D_OK, false};
        return mScratch;
    }
    // The result starts as D3D_OK and the injected flag as false. Methods without an HRESULT leave
    // both that way, so D3D_OK in their records says nothing about the outcome.
    mCalls.push_back(Call{name, {}, D3D_OK, false});
    return mCalls.back();
}

// Decides whether a planned result replaces the real call. On true, the record already holds the
// result and the caller must return it without reaching the device. Each true answer uses up one
// planned time: a plan of 2 answers true, then true and is erased, and the third call goes through
// to the device.
bool RecordingD3DDevice::Injected(Call& call) {
    auto found = mInjections.find(call.name);
    // The lookup uses find so that asking about a method without a plan does not create an entry.
    // Entries planned with zero or negative times are treated as absent.
    if (found == mInjections.end() || found->second.times <= 0) {
        return false;
    }
    // The result is copied before the countdown because the erase below destroys the entry it
    // comes from. It need not be a failure: an injected success code also keeps the call from the
    // device.
    call.result = found->second.result;
    call.injected = true;
    if (--found->second.times == 0) {
        mInjections.erase(found);
    }
    return true;
}

// Appends left, top, right and bottom, or nothing at all for a null rectangle. The positions of
// arguments recorded after an optional rectangle therefore depend on whether it was given, and
// tests have to allow for a shift of four.
void RecordingD3DDevice::RecordRect(Call& call, const RECT* rect) {
    if (rect != nullptr) {
        for (LONG value : {rect->left, rect->top, rect->right, rect->bottom}) {
            // Widening through a signed 64-bit type keeps negative coordinates recoverable: -8 is
            // stored as 0xFFFFFFFFFFFFFFF8, and casting that back to int64_t gives -8 again.
            call.args.push_back(static_cast<uint64_t>(static_cast<int64_t>(value)));
        }
    }
}

// Appends six values for a viewport and none for a null pointer. The contents are stored, not the
// address, so a test can compare them after the caller's structure is gone.
void RecordingD3DDevice::RecordViewport(Call& call, const D3DVIEWPORT9* viewport) {
    if (viewport != nullptr) {
        // The depth range is stored as the bit pattern of the floats, because converting to an
        // integer would turn 0.5 into 0. A viewport of 0, 0, 640, 480 with depths 0.0 and 1.0
        // gives 0, 0, 640, 480, 0, 0x3F800000.
        call.args.insert(call.args.end(), {viewport->X, viewport->Y, viewport->Width, viewport->Height,
                                           std::bit_cast<uint32_t>(viewport->MinZ),
                                           std::bit_cast<uint32_t>(viewport->MaxZ)});
    }
}

// Injecting D3DERR_DEVICELOST or D3DERR_DEVICENOTRESET here lets a test walk through lost-device
// handling while the wrapped device stays in working order.
HRESULT RecordingD3DDevice::TestCooperativeLevel() {
    Call& call = Begin("TestCooperativeLevel");
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->TestCooperativeLevel();
    return call.result;
}

// The return value is a byte count, not an HRESULT, so there is nothing to inject and the value is
// not kept in the record. Only the name shows that the call took place.
UINT RecordingD3DDevice::GetAvailableTextureMem() {
    Begin("GetAvailableTextureMem");
    return mDevice->GetAvailableTextureMem();
}

// When a result is injected, the managed resources stay where they are, as the wrapped device is
// not asked to evict them.
HRESULT RecordingD3DDevice::EvictManagedResources() {
    Call& call = Begin("EvictManagedResources");
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->EvictManagedResources();
    return call.result;
}

// The object handed out comes from the wrapped device and is not wrapped itself. Calls made on it,
// including creating another device, leave no record here.
HRESULT RecordingD3DDevice::GetDirect3D(IDirect3D9** direct3D) {
    Call& call = Begin("GetDirect3D");
    call.args.push_back(reinterpret_cast<uintptr_t>(direct3D));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetDirect3D(direct3D);
    return call.result;
}

// The record holds the address of the caller's structure, not the capabilities. After an injected
// result the structure keeps whatever the caller had in it.
HRESULT RecordingD3DDevice::GetDeviceCaps(D3DCAPS9* caps) {
    Call& call = Begin("GetDeviceCaps");
    call.args.push_back(reinterpret_cast<uintptr_t>(caps));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetDeviceCaps(caps);
    return call.result;
}

HRESULT RecordingD3DDevice::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
    Call& call = Begin("GetDisplayMode");
    call.args.push_back(static_cast<uint64_t>(swapChain));
    call.args.push_back(reinterpret_cast<uintptr_t>(mode));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetDisplayMode(swapChain, mode);
    return call.result;
}

HRESULT RecordingD3DDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
    Call& call = Begin("GetCreationParameters");
    call.args.push_back(reinterpret_cast<uintptr_t>(parameters));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetCreationParameters(parameters);
    return call.result;
}

// The hot spot is unsigned and is widened with zeros, unlike the signed position in
// SetCursorPosition. The bitmap is recorded by address only.
HRESULT RecordingD3DDevice::SetCursorProperties(UINT x, UINT y, IDirect3DSurface9* bitmap) {
    Call& call = Begin("SetCursorProperties");
    call.args.push_back(static_cast<uint64_t>(x));
    call.args.push_back(static_cast<uint64_t>(y));
    call.args.push_back(reinterpret_cast<uintptr_t>(bitmap));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetCursorProperties(x, y, bitmap);
    return call.result;
}

// The coordinates are signed, so a negative one is sign-extended in the record: x = -5 becomes
// 0xFFFFFFFFFFFFFFFB. The method returns nothing, which is why no injection is looked up and the
// call reaches the device.
void RecordingD3DDevice::SetCursorPosition(int x, int y, DWORD flags) {
    Call& call = Begin("SetCursorPosition");
    call.args.push_back(static_cast<uint64_t>(x));
    call.args.push_back(static_cast<uint64_t>(y));
    call.args.push_back(static_cast<uint64_t>(flags));
    mDevice->SetCursorPosition(x, y, flags);
}

// The BOOL returned is the previous visibility, not a status, so it goes to the caller without
// being recorded. A test that needs it has to take it from the return value.
BOOL RecordingD3DDevice::ShowCursor(BOOL show) {
    Call& call = Begin("ShowCursor");
    call.args.push_back(static_cast<uint64_t>(show));
    return mDevice->ShowCursor(show);
}

// The new swap chain is passed on unwrapped. A Present made on that object does not show up under
// Present here.
HRESULT RecordingD3DDevice::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** out) {
    Call& call = Begin("CreateAdditionalSwapChain");
    call.args.push_back(reinterpret_cast<uintptr_t>(parameters));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->CreateAdditionalSwapChain(parameters, out);
    return call.result;
}

HRESULT RecordingD3DDevice::GetSwapChain(UINT index, IDirect3DSwapChain9** out) {
    Call& call = Begin("GetSwapChain");
    call.args.push_back(static_cast<uint64_t>(index));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetSwapChain(index, out);
    return call.result;
}

// Returns a plain count, so the method neither looks up an injection nor stores what it returned.
UINT RecordingD3DDevice::GetNumberOfSwapChains() {
    Begin("GetNumberOfSwapChains");
    return mDevice->GetNumberOfSwapChains();
}

// An injected failure leaves the wrapped device as it was, with its resources and state intact, so
// code under test can be taken through repeated failed resets. For example, planning
// D3DERR_DEVICELOST 2 times makes the third attempt the first one that really resets.
HRESULT RecordingD3DDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
    Call& call = Begin("Reset");
    // The address alone is kept. The presentation parameters have to be checked in the caller's
    // structure if a test cares about the size or format asked for.
    call.args.push_back(reinterpret_cast<uintptr_t>(parameters));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->Reset(parameters);
    return call.result;
}

// Records zero, four or eight rectangle values and then the window and the dirty region. With both
// rectangles null the window is at index 0; with one given it is at index 4, and with both at
// index 8. One rectangle alone looks the same in the record whether it was the source or the
// destination.
HRESULT RecordingD3DDevice::Present(const RECT* source, const RECT* dest, HWND overrideWindow, const RGNDATA* dirty) {
    Call& call = Begin("Present");
    RecordRect(call, source);
    RecordRect(call, dest);
    call.args.push_back(reinterpret_cast<uintptr_t>(overrideWindow));
    // The dirty region is kept as an address, unlike the rectangles, so the record can tell
    // whether one was passed but not what it covered.
    call.args.push_back(reinterpret_cast<uintptr_t>(dirty));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->Present(source, dest, overrideWindow, dirty);
    return call.result;
}

// The last argument is the address of the caller's pointer, not the surface. When the call is
// forwarded and succeeds, the caller owns a reference to the returned surface, since the wrapper
// neither adds nor releases one.
HRESULT RecordingD3DDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) {
    Call& call = Begin("GetBackBuffer");
    call.args.push_back(static_cast<uint64_t>(swapChain));
    call.args.push_back(static_cast<uint64_t>(index));
    call.args.push_back(static_cast<uint64_t>(type));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetBackBuffer(swapChain, index, type, out);
    return call.result;
}

HRESULT RecordingD3DDevice::GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status) {
    Call& call = Begin("GetRasterStatus");
    call.args.push_back(static_cast<uint64_t>(swapChain));
    call.args.push_back(reinterpret_cast<uintptr_t>(status));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetRasterStatus(swapChain, status);
    return call.result;
}

// The BOOL is stored as the integer passed in, so TRUE is recorded as 1 and FALSE as 0.
HRESULT RecordingD3DDevice::SetDialogBoxMode(BOOL enable) {
    Call& call = Begin("SetDialogBoxMode");
    call.args.push_back(static_cast<uint64_t>(enable));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetDialogBoxMode(enable);
    return call.result;
}

// Returns nothing, so it is forwarded without looking up an injection. The ramp is recorded by
// address and its entries are not copied.
void RecordingD3DDevice::SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) {
    Call& call = Begin("SetGammaRamp");
    call.args.push_back(static_cast<uint64_t>(swapChain));
    call.args.push_back(static_cast<uint64_t>(flags));
    call.args.push_back(reinterpret_cast<uintptr_t>(ramp));
    mDevice->SetGammaRamp(swapChain, flags, ramp);
}

void RecordingD3DDevice::GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) {
    Call& call = Begin("GetGammaRamp");
    call.args.push_back(static_cast<uint64_t>(swapChain));
    call.args.push_back(reinterpret_cast<uintptr_t>(ramp));
    mDevice->GetGammaRamp(swapChain, ramp);
}

// Records eight arguments in parameter order, with the format and pool as their enum values, so
// D3DFMT_A8R8G8B8 appears as 21 at index 4. The arguments are stored before the injection is
// checked, which lets a test see what was asked for even when the creation was made to fail.
HRESULT RecordingD3DDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** out, HANDLE* shared) {
    Call& call = Begin("CreateTexture");
    call.args.push_back(static_cast<uint64_t>(width));
    call.args.push_back(static_cast<uint64_t>(height));
    call.args.push_back(static_cast<uint64_t>(levels));
    call.args.push_back(static_cast<uint64_t>(usage));
    call.args.push_back(static_cast<uint64_t>(format));
    call.args.push_back(static_cast<uint64_t>(pool));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    call.args.push_back(reinterpret_cast<uintptr_t>(shared));
    // On an injected result nothing is created and the caller's out pointer is not written.
    // Planning a success code here would leave the caller with its old pointer value, so failure
    // codes are the useful choice for creation methods.
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->CreateTexture(width, height, levels, usage, format, pool, out, shared);
    return call.result;
}

// The depth sits at index 2, so levels, usage, format and pool are one place later than in a
// CreateTexture record, which makes nine arguments in total.
HRESULT RecordingD3DDevice::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** out, HANDLE* shared) {
    Call& call = Begin("CreateVolumeTexture");
    call.args.push_back(static_cast<uint64_t>(width));
    call.args.push_back(static_cast<uint64_t>(height));
    call.args.push_back(static_cast<uint64_t>(depth));
    call.args.push_back(static_cast<uint64_t>(levels));
    call.args.push_back(static_cast<uint64_t>(usage));
    call.args.push_back(static_cast<uint64_t>(format));
    call.args.push_back(static_cast<uint64_t>(pool));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    call.args.push_back(reinterpret_cast<uintptr_t>(shared));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->CreateVolumeTexture(width, height, depth, levels, usage, format, pool, out, shared);
    return call.result;
}

// A single edge length replaces width and height. The levels are therefore at index 1 and the
// format at index 3, one place earlier than for CreateTexture.
HRESULT RecordingD3DDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** out, HANDLE* shared) {
    Call& call = Begin("CreateCubeTexture");
    call.args.push_back(static_cast<uint64_t>(edge));
    call.args.push_back(static_cast<uint64_t>(levels));
    call.args.push_back(static_cast<uint64_t>(usage));
    call.args.push_back(static_cast<uint64_t>(format));
    call.args.push_back(static_cast<uint64_t>(pool));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    call.args.push_back(reinterpret_cast<uintptr_t>(shared));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->CreateCubeTexture(edge, levels, usage, format, pool, out, shared);
    return call.result;
}

// Index 2 holds the vertex format code. The record for an index buffer has the same length but
// holds a D3DFORMAT in that place, so the two must be told apart by name.
HRESULT RecordingD3DDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** out, HANDLE* shared) {
    Call& call = Begin("CreateVertexBuffer");
    call.args.push_back(static_cast<uint64_t>(length));
    call.args.push_back(static_cast<uint64_t>(usage));
    call.args.push_back(static_cast<uint64_t>(fvf));
    call.args.push_back(static_cast<uint64_t>(pool));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    call.args.push_back(reinterpret_cast<uintptr_t>(shared));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->CreateVertexBuffer(length, usage, fvf, pool, out, shared);
    return call.result;
}

// The format at index 2 gives the index width: D3DFMT_INDEX16 is recorded as 101 and
// D3DFMT_INDEX32 as 102.
HRESULT RecordingD3DDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** out, HANDLE* shared) {
    Call& call = Begin("CreateIndexBuffer");
    call.args.push_back(static_cast<uint64_t>(length));
    call.args.push_back(static_cast<uint64_t>(usage));
    call.args.push_back(static_cast<uint64_t>(format));
    call.args.push_back(static_cast<uint64_t>(pool));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    call.args.push_back(reinterpret_cast<uintptr_t>(shared));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->CreateIndexBuffer(length, usage, format, pool, out, shared);
    return call.result;
}

// Index 5 is the lockable flag. The depth-stencil record has the same layout up to that point but
// carries the discard flag there.
HRESULT RecordingD3DDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, DWORD quality, BOOL lockable, IDirect3DSurface9** out, HANDLE* shared) {
    Call& call = Begin("CreateRenderTarget");
    call.args.push_back(static_cast<uint64_t>(width));
    call.args.push_back(static_cast<uint64_t>(height));
    call.args.push_back(static_cast<uint64_t>(format));
    call.args.push_back(static_cast<uint64_t>(samples));
    call.args.push_back(static_cast<uint64_t>(quality));
    call.args.push_back(static_cast<uint64_t>(lockable));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    call.args.push_back(reinterpret_cast<uintptr_t>(shared));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->CreateRenderTarget(width, height, format, samples, quality, lockable, out, shared);
    return call.result;
}

// Made to fail by name, this allows a depth buffer failure to be tested while CreateRenderTarget
// still succeeds, since the two have separate injection entries.
HRESULT RecordingD3DDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, DWORD quality, BOOL discard, IDirect3DSurface9** out, HANDLE* shared) {
    Call& call = Begin("CreateDepthStencilSurface");
    call.args.push_back(static_cast<uint64_t>(width));
    call.args.push_back(static_cast<uint64_t>(height));
    call.args.push_back(static_cast<uint64_t>(format));
    call.args.push_back(static_cast<uint64_t>(samples));
    call.args.push_back(static_cast<uint64_t>(quality));
    call.args.push_back(static_cast<uint64_t>(discard));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    call.args.push_back(reinterpret_cast<uintptr_t>(shared));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->CreateDepthStencilSurface(width, height, format, samples, quality, discard, out, shared);
    return call.result;
}

// The destination surface is at index 1 when the source rectangle is null and at index 5 when it
// is given. The destination point is kept as an address, so its coordinates are not in the record.
HRESULT RecordingD3DDevice::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest, const POINT* destPoint) {
    Call& call = Begin("UpdateSurface");
    call.args.push_back(reinterpret_cast<uintptr_t>(source));
    RecordRect(call, sourceRect);
    call.args.push_back(reinterpret_cast<uintptr_t>(dest));
    call.args.push_back(reinterpret_cast<uintptr_t>(destPoint));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->UpdateSurface(source, sourceRect, dest, destPoint);
    return call.result;
}

// The textures are noted by address and the wrapper takes no reference on them. An address in an
// old record may belong to a released object, so it is good for comparison but must not be used as
// a pointer.
HRESULT RecordingD3DDevice::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) {
    Call& call = Begin("UpdateTexture");
    call.args.push_back(reinterpret_cast<uintptr_t>(source));
    call.args.push_back(reinterpret_cast<uintptr_t>(dest));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->UpdateTexture(source, dest);
    return call.result;
}

// An injected result means that no pixels are copied, and the destination surface keeps its
// earlier contents.
HRESULT RecordingD3DDevice::GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dest) {
    Call& call = Begin("GetRenderTargetData");
    call.args.push_back(reinterpret_cast<uintptr_t>(target));
    call.args.push_back(reinterpret_cast<uintptr_t>(dest));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetRenderTargetData(target, dest);
    return call.result;
}

HRESULT RecordingD3DDevice::GetFrontBufferData(UINT swapChain, IDirect3DSurface9* dest) {
    Call& call = Begin("GetFrontBufferData");
    call.args.push_back(static_cast<uint64_t>(swapChain));
    call.args.push_back(reinterpret_cast<uintptr_t>(dest));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetFrontBufferData(swapChain, dest);
    return call.result;
}

// Both rectangles are optional, so the record has 3, 7 or 11 arguments. The source is at index 0
// and the filter is the last entry in each of these cases, while the destination is at index 1 or
// 5 depending on the source rectangle.
HRESULT RecordingD3DDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest, const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    Call& call = Begin("StretchRect");
    call.args.push_back(reinterpret_cast<uintptr_t>(source));
    RecordRect(call, sourceRect);
    call.args.push_back(reinterpret_cast<uintptr_t>(dest));
    RecordRect(call, destRect);
    call.args.push_back(static_cast<uint64_t>(filter));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->StretchRect(source, sourceRect, dest, destRect, filter);
    return call.result;
}

// The colour is at index 1 without a rectangle and at index 5 with one. Reading the last argument
// works for both.
HRESULT RecordingD3DDevice::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
    Call& call = Begin("ColorFill");
    call.args.push_back(reinterpret_cast<uintptr_t>(surface));
    RecordRect(call, rect);
    call.args.push_back(static_cast<uint64_t>(color));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->ColorFill(surface, rect, color);
    return call.result;
}

HRESULT RecordingD3DDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** out, HANDLE* shared) {
    Call& call = Begin("CreateOffscreenPlainSurface");
    call.args.push_back(static_cast<uint64_t>(width));
    call.args.push_back(static_cast<uint64_t>(height));
    call.args.push_back(static_cast<uint64_t>(format));
    call.args.push_back(static_cast<uint64_t>(pool));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    call.args.push_back(reinterpret_cast<uintptr_t>(shared));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->CreateOffscreenPlainSurface(width, height, format, pool, out, shared);
    return call.result;
}

// Passing null to detach a target is recorded as 0 at index 1, so a test can find the detach by
// value.
HRESULT RecordingD3DDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* target) {
    Call& call = Begin("SetRenderTarget");
    call.args.push_back(static_cast<uint64_t>(index));
    call.args.push_back(reinterpret_cast<uintptr_t>(target));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetRenderTarget(index, target);
    return call.result;
}

// The address recorded is that of the caller's variable. To compare the surface with one seen in
// SetRenderTarget, a test has to look at the variable after the call.
HRESULT RecordingD3DDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** out) {
    Call& call = Begin("GetRenderTarget");
    call.args.push_back(static_cast<uint64_t>(index));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetRenderTarget(index, out);
    return call.result;
}

// Null is a valid argument for removing the depth buffer and appears as a single 0.
HRESULT RecordingD3DDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    Call& call = Begin("SetDepthStencilSurface");
    call.args.push_back(reinterpret_cast<uintptr_t>(surface));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetDepthStencilSurface(surface);
    return call.result;
}

HRESULT RecordingD3DDevice::GetDepthStencilSurface(IDirect3DSurface9** out) {
    Call& call = Begin("GetDepthStencilSurface");
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetDepthStencilSurface(out);
    return call.result;
}

// An injected result keeps the wrapped device out of the scene. Drawing and EndScene calls that
// are forwarded afterwards then meet a device on which no scene was begun.
HRESULT RecordingD3DDevice::BeginScene() {
    Call& call = Begin("BeginScene");
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->BeginScene();
    return call.result;
}

// An injected result leaves the scene open on the wrapped device, so a later BeginScene that is
// forwarded finds a scene still in progress.
HRESULT RecordingD3DDevice::EndScene() {
    Call& call = Begin("EndScene");
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->EndScene();
    return call.result;
}

// The record has six arguments whether or not rectangles are given, because the rectangles are
// noted as a count and an address and not by their coordinates.
HRESULT RecordingD3DDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    Call& call = Begin("Clear");
    call.args.push_back(static_cast<uint64_t>(count));
    call.args.push_back(reinterpret_cast<uintptr_t>(rects));
    call.args.push_back(static_cast<uint64_t>(flags));
    call.args.push_back(static_cast<uint64_t>(color));
    // The depth is kept as float bits, so the common clear value 1.0 is found in the record as
    // 0x3F800000 and not as 1.
    call.args.push_back(std::bit_cast<uint32_t>(z));
    call.args.push_back(static_cast<uint64_t>(stencil));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->Clear(count, rects, flags, color, z, stencil);
    return call.result;
}

// The matrix is recorded by address. A caller that reuses one local matrix for several transforms
// gives records that look alike, so the values have to be read back with GetTransform.
HRESULT RecordingD3DDevice::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
    Call& call = Begin("SetTransform");
    call.args.push_back(static_cast<uint64_t>(type));
    call.args.push_back(reinterpret_cast<uintptr_t>(matrix));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetTransform(type, matrix);
    return call.result;
}

HRESULT RecordingD3DDevice::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
    Call& call = Begin("GetTransform");
    call.args.push_back(static_cast<uint64_t>(type));
    call.args.push_back(reinterpret_cast<uintptr_t>(matrix));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetTransform(type, matrix);
    return call.result;
}

// The product is formed on the wrapped device, so an injected result leaves its current transform
// unchanged. As with SetTransform, the record does not hold the matrix elements.
HRESULT RecordingD3DDevice::MultiplyTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
    Call& call = Begin("MultiplyTransform");
    call.args.push_back(static_cast<uint64_t>(type));
    call.args.push_back(reinterpret_cast<uintptr_t>(matrix));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->MultiplyTransform(type, matrix);
    return call.result;
}

// This setter keeps the contents of the viewport instead of its address. A record without
// arguments means that null was passed.
HRESULT RecordingD3DDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    Call& call = Begin("SetViewport");
    RecordViewport(call, viewport);
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetViewport(viewport);
    return call.result;
}

// The address is recorded here because the structure is an output and has no meaningful contents
// before the call.
HRESULT RecordingD3DDevice::GetViewport(D3DVIEWPORT9* viewport) {
    Call& call = Begin("GetViewport");
    call.args.push_back(reinterpret_cast<uintptr_t>(viewport));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetViewport(viewport);
    return call.result;
}

HRESULT RecordingD3DDevice::SetMaterial(const D3DMATERIAL9* material) {
    Call& call = Begin("SetMaterial");
    call.args.push_back(reinterpret_cast<uintptr_t>(material));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetMaterial(material);
    return call.result;
}

HRESULT RecordingD3DDevice::GetMaterial(D3DMATERIAL9* material) {
    Call& call = Begin("GetMaterial");
    call.args.push_back(reinterpret_cast<uintptr_t>(material));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetMaterial(material);
    return call.result;
}

// The light index is stored by value and the light description by address, so a test can check
// which slots were set but not their colours or positions.
HRESULT RecordingD3DDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
    Call& call = Begin("SetLight");
    call.args.push_back(static_cast<uint64_t>(index));
    call.args.push_back(reinterpret_cast<uintptr_t>(light));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetLight(index, light);
    return call.result;
}

HRESULT RecordingD3DDevice::GetLight(DWORD index, D3DLIGHT9* light) {
    Call& call = Begin("GetLight");
    call.args.push_back(static_cast<uint64_t>(index));
    call.args.push_back(reinterpret_cast<uintptr_t>(light));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetLight(index, light);
    return call.result;
}

// Stores the index and the flag as numbers, so switching on light 2 is recorded as 2, 1.
HRESULT RecordingD3DDevice::LightEnable(DWORD index, BOOL enable) {
    Call& call = Begin("LightEnable");
    call.args.push_back(static_cast<uint64_t>(index));
    call.args.push_back(static_cast<uint64_t>(enable));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->LightEnable(index, enable);
    return call.result;
}

HRESULT RecordingD3DDevice::GetLightEnable(DWORD index, BOOL* enable) {
    Call& call = Begin("GetLightEnable");
    call.args.push_back(static_cast<uint64_t>(index));
    call.args.push_back(reinterpret_cast<uintptr_t>(enable));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetLightEnable(index, enable);
    return call.result;
}

// The four plane coefficients are not copied, only their address is.
HRESULT RecordingD3DDevice::SetClipPlane(DWORD index, const float* plane) {
    Call& call = Begin("SetClipPlane");
    call.args.push_back(static_cast<uint64_t>(index));
    call.args.push_back(reinterpret_cast<uintptr_t>(plane));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetClipPlane(index, plane);
    return call.result;
}

HRESULT RecordingD3DDevice::GetClipPlane(DWORD index, float* plane) {
    Call& call = Begin("GetClipPlane");
    call.args.push_back(static_cast<uint64_t>(index));
    call.args.push_back(reinterpret_cast<uintptr_t>(plane));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetClipPlane(index, plane);
    return call.result;
}

// The value is stored as the raw DWORD. For states that carry a float, Direct3D already expects
// the float's bits in that DWORD, so the record shows the same pattern the caller passed.
HRESULT RecordingD3DDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    Call& call = Begin("SetRenderState");
    call.args.push_back(static_cast<uint64_t>(state));
    call.args.push_back(static_cast<uint64_t>(value));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetRenderState(state, value);
    return call.result;
}

// Reads from the wrapped device, not from the recorded calls. After an injected SetRenderState the
// answer is therefore the earlier value.
HRESULT RecordingD3DDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    Call& call = Begin("GetRenderState");
    call.args.push_back(static_cast<uint64_t>(state));
    call.args.push_back(reinterpret_cast<uintptr_t>(value));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetRenderState(state, value);
    return call.result;
}

// The block belongs to the wrapped device. Applying it later changes device state without any
// SetRenderState or similar call being recorded here.
HRESULT RecordingD3DDevice::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** out) {
    Call& call = Begin("CreateStateBlock");
    call.args.push_back(static_cast<uint64_t>(type));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->CreateStateBlock(type, out);
    return call.result;
}

// Set calls made after this still appear in the record one by one, although the device collects
// them into the block instead of applying them. If this call is injected, the device does not
// start collecting, and those calls take effect directly.
HRESULT RecordingD3DDevice::BeginStateBlock() {
    Call& call = Begin("BeginStateBlock");
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->BeginStateBlock();
    return call.result;
}

// An injected result leaves the wrapped device still collecting state, and the caller's pointer is
// not written.
HRESULT RecordingD3DDevice::EndStateBlock(IDirect3DStateBlock9** out) {
    Call& call = Begin("EndStateBlock");
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->EndStateBlock(out);
    return call.result;
}

HRESULT RecordingD3DDevice::SetClipStatus(const D3DCLIPSTATUS9* status) {
    Call& call = Begin("SetClipStatus");
    call.args.push_back(reinterpret_cast<uintptr_t>(status));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetClipStatus(status);
    return call.result;
}

HRESULT RecordingD3DDevice::GetClipStatus(D3DCLIPSTATUS9* status) {
    Call& call = Begin("GetClipStatus");
    call.args.push_back(reinterpret_cast<uintptr_t>(status));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetClipStatus(status);
    return call.result;
}

// On success the caller gets a reference to the real texture object and has to release it. The
// record holds only the address of the caller's pointer.
HRESULT RecordingD3DDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** out) {
    Call& call = Begin("GetTexture");
    call.args.push_back(static_cast<uint64_t>(stage));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetTexture(stage, out);
    return call.result;
}

// Unbinding a stage is recorded as 0 at index 1, so clearing stage 3 gives the arguments 3, 0.
HRESULT RecordingD3DDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    Call& call = Begin("SetTexture");
    call.args.push_back(static_cast<uint64_t>(stage));
    call.args.push_back(reinterpret_cast<uintptr_t>(texture));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetTexture(stage, texture);
    return call.result;
}

HRESULT RecordingD3DDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    Call& call = Begin("GetTextureStageState");
    call.args.push_back(static_cast<uint64_t>(stage));
    call.args.push_back(static_cast<uint64_t>(type));
    call.args.push_back(reinterpret_cast<uintptr_t>(value));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetTextureStageState(stage, type, value);
    return call.result;
}

// Stores the stage, the state type and the value. The type has to be compared too, since one stage
// is usually set up by several calls with the same name.
HRESULT RecordingD3DDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    Call& call = Begin("SetTextureStageState");
    call.args.push_back(static_cast<uint64_t>(stage));
    call.args.push_back(static_cast<uint64_t>(type));
    call.args.push_back(static_cast<uint64_t>(value));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetTextureStageState(stage, type, value);
    return call.result;
}

HRESULT RecordingD3DDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    Call& call = Begin("GetSamplerState");
    call.args.push_back(static_cast<uint64_t>(sampler));
    call.args.push_back(static_cast<uint64_t>(type));
    call.args.push_back(reinterpret_cast<uintptr_t>(value));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetSamplerState(sampler, type, value);
    return call.result;
}

// The value is the raw DWORD, so a mipmap bias, which callers pass as float bits, shows up as a
// bit pattern: -1.0 is 0xBF800000.
HRESULT RecordingD3DDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    Call& call = Begin("SetSamplerState");
    call.args.push_back(static_cast<uint64_t>(sampler));
    call.args.push_back(static_cast<uint64_t>(type));
    call.args.push_back(static_cast<uint64_t>(value));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetSamplerState(sampler, type, value);
    return call.result;
}

// With an injected result the pass count behind the pointer is not written, so callers must look
// at the return value before using it.
HRESULT RecordingD3DDevice::ValidateDevice(DWORD* passes) {
    Call& call = Begin("ValidateDevice");
    call.args.push_back(reinterpret_cast<uintptr_t>(passes));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->ValidateDevice(passes);
    return call.result;
}

// The palette number is recorded by value and the entries by address.
HRESULT RecordingD3DDevice::SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) {
    Call& call = Begin("SetPaletteEntries");
    call.args.push_back(static_cast<uint64_t>(palette));
    call.args.push_back(reinterpret_cast<uintptr_t>(entries));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetPaletteEntries(palette, entries);
    return call.result;
}

HRESULT RecordingD3DDevice::GetPaletteEntries(UINT palette, PALETTEENTRY* entries) {
    Call& call = Begin("GetPaletteEntries");
    call.args.push_back(static_cast<uint64_t>(palette));
    call.args.push_back(reinterpret_cast<uintptr_t>(entries));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetPaletteEntries(palette, entries);
    return call.result;
}

HRESULT RecordingD3DDevice::SetCurrentTexturePalette(UINT palette) {
    Call& call = Begin("SetCurrentTexturePalette");
    call.args.push_back(static_cast<uint64_t>(palette));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetCurrentTexturePalette(palette);
    return call.result;
}

HRESULT RecordingD3DDevice::GetCurrentTexturePalette(UINT* palette) {
    Call& call = Begin("GetCurrentTexturePalette");
    call.args.push_back(reinterpret_cast<uintptr_t>(palette));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetCurrentTexturePalette(palette);
    return call.result;
}

// A scissor rectangle gives four sign-extended values, so 0, 0, 320, 200 is recorded as just that.
// A null pointer leaves the argument list empty.
HRESULT RecordingD3DDevice::SetScissorRect(const RECT* rect) {
    Call& call = Begin("SetScissorRect");
    RecordRect(call, rect);
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetScissorRect(rect);
    return call.result;
}

// The rectangle is an output here, so its address is stored and RecordRect is not used. Reading
// the contents before the call would record whatever the caller's memory held.
HRESULT RecordingD3DDevice::GetScissorRect(RECT* rect) {
    Call& call = Begin("GetScissorRect");
    call.args.push_back(reinterpret_cast<uintptr_t>(rect));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetScissorRect(rect);
    return call.result;
}

// The setter can be made to fail, but its getter below returns a BOOL and reports the wrapped
// device's own mode, so an injected failure here shows there as an unchanged mode.
HRESULT RecordingD3DDevice::SetSoftwareVertexProcessing(BOOL software) {
    Call& call = Begin("SetSoftwareVertexProcessing");
    call.args.push_back(static_cast<uint64_t>(software));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetSoftwareVertexProcessing(software);
    return call.result;
}

// The BOOL is the mode itself and not a status, so it is returned directly and the record carries
// the name alone.
BOOL RecordingD3DDevice::GetSoftwareVertexProcessing() {
    Begin("GetSoftwareVertexProcessing");
    return mDevice->GetSoftwareVertexProcessing();
}

// The segment count is a float and is stored by its bits: 4.0 becomes 0x40800000.
HRESULT RecordingD3DDevice::SetNPatchMode(float segments) {
    Call& call = Begin("SetNPatchMode");
    call.args.push_back(std::bit_cast<uint32_t>(segments));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetNPatchMode(segments);
    return call.result;
}

// The float returned is data, so there is no result that could be planned, and the value is not
// recorded.
float RecordingD3DDevice::GetNPatchMode() {
    Begin("GetNPatchMode");
    return mDevice->GetNPatchMode();
}

// An injected result skips the drawing but keeps the record, so a test can count the attempted
// draws as well as inspect their ranges. Two triangles from vertex 6 as a list are recorded as 4,
// 6, 2.
HRESULT RecordingD3DDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    Call& call = Begin("DrawPrimitive");
    call.args.push_back(static_cast<uint64_t>(type));
    call.args.push_back(static_cast<uint64_t>(startVertex));
    call.args.push_back(static_cast<uint64_t>(primitiveCount));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->DrawPrimitive(type, startVertex, primitiveCount);
    return call.result;
}

// The base vertex at index 1 is the only signed argument. An offset of -4 is recorded as
// 0xFFFFFFFFFFFFFFFC and has to be cast back to a signed type before it is compared with a small
// number.
HRESULT RecordingD3DDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT vertexCount, UINT startIndex, UINT primitiveCount) {
    Call& call = Begin("DrawIndexedPrimitive");
    call.args.push_back(static_cast<uint64_t>(type));
    call.args.push_back(static_cast<uint64_t>(baseVertex));
    call.args.push_back(static_cast<uint64_t>(minIndex));
    call.args.push_back(static_cast<uint64_t>(vertexCount));
    call.args.push_back(static_cast<uint64_t>(startIndex));
    call.args.push_back(static_cast<uint64_t>(primitiveCount));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->DrawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, startIndex, primitiveCount);
    return call.result;
}

// The primitive count is at index 1, not at index 2 as for DrawPrimitive, because this call has no
// start vertex.
HRESULT RecordingD3DDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) {
    Call& call = Begin("DrawPrimitiveUP");
    call.args.push_back(static_cast<uint64_t>(type));
    call.args.push_back(static_cast<uint64_t>(primitiveCount));
    // The vertices are not copied. Callers often build them in temporary memory, so the address
    // must not be read once the call has returned.
    call.args.push_back(reinterpret_cast<uintptr_t>(data));
    call.args.push_back(static_cast<uint64_t>(stride));
    if (Injected(call)) {
        return call.result;
    }
    // Direct3D leaves stream 0 unset after a draw from user memory. That change has no
    // SetStreamSource record, so the bound buffer cannot be worked out from the record alone.
    call.result = mDevice->DrawPrimitiveUP(type, primitiveCount, data, stride);
    return call.result;
}

// Indices and vertices are both noted by address, at index 4 and index 6, with the index format
// between them. As with DrawPrimitiveUP, the device drops its stream 0 binding afterwards, and
// here the index buffer binding as well, without a record of either.
HRESULT RecordingD3DDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount, const void* indices, D3DFORMAT indexFormat, const void* data, UINT stride) {
    Call& call = Begin("DrawIndexedPrimitiveUP");
    call.args.push_back(static_cast<uint64_t>(type));
    call.args.push_back(static_cast<uint64_t>(minIndex));
    call.args.push_back(static_cast<uint64_t>(vertexCount));
    call.args.push_back(static_cast<uint64_t>(primitiveCount));
    call.args.push_back(reinterpret_cast<uintptr_t>(indices));
    call.args.push_back(static_cast<uint64_t>(indexFormat));
    call.args.push_back(reinterpret_cast<uintptr_t>(data));
    call.args.push_back(static_cast<uint64_t>(stride));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices, indexFormat, data, stride);
    return call.result;
}

// Injection prevents the transformed vertices from being written, so the destination buffer keeps
// its earlier contents.
HRESULT RecordingD3DDevice::ProcessVertices(UINT sourceStart, UINT destIndex, UINT vertexCount, IDirect3DVertexBuffer9* dest, IDirect3DVertexDeclaration9* declaration, DWORD flags) {
    Call& call = Begin("ProcessVertices");
    call.args.push_back(static_cast<uint64_t>(sourceStart));
    call.args.push_back(static_cast<uint64_t>(destIndex));
    call.args.push_back(static_cast<uint64_t>(vertexCount));
    call.args.push_back(reinterpret_cast<uintptr_t>(dest));
    call.args.push_back(reinterpret_cast<uintptr_t>(declaration));
    call.args.push_back(static_cast<uint64_t>(flags));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->ProcessVertices(sourceStart, destIndex, vertexCount, dest, declaration, flags);
    return call.result;
}

// The element array is noted by its address. Two equal layouts held in different arrays give
// different records, so a test cannot compare layouts by this argument.
HRESULT RecordingD3DDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) {
    Call& call = Begin("CreateVertexDeclaration");
    call.args.push_back(reinterpret_cast<uintptr_t>(elements));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->CreateVertexDeclaration(elements, out);
    return call.result;
}

// The argument is the declaration object's address, which can be matched with the pointer the
// caller received from CreateVertexDeclaration.
HRESULT RecordingD3DDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    Call& call = Begin("SetVertexDeclaration");
    call.args.push_back(reinterpret_cast<uintptr_t>(declaration));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetVertexDeclaration(declaration);
    return call.result;
}

HRESULT RecordingD3DDevice::GetVertexDeclaration(IDirect3DVertexDeclaration9** out) {
    Call& call = Begin("GetVertexDeclaration");
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetVertexDeclaration(out);
    return call.result;
}

// Stores the format code by value. In Direct3D 9 this call and SetVertexDeclaration replace each
// other's setting, so the order of the two records decides which layout is in force.
HRESULT RecordingD3DDevice::SetFVF(DWORD fvf) {
    Call& call = Begin("SetFVF");
    call.args.push_back(static_cast<uint64_t>(fvf));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetFVF(fvf);
    return call.result;
}

HRESULT RecordingD3DDevice::GetFVF(DWORD* fvf) {
    Call& call = Begin("GetFVF");
    call.args.push_back(reinterpret_cast<uintptr_t>(fvf));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetFVF(fvf);
    return call.result;
}

// The shader bytecode is noted by address and is not copied, so a test that wants to know which
// shader was created has to keep track of the bytecode itself.
HRESULT RecordingD3DDevice::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** out) {
    Call& call = Begin("CreateVertexShader");
    call.args.push_back(reinterpret_cast<uintptr_t>(function));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->CreateVertexShader(function, out);
    return call.result;
}

// Null returns to the fixed-function pipeline and is recorded as 0.
HRESULT RecordingD3DDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
    Call& call = Begin("SetVertexShader");
    call.args.push_back(reinterpret_cast<uintptr_t>(shader));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetVertexShader(shader);
    return call.result;
}

HRESULT RecordingD3DDevice::GetVertexShader(IDirect3DVertexShader9** out) {
    Call& call = Begin("GetVertexShader");
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetVertexShader(out);
    return call.result;
}

// The count is in registers of four floats, so start 4 and count 2 cover c4 and c5 and read eight
// floats. The record keeps the range but not the values, which can be read back through the
// matching getter.
HRESULT RecordingD3DDevice::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    Call& call = Begin("SetVertexShaderConstantF");
    call.args.push_back(static_cast<uint64_t>(start));
    call.args.push_back(reinterpret_cast<uintptr_t>(data));
    call.args.push_back(static_cast<uint64_t>(count));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetVertexShaderConstantF(start, data, count);
    return call.result;
}

// Reads the registers of the wrapped device. Values from an injected SetVertexShaderConstantF were
// not sent there and so do not come back.
HRESULT RecordingD3DDevice::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
    Call& call = Begin("GetVertexShaderConstantF");
    call.args.push_back(static_cast<uint64_t>(start));
    call.args.push_back(reinterpret_cast<uintptr_t>(data));
    call.args.push_back(static_cast<uint64_t>(count));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetVertexShaderConstantF(start, data, count);
    return call.result;
}

// Integer registers also hold four components each. They have their own method name, so they are
// counted and injected apart from the float constants.
HRESULT RecordingD3DDevice::SetVertexShaderConstantI(UINT start, const int* data, UINT count) {
    Call& call = Begin("SetVertexShaderConstantI");
    call.args.push_back(static_cast<uint64_t>(start));
    call.args.push_back(reinterpret_cast<uintptr_t>(data));
    call.args.push_back(static_cast<uint64_t>(count));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetVertexShaderConstantI(start, data, count);
    return call.result;
}

HRESULT RecordingD3DDevice::GetVertexShaderConstantI(UINT start, int* data, UINT count) {
    Call& call = Begin("GetVertexShaderConstantI");
    call.args.push_back(static_cast<uint64_t>(start));
    call.args.push_back(reinterpret_cast<uintptr_t>(data));
    call.args.push_back(static_cast<uint64_t>(count));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetVertexShaderConstantI(start, data, count);
    return call.result;
}

// Here the count is in single BOOL values, not in groups of four, so count 3 reads three of them.
HRESULT RecordingD3DDevice::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) {
    Call& call = Begin("SetVertexShaderConstantB");
    call.args.push_back(static_cast<uint64_t>(start));
    call.args.push_back(reinterpret_cast<uintptr_t>(data));
    call.args.push_back(static_cast<uint64_t>(count));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetVertexShaderConstantB(start, data, count);
    return call.result;
}

HRESULT RecordingD3DDevice::GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) {
    Call& call = Begin("GetVertexShaderConstantB");
    call.args.push_back(static_cast<uint64_t>(start));
    call.args.push_back(reinterpret_cast<uintptr_t>(data));
    call.args.push_back(static_cast<uint64_t>(count));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetVertexShaderConstantB(start, data, count);
    return call.result;
}

// Unbinding a stream passes null and is recorded as 0 at index 1. Offset and stride follow at
// index 2 and index 3, both in bytes.
HRESULT RecordingD3DDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    Call& call = Begin("SetStreamSource");
    call.args.push_back(static_cast<uint64_t>(stream));
    call.args.push_back(reinterpret_cast<uintptr_t>(buffer));
    call.args.push_back(static_cast<uint64_t>(offset));
    call.args.push_back(static_cast<uint64_t>(stride));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetStreamSource(stream, buffer, offset, stride);
    return call.result;
}

// The argument positions match SetStreamSource, but the last three entries are addresses of the
// caller's variables. The two kinds of record cannot be compared entry by entry.
HRESULT RecordingD3DDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) {
    Call& call = Begin("GetStreamSource");
    call.args.push_back(static_cast<uint64_t>(stream));
    call.args.push_back(reinterpret_cast<uintptr_t>(buffer));
    call.args.push_back(reinterpret_cast<uintptr_t>(offset));
    call.args.push_back(reinterpret_cast<uintptr_t>(stride));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetStreamSource(stream, buffer, offset, stride);
    return call.result;
}

// The divider is stored whole, including the flag bits Direct3D packs into it.
// D3DSTREAMSOURCE_INDEXEDDATA combined with 3 instances is recorded as 0x40000003.
HRESULT RecordingD3DDevice::SetStreamSourceFreq(UINT stream, UINT divider) {
    Call& call = Begin("SetStreamSourceFreq");
    call.args.push_back(static_cast<uint64_t>(stream));
    call.args.push_back(static_cast<uint64_t>(divider));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetStreamSourceFreq(stream, divider);
    return call.result;
}

HRESULT RecordingD3DDevice::GetStreamSourceFreq(UINT stream, UINT* divider) {
    Call& call = Begin("GetStreamSourceFreq");
    call.args.push_back(static_cast<uint64_t>(stream));
    call.args.push_back(reinterpret_cast<uintptr_t>(divider));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetStreamSourceFreq(stream, divider);
    return call.result;
}

// The buffer's address is the only argument, and null for unbinding gives 0. Together with the
// DrawIndexedPrimitive records this shows which index buffer was last set before a draw.
HRESULT RecordingD3DDevice::SetIndices(IDirect3DIndexBuffer9* indices) {
    Call& call = Begin("SetIndices");
    call.args.push_back(reinterpret_cast<uintptr_t>(indices));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetIndices(indices);
    return call.result;
}

HRESULT RecordingD3DDevice::GetIndices(IDirect3DIndexBuffer9** out) {
    Call& call = Begin("GetIndices");
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetIndices(out);
    return call.result;
}

// Uses its own injection name, so a test can let the vertex shader be created and make only the
// pixel shader fail.
HRESULT RecordingD3DDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** out) {
    Call& call = Begin("CreatePixelShader");
    call.args.push_back(reinterpret_cast<uintptr_t>(function));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->CreatePixelShader(function, out);
    return call.result;
}

// Consecutive records with the same address point to redundant binds, since the wrapper forwards
// repeated calls without filtering them.
HRESULT RecordingD3DDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
    Call& call = Begin("SetPixelShader");
    call.args.push_back(reinterpret_cast<uintptr_t>(shader));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetPixelShader(shader);
    return call.result;
}

HRESULT RecordingD3DDevice::GetPixelShader(IDirect3DPixelShader9** out) {
    Call& call = Begin("GetPixelShader");
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetPixelShader(out);
    return call.result;
}

// Has the same layout as the vertex shader version: start, address, count. Only the name tells
// which register file was written.
HRESULT RecordingD3DDevice::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    Call& call = Begin("SetPixelShaderConstantF");
    call.args.push_back(static_cast<uint64_t>(start));
    call.args.push_back(reinterpret_cast<uintptr_t>(data));
    call.args.push_back(static_cast<uint64_t>(count));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetPixelShaderConstantF(start, data, count);
    return call.result;
}

HRESULT RecordingD3DDevice::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
    Call& call = Begin("GetPixelShaderConstantF");
    call.args.push_back(static_cast<uint64_t>(start));
    call.args.push_back(reinterpret_cast<uintptr_t>(data));
    call.args.push_back(static_cast<uint64_t>(count));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetPixelShaderConstantF(start, data, count);
    return call.result;
}

HRESULT RecordingD3DDevice::SetPixelShaderConstantI(UINT start, const int* data, UINT count) {
    Call& call = Begin("SetPixelShaderConstantI");
    call.args.push_back(static_cast<uint64_t>(start));
    call.args.push_back(reinterpret_cast<uintptr_t>(data));
    call.args.push_back(static_cast<uint64_t>(count));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetPixelShaderConstantI(start, data, count);
    return call.result;
}

HRESULT RecordingD3DDevice::GetPixelShaderConstantI(UINT start, int* data, UINT count) {
    Call& call = Begin("GetPixelShaderConstantI");
    call.args.push_back(static_cast<uint64_t>(start));
    call.args.push_back(reinterpret_cast<uintptr_t>(data));
    call.args.push_back(static_cast<uint64_t>(count));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetPixelShaderConstantI(start, data, count);
    return call.result;
}

// The flags are read from the caller's array by the wrapped device. An injected result means that
// the array is not read at all.
HRESULT RecordingD3DDevice::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) {
    Call& call = Begin("SetPixelShaderConstantB");
    call.args.push_back(static_cast<uint64_t>(start));
    call.args.push_back(reinterpret_cast<uintptr_t>(data));
    call.args.push_back(static_cast<uint64_t>(count));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->SetPixelShaderConstantB(start, data, count);
    return call.result;
}

HRESULT RecordingD3DDevice::GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) {
    Call& call = Begin("GetPixelShaderConstantB");
    call.args.push_back(static_cast<uint64_t>(start));
    call.args.push_back(reinterpret_cast<uintptr_t>(data));
    call.args.push_back(static_cast<uint64_t>(count));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->GetPixelShaderConstantB(start, data, count);
    return call.result;
}

// The segment counts and the patch description are noted by address, so only the handle can be
// compared by value.
HRESULT RecordingD3DDevice::DrawRectPatch(UINT handle, const float* segments, const D3DRECTPATCH_INFO* info) {
    Call& call = Begin("DrawRectPatch");
    call.args.push_back(static_cast<uint64_t>(handle));
    call.args.push_back(reinterpret_cast<uintptr_t>(segments));
    call.args.push_back(reinterpret_cast<uintptr_t>(info));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->DrawRectPatch(handle, segments, info);
    return call.result;
}

HRESULT RecordingD3DDevice::DrawTriPatch(UINT handle, const float* segments, const D3DTRIPATCH_INFO* info) {
    Call& call = Begin("DrawTriPatch");
    call.args.push_back(static_cast<uint64_t>(handle));
    call.args.push_back(reinterpret_cast<uintptr_t>(segments));
    call.args.push_back(reinterpret_cast<uintptr_t>(info));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->DrawTriPatch(handle, segments, info);
    return call.result;
}

// The handle is recorded by value and can be matched with index 0 of the DrawRectPatch or
// DrawTriPatch call that used it.
HRESULT RecordingD3DDevice::DeletePatch(UINT handle) {
    Call& call = Begin("DeletePatch");
    call.args.push_back(static_cast<uint64_t>(handle));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->DeletePatch(handle);
    return call.result;
}

// Code may pass a null out pointer to ask only whether a query type is supported, and such a probe
// is recorded with 0 at index 1. Injecting D3DERR_NOTAVAILABLE lets a test act as a device without
// the query, though the plan applies to whichever type is asked for next.
HRESULT RecordingD3DDevice::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** out) {
    Call& call = Begin("CreateQuery");
    call.args.push_back(static_cast<uint64_t>(type));
    call.args.push_back(reinterpret_cast<uintptr_t>(out));
    if (Injected(call)) {
        return call.result;
    }
    call.result = mDevice->CreateQuery(type, out);
    return call.result;
}

} // namespace vx::testing
