#pragma once

#include <functional>

#include "resdb/tests/VXPersistGraphTestSupport.h"

namespace animtest {

// A resource of the test graph's type whose whole data is what a caller writes and reads, so blocks can be
// written by hand and read into existing objects through the real binary writer and reader. Free of the test
// framework, so the fuzz programs can use it too.
class cBlockRoot final : public vx::persisttest::cGraph {
public:
    bool ReadFrom(cIVXPersistReader* reader) override {
        reader->ReadTypeInfo();
        return mRead(reader);
    }
    bool WriteTo(cIVXPersistWriter* writer) const override { return writer->WriteTypeInfo(TypeInfo()) && mWrite(writer); }

    std::function<bool(cIVXPersistWriter*)> mWrite;
    std::function<bool(cIVXPersistReader*)> mRead;
};

} // namespace animtest
