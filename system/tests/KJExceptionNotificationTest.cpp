/*
 * Checks the reference-counted life of an exception notification and the text of its question. A
 * derived class clears a flag in its destructor, which lets the test see the exact Release that
 * destroys the object.
 */
#include "system/KJExceptionNotification.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class cCountedNotification : public cKJExceptionNotification {
public:
    explicit cCountedNotification(bool* alive) : mAlive(alive) { *mAlive = true; }
    ~cCountedNotification() override { *mAlive = false; }

private:
    bool* mAlive;
};

} // namespace

TEST(cKJExceptionNotification, AnswersItsInterfaceAndEndsAtTheLastRelease) {
    bool alive = false;
    auto* notification = new cCountedNotification(&alive);
    void* out = nullptr;
    ASSERT_TRUE(notification->QueryInterface(cIVXExceptionNotification::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXExceptionNotification*>(notification));
    ASSERT_TRUE(notification->QueryInterface(cIVXUnknown::kIID, &out));
    // Preset to a known address, to show that a refused query leaves the caller's pointer alone.
    void* untouched = &alive;
    EXPECT_FALSE(notification->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &alive);

    // The count stands at 2 after the queries, so the second Release is the one that deletes the
    // object.
    EXPECT_EQ(notification->Release(), 1u);
    EXPECT_TRUE(alive);
    EXPECT_EQ(notification->Release(), 0u);
    EXPECT_FALSE(alive);
}

TEST(cKJExceptionNotification, QuestionNamesTheModuleAndLine) {
    struct Case {
        const char* name;
        const char* file;
        int32_t line;
        std::string expected;
    };
    // Longer than the text can hold: "Module: " takes 8 of the 199 characters, 191 letters fill
    // the rest, and the line number is lost.
    const std::string longName(300, 'f');
    const Case kCases[] = {
        {"named", "KJString.cpp", 42, "Module: KJString.cpp\nLine: 42"},
        {"unknown file", nullptr, -1, "Module: not specified\nLine: -1"},
        {"cut to the buffer", longName.c_str(), 7, "Module: " + std::string(199 - 8, 'f')},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char text[cKJExceptionNotification::kTextCapacity];
        cKJExceptionNotification::FormatQuestion(c.file, c.line, text);
        EXPECT_EQ(std::string(text), c.expected);
    }
}
