/*
 * Records device state changes in one process-wide list and plays them back later. The record
 * functions add to the list while it is open; stopping moves it out, and Create hands it to a
 * block. Apply sends the records to the device's setters in their recorded order, and Capture
 * overwrites their values from the device's getters. A texture record owns one reference, which
 * StateBlock_FreeRecording gives back.
 */
#include "d3demu/D3DStateBlock.h"

#include "d3demu/D3DDevice.h"

namespace {

// Returns the pointer by reference so that callers can replace it or move it out. There is no lock
// around it.
std::unique_ptr<std::vector<StateChangeRec>>& Open() {
    static std::unique_ptr<std::vector<StateChangeRec>> recording;
    return recording;
}

void Append(const StateChangeRec& record) {
    if (Open())
        Open()->push_back(record);
}

} // namespace

void StateBlock_StartRecording() {
    // The vector holds plain texture pointers, so replacing an open recording without this step
    // would leak their references.
    if (Open())
        StateBlock_FreeRecording(*Open());
    Open() = std::make_unique<std::vector<StateChangeRec>>();
}

// Moving from the unique_ptr leaves it null, which is what closes the recording.
std::unique_ptr<std::vector<StateChangeRec>> StateBlock_StopRecording() { return std::move(Open()); }

void StateBlock_RecordSetRenderState(DWORD type, DWORD value) { Append({0, type, value, 0, nullptr}); }

void StateBlock_RecordSetTextureStageState(DWORD stage, DWORD type, DWORD value) {
    // The state type goes into word1 and the stage into word2, the reverse of the argument order;
    // Apply and Capture swap them back.
    Append({1, type, stage, value, nullptr});
}

void StateBlock_RecordSetSamplerState(DWORD sampler, DWORD type, DWORD value) {
    Append({3, type, sampler, value, nullptr});
}

void StateBlock_RecordSetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    // Checked before AddRef: without a recording nothing would ever release the reference. A null
    // texture is recorded too, so that Apply can set the stage to null.
    if (!Open())
        return;
    // The block holds the texture so that Apply never meets a released one.
    if (texture)
        texture->AddRef();
    Append({2, 0, stage, 0, texture});
}

void StateBlock_FreeRecording(std::vector<StateChangeRec>& recording) {
    for (StateChangeRec& record : recording) {
        if (record.texture)
            record.texture->Release();
        record.texture = nullptr;
    }
    recording.clear();
}

IDirect3DStateBlock_Mac::~IDirect3DStateBlock_Mac() {
    if (mRecording)
        StateBlock_FreeRecording(*mRecording);
}

HRESULT IDirect3DStateBlock_Mac::QueryInterface(REFIID riid, void** object) {
    return AnswerQueryInterface<IDirect3DStateBlock9>(this, riid, object, {&IID_IUnknown, &IID_IDirect3DStateBlock9});
}

HRESULT IDirect3DStateBlock_Mac::GetDevice(IDirect3DDevice9** device) {
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = mDevice;
    // As usual in COM, the caller receives a reference of its own and has to release it.
    if (mDevice)
        mDevice->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DStateBlock_Mac::Create(IDirect3DDevice_Mac* device,
                                        std::unique_ptr<std::vector<StateChangeRec>> recording) {
    mDevice = device;
    mRecording = std::move(recording);
    return D3D_OK;
}

HRESULT IDirect3DStateBlock_Mac::Apply() {
    if (!mDevice || !mRecording)
        return D3D_OK;
    // Through the device's own setters; their errors are passed over.
    for (const StateChangeRec& r : *mRecording) {
        switch (r.kind) {
        case 0:
            mDevice->SetRenderState(static_cast<D3DRENDERSTATETYPE>(r.word1), r.word2);
            break;
        case 1:
            mDevice->SetTextureStageState(r.word2, static_cast<D3DTEXTURESTAGESTATETYPE>(r.word1), r.word3);
            break;
        case 2:
            mDevice->SetTexture(r.word2, r.texture);
            break;
        case 3:
            mDevice->SetSamplerState(r.word2, static_cast<D3DSAMPLERSTATETYPE>(r.word1), r.word3);
            break;
        default:
            break;
        }
    }
    return D3D_OK;
}

// The list of states stays fixed; only their values change. States that were not recorded are not
// picked up.
HRESULT IDirect3DStateBlock_Mac::Capture() {
    if (!mDevice || !mRecording)
        return D3D_OK;
    // A failed getter leaves its record as it was.
    for (StateChangeRec& r : *mRecording) {
        DWORD value = 0;
        switch (r.kind) {
        case 0:
            if (mDevice->GetRenderState(static_cast<D3DRENDERSTATETYPE>(r.word1), &value) == D3D_OK)
                r.word2 = value;
            break;
        case 1:
            if (mDevice->GetTextureStageState(r.word2, static_cast<D3DTEXTURESTAGESTATETYPE>(r.word1), &value) ==
                D3D_OK)
                r.word3 = value;
            break;
        case 2: {
            IDirect3DBaseTexture9* texture = nullptr;
            if (mDevice->GetTexture(r.word2, &texture) == D3D_OK) {
                // GetTexture adds no reference; the record takes its own.
                if (texture)
                    texture->AddRef();
                // The old reference is dropped only after the new one is taken. If both are the
                // same texture, its count goes from 1 to 2 and back, never through 0.
                if (r.texture)
                    r.texture->Release();
                r.texture = texture;
            }
            break;
        }
        case 3:
            if (mDevice->GetSamplerState(r.word2, static_cast<D3DSAMPLERSTATETYPE>(r.word1), &value) == D3D_OK)
                r.word3 = value;
            break;
        default:
            break;
        }
    }
    return D3D_OK;
}
