/*
 * Keeps an ordered list of debug items that point at data owned by the callers, and tells the
 * display by message when the list or its visibility changes. The public add and remove methods
 * all funnel into Add and Remove, which own the list's references and pick the kind that later
 * decides how an entry may be cast. Messages go through Server, which finds the message server on
 * demand, so items can be registered before one exists. IsDirty lets a reader of a value entry
 * skip work while the numbers barely move.
 */
#include "ui/core/VXRealtimeDebugDisplay.h"

#include <algorithm>
#include <cmath>

#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer.h"

uint32_t cVXRTDEntry::AddRef() {
    return ++mRefCount;
}

uint32_t cVXRTDEntry::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

cVXRTDValueEntry::cVXRTDValueEntry(float* values, uint32_t count)
    : cVXRTDEntry(nullptr), mValues(values), mCount(count) {}

cVXRTDValueEntry::cVXRTDValueEntry(float* values, uint32_t count, cIVXString** labels, uint32_t labelCount)
    : cVXRTDEntry(nullptr), mValues(values), mCount(count), mLabelCount(labelCount) {
    for (uint32_t i = 0; i < labelCount; ++i) {
        cIVXString* label = labels != nullptr ? labels[i] : nullptr;
        // A null array or a null label still adds an empty string, so label i keeps belonging to
        // index i.
        mLabels.push_back(label != nullptr ? cKJString(label->Data(), label->Strlen()) : cKJString());
    }
}

uint32_t cVXRTDValueEntry::AddRef() {
    return cVXRTDEntry::AddRef();
}

uint32_t cVXRTDValueEntry::Release() {
    return cVXRTDEntry::Release();
}

bool cVXRTDValueEntry::IsDirty() {
    bool changed = mCacheCapacity != mCount;
    // The cache starts with capacity 0, so the first call with a non-zero count differs here and
    // skips the comparison below. With a count of 0 nothing differs and the answer is false.
    if (changed) {
        mCache.assign(mCount, 0.0f);
        mCacheCapacity = mCount;
    }
    for (uint32_t i = 0; !changed && i < mCount; ++i) {
        const float difference = mValues[i] - mCache[i];
        // A difference that is not a number fails both range tests, so it needs its own check.
        changed = difference > 1.0f || difference < -1.0f || std::isnan(difference);
    }
    if (changed && mCount != 0) {
        // Copied only on a change, so slow drift adds up: with 10.0 cached, 10.6 answers false and
        // keeps 10.0, and 11.2 then answers true.
        std::copy(mValues, mValues + mCount, mCache.begin());
    }
    return changed;
}

cIVXUnknown* cVXRealtimeDebugDisplay::CreateNewObject() {
    return static_cast<cIVXRealtimeDebugDisplay*>(new cVXRealtimeDebugDisplay());
}

cVXRealtimeDebugDisplay::cVXRealtimeDebugDisplay() : cKJSystemService(kServiceID, kPriority, kPriority) {}

cVXRealtimeDebugDisplay::~cVXRealtimeDebugDisplay() {
    Shutdown();
}

bool cVXRealtimeDebugDisplay::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIVXRealtimeDebugDisplay::kIID) {
        *out = static_cast<cIVXRealtimeDebugDisplay*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cVXRealtimeDebugDisplay::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cVXRealtimeDebugDisplay::Release() {
    return cKJSystemService::Release();
}

bool cVXRealtimeDebugDisplay::Init() {
    Server();
    return true;
}

bool cVXRealtimeDebugDisplay::Shutdown() {
    mServer = nullptr;
    // Each entry carries the one reference that Add took. Clearing the list afterwards makes a
    // second call harmless, as happens when the destructor follows an explicit Shutdown.
    for (cVXRTDEntry* entry : mEntries) {
        entry->Release();
    }
    mEntries.clear();
    return true;
}

cIVXMessageServer* cVXRealtimeDebugDisplay::Server() {
    // Retried on each call while the server is missing, so one that appears after Init is still
    // picked up.
    if (mServer == nullptr) {
        if (cIVXFrameWork* framework = KJGetFrameWork()) {
            framework->GetSystemService(cVXMessageServer::kServiceID, cIVXMessageServer::kIID,
                                        mServer.AsPPVoidParam());
        }
    }
    return mServer;
}

bool cVXRealtimeDebugDisplay::Post(uint32_t type) {
    cIVXMessageServer* server = Server();
    return server != nullptr && server->MessagePost(cVXMessage{type, 0, 0, 0}, false);
}

bool cVXRealtimeDebugDisplay::Show() {
    // The field changes before the post, so IsVisible answers true even when posting fails and
    // false is returned.
    mVisible = true;
    return Post(kMsgRTDShow);
}

bool cVXRealtimeDebugDisplay::Hide() {
    mVisible = false;
    return Post(kMsgRTDHide);
}

bool cVXRealtimeDebugDisplay::IsVisible() {
    return mVisible;
}

bool cVXRealtimeDebugDisplay::Add(cVXRTDEntry* entry, uint8_t kind) {
    // A new entry starts at a count of 0; this reference belongs to the list and is the one Remove
    // or Shutdown gives back.
    entry->AddRef();
    entry->mKind = kind;
    mEntries.push_back(entry);
    // The result is ignored: the item counts as registered even when no display could be told.
    Post(kMsgRTDLayoutChanged);
    return true;
}

bool cVXRealtimeDebugDisplay::Remove(uint8_t kind, const void* data) {
    auto found = std::find_if(mEntries.begin(), mEntries.end(), [&](cVXRTDEntry* entry) {
        if (entry->mKind != kind) {
            return false;
        }
        // The kind was compared first because the cast holds only for bar graphs and strip meters;
        // a line is a plain cVXRTDEntry without mValues.
        return kind == kRTDLine ? entry->mText == data
                                : static_cast<cVXRTDValueEntry*>(entry)->mValues == data;
    });
    if (found == mEntries.end()) {
        return false;
    }
    // The pointer is taken out before the erase, which invalidates `found`; the Release may then
    // destroy the entry.
    cVXRTDEntry* entry = *found;
    mEntries.erase(found);
    entry->Release();
    // Sent, so that the display drops the row before the caller's data may go.
    if (cIVXMessageServer* server = Server()) {
        cVXMessage message{kMsgRTDLayoutChanged, 0, 0, 0};
        server->MessageSend(message);
    }
    return true;
}

bool cVXRealtimeDebugDisplay::AddLine(cIVXString* text) {
    return Add(new cVXRTDEntry(text), kRTDLine);
}

bool cVXRealtimeDebugDisplay::RemoveLine(cIVXString* text) {
    return Remove(kRTDLine, text);
}

bool cVXRealtimeDebugDisplay::AddBarGraph(float* values, uint32_t count) {
    return Add(new cVXRTDValueEntry(values, count), kRTDBarGraph);
}

bool cVXRealtimeDebugDisplay::AddBarGraph(float* values, uint32_t count, cIVXString** labels,
                                          uint32_t labelCount) {
    return Add(new cVXRTDValueEntry(values, count, labels, labelCount), kRTDBarGraph);
}

bool cVXRealtimeDebugDisplay::RemoveBarGraph(float* values) {
    return Remove(kRTDBarGraph, values);
}

bool cVXRealtimeDebugDisplay::AddStripMeter(float* values, uint32_t count) {
    return Add(new cVXRTDValueEntry(values, count), kRTDStripMeter);
}

bool cVXRealtimeDebugDisplay::AddStripMeter(float* values, uint32_t count, cIVXString** labels,
                                            uint32_t labelCount) {
    return Add(new cVXRTDValueEntry(values, count, labels, labelCount), kRTDStripMeter);
}

bool cVXRealtimeDebugDisplay::RemoveStripMeter(float* values) {
    return Remove(kRTDStripMeter, values);
}
