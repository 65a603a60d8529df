#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

// How the property-set serializers reach a database record behind a stream. A stream that is also a
// record answers the record interface (kRecordIID); the serializers then size their XML input by the
// record, recognise the binary form by peeking at its first word and cut the record to what they wrote.
// The record interface belongs to the resource database, a library above this one, so the database
// installs an access object that forwards these operations to the record; until one is installed every
// stream counts as a plain stream.
//
// Each operation asks `stream` for the record interface itself and releases it before returning. All
// of them answer false when the stream is no record.
class cIVXPropertySetRecordAccess {
public:
    static constexpr uint32_t kRecordIID = 0xE56B8F03;

    virtual bool IsRecord(cIVXUnknown& stream) = 0;
    virtual bool GetSize(cIVXUnknown& stream, uint32_t& size) = 0;
    virtual bool SetSize(cIVXUnknown& stream, uint32_t size) = 0;
    virtual bool GetPosition(cIVXUnknown& stream, uint32_t& position) = 0;
    virtual bool SeekAbsolute(cIVXUnknown& stream, uint32_t position) = 0;

protected:
    ~cIVXPropertySetRecordAccess() = default;
};

// Installs the access object (not owned; it must outlive every serializer call), or removes it with null.
// Any thread may install it; removing it while a serializer runs is not allowed.
void VXSetPropertySetRecordAccess(cIVXPropertySetRecordAccess* access);
// The installed access object, or null.
cIVXPropertySetRecordAccess* VXGetPropertySetRecordAccess();
