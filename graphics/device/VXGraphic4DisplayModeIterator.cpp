/*
 * Steps through a shared list of display modes and wraps the whole list as a sequence. Each
 * iterator holds its own reference to the list and its own index, so a clone moves independently
 * while reading the same modes. Moving does not check the index; only reading compares it with the
 * list. A new iterator starts with a count of zero, so its creator has to take a reference.
 */
#include "graphics/device/VXGraphic4DisplayModeIterator.h"

#include <cstdlib>
#include <new>

namespace nVXGraphic4 {

cDisplayModeIterator::cDisplayModeIterator(tDisplayModeList* list, size_t position)
    : mList(list), mPosition(position) {}

cDisplayModeIterator::~cDisplayModeIterator() = default;

bool cDisplayModeIterator::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || iid != cIVXUnknown::kIID) {
        return false;
    }
    *out = static_cast<cIVXUnknown*>(this);
    AddRef();
    return true;
}

uint32_t cDisplayModeIterator::AddRef() {
    return ++mRefCount;
}

uint32_t cDisplayModeIterator::Release() {
    if (mRefCount > 1) {
        return --mRefCount;
    }
    delete this;
    return 0;
}

cDisplayModeIterator* cDisplayModeIterator::Clone() const {
    return new cDisplayModeIterator(mList, mPosition);
}

bool cDisplayModeIterator::Equal(const cIVXIterator<cDisplayMode>* other) const {
    const auto* same = dynamic_cast<const cDisplayModeIterator*>(other);
    return same != nullptr && same->mPosition == mPosition;
}

cDisplayMode cDisplayModeIterator::Current() const {
    if (mList == nullptr || mPosition >= mList->size()) {
        return kWindowedDisplayMode;
    }
    return (*mList)[mPosition];
}

void cDisplayModeIterator::Next() {
    ++mPosition;
}

void cDisplayModeIterator::Prev() {
    // Stepping back from 0 wraps to the largest size_t, which Current treats as past the end; one
    // Next brings it back to 0.
    --mPosition;
}

void* cDisplayModeIterator::operator new(std::size_t size) {
    void* memory = std::malloc(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void cDisplayModeIterator::operator delete(void* pointer) {
    std::free(pointer);
}

tDisplayModeSequence MakeDisplayModeSequence(tDisplayModeList* list) {
    cKJAutoRefCount<tDisplayModeList> held(list);
    cKJAutoRefCount<cIDisplayModeIterator> first(new cDisplayModeIterator(list, 0));
    // With three modes, first stands at 0 and end at 3; a null list puts both at 0, so the
    // sequence is empty.
    cKJAutoRefCount<cIDisplayModeIterator> end(
        new cDisplayModeIterator(list, list != nullptr ? list->size() : 0));
    return tDisplayModeSequence(first, end);
}

} // namespace nVXGraphic4
