#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

class cIVXString;

// Clipboards of the framework: any number of them, kept by a 32-bit id by the clipboard manager, each
// holding at most one data object per 32-bit data type. Clipboard 0 is the system clipboard, linked
// with the host's clipboard. Returned pointers carry no reference unless a comment says so.

// One piece of clipboard data: a data type and a payload interface (may be null).
class cIVXClipboardData : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x07EC0006;

    virtual uint32_t GetDataType() = 0;
    // The payload, borrowed; null when there is none.
    virtual cIVXUnknown* GetData() = 0;
    // Asks the payload for `iid`; false when there is no payload or it refuses.
    virtual bool GetData(uint32_t iid, void** out) = 0;

protected:
    virtual ~cIVXClipboardData() = default;
};

class cIVXClipboard : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x87EC000B;

    // Started clipboards send a start notification, stopped ones a stop notification, when change
    // notification is on.
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual uint32_t GetID() = 0;
    virtual void SetID(uint32_t id) = 0;
    virtual bool GetChangeNotificationEnabled() = 0;
    virtual void SetChangeNotificationEnabled(bool enabled) = 0;
    // Raised by every change of the held data.
    virtual uint32_t GetChangeCount() = 0;
    virtual bool IsClipboardDataTypeAvailable(uint32_t type) = 0;
    // With `types`, writes min(count, held) types in ascending order; without, only counts. `count` is
    // in-out and also returned.
    virtual uint32_t GetAvailableClipboardDataTypes(uint32_t* types, uint32_t& count) = 0;
    // The held data object of `type`, borrowed, or null.
    virtual cIVXClipboardData* GetClipboardData(uint32_t type) = 0;
    // Asks the held data object itself (not its payload) for `iid`; false when none of that type is held.
    virtual bool GetClipboardData(uint32_t type, uint32_t iid, void** out) = 0;
    // Keeps `data` (may be null) under its type, replacing what was held of that type, after clearing
    // every type first when `clearFirst` is set. Always true.
    virtual bool SetClipboardData(cIVXClipboardData* data, bool clearFirst) = 0;
    // Drops the data of `type`, or of every type with kEveryDataType.
    virtual void Clear(uint32_t type) = 0;
    // Copies the held text into `text`; false, with `text` untouched, when no text is held.
    virtual bool GetClipboardText(cIVXString& text) = 0;
    virtual bool SetClipboardText(const cIVXString& text, bool clearFirst) = 0;
    // Buffer forms: not supported, they answer false and change nothing.
    virtual bool GetClipboardText(void* buffer, uint32_t& size, uint32_t format) = 0;
    virtual bool SetClipboardText(const void* buffer, uint32_t size, uint32_t format, bool clearFirst) = 0;

protected:
    virtual ~cIVXClipboard() = default;
};

// Operations that take a clipboard id take it last; kEveryClipboard and kAnyClipboard select several, as
// each operation's comment says. An id that is not kept answers false (null, or the unchanged count).
class cIVXClipboardManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x07EC0010;
    static constexpr uint32_t kServiceID = 0x27EBFFFD;

    static constexpr uint32_t kSystemClipboard = 0;
    static constexpr uint32_t kEveryClipboard = 0xFFFFFFFF;
    static constexpr uint32_t kAnyClipboard = 0xFFFFFFFE;
    static constexpr uint32_t kNoClipboard = 0xFFFFFFFD;
    static constexpr uint32_t kEveryDataType = 0xFFFFFFFF;
    // The data type of text; its payload is a cIVXString.
    static constexpr uint32_t kTextDataType = 0x67EC001D;
    // First-generation notification: data 1 the clipboard, data 2 its id, data 3 1 (started), 0
    // (stopped) or the data type that changed (kEveryDataType when every type was cleared).
    static constexpr uint32_t kNotificationType = 0x87EC0025;

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual uint32_t GetClipboardCount() = 0;
    virtual cIVXClipboard* GetClipboard(uint32_t id) = 0;
    // With `clipboards`, writes the first min(count, kept) clipboards in id order, each with a reference
    // added; without, only counts. `count` is in-out and also returned.
    virtual uint32_t GetClipboards(cIVXClipboard** clipboards, uint32_t& count) = 0;
    // Keeps `clipboard` (not null) under its id, replacing and stopping any kept under that id, and starts it.
    virtual bool AddClipboard(cIVXClipboard* clipboard) = 0;
    virtual bool RemoveClipboard(cIVXClipboard* clipboard) = 0;
    // kEveryClipboard removes every clipboard.
    virtual bool RemoveClipboard(uint32_t id) = 0;
    // kAnyClipboard: whether any clipboard holds the type.
    virtual bool IsClipboardDataTypeAvailable(uint32_t type, uint32_t id) = 0;
    // kEveryClipboard appends every clipboard's types in id order (needs an array).
    virtual uint32_t GetAvailableClipboardDataTypes(uint32_t* types, uint32_t& count, uint32_t id) = 0;
    // The first clipboard in id order holding the type, or kNoClipboard.
    virtual uint32_t GetClipboardWithDataTypeAvailable(uint32_t type) = 0;
    // kAnyClipboard: the first clipboard that answers.
    virtual bool GetClipboardData(uint32_t type, uint32_t iid, void** out, uint32_t id) = 0;
    // kEveryClipboard gives the object to every clipboard and answers false.
    virtual bool SetClipboardData(cIVXClipboardData* data, bool clearFirst, uint32_t id) = 0;
    // kEveryClipboard clears every clipboard and answers false.
    virtual bool ClearClipboard(uint32_t type, uint32_t id) = 0;
    // kAnyClipboard: the first clipboard that answers.
    virtual bool GetClipboardText(cIVXString& text, uint32_t id) = 0;
    // kEveryClipboard gives the text to every clipboard and answers false.
    virtual bool SetClipboardText(const cIVXString& text, bool clearFirst, uint32_t id) = 0;
    // Buffer forms, forwarded like the string forms; the clipboards answer false.
    virtual bool GetClipboardText(void* buffer, uint32_t& size, uint32_t format, uint32_t id) = 0;
    virtual bool SetClipboardText(const void* buffer, uint32_t size, uint32_t format, bool clearFirst,
                                  uint32_t id) = 0;

protected:
    virtual ~cIVXClipboardManager() = default;
};
