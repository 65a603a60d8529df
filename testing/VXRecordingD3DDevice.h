#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "d3demu/D3D9.h"

namespace vx::testing {

// An IDirect3DDevice9 in front of a real one: every call is recorded (name, arguments as 64-bit words)
// and forwarded, unless the test injected a result for that call, which is then answered without
// forwarding. Arguments: integers and enums as they are, floats as their bit patterns, pointers as
// addresses, except a RECT (four words) and a D3DVIEWPORT9 (six words, depths as bit patterns) given
// by pointer, which are recorded by content (nothing for a null pointer).
class RecordingD3DDevice final : public IDirect3DDevice9 {
public:
    struct Call {
        std::string name;
        std::vector<uint64_t> args;
        HRESULT result = D3D_OK;
        bool injected = false;
    };

    // Holds one reference to `device` until destroyed.
    explicit RecordingD3DDevice(IDirect3DDevice9* device);
    ~RecordingD3DDevice() override;
    RecordingD3DDevice(const RecordingD3DDevice&) = delete;
    RecordingD3DDevice& operator=(const RecordingD3DDevice&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

#define VX_RECORDING_METHOD(result, name, parameters) result name parameters override;
    VX_D3D_DEVICE_METHODS(VX_RECORDING_METHOD)
#undef VX_RECORDING_METHOD

    IDirect3DDevice9* Real() const { return mDevice; }
    const std::vector<Call>& Calls() const { return mCalls; }
    // The calls of one method, in order.
    std::vector<Call> CallsOf(const std::string& name) const;
    size_t Count(const std::string& name) const;
    // Every method called since the last Clear, in order, one entry per call.
    std::vector<std::string> Names() const;
    void Clear() { mCalls.clear(); }
    // The next `times` calls of `name` answer `result` and are not forwarded (D3D_OK swallows a call).
    void Inject(const std::string& name, HRESULT result, int times = 1);
    // Off: nothing is recorded (the injections still apply).
    void SetRecording(bool on) { mRecording = on; }

private:
    Call& Begin(const char* name);
    bool Injected(Call& call);
    static void RecordRect(Call& call, const RECT* rect);
    static void RecordViewport(Call& call, const D3DVIEWPORT9* viewport);

    struct Injection {
        HRESULT result;
        int times;
    };

    IDirect3DDevice9* mDevice;
    ULONG mRefCount = 1;
    bool mRecording = true;
    std::vector<Call> mCalls;
    Call mScratch;
    std::map<std::string, Injection> mInjections;
};

} // namespace vx::testing
