/*
 * Answers which graphics adapter a display uses, by filling a D3DADAPTER_IDENTIFIER9. Names and
 * ids come from the host's PCI list when it has a controller with a model name, and otherwise from
 * a fixed table keyed by the adapter's renderer id. The driver text, driver version and device
 * identifier are then derived from what was chosen, so they must be set last.
 */
#include "d3demu/D3DObject.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/VXHostGL.h"

namespace {

// Both paths are shared by all IDirect3D_Mac objects; GetAdapterIdentifier reads them afresh on
// each call.
std::string sDrmRoot = "/sys/class/drm";
std::string sPciIds = "/usr/share/misc/pci.ids";

// Cuts long text to capacity - 1 characters and always terminates it; capacity must be at least 1,
// or the subtraction wraps.
void CopyText(char* out, size_t capacity, const std::string& text) {
    const size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

} // namespace

void IDirect3D_Mac::SetIdentitySources(const std::string& drmRoot, const std::string& pciIds) {
    sDrmRoot = drmRoot;
    sPciIds = pciIds;
}

HRESULT IDirect3D_Mac::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* out) {
    if (adapter >= mAdapters.size() || !out)
        return D3DERR_INVALIDCALL;
    const D3DAdapterRecord& record = mAdapters[adapter];
    // Fields that a later branch leaves alone, such as VendorId for the software renderer, stay 0.
    std::memset(out, 0, sizeof *out);

    // The first PCI display controller the kernel lists stands for the display's adapter.
    const std::vector<vx::host::PCIDisplayController> controllers =
        vx::host::ListPCIDisplayControllers(sDrmRoot, sPciIds);
    // Points into controllers, so that vector must outlive it. Controllers without a model name
    // are passed over, and null selects the renderer table.
    const vx::host::PCIDisplayController* pci = nullptr;
    for (const auto& controller : controllers) {
        if (!controller.model.empty()) {
            pci = &controller;
            break;
        }
    }
    if (pci) {
        out->VendorId = pci->vendorId;
        out->DeviceId = pci->deviceId;
        out->Revision = pci->hasRevision ? pci->revision : 0;
        out->SubSysId = pci->hasSubsystem ? pci->subsystemId : 0;
        CopyText(out->Description, 512, pci->model);
    } else {
        char text[64];
        const uint32_t id = record.rendererId;
        switch (id) {
        case 0x00020200:
            CopyText(out->Description, 512, "Generic Renderer");
            break;
        case 0x00020600:
            CopyText(out->Description, 512, "Software Renderer");
            break;
        case 0x00021000:
        case 0x00021200:
        case 0x00021400:
        case 0x00021600:
            CopyText(out->Description, 512, "ATI Renderer");
            out->VendorId = 0x1002;
            out->DeviceId = 0x514F;
            break;
        case 0x00022000:
        case 0x00022200:
        case 0x00022400:
        case 0x00280000:
            CopyText(out->Description, 512, "NVidia Renderer");
            out->VendorId = 0x10DE;
            out->DeviceId = 0x0200;
            break;
        case 0x00040000:
            CopyText(out->Description, 512, "Mesa 3DFX Renderer");
            break;
        default:
            std::snprintf(text, sizeof text, "Unknown Renderer 0x%08X", id);
            CopyText(out->Description, 512, text);
            break;
        }
    }
    // The driver text is the description on both paths.
    std::memcpy(out->Driver, out->Description, sizeof out->Driver);
    out->DriverVersion = 0;
    // The pci test keeps the version at 0 for table entries, even the one that sets vendor 0x10DE.
    if (pci && (out->VendorId == 0x10B4 || out->VendorId == 0x10DE || out->VendorId == 0x12D2))
        out->DriverVersion = 5212;
    out->DeviceIdentifier.Data1 = record.displayId;
    out->DeviceIdentifier.Data2 = static_cast<WORD>(out->VendorId);
    out->DeviceIdentifier.Data3 = static_cast<WORD>(out->DeviceId);
    // The number is the zero-based adapter index, so adapter 0 becomes \\.\DISPLAY0.
    std::snprintf(out->DeviceName, sizeof out->DeviceName, "\\\\.\\DISPLAY%u", adapter);
    out->WHQLLevel = 1;
    return D3D_OK;
}
