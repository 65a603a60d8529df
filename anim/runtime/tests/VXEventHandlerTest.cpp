/*
 * Checks which positions of a key list an event handler reads and which interface ids it answers.
 * The key list used here notes each position before passing the request on, so a test can compare
 * the reads with the expected ones. Reference counts are balanced by hand where a granted
 * interface query adds a reference.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "anim/resources/VXEventKey.h"
#include "anim/runtime/VXBlendFunction.h"
#include "anim/runtime/VXChoreoRequestAnim.h"
#include "anim/runtime/VXEventHandler.h"
#include "anim/runtime/tests/RuntimeTestSupport.h"
#include "framework/VXCOM.h"

namespace {

using namespace nVXSceneDBAnim;
using runtimetest::RuntimeFixture;

// A plain key list that records which positions are read.
class cRecordingKeyList final : public cEventKeyList {
public:
    cIEventKey* EventKey(uint32_t index) override {
        mRead.push_back(index);
        return cEventKeyList::EventKey(index);
    }
    std::vector<uint32_t> mRead;
};

TEST(EventHandler, ReadsTheKeysFromTheFirstPositionOn) {
    struct Case {
        uint32_t first;
        std::vector<uint32_t> read;
    };
    // With three keys in the list, a first position of 2 reads position 2 alone, and 3, just past
    // the end, reads nothing. 0xFFFFFFFF would wrap to 0 if one were added to it before the bounds
    // check.
    const Case cases[] = {{0, {0, 1, 2}}, {2, {2}}, {3, {}}, {40, {}}, {0xFFFFFFFF, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        cKJAutoRefCount<cRecordingKeyList> keys(new cRecordingKeyList());
        for (int i = 0; i < 3; ++i) {
            cKJAutoRefCount<cIEventKey> key(new cEventKey());
            key->SetType(static_cast<uint32_t>(10 + i));
            keys->AddEventKey(key);
        }
        cKJAutoRefCount<cIEventHandler> handler(new cEventHandler());
        handler->HandleEvents(100, 33, 50.0f, 33.0f, 1000.0f, false, keys, c.first, nullptr);
        EXPECT_EQ(keys->mRead, c.read);
    }
    cKJAutoRefCount<cIEventHandler> handler(new cEventHandler());
    handler->HandleEvents(0, 0, 0.0f, 0.0f, 0.0f, true, nullptr, 0, nullptr);
}

TEST(EventHandler, QueryInterfaceAnswersOnlyItsIds) {
    cKJAutoRefCount<cIEventHandler> handler(new cEventHandler());
    void* unknown = nullptr;
    ASSERT_TRUE(handler->QueryInterface(cIVXUnknown::kIID, &unknown));
    EXPECT_EQ(unknown, static_cast<cIVXUnknown*>(handler.operator->()));
    static_cast<cIVXUnknown*>(unknown)->Release();
    void* own = nullptr;
    ASSERT_TRUE(handler->QueryInterface(cIEventHandler::kIID, &own));
    EXPECT_EQ(own, handler.operator->());
    static_cast<cIEventHandler*>(own)->Release();
    EXPECT_FALSE(handler->QueryInterface(cIEventHandler::kIID, nullptr));
    EXPECT_FALSE(handler->QueryInterface(cIVXUnknown::kIID, nullptr));
    // Starts as a known non-null value, so that the check below shows a refused query leaving it
    // alone.
    void* out = &out;
    EXPECT_FALSE(handler->QueryInterface(cIChoreoRequest::kIID, &out));
    EXPECT_EQ(out, &out);
    // The Release calls above gave back what the granted queries added, so the count is 1 before
    // this AddRef.
    EXPECT_EQ(handler->AddRef(), 2u);
    EXPECT_EQ(handler->Release(), 1u);
}

} // namespace
