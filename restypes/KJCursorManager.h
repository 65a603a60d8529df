#pragma once

#include <cstdint>
#include <deque>
#include <map>

#include "framework/KJAutoRefCount.h"
#include "restypes/KJCursor.h"

// The application's cursors by id, the current cursor and a stack of temporary ("auto") cursors such
// as the busy cursor. Each map entry, stack entry and the current cursor hold one reference. A manager
// that was not initialised works on an empty map. Main thread.
class cIVXCursorManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xA34C498A;

    // Adds the standard arrow (1, made current), text beam (3), wait (15), help (16) and hand (17).
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Replaces the cursor of `id`; a null cursor just removes the id. True.
    virtual bool AddCursor(cIVXCursor* cursor, uint32_t id) = 0;
    virtual bool RemoveCursor(uint32_t id) = 0;
    // Borrowed; null when the id has none.
    virtual cIVXCursor* GetCursor(uint32_t id) = 0;
    // The current cursor, borrowed.
    virtual cIVXCursor* GetCursor() = 0;
    // Shows the cursor of `id` and makes it current; false when the id has none.
    virtual bool SetCursor(uint32_t id) = 0;
    // Makes `cursor` current and shows it; null only clears the current cursor. True.
    virtual bool SetCursor(cIVXCursor* cursor) = 0;
    // Shows the cursor of `id` and keeps the previous current cursor on the stack; false, with nothing
    // changed, when the id has none.
    virtual bool PushAutoCursor(uint32_t id) = 0;
    // Makes the top of the stack current again; false when the stack is empty.
    virtual bool PopAutoCursor() = 0;
    // Loads a cursor file and adds it under `id`.
    virtual bool AddCursor(const char* fileName, uint32_t id) = 0;
    // Brings the Win32 display count to exactly 0 and returns 0.
    virtual int32_t ShowCursor() = 0;
    // Brings the Win32 display count to exactly -1 and returns -1.
    virtual int32_t HideCursor() = 0;
    virtual bool IsCursorVisible() = 0;

protected:
    ~cIVXCursorManager() = default;
};

class cKJCursorManager : public cIVXCursorManager {
public:
    cKJCursorManager() = default;
    cKJCursorManager(const cKJCursorManager&) = delete;
    cKJCursorManager& operator=(const cKJCursorManager&) = delete;
    virtual ~cKJCursorManager();

    // Answers 1 and cIVXCursorManager::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool AddCursor(cIVXCursor* cursor, uint32_t id) override;
    bool RemoveCursor(uint32_t id) override;
    cIVXCursor* GetCursor(uint32_t id) override;
    cIVXCursor* GetCursor() override;
    bool SetCursor(uint32_t id) override;
    bool SetCursor(cIVXCursor* cursor) override;
    bool PushAutoCursor(uint32_t id) override;
    bool PopAutoCursor() override;
    bool AddCursor(const char* fileName, uint32_t id) override;
    int32_t ShowCursor() override;
    int32_t HideCursor() override;
    bool IsCursorVisible() override;

    size_t GetAutoCursorDepth() const { return mAutoCursors.size(); }

private:
    bool mInitialised = false;
    uint32_t mRefCount = 0;
    std::map<uint32_t, cKJAutoRefCount<cIVXCursor>> mCursors;
    std::deque<cKJAutoRefCount<cIVXCursor>> mAutoCursors;
    cKJAutoRefCount<cIVXCursor> mCurrent;
};
