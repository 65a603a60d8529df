#pragma once

// What the clothing-project tests share beyond the program they run in.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/projects/tests/JQProjectSkinProgram.h"
#include "app/projects/tests/JQProjectTestSupport.h"
#include "resdb/VXPersistDB.h"

namespace nJQSkinTest {

// Every key of a package file, read from a package registered for the test.
inline std::vector<cVXPersistResourceKey> KeysOf(cIVXPersistDBSegment* segment) {
    cVXPersistResourceKeyList keys;
    segment->GetResourceKeyList(&keys, nullptr);
    std::vector<cVXPersistResourceKey> out(keys.begin(), keys.end());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace nJQSkinTest
