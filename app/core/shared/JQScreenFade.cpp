#include "app/core/shared/JQScreenFade.h"

#include "app/core/shared/JQTextureBrush.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/resources/VXGraphic4TextureDX.h"

namespace nPendra {
namespace {

constexpr uint32_t kTextureCLSID = 0xBB892198;

// The graphic system of the device layer, with a reference; null when the framework has none.
cKJAutoRefCount<nVXGraphic4::cIGraphicSystem> GraphicSystem() {
    cKJAutoRefCount<nVXGraphic4::cIGraphicSystem> system;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(nVXGraphic4::cIGraphicSystem::kServiceID,
                                    nVXGraphic4::cIGraphicSystem::kIID, system.AsPPVoidParam());
    }
    return system;
}

// Makes `texture` a one-level texture of the size and format unless it is one already.
bool EnsureTexture(cKJAutoRefCount<nVXGraphic4::cITexture>& texture, int32_t width, int32_t height,
                   nVXGraphic4::cIPixelFormat* format, uint32_t kind) {
    if (texture != nullptr && texture->IsInitialized() && texture->Width(0) == width &&
        texture->Height(0) == height && texture->Format() == format) {
        return true;
    }
    cIVXCOM* com = VXCOM();
    cKJAutoRefCount<nVXGraphic4::cITexture> made;
    if (com == nullptr ||
        !com->GetClassObject(kTextureCLSID, nVXGraphic4::cITexture::kIID, made.AsPPVoidParam()) ||
        made == nullptr || !made->Init(nKJGraphic4::CurrentDevice(), width, height, format, 1, 1.0f, kind)) {
        return false;
    }
    texture = made;
    return true;
}

// The snapshot copied into the fade texture, made to the snapshot's size and format.
bool FillFadeTexture(nVXGraphic4::cITexture* snapshot, cKJAutoRefCount<nVXGraphic4::cITexture>& fade) {
    if (snapshot == nullptr || !snapshot->IsInitialized() ||
        !EnsureTexture(fade, snapshot->Width(0), snapshot->Height(0), snapshot->Format(),
                       nVXGraphic4::cITexture::kDefault)) {
        return false;
    }
    nVXGraphic4::cISurface* source = snapshot->MipSurface(0);
    nVXGraphic4::cISurface* destination = fade->MipSurface(0);
    return source != nullptr && destination != nullptr && destination->CopyPixelsFrom(source);
}

} // namespace

cScreenFade::~cScreenFade() = default;

uint32_t cScreenFade::NumAttributes() const {
    return static_cast<uint32_t>(cAttributes::Map().size());
}

nVXEvent::tAttributeIDSequence cScreenFade::AttributeIDs() const {
    cKJAutoRefCount<nVXEvent::cAttributeIDIterator::tIDVector> ids(
        new nVXEvent::cAttributeIDIterator::tIDVector());
    for (const auto& entry : cAttributes::Map()) {
        ids->push_back(entry.first);
    }
    return nVXEvent::AttributeIDSequence(ids);
}

nVXEvent::cAttributeInfo cScreenFade::AttributeInfo(uint32_t attribute) const {
    const nVXEvent::tAttributeMap& map = cAttributes::Map();
    auto found = map.find(attribute);
    return found != map.end() ? found->second : nVXEvent::cAttributeInfo();
}

bool cScreenFade::Init() {
    if (mConnected) {
        return true;
    }
    cKJAutoRefCount<nVXGraphic4::cIGraphicSystem> system = GraphicSystem();
    if (system == nullptr) {
        return false;
    }
    const uint32_t event = cAttributes::CurrentDeviceRenderSceneEvent().id;
    system->ConnectTarget(event, static_cast<nVXEvent::cIAbstractBehaviorType*>(this), event);
    mConnected = true;
    // Nothing else switches the captures on: a fade that is set up captures every frame.
    mEnabled = true;
    return true;
}

void cScreenFade::Shutdown() {
    if (!mConnected) {
        return;
    }
    if (cKJAutoRefCount<nVXGraphic4::cIGraphicSystem> system = GraphicSystem()) {
        const uint32_t event = cAttributes::CurrentDeviceRenderSceneEvent().id;
        system->DisconnectTarget(event, static_cast<nVXEvent::cIAbstractBehaviorType*>(this), event);
    }
    mConnected = false;
    mEnabled = false;
}

void cScreenFade::HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                                     nVXEvent::cIAbstractBehaviorType* sender) {
    if (!mEnabled) {
        return;
    }
    tBase::HandleNotification(attribute, index, body, sender);
    if (attribute == cAttributes::CurrentDeviceRenderSceneEvent().id &&
        body.TypeID() == nVXGraphic4::cDeviceRenderSceneEvent::kTypeID &&
        static_cast<const nVXGraphic4::cDeviceRenderSceneEvent&>(body).phase ==
            nVXGraphic4::cDeviceRenderSceneEvent::kAfterScene) {
        Fade();
    }
}

bool cScreenFade::Fade() {
    nVXGraphic4::cIDevice* device = nKJGraphic4::CurrentDevice();
    nVXGraphic4::cISurface* backbuffer = device != nullptr ? device->Backbuffer(0) : nullptr;
    if (backbuffer == nullptr ||
        !EnsureTexture(mSnapshot, backbuffer->Width(), backbuffer->Height(), backbuffer->Format(),
                       nVXGraphic4::cITexture::kSystemMemory)) {
        return false;
    }
    nVXGraphic4::cISurface* snapshot = mSnapshot->MipSurface(0);
    if (snapshot == nullptr || !snapshot->CopyPixelsFrom(backbuffer)) {
        return false;
    }
    // The fade texture is only ever drawn through a brush GetFadeBrush hands out, and it is filled from the
    // snapshot there; filling it here on every frame would double the frame's cost for nothing. So a brush
    // still drawing keeps its picture until it goes.
    return true;
}

cTextureBrush* cScreenFade::GetFadeBrush() {
    mFadeBrush = nullptr;
    // A brush handed out earlier and still held draws the fade texture: the new brush gets a texture of
    // its own, so the earlier picture does not change under its holder.
    if (mFadeTexture != nullptr) {
        mFadeTexture->AddRef();
        if (mFadeTexture->Release() > 1) {
            mFadeTexture = nullptr;
        }
    }
    if (mSnapshot == nullptr || !FillFadeTexture(mSnapshot, mFadeTexture)) {
        return nullptr;
    }
    cKJAutoRefCount<cTextureBrush> brush(new cTextureBrush());
    brush->SetAlpha(255);
    if (!brush->Init(mFadeTexture)) {
        return nullptr;
    }
    mFadeBrush = brush;
    brush->AddRef();
    return brush;
}

} // namespace nPendra
