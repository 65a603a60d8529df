#pragma once

#include <cstdint>

#include "resdb/VXPersistDB.h"

// The base of every record kind: key, access and user flags, parent segment, and ending the record
// through that segment. The byte and position operations belong to each record kind.
//
// The count is a plain 16-bit counter that starts at 0; Release destroys the record when it finds the
// count below 2 and returns 0. A record belongs to one thread at a time.
//
// The record holds a reference to its parent segment until Close, Abort or SetParentSegment drops it, so
// a record that was ended may outlive its segment.
class cVXPersistDBRecord : public cIVXPersistDBRecord {
public:
    // Access flags are 0 until SetAccessFlags; `segment` (may be null) gets a reference.
    explicit cVXPersistDBRecord(cIVXPersistDBSegment* segment);
    cVXPersistDBRecord(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment);
    // Releases the parent segment.
    virtual ~cVXPersistDBRecord();
    cVXPersistDBRecord(const cVXPersistDBRecord&) = delete;
    cVXPersistDBRecord& operator=(const cVXPersistDBRecord&) = delete;

    // Answers cIVXPersistDBRecord::kIID and 1.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    cVXPersistResourceKey GetKey() override;
    void SetKey(const cVXPersistResourceKey& key) override;
    // The low 8 bits of the flags.
    int32_t GetAccessFlags() override;
    // The parent's CloseRecord (AbortRecord) with this record; the parent is dropped either way, so a
    // second Close or Abort returns false.
    bool Close() override;
    bool Abort() override;
    bool GetParentSegment(uint32_t iid, void** out) override;
    void SetParentSegment(cIVXPersistDBSegment* segment) override;
    bool GetUserFlags(uint8_t mask) override;
    void SetUserFlags(uint8_t mask, bool on) override;

    // Keeps the value's low 8 bits as the access flags; the user flags stay.
    virtual void SetAccessFlags(int32_t accessFlags);

protected:
    // Borrowed; null once the record was ended.
    cIVXPersistDBSegment* GetParent() const { return mParent; }

private:
    bool EndThroughParent(bool commit);

    uint16_t mRefCount = 0;
    // Low byte: access flags; high byte: user flags.
    uint16_t mFlags = 0;
    cVXPersistResourceKey mKey;
    cIVXPersistDBSegment* mParent = nullptr;
};
