#pragma once

// Holds one reference to a Direct3D-style interface (AddRef and Release), or nothing. Construction from a
// pointer and copying add a reference, destruction releases it, and assignment adds the new reference
// before it releases the old one. AsPPTypeParam empties the holder and hands out its slot to a call that
// fills it with a pointer that already carries its reference. None of these throws.
template <typename T> class cKJComPtr {
public:
    cKJComPtr(T* pointer = nullptr) noexcept : mPointer(pointer) {
        if (mPointer != nullptr) {
            mPointer->AddRef();
        }
    }
    cKJComPtr(const cKJComPtr& other) noexcept : cKJComPtr(other.mPointer) {}
    ~cKJComPtr() noexcept {
        if (mPointer != nullptr) {
            mPointer->Release();
        }
    }

    cKJComPtr& operator=(T* pointer) noexcept {
        if (pointer == mPointer) {
            return *this;
        }
        if (pointer != nullptr) {
            pointer->AddRef();
        }
        T* old = mPointer;
        mPointer = pointer;
        if (old != nullptr) {
            old->Release();
        }
        return *this;
    }
    cKJComPtr& operator=(const cKJComPtr& other) noexcept { return *this = other.mPointer; }

    T** AsPPTypeParam() noexcept {
        if (T* old = mPointer) {
            mPointer = nullptr;
            old->Release();
        }
        return &mPointer;
    }

    // The held pointer, without a check and without a reference.
    T* operator->() const noexcept { return mPointer; }
    operator T*() const noexcept { return mPointer; }

private:
    T* mPointer;
};
