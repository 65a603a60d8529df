#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace vx::testing {

// One QueryInterface call to check: the id, whether an out pointer is passed and whether the object answers.
struct QueryCase {
    const char* name;
    uint32_t iid;
    bool withOut;
    bool answers;
};

// Checks each case against `object`, which must hold a reference of its own: an answered id stores
// `expected` and adds one reference (released again here); a refused one leaves the out pointer untouched.
template <typename T>
void ExpectQueryInterface(T* object, const void* expected, std::initializer_list<QueryCase> cases) {
    int sentinel = 0;
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.name);
        void* untouched = &sentinel;
        void* out = untouched;
        EXPECT_EQ(object->QueryInterface(c.iid, c.withOut ? &out : nullptr), c.answers);
        if (c.answers) {
            EXPECT_EQ(out, expected);
            EXPECT_EQ(object->Release(), 1u);
        } else {
            EXPECT_EQ(out, untouched);
        }
    }
}

} // namespace vx::testing
