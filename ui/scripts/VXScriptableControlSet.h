#pragma once

#include <cstdint>

#include "ui/scripts/VXUIScriptInterfaces.h"

// The controls of one script run, held in insertion order. Plain count: destroyed when Release finds a
// count below 2; the destructor releases every control (whose windows go with them while they own them).
class cVXScriptableControlSet final : public cIVXScriptableControlSet, public cIVXRenderControlSet {
public:
    static constexpr uint32_t kCLSID = 0x5A354595;

    cVXScriptableControlSet();
    cVXScriptableControlSet(const cVXScriptableControlSet&) = delete;
    cVXScriptableControlSet& operator=(const cVXScriptableControlSet&) = delete;

    // The component framework's creator: a new set with a count of 0.
    static cIVXUnknown* Create();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    cVXArray<cIVXScriptableControl*>& AsVXArray() override;
    bool Insert(cIVXScriptableControl* control) override;
    cIVXScriptableControl* GetByID(uint32_t id) override;
    cIVXScriptableControl* GetByIndex(uint32_t index) override;
    cIVXWin* GetByIDAsIVXWin(uint32_t id) override;
    cIVXWin* GetByIndexAsIVXWin(uint32_t index) override;
    bool SetOwnControls(bool own) override;
    uint32_t GetSize() override;
    bool ThroughClass(uint32_t iid, cIVXVariant* value) override;

    bool Render(cIVXDrawContext* driver) override;
    bool ControlEvent(const cKJPoint& point, uint32_t code) override;

private:
    ~cVXScriptableControlSet();

    uint32_t mRefCount = 0;
    cVXArray<cIVXScriptableControl*> mControls;
};
