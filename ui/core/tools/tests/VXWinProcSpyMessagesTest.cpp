#include "ui/core/tools/VXWinProcSpyMessages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Pointer(uintptr_t word) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", reinterpret_cast<void*>(word));
    return text;
}

TEST(VXWinProcSpyMessages, NamesEachMessageAndDecodesItsData) {
    struct Case {
        const char* what;
        cVXMessage message;
        const char* name;
        std::string data;
    };
    const uintptr_t source = 0x5A5A1230;
    const Case cases[] = {
        {"type 0", {0, 1, 2, 3}, "00000000", "00000001, 00000002, 00000003"},
        {"child delete", {1, 7, 8, 9}, "ChildDelete", ""},
        {"child remove", {2, 7, 8, 9}, "ChildRemove", ""},
        {"command", {3, 0x287259F6, 0xAB, 0}, "Command", "287259f6, 000000ab, 00000000"},
        {"character", {4, 'A', 0, source}, "Character", "char = 'A' (41), srcWin = " + Pointer(source)},
        // A NUL would end the text and a lone byte above 0x7E is no UTF-8: both show as '.'.
        {"NUL character", {4, 0, 0, source}, "Character", "char = '.' (0), srcWin = " + Pointer(source)},
        {"control character",
         {4, 0x1B, 0, source},
         "Character",
         "char = '.' (1b), srcWin = " + Pointer(source)},
        {"byte above 0x7E",
         {4, 0xE9, 0, source},
         "Character",
         "char = '.' (e9), srcWin = " + Pointer(source)},
        {"tilde", {4, '~', 0, source}, "Character", "char = '~' (7e), srcWin = " + Pointer(source)},
        {"key down", {5, 0x41, 1, source}, "KeyDown", "key = 41, mod = 1, srcWin = " + Pointer(source)},
        {"key up", {6, 0x10, 0, 0}, "KeyUp", "key = 10, mod = 0, srcWin = " + Pointer(0)},
        {"left down", {7, uintptr_t(-5), 12, 0}, "MouseDownL", "-5, 12"},
        {"right down", {8, 1, 2, 0}, "MouseDownR", "1, 2"},
        {"middle down", {9, 1, 2, 0}, "MouseDownM", "1, 2"},
        {"left up", {10, 3, 4, 0}, "MouseUpL", "3, 4"},
        {"right up", {11, 3, 4, 0}, "MouseUpR", "3, 4"},
        {"middle up", {12, 3, 4, 0}, "MouseUpM", "3, 4"},
        {"wheel", {14, 100, 50, 0x0001FF88}, "MouseWheel", "100, 50, mods=1, zDelta=-120"},
        {"wheel up with Control", {14, 0, 0, 0x00020078}, "MouseWheel", "0, 0, mods=2, zDelta=120"},
        {"end of modal loop", {15, source, 7, 0}, "DlgEnd", "child=" + Pointer(source) + ", code=7"},
        {"kill focus", {16, source, 0, 0}, "KillFocus", "lostTo = " + Pointer(source)},
        {"set focus", {17, source, 0, 0}, "SetFocus", "gainedFrom = " + Pointer(source)},
        {"capture changed", {18, 0, 0, 0}, "CaptureChanged", "lostTo = " + Pointer(0)},
        {"enter", {19, 1, 2, 3}, "MouseEnter", ""},
        {"exit", {20, 1, 2, 3}, "MouseExit", ""},
        {"moving", {23, 1, 2, 3}, "WinMoving", ""},
        {"move start", {24, 1, 2, 3}, "WinMoveStart", ""},
        {"move end", {25, 1, 2, 3}, "WinMoveEnd", ""},
        {"key filter", {26, 0, 5, 0x10}, "0000001a", "00000000, 00000005, 00000010"},
        {"unhandled key", {27, 0x41, 1, 0xFFFF}, "0000001b", "00000041, 00000001, 0000ffff"},
        {"application activation", {0x4348B111, 1, 0, 0}, "4348b111", "00000001, 00000000, 00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char name[16] = "unset";
        char data[96] = "unset";
        ASSERT_TRUE(cVXWinProcSpyMessages::FormatMessage(c.message, name, sizeof name, data, sizeof data));
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(std::string(data), c.data);
    }
}

TEST(VXWinProcSpyMessages, MouseMovesAndPlotsGetNoRow) {
    for (uint32_t type : {13u, 21u, 22u}) {
        SCOPED_TRACE(type);
        char name[16];
        char data[96];
        EXPECT_FALSE(
            cVXWinProcSpyMessages::FormatMessage({type, 1, 2, 3}, name, sizeof name, data, sizeof data));
    }
}

TEST(VXWinProcSpyMessages, AnswersTheProcedureInterfaceOnly) {
    cKJAutoRefCount<cVXWinProcSpyMessages> log(new cVXWinProcSpyMessages(nullptr));
    void* out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(log->QueryInterface(0xC6AE7085, &out));
    EXPECT_EQ(out, nullptr);
    for (uint32_t iid : {1u, cIVXWinProc::kIID}) {
        SCOPED_TRACE(iid);
        ASSERT_TRUE(log->QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cIVXWinProc*>(log.operator->()));
        log->Release();
    }
}

} // namespace
