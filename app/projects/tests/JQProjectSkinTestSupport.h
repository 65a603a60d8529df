#pragma once

// What the project kinds' tests share beyond the program they run in.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

// The names of the folder's files with the extension (".bmp"), sorted; none when there is no folder.
inline std::vector<std::string> FilesIn(const std::string& folder, const std::string& extension) {
    std::vector<std::string> names;
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == extension) {
                names.push_back(entry.path().filename().string());
            }
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace nJQSkinTest
