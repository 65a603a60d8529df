#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "anim/resources/VXAnimResource.h"
#include "anim/runtime/VXSceneDBAnimModuleDirector.h"
#include "files/KJSerializableStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "testing/VXFakeFrameWork.h"

namespace runtimetest {

// A framework whose COM object makes the animation classes through the module's director.
class RuntimeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool sAdopted = [] {
            KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimCOMDllDirector());
            return true;
        }();
        (void)sAdopted;
        ASSERT_TRUE(mFramework.COM().RealInit());
    }

    // An editable animation resource of that duration.
    static cKJAutoRefCount<nVXSceneDBAnim::cIAnimResource> Resource(float durationTicks) {
        cKJAutoRefCount<nVXSceneDBAnim::cAnimResource> resource(new nVXSceneDBAnim::cAnimResource());
        resource->SetDurationTicks(durationTicks);
        return cKJAutoRefCount<nVXSceneDBAnim::cIAnimResource>(
            static_cast<nVXSceneDBAnim::cIAnimResource*>(resource.operator->()));
    }

    vx::testing::FakeFrameWork mFramework;
};

// An in-memory stream; `Bytes` gives what was written, `Reader` a stream that reads the given bytes.
inline cKJAutoRefCount<cKJSerializableStream> NewStream() {
    return cKJAutoRefCount<cKJSerializableStream>(new cKJSerializableStream());
}

inline std::vector<uint8_t> Bytes(cKJSerializableStream& stream) {
    const uint8_t* data = stream.GetDataStart();
    return data == nullptr ? std::vector<uint8_t>()
                           : std::vector<uint8_t>(data, data + stream.GetCurrentSize());
}

inline cKJAutoRefCount<cKJSerializableStream> Reader(const std::vector<uint8_t>& bytes) {
    cKJAutoRefCount<cKJSerializableStream> stream = NewStream();
    if (!bytes.empty()) {
        stream->SetVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return stream;
}

} // namespace runtimetest
