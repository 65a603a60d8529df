#pragma once

#include <cstdint>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "text/KJString.h"

class cIVXGraphicSystem;

// One mouse cursor: a system cursor handle of the Win32 emulation or, where the graphic system cannot
// show system cursors, a cursor image in a pixel buffer that the graphic system draws. Main thread.
class cIVXCursor : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x834C471E;

    // The standard cursor kinds of cKJSystemCursorW95.
    enum StandardCursor : int32_t {
        kArrow = 1,
        kCross = 2,
        kTextBeam = 3,
        kNotAllowed = 5,
        kMove = 6,
        kSizeNESW = 7,
        kSizeNS = 8,
        kSizeNWSE = 9,
        kSizeWE = 10,
        kUpArrow = 11,
        kWait = 15,
        kHelp = 16,
        kHand = 17,
    };

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // With true shows the cursor: the system handle, or the buffer through the graphic system.
    virtual void SetCursor(bool show) = 0;
    // The Win32 ShowCursor with that flag; its display count.
    virtual int32_t ShowCursor(bool show) = 0;
    virtual void GetCursorHotSpot(int32_t& x, int32_t& y) = 0;
    // Stored in 16 bits each.
    virtual void SetCursorHotSpot(int32_t x, int32_t y) = 0;
    // True when the cursor now has a system handle or a cursor buffer.
    virtual bool LoadCursor(const char* fileName) = 0;
    // A handle that differs from the current one replaces it; the old one is destroyed.
    virtual void SetCursorHandle(void* handle) = 0;
    // Holds `buffer` (may be null) and releases the previous one.
    virtual void SetCursorBuffer(cIVXBuffer* buffer) = 0;
    virtual bool SystemHasCursorSupport() = 0;
    // Borrowed; null when none.
    virtual cIVXBuffer* GetCursorBuffer() = 0;

protected:
    ~cIVXCursor() = default;
};

class cKJCursor : public cIVXCursor {
public:
    static constexpr uint32_t kCLSID = 0x286A98A8;

    // Asks the graphic system (when there is one) once whether it shows system cursors.
    cKJCursor();
    // As above, then LoadCursor(fileName).
    explicit cKJCursor(const char* fileName);
    cKJCursor(const cKJCursor&) = delete;
    cKJCursor& operator=(const cKJCursor&) = delete;
    // Destroys the system handle and releases the buffer.
    virtual ~cKJCursor();

    // Answers 1 and cIVXCursor::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    // Destroys the cursor when it finds the count below 2.
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    void SetCursor(bool show) override;
    int32_t ShowCursor(bool show) override;
    void GetCursorHotSpot(int32_t& x, int32_t& y) override;
    void SetCursorHotSpot(int32_t x, int32_t y) override;
    bool LoadCursor(const char* fileName) override;
    void SetCursorHandle(void* handle) override;
    void SetCursorBuffer(cIVXBuffer* buffer) override;
    bool SystemHasCursorSupport() override;
    cIVXBuffer* GetCursorBuffer() override;

    void* GetCursorHandle() const { return mHandle; }
    const cKJString& GetName() const { return mName; }

protected:
    // Without system cursors: the cursor file's image into a 32-bit buffer with transparent masked pixels.
    bool LoadCursorImage(const char* fileName);

    uint32_t mRefCount = 0;
    bool mSystemCursorSupport = false;
    cIVXGraphicSystem* mGraphicSystem = nullptr;
    cKJString mName;
    cKJAutoRefCount<cIVXBuffer> mBuffer;
    int16_t mHotSpotX = 0;
    int16_t mHotSpotY = 0;
    void* mHandle = nullptr;
};

// A cursor of one of the standard kinds, sharing the emulation's standard cursor handle.
class cKJSystemCursorW95 : public cKJCursor {
public:
    // Kinds without a standard cursor (0, 4, 12 to 14, above 17) leave the cursor without a handle.
    explicit cKJSystemCursorW95(int32_t kind);
    // Forgets the shared handle without destroying it.
    ~cKJSystemCursorW95() override;

    // False: a standard cursor is not loaded from a file.
    bool LoadCursor(const char* fileName) override;
    // Stores the handle without destroying the previous one.
    void SetCursorHandle(void* handle) override;

    // The Win32 cursor id of a kind, 0 when it has none.
    static int32_t CursorIdOfKind(int32_t kind);
};

VXCOM_DECLARE_FACTORY_PAIR(cKJCursor);
