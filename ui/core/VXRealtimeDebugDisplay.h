#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "text/KJString.h"

class cIVXMessageServer;
class cIVXString;

// The real-time debug display service (KJ::RDD): callers register text lines (a string they own and keep
// rewriting) and bar graphs or strip meters (float arrays they own); the display window shows one row per
// line and bar graph and reads the callers' data again on every paint. Adds are posted to the display,
// removes sent, so a caller may free its data as soon as a remove returns. Main thread.
class cIVXRealtimeDebugDisplay : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6054A2FB;

    // Set or clear the visible field and post kMsgRTDShow or kMsgRTDHide; the post's result.
    virtual bool Show() = 0;
    virtual bool Hide() = 0;
    virtual bool IsVisible() = 0;
    // Adds register a new item each time, also for data registered before; true.
    virtual bool AddLine(cIVXString* text) = 0;
    // Each remove takes out the first item of its kind with that very pointer; false when there is none.
    virtual bool RemoveLine(cIVXString* text) = 0;
    virtual bool AddBarGraph(float* values, uint32_t count) = 0;
    virtual bool AddBarGraph(float* values, uint32_t count, cIVXString** labels, uint32_t labelCount) = 0;
    virtual bool RemoveBarGraph(float* values) = 0;
    virtual bool AddStripMeter(float* values, uint32_t count) = 0;
    virtual bool AddStripMeter(float* values, uint32_t count, cIVXString** labels, uint32_t labelCount) = 0;
    virtual bool RemoveStripMeter(float* values) = 0;

protected:
    ~cIVXRealtimeDebugDisplay() = default;
};

// The messages between the service and the display window; their data words are 0.
constexpr uint32_t kMsgRTDLayoutChanged = 0x428E9072;
constexpr uint32_t kMsgRTDShow = 0x628FF806;
constexpr uint32_t kMsgRTDHide = 0xE28FF811;

// Item kinds.
constexpr uint8_t kRTDLine = 0;
constexpr uint8_t kRTDBarGraph = 1;
constexpr uint8_t kRTDStripMeter = 2;

// One registered item: a line keeps the caller's string (no reference taken). Reference counted; Release at
// a count of 1 or less destroys the entry.
class cVXRTDEntry {
public:
    explicit cVXRTDEntry(cIVXString* text) : mText(text) {}
    virtual uint32_t AddRef();
    virtual uint32_t Release();
    virtual ~cVXRTDEntry() = default;
    cVXRTDEntry(const cVXRTDEntry&) = delete;
    cVXRTDEntry& operator=(const cVXRTDEntry&) = delete;

    uint8_t mKind = kRTDLine;
    uint8_t mRefCount = 0;
    cIVXString* mText;
};

// A bar graph or strip meter: the caller's array (read on every paint) and copies of its labels, which
// nothing draws.
class cVXRTDValueEntry : public cVXRTDEntry {
public:
    cVXRTDValueEntry(float* values, uint32_t count);
    cVXRTDValueEntry(float* values, uint32_t count, cIVXString** labels, uint32_t labelCount);
    uint32_t AddRef() override;
    uint32_t Release() override;

    // True on the first call and when some value moved by more than 1.0 (or by a difference that is not a
    // number) since the last call that answered true; the values are then kept for the next comparison.
    bool IsDirty();

    float* mValues;
    uint32_t mCount;
    std::vector<cKJString> mLabels;
    uint32_t mLabelCount = 0;
    std::vector<float> mCache;
    uint32_t mCacheCapacity = 0;
};

// The service (service 0x8414A2C2, priority 4000000 for init and tick). Without a message server it still
// registers items; nothing then reaches a display window.
class cVXRealtimeDebugDisplay : public cKJSystemService, public cIVXRealtimeDebugDisplay {
public:
    static constexpr uint32_t kCLSID = 0x0414A2B1;
    static constexpr uint32_t kServiceID = 0x8414A2C2;
    static constexpr int32_t kPriority = 4000000;

    static cIVXUnknown* CreateNewObject();

    cVXRealtimeDebugDisplay();
    ~cVXRealtimeDebugDisplay() override;

    // kIID gives the display interface; other ids go to the service base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // Looks the message server up and keeps it; true.
    bool Init() override;
    // Releases the server and every entry; true.
    bool Shutdown() override;

    bool Show() override;
    bool Hide() override;
    bool IsVisible() override;
    bool AddLine(cIVXString* text) override;
    bool RemoveLine(cIVXString* text) override;
    bool AddBarGraph(float* values, uint32_t count) override;
    bool AddBarGraph(float* values, uint32_t count, cIVXString** labels, uint32_t labelCount) override;
    bool RemoveBarGraph(float* values) override;
    bool AddStripMeter(float* values, uint32_t count) override;
    bool AddStripMeter(float* values, uint32_t count, cIVXString** labels, uint32_t labelCount) override;
    bool RemoveStripMeter(float* values) override;

    // The registered items in the order added (each held by the list).
    const std::vector<cVXRTDEntry*>& Entries() const { return mEntries; }

private:
    cIVXMessageServer* Server();
    bool Post(uint32_t type);
    bool Add(cVXRTDEntry* entry, uint8_t kind);
    bool Remove(uint8_t kind, const void* data);

    bool mVisible = false;
    cKJAutoRefCount<cIVXMessageServer> mServer;
    std::vector<cVXRTDEntry*> mEntries;
};
