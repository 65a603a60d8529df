#pragma once

// What the project kinds' tests share beyond the program they run in.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/projects/tests/JQProjectSkinProgram.h"
#include "app/projects/tests/JQProjectTestSupport.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nJQSkinTest {

// The key the scene graph gives a resource name (a material, texture or mesh of the sample).
inline cVXPersistResourceKey KeyOfName(const std::string& name) {
    cVXPersistResourceKey key(0, 0, 0, 0);
    nKJSceneGraph::CreateKeyFromName(&key, name.c_str(), 0, nullptr);
    return key;
}

// Every key of a package file, read from a package registered for the test.
inline std::vector<cVXPersistResourceKey> KeysOf(cIVXPersistDBSegment* segment) {
    cVXPersistResourceKeyList keys;
    segment->GetResourceKeyList(&keys, nullptr);
    std::vector<cVXPersistResourceKey> out(keys.begin(), keys.end());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace nJQSkinTest
