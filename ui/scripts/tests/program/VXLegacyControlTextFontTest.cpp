#include <gtest/gtest.h>

#include <string>

#include "ui/scripts/tests/program/VXScriptKindProgram.h"

namespace {

using vx::scriptkinds::KindProgramTest;

// A text whose font id names a font of the control manager is written with that font's name; a family
// name with a blank stays one item, so the written tag reads back (as a text with a font name).
TEST_F(KindProgramTest, AFontNameWithABlankIsWrittenAsOneItem) {
    char tag[96];
    std::snprintf(tag, sizeof tag, "<LEGACY clsid=VXWinText area=(0,0,80,20) font=0x%08x caption=\"ab\">",
                  vx::scriptkinds::kSystemFontID);
    const auto [once, twice] = WrittenTwice(tag);
    EXPECT_NE(once.find(" font=\"DejaVu Sans"), std::string::npos) << once;
    EXPECT_NE(twice.find(" caption=\"ab\" "), std::string::npos) << twice;
}

} // namespace
