#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJRefCountedT.h"
#include "graphics/device/VXGraphic4Interfaces.h"

namespace nVXGraphic4 {

using tDisplayModeList = cKJRefCountedT<std::vector<cDisplayMode>>;

// An iterator over a shared list of display modes, as the enumeration hands them out. Positions past
// the list are the end; Current there gives the windowed mode.
class cDisplayModeIterator final : public cIDisplayModeIterator {
public:
    cDisplayModeIterator(tDisplayModeList* list, size_t position);
    cDisplayModeIterator(const cDisplayModeIterator&) = delete;
    cDisplayModeIterator& operator=(const cDisplayModeIterator&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cDisplayModeIterator* Clone() const override;
    // Positions equal; the lists are not compared.
    bool Equal(const cIVXIterator<cDisplayMode>* other) const override;
    cDisplayMode Current() const override;
    void Next() override;
    void Prev() override;
    virtual ~cDisplayModeIterator();

    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    size_t Position() const { return mPosition; }

private:
    uint32_t mRefCount = 0;
    cKJAutoRefCount<tDisplayModeList> mList;
    size_t mPosition;
};

// A sequence over the whole list, from its first mode to past its last.
tDisplayModeSequence MakeDisplayModeSequence(tDisplayModeList* list);

} // namespace nVXGraphic4
