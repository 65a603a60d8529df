#include "ui/core/tools/VXWinProcShowProperties.h"

#include <gtest/gtest.h>

namespace {

TEST(VXWinProcShowProperties, ReadsTheSizeEditAsTwoNumbersSeparatedByAComma) {
    struct Case {
        const char* text;
        bool read;
        uint32_t width;
        uint32_t height;
    };
    const Case cases[] = {
        {"200, 100", true, 200, 100},
        {"200,100", true, 200, 100},
        {"  200 ,\t100", true, 200, 100},
        {"0, 0", true, 0, 0},
        {"65535, 65535", true, 65535, 65535},
        {"200x100", false, 0, 0},
        {"200 100", false, 0, 0},
        {"200,", false, 0, 0},
        {", 100", false, 0, 0},
        {"", false, 0, 0},
        {"-200, 100", false, 0, 0},
        // Past 65535 the window would get areas that turn negative.
        {"65536, 100", false, 0, 0},
        {"100, 4294967295", false, 0, 0},
        {"99999999999999999999999, 1", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t width = 7;
        uint32_t height = 7;
        EXPECT_EQ(cVXWinProcShowProperties::ParseSize(c.text, width, height), c.read);
        EXPECT_EQ(width, c.read ? c.width : 7u) << "written only on success";
        EXPECT_EQ(height, c.read ? c.height : 7u);
    }
    uint32_t width = 0;
    uint32_t height = 0;
    EXPECT_FALSE(cVXWinProcShowProperties::ParseSize(nullptr, width, height));
}

TEST(VXWinProcShowProperties, AnswersTheProcedureAndTheFilterInterfaces) {
    cKJAutoRefCount<cVXWinProcShowProperties> sheet(
        new cVXWinProcShowProperties(nullptr, nullptr, 0xFF000000));
    void* out = reinterpret_cast<void*>(1);
    EXPECT_FALSE(sheet->QueryInterface(0x22BA0121, &out));
    EXPECT_EQ(out, nullptr);
    for (uint32_t iid : {1u, cIVXWinProc::kIID}) {
        SCOPED_TRACE(iid);
        ASSERT_TRUE(sheet->QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cIVXWinProc*>(sheet.operator->()));
        sheet->Release();
    }
    ASSERT_TRUE(sheet->QueryInterface(cIVXWinMessageFilter::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXWinMessageFilter*>(sheet.operator->()));
    sheet->Release();
}

} // namespace
