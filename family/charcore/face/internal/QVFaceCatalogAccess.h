#pragma once

#include <string>

#include "family/charcore/face/QVFaceSystemTypes.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "framework/VXFrameWork.h"

namespace nQVMKRCore {

// The skin catalog, found through the framework and borrowed for one call; the body is not run when
// there is none.
template <typename Body> void WithSkinCatalog(Body&& body) {
    cIVXFrameWork* framework = KJGetFramework();
    void* found = nullptr;
    if (framework == nullptr ||
        !framework->GetSystemService(cQVSkinCatalog::kServiceID, cIQVSkinCatalog::kIID, &found) ||
        found == nullptr) {
        return;
    }
    auto* catalog = static_cast<cIQVSkinCatalog*>(found);
    body(*catalog);
    catalog->Release();
}

// Texts (family ids, region names) equal without regard to case.
inline bool SameTextNoCase(const std::string& a, const std::string& b) {
    return !cLessStringNoCase()(a, b) && !cLessStringNoCase()(b, a);
}

} // namespace nQVMKRCore
