/*
 * Keeps the controls of one script run and passes lookups, drawing and events on to them. Insert
 * takes one reference for each entry and the destructor gives it back, so the pointers the lookups
 * return are borrowed from the set. Drawing and events ask a control for cIVXRenderControl at each
 * call and skip it when it does not answer. Insertion order matters: Render goes forward through
 * it and ControlEvent goes backward.
 */
#include "ui/scripts/VXScriptableControlSet.h"

#include <new>

#include "framework/KJAutoRefCount.h"

namespace {

// A miss in GetByID or GetByIndex arrives here as null and leaves as null, so the callers need no
// check.
cIVXWin* WindowOf(cIVXScriptableControl* control) {
    if (control == nullptr) {
        return nullptr;
    }
    cKJAutoRefCount<cIVXLegacyControl> legacy;
    if (!control->QueryInterface(cIVXLegacyControl::kIID, legacy.AsPPVoidParam())) {
        return nullptr;
    }
    // The control keeps its window; the set keeps the control.
    return legacy->GetControl();
}

} // namespace

cVXScriptableControlSet::cVXScriptableControlSet() {
    mControls.reserve(8);
}

cVXScriptableControlSet::~cVXScriptableControlSet() {
    for (cIVXScriptableControl* control : mControls) {
        control->Release();
    }
}

cIVXUnknown* cVXScriptableControlSet::Create() {
    // Both base interfaces derive from cIVXUnknown, so the cast names which one to hand out;
    // without it the conversion is ambiguous.
    return static_cast<cIVXScriptableControlSet*>(new (std::nothrow) cVXScriptableControlSet());
}

bool cVXScriptableControlSet::QueryInterface(uint32_t iid, void** out) {
    if (iid == 1 || iid == cIVXScriptableControlSet::kIID) {
        *out = static_cast<cIVXScriptableControlSet*>(this);
    } else if (iid == cIVXRenderControlSet::kIID) {
        *out = static_cast<cIVXRenderControlSet*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32_t cVXScriptableControlSet::AddRef() {
    return ++mRefCount;
}

uint32_t cVXScriptableControlSet::Release() {
    // Counts 0 and 1 both end here, so a set fresh from Create goes on its first Release.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

cVXArray<cIVXScriptableControl*>& cVXScriptableControlSet::AsVXArray() {
    return mControls;
}

bool cVXScriptableControlSet::Insert(cIVXScriptableControl* control) {
    // The reference is taken only once the append has worked, so a failed Insert leaves the
    // control's count alone.
    if (control == nullptr || !mControls.push_back(control)) {
        return false;
    }
    control->AddRef();
    return true;
}

cIVXScriptableControl* cVXScriptableControlSet::GetByID(uint32_t id) {
    for (cIVXScriptableControl* control : mControls) {
        // A control without a window has id 0, so asking for 0 can find one.
        if (control->GetID() == id) {
            return control;
        }
    }
    return nullptr;
}

cIVXScriptableControl* cVXScriptableControlSet::GetByIndex(uint32_t index) {
    return index < mControls.size() ? mControls[index] : nullptr;
}

cIVXWin* cVXScriptableControlSet::GetByIDAsIVXWin(uint32_t id) {
    return WindowOf(GetByID(id));
}

cIVXWin* cVXScriptableControlSet::GetByIndexAsIVXWin(uint32_t index) {
    return WindowOf(GetByIndex(index));
}

bool cVXScriptableControlSet::SetOwnControls(bool own) {
    for (cIVXScriptableControl* control : mControls) {
        control->SetOwnControl(own);
    }
    return true;
}

uint32_t cVXScriptableControlSet::GetSize() {
    return mControls.size();
}

bool cVXScriptableControlSet::ThroughClass(uint32_t iid, cIVXVariant* value) {
    bool result = true;
    // Controls that do not answer `iid` leave the result alone, so an empty set gives true.
    for (uint32_t index = 0; index < mControls.size() && result; ++index) {
        cKJAutoRefCount<cIVXUnknown> answer;
        if (mControls[index]->QueryInterface(iid, answer.AsPPVoidParam())) {
            result = mControls[index]->ImplementInterface(this, index, iid, value);
        }
    }
    return result;
}

bool cVXScriptableControlSet::Render(cIVXDrawContext* driver) {
    for (cIVXScriptableControl* control : mControls) {
        cKJAutoRefCount<cIVXRenderControl> render;
        if (control->QueryInterface(cIVXRenderControl::kIID, render.AsPPVoidParam())) {
            render->Render(driver);
        }
    }
    return true;
}

bool cVXScriptableControlSet::ControlEvent(const cKJPoint& point, uint32_t code) {
    // The decrement sits in the test so that the unsigned index can reach 0: three controls are
    // visited as 2, 1, 0.
    for (uint32_t index = mControls.size(); index-- > 0;) {
        cKJAutoRefCount<cIVXRenderControl> render;
        cKJRect area;
        if (!mControls[index]->QueryInterface(cIVXRenderControl::kIID, render.AsPPVoidParam()) ||
            !render->GetArea(area)) {
            continue;
        }
        // All four edges count as inside: with left 10 and right 20, both x = 10 and x = 20 hit. A
        // control that declines the event lets the search go on to earlier ones.
        if (area.left <= point.x && point.x <= area.right && area.top <= point.y && point.y <= area.bottom &&
            render->ControlEvent(point, code)) {
            return true;
        }
    }
    return false;
}
