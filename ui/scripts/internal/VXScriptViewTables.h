#pragma once

// The records the tree view's and the grid's readers leave on the window for their writers: the tree's
// name tables and the grid's sparse matrices of cell, column and row entries, each held by a window
// parameter as an interface value (the parameter's reference keeps it alive and frees it with the window's
// parameters).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSparseMatrix.h"
#include "framework/KJUnknownAutoPtr.h"
#include "framework/KJUnknownImplT.h"
#include "text/KJString.h"
#include "text/KJVariantInterface.h"
#include "ui/scripts/VXScriptInterfaces.h"

class cIVXWin;

namespace nsVXScriptViewTables {

// One table of the tree view's reader, answering an interface id of its own (and id 1), so that a
// parameter holding another object or a plain number is never taken for a table.
template <typename Map, uint32_t TableIID> class cVXScriptTable final : public cKJUnknownImplT<cIVXUnknown> {
public:
    static constexpr uint32_t kIID = TableIID;

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || iid != kIID) {
            return cKJUnknownImplT<cIVXUnknown>::QueryInterface(iid, out);
        }
        *out = this;
        AddRef();
        return true;
    }

    Map mEntries;
};

// Name-keyed tables are ordered by byte order and keep the first entry put under a key.
using tTreeNameToHandle = cVXScriptTable<std::map<std::string, int32_t>, 0x3AE8BB01>;
using tTreeHandleToName = cVXScriptTable<std::map<int32_t, std::string>, 0x3AE8BB02>;
using tTreeNameToKey = cVXScriptTable<std::map<std::string, std::pair<uint32_t, uint32_t>>, 0x3AE8BB03>;
using tTreeNameToFont = cVXScriptTable<std::map<std::string, uint32_t>, 0x3AE8BB04>;

constexpr uint32_t kTreeImageHandlesParam = 0x46C207A5;
constexpr uint32_t kTreeImageNamesParam = 0xC6C207C8;
constexpr uint32_t kTreeImageKeysParam = 0x66C20802;
constexpr uint32_t kTreeNodeFontsParam = 0x86C21DA0;
constexpr uint32_t kTreeNodeIdsParam = 0xE6C21D83;
constexpr uint32_t kTreeNodeNamesParam = 0x26C21E35;

// Calls `visit` with a view of each text value of `id`, in script order; values of other types and names
// without a value are passed over.
template <typename Visit>
void ForEachScriptText(const cVXScriptPropertyArray& properties, uint32_t id, Visit visit) {
    for (const auto& [propertyId, value] : properties) {
        if (propertyId == id && value != nullptr && value->GetType() == tagKJVariant::kText) {
            visit(std::string_view(value->RefKJChar(), value->GetCount()));
        }
    }
}

// Cuts fields off the front of a text as cKJString::SplitToken does: the text before the first ':' and the
// ':' go; without a ':' the field is empty and the text stays. The views point into the cut text.
class FieldCutter {
public:
    explicit FieldCutter(std::string_view text) : mRest(text) {}
    std::string_view Next() {
        const size_t colon = mRest.find(':');
        if (colon == std::string_view::npos) {
            return {};
        }
        const std::string_view field = mRest.substr(0, colon);
        mRest.remove_prefix(colon + 1);
        return field;
    }
    std::string_view Rest() const { return mRest; }

private:
    std::string_view mRest;
};

// Stores the table under the window parameter (the parameter holds a reference).
void StoreTable(cIVXWin* window, uint32_t id, cIVXUnknown* table);

// The table of the parameter, with a reference for the holder; null when the parameter is missing or holds
// anything else.
template <typename Table> cKJAutoRefCount<Table> FindTable(cIVXWin* window, uint32_t id);
// The parameter's interface value, borrowed from the parameter the holder keeps; null without one.
cIVXUnknown* FindUnknownParam(cIVXWin* window, uint32_t id, cKJAutoRefCount<cIVXVariant>& holder);

template <typename Table> cKJAutoRefCount<Table> FindTable(cIVXWin* window, uint32_t id) {
    cKJAutoRefCount<cIVXVariant> holder;
    cKJAutoRefCount<Table> table;
    if (cIVXUnknown* value = FindUnknownParam(window, id, holder)) {
        value->QueryInterface(Table::kIID, table.AsPPVoidParam());
    }
    return table;
}

// What the grid's reader kept of one entry; every number is 32-bit.
struct WinGridCellData {
    uint32_t mGroup = 0;
    uint32_t mInstance = 0;
    uint32_t mFlags = 0;
    cKJString mText;
    // 0 when the entry has no format.
    uint32_t mFontId = 0;
    uint32_t mFormatValues[5] = {};
};
struct WinGridColData {
    int32_t mFirst = 0;
    int32_t mLast = 0;
    int32_t mWidth = 0;
};
struct WinGridRowData {
    int32_t mFirst = 0;
    int32_t mLast = 0;
    int32_t mHeight = 0;
};

// The grid's flag words in the order they are registered, read and written.
struct tGridFlagWord {
    const char* word;
    uint32_t bits;
};
inline constexpr tGridFlagWord kGridFlagWords[] = {
    {"fnone", 0},
    {"fedit", 0x1},
    {"fhscroll", 0x2},
    {"fvscroll", 0x4},
    {"fcolheading", 0x8},
    {"frowheading", 0x10},
    {"fcolgrid", 0x20},
    {"frowgrid", 0x40},
    {"finsmode", 0x80},
    {"fopqbkgnd", 0x100},
    {"fdoutline", 0x200},
    {"fdgridoutline", 0x400},
    {"fcellwrap", 0x800},
    {"fallownosel", 0x1000},
    {"ffixcolcnt", 0x2000},
    {"ffixrowcnt", 0x4000},
    {"fdpastlastcol", 0x8000},
    {"fdpastlastrow", 0x10000},
    {"fcelloverlap", 0x20000},
    {"fdrpdnmenu", 0x40000},
    {"fhlcelldata", 0x80000},
    {"fdefault", 0x19BFF},
    {"fall", 0xFFFFFFFF},
};

// Cell flags of a grid entry.
constexpr uint32_t kGridCellHasFormat = 0x1000;
constexpr uint32_t kGridCellText = 0x40000;

constexpr uint32_t kGridCellsParam = 0x287A7136;
constexpr uint32_t kGridColumnsParam = 0xC88CCB6D;
constexpr uint32_t kGridRowsParam = 0xC88CCB6E;

template <typename Record> using tGridMatrixHolder = cKJUnknownAutoPtr<cKJSparseMatrix<Record>>;

// The matrix of the parameter, when the parameter holds a holder of that record type; null otherwise.
// The holder keeps the matrix alive while it is used.
template <typename Record>
const cKJSparseMatrix<Record>* FindMatrix(cIVXWin* window, uint32_t id,
                                          cKJAutoRefCount<cIVXUnknown>& holder) {
    cKJAutoRefCount<cIVXVariant> value;
    cIVXUnknown* unknown = FindUnknownParam(window, id, value);
    // The holders answer only id 1, so their type decides.
    auto* matrix = dynamic_cast<tGridMatrixHolder<Record>*>(unknown);
    if (matrix == nullptr) {
        return nullptr;
    }
    holder = unknown;
    return matrix->Object();
}

} // namespace nsVXScriptViewTables
