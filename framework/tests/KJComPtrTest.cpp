/*
 * Checks when cKJComPtr takes and drops references, by having a fake texture log each count change
 * and comparing the whole sequence. The log lives outside the textures, so it can still be read
 * after they have deleted themselves.
 */
#include "framework/KJComPtr.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A Direct3D-style object: non-virtual counting that ends the object at zero.
class cFakeTexture {
public:
    cFakeTexture(const char* name, std::vector<std::string>* log) : mName(name), mLog(log) {}
    uint32_t AddRef() {
        mLog->push_back(mName + "+");
        return ++mCount;
    }
    uint32_t Release() {
        mLog->push_back(mName + "-");
        if (--mCount == 0) {
            delete this;
            return 0;
        }
        return mCount;
    }

private:
    // Private, so a texture can only live on the heap and end through Release.
    ~cFakeTexture() { mLog->push_back(mName + " destroyed"); }
    std::string mName;
    std::vector<std::string>* mLog;
    // Starts at zero: the first holder's AddRef makes the only reference.
    uint32_t mCount = 0;
};

} // namespace

TEST(cKJComPtr, HoldsOneReferenceAndReplacesNewFirst) {
    std::vector<std::string> log;
    auto* first = new cFakeTexture("first", &log);
    auto* second = new cFakeTexture("second", &log);
    {
        cKJComPtr<cFakeTexture> holder(first);
        cKJComPtr<cFakeTexture> empty;
        EXPECT_EQ(static_cast<cFakeTexture*>(empty), nullptr);
        holder = first;
        holder = second;
        cKJComPtr<cFakeTexture> copy(holder);
        EXPECT_EQ(static_cast<cFakeTexture*>(copy), second);
    }
    // Assigning the pointer already held logs nothing. Replacing it adds to second before
    // releasing first. The copy adds one more, and leaving the scope releases second twice.
    EXPECT_EQ(log, (std::vector<std::string>{"first+", "second+", "first-", "first destroyed", "second+",
                                             "second-", "second-", "second destroyed"}));
}

TEST(cKJComPtr, OutParameterSlotReleasesTheOldPointerFirst) {
    std::vector<std::string> log;
    auto* old = new cFakeTexture("old", &log);
    cKJComPtr<cFakeTexture> holder(old);
    // The slot is emptied before its address is handed out, so a callee can write a new pointer
    // without leaking the old one.
    cFakeTexture** slot = holder.AsPPTypeParam();
    EXPECT_EQ(*slot, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"old+", "old-", "old destroyed"}));
}
