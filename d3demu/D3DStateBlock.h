#pragma once

#include <memory>
#include <vector>

#include "d3demu/D3DUnknown.h"

class IDirect3DDevice_Mac;

// One state change of a recording: kind 0 render state (type, value), 1 texture-stage state
// (type, stage, value), 2 texture (stage; the texture itself, referenced), 3 sampler state
// (type, sampler, value).
struct StateChangeRec {
    DWORD kind = 0;
    DWORD word1 = 0;
    DWORD word2 = 0;
    DWORD word3 = 0;
    IDirect3DBaseTexture9* texture = nullptr;
};

// The recording open in the process (one at a time). The record calls do nothing without one.
void StateBlock_StartRecording();
// Hands the open recording over and closes it; null when none is open.
std::unique_ptr<std::vector<StateChangeRec>> StateBlock_StopRecording();
void StateBlock_RecordSetRenderState(DWORD type, DWORD value);
void StateBlock_RecordSetTextureStageState(DWORD stage, DWORD type, DWORD value);
void StateBlock_RecordSetSamplerState(DWORD sampler, DWORD type, DWORD value);
void StateBlock_RecordSetTexture(DWORD stage, IDirect3DBaseTexture9* texture);
// Releases the textures a recording holds.
void StateBlock_FreeRecording(std::vector<StateChangeRec>& recording);

// A recorded block: Apply sets its values again through the device, Capture refreshes them from it.
// It keeps the device without a reference and must not outlive it.
class IDirect3DStateBlock_Mac : public IUnknown_Mac, public IDirect3DStateBlock9 {
public:
    ~IDirect3DStateBlock_Mac() override;
    VX_D3D_FORWARD_UNKNOWN(IUnknown_Mac)
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT Capture() override;
    HRESULT Apply() override;

    HRESULT Create(IDirect3DDevice_Mac* device, std::unique_ptr<std::vector<StateChangeRec>> recording);
    const std::vector<StateChangeRec>& MacRecords() const { return *mRecording; }

private:
    IDirect3DDevice_Mac* mDevice = nullptr;
    std::unique_ptr<std::vector<StateChangeRec>> mRecording;
};
