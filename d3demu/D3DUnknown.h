#pragma once

#include "d3demu/D3D9.h"

// The reference-counted base of every emulated Direct3D object. The count starts at 0: the creator
// takes the first reference. Counts are plain: all Direct3D use is on the rendering thread.
class IUnknown_Mac : public IUnknown {
public:
    ULONG AddRef() override { return static_cast<ULONG>(++mRefCount); }
    ULONG Release() override {
        if (mRefCount == 1) {
            mRefCount = 0;
            delete this;
            return 0;
        }
        return static_cast<ULONG>(--mRefCount);
    }
    int32_t RefCount() const { return mRefCount; }

    ~IUnknown_Mac() override = default;

private:
    int32_t mRefCount = 0;
};

// The published interface is the object's second base: its IUnknown entries forward to the first.
#define VX_D3D_FORWARD_UNKNOWN(Base)                                                                          \
    HRESULT QueryInterface(REFIID riid, void** object) override;                                             \
    ULONG AddRef() override { return Base::AddRef(); }                                                        \
    ULONG Release() override { return Base::Release(); }

// QueryInterface as the emulation answers it for its objects: the listed interface ids give the
// interface with a new reference, anything else E_NOINTERFACE and a null output.
template <typename Interface>
HRESULT AnswerQueryInterface(Interface* self, REFIID riid, void** object, std::initializer_list<const IID*> ids) {
    if (!object)
        return D3DERR_INVALIDCALL;
    for (const IID* id : ids) {
        if (IsEqualGUID(riid, *id)) {
            self->AddRef();
            *object = self;
            return D3D_OK;
        }
    }
    *object = nullptr;
    return E_NOINTERFACE;
}
