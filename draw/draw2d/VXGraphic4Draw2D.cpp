/*
 * Sets up and tears down everything the 2D layer holds on a graphics device, and ties both to the
 * current-device event. The constructor connects to that event, and HandleNotification then routes
 * it to InitDeviceResources or ShutdownDeviceResources. Setup runs in dependency order: vertex
 * format, program and declaration, dynamic arrays, state blocks, bottom coordinate space, then the
 * images. Image records and their backing stores outlive a shutdown, so the next setup can rebuild
 * the tiles from them.
 */
#include "draw/draw2d/VXGraphic4Draw2D.h"

#include "framework/VXFrameWork.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/resources/VXGraphic4VertexArrays.h"

namespace nVXGraphic4 {
namespace {

// A new object asked for one interface: the interface with one reference, or null (the object then
// goes again).
template <class I> I* TakeInterface(cIVXUnknown* object) {
    if (object == nullptr) {
        return nullptr;
    }
    void* out = nullptr;
    if (!object->QueryInterface(I::kIID, &out) || out == nullptr) {
        // A new object starts with a count of zero, so this pair raises it to one and drops it
        // again, which lets Release dispose of the object.
        object->AddRef();
        object->Release();
        return nullptr;
    }
    return static_cast<I*>(out);
}

} // namespace

cDraw2D::cDraw2D() {
    // The current-device event of the graphic system arrives in HandleNotification.
    cIVXFrameWork* framework = KJGetFramework();
    void* out = nullptr;
    if (framework != nullptr &&
        framework->GetSystemService(cIGraphicSystem::kServiceID, cIGraphicSystem::kIID, &out) &&
        out != nullptr) {
        auto* graphicSystem = static_cast<cIGraphicSystem*>(out);
        const uint32_t id = cAttributes::CurrentDeviceEvent().id;
        graphicSystem->ConnectTarget(id, static_cast<nVXEvent::cIAbstractBehaviorType*>(this), id);
        graphicSystem->Release();
    }
    // A device that was already running may have sent its event before the connection above
    // existed, so its resources are made here directly.
    cIDevice* device = nKJGraphic4::CurrentDevice();
    if (device != nullptr && device->IsOperational()) {
        InitDeviceResources();
    }
}

cDraw2D::~cDraw2D() {
    ShutdownDeviceResources();
    for (cImageInfo& record : mImages) {
        // Only an owned store carries a reference of this record; releasing a buffer owned
        // elsewhere would take away its owner's count.
        if (record.backedByBuffer == 0 && record.backingStore != nullptr) {
            record.backingStore->Release();
        }
        record.backingStore = nullptr;
    }
}

bool cDraw2D::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == kIID) {
        *out = static_cast<cIDraw2D*>(this);
    } else if (iid == cIVXDrawContextEngine::kIID) {
        *out = static_cast<cIVXDrawContextEngine*>(this);
    } else if (iid == cIVXDrawContextEngineFactory::kIID) {
        *out = static_cast<cIVXDrawContextEngineFactory*>(this);
    } else {
        // Returns before the AddRef below, which covers only the three interfaces answered here.
        return tBehavior::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

void cDraw2D::HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                                 nVXEvent::cIAbstractBehaviorType* sender) {
    tBehavior::HandleNotification(attribute, index, body, sender);
    // The type check must pass before the body is cast to cDeviceEvent below.
    if (attribute != cAttributes::CurrentDeviceEvent().id || body.TypeID() != cDeviceEvent::kTypeID) {
        return;
    }
    switch (static_cast<const cDeviceEvent&>(body).kind) {
    case cDeviceEvent::kCreatedOrReset:
        InitDeviceResources();
        break;
    case cDeviceEvent::kAboutToShutdown:
        ShutdownDeviceResources();
        break;
    default:
        break;
    }
}

void cDraw2D::InitDeviceResources() {
    mBrush = nullptr;
    mDevice = nKJGraphic4::CurrentDevice();
    // The format survives ShutdownDeviceResources, so it and the three offsets are made once and
    // reused for later devices.
    if (mVertexFormat == nullptr) {
        if (cIVertexFormatsManager* formats = nKJGraphic4::VertexFormatsManager()) {
            formats->BeginVertexFormat();
            formats->AddElement(0, cVertexElement::kFloat2, 0x5B830781, 0);
            formats->AddElement(0, static_cast<cVertexElement::tDataType>(5), 0xDB830795, 0);
            formats->AddElement(0, cVertexElement::kFloat2, 0xBB8307AB, 0);
            formats->EndVertexFormat(mVertexFormat.AsPPTypeParam());
            if (mVertexFormat != nullptr) {
                mPositionOffset = mVertexFormat->ElementDataOffsetByType(0x5B830781, 0);
                mColorOffset = mVertexFormat->ElementDataOffsetByType(0xDB830795, 0);
                mUVOffset = mVertexFormat->ElementDataOffsetByType(0xBB8307AB, 0);
            }
        }
    }
    MakeProgramAndDeclaration();
    // Arrays for the processing the program runs in: 1 hardware, 2 software (also without a program).
    const bool hardwareProgram = mVertexProgram != nullptr && mVertexProgram->IsInitialized() &&
                                 mVertexProgram->Info().hardwareVertexProcessing != 0;
    const uint32_t arrayFlags = hardwareProgram ? 1 : 2;
    if (mVertexArray == nullptr) {
        *mVertexArray.AsPPTypeParam() = TakeInterface<cIDynamicVertexComponentArray>(
            VXCOM_nVXGraphic4_CreatecDynamicVertexComponentArrayDX());
    }
    if (mIndexArray == nullptr) {
        *mIndexArray.AsPPTypeParam() =
            TakeInterface<cIDynamicVertexIndexArray>(VXCOM_nVXGraphic4_CreatecDynamicVertexIndexArrayDX());
    }
    // An array is kept while its flags still fit. One created with 1 is shut down and made again
    // with 2 when the new program runs in software.
    if (mVertexArray != nullptr && mDevice != nullptr &&
        (!mVertexArray->IsInitialized() || mVertexArray->CreateFlags() != arrayFlags)) {
        mVertexArray->Shutdown();
        mVertexArray->Init(mDevice, 65536, arrayFlags);
    }
    if (mIndexArray != nullptr && mDevice != nullptr &&
        (!mIndexArray->IsInitialized() || mIndexArray->CreateFlags() != arrayFlags)) {
        mIndexArray->Shutdown();
        mIndexArray->Init(mDevice, 65536, arrayFlags);
    }
    // Comes after the program, declaration and arrays, because the default 2D state refers to
    // them.
    MakeStateBlocks();
    // The bottom coordinate space: the whole render target.
    mCoordSpaces.clear();
    const cKJSize size = mDevice != nullptr ? mDevice->RenderTargetDimensions() : cKJSize{};
    cCoordSpaceClipRegion bottom;
    bottom.clip = cKJRect{0, 0, size.cx, size.cy};
    bottom.depth = 0.5f;
    mCoordSpaces.push_back(bottom);
    // A target of 800 by 600 gives the clip 0, 0, 800, 600 and a false flag; a width of 0 makes
    // right equal left and sets it.
    mEmptyClip = bottom.clip.right <= bottom.clip.left || bottom.clip.bottom <= bottom.clip.top;
    // Last, since repacking needs the new device in mDevice.
    CompactImages();
}

// May run twice, as when the destructor follows a shutdown event: mDevice is null by then, so the
// device state is skipped.
void cDraw2D::ShutdownDeviceResources() {
    mBrush = nullptr;
    ReleaseStateBlocks();
    // The device state lets go of the arrays before they go.
    if (cIDeviceState* state = mDevice != nullptr ? mDevice->AsIDeviceState() : nullptr) {
        state->SetVertexComponentArray(0, nullptr, 0, 0);
        state->SetVertexIndexArray(nullptr);
        state->SetVertexProgram(nullptr);
        state->SetVertexDeclaration(nullptr);
    }
    mVertexProgram = nullptr;
    mDeclaration = nullptr;
    if (mVertexArray != nullptr) {
        mVertexArray->Shutdown();
    }
    if (mIndexArray != nullptr) {
        mIndexArray->Shutdown();
    }
    // Only the texture references go; the vectors keep their length, so page indices in the tile
    // records stay in range.
    for (cImagePages& set : mPages) {
        for (auto& texture : set.textures) {
            texture = nullptr;
        }
    }
    // Dropped last because the device state above is reached through it.
    mDevice = nullptr;
}

} // namespace nVXGraphic4
