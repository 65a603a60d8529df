/*
 * Wraps an interface pointer in a variant to keep it as a window parameter, and gets it back out.
 * The result is borrowed from the variant in the caller's holder, so it must not outlive that
 * holder.
 */
#include "ui/scripts/internal/VXScriptViewTables.h"

#include "framework/KJWinProcInterfaces.h"
#include "text/KJVariant.h"

namespace nsVXScriptViewTables {

void StoreTable(cIVXWin* window, uint32_t id, cIVXUnknown* table) {
    cKJAutoRefCount<cIVXVariant> value(new cKJVariant(table));
    window->SetParam(id, value);
}

cIVXUnknown* FindUnknownParam(cIVXWin* window, uint32_t id, cKJAutoRefCount<cIVXVariant>& holder) {
    if (window == nullptr || !window->GetParam(id, holder.AsPPTypeParam()) || holder == nullptr ||
        holder->GetType() != tagKJVariant::kUnknown) {
        return nullptr;
    }
    return holder->GetValUnknown();
}

} // namespace nsVXScriptViewTables
