/*
 * Ties the life of a reference-counted Draw2D object to a system service. Init creates it, offers
 * it to the draw system as an engine factory and joins the tick list; ticks then let it do its
 * delayed compacting, and Shutdown gives the service's reference back. Outside that span the
 * pointer is null, which OnTick checks for.
 */
#include "draw/draw2d/VXGraphic4Draw2DSystemService.h"

#include "draw/VXDrawSystem.h"
#include "draw/draw2d/VXGraphic4Draw2D.h"
#include "framework/VXFrameWork.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"

namespace nVXGraphic4 {

// Does Shutdown's work again for a service destroyed without it; after a Shutdown the pointer is
// null, so nothing is released twice.
cDraw2DSystemService::~cDraw2DSystemService() {
    nKJGraphic4::ForgetCachedObjects();
    if (mDraw2D != nullptr) {
        mDraw2D->Release();
        mDraw2D = nullptr;
    }
}

bool cDraw2DSystemService::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // cIVXUnknown is answered with the cIVXSystemService base, the same one the creating function
    // returns, so identity comparisons agree.
    if (iid == cIVXUnknown::kIID || iid == cIVXSystemService::kIID) {
        *out = static_cast<cIVXSystemService*>(this);
    } else if (iid == cIDraw2DSystemService::kIID) {
        *out = static_cast<cIDraw2DSystemService*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32_t cDraw2DSystemService::Release() {
    // Kept in a local because the member is gone after the delete.
    const uint32_t count = --mRefCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

bool cDraw2DSystemService::Init() {
    cIVXFrameWork* framework = KJGetFramework();
    // A repeated Init neither makes a second object nor registers the factory again. A missing
    // draw system is no failure: the object then exists unregistered.
    if (mDraw2D == nullptr) {
        mDraw2D = new cDraw2D();
        mDraw2D->AddRef();
        void* out = nullptr;
        if (framework != nullptr &&
            framework->GetSystemService(cIVXDrawSystem::kServiceID, cIVXDrawSystem::kIID, &out) && out != nullptr) {
            auto* drawSystem = static_cast<cIVXDrawSystem*>(out);
            void* factory = nullptr;
            if (mDraw2D->QueryInterface(cIVXDrawContextEngineFactory::kIID, &factory) && factory != nullptr) {
                drawSystem->AddEngine(static_cast<cIVXDrawContextEngineFactory*>(factory));
                static_cast<cIVXDrawContextEngineFactory*>(factory)->Release();
            }
            drawSystem->Release();
        }
    }
    if (framework != nullptr) {
        framework->AddToTick(this);
    }
    return true;
}

bool cDraw2DSystemService::Shutdown() {
    nKJGraphic4::ForgetCachedObjects();
    if (mDraw2D != nullptr) {
        mDraw2D->Release();
        mDraw2D = nullptr;
    }
    return true;
}

bool cDraw2DSystemService::OnTick(uint32_t) {
    if (mDraw2D != nullptr) {
        mDraw2D->DoDelayedCompact();
    }
    return true;
}

cIDraw2D* cDraw2DSystemService::Draw2D() { return mDraw2D; }

} // namespace nVXGraphic4

cIVXUnknown* VXCOM_nVXGraphic4_CreatecDraw2DSystemService() {
    return static_cast<cIVXSystemService*>(new nVXGraphic4::cDraw2DSystemService());
}
uint32_t VXCOM_nVXGraphic4_cDraw2DSystemServiceCLSID() { return nVXGraphic4::cDraw2DSystemService::kCLSID; }
