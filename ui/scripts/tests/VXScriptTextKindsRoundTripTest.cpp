/*
 * Checks that a written tag is stable: a script makes a window, the window is written as a tag,
 * and that tag must make a window which writes the same text again. The hand-written script is
 * never compared itself, so it need not follow the writer's spelling or order.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/scripts/tests/VXScriptTextKindsTestSupport.h"

namespace {

struct Tag {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // ASCII letters, digits and underscores.
    const char* name;
    // Some tags carry entities on purpose. A caption given as x&quot;y holds a real quote; if the
    // writer put it out bare, the value would end after x on the next reading.
    const char* script;
};

// Per kind, tags whose written text reads back to a window that writes the same text.
const Tag kTags[] = {
    {"FlatRectPlain", "<LEGACY clsid=VXWinFlatRect area=(1,2,30,40) fillcolor=(9,8,7)>"},
    {"FlatRectRaised", "<LEGACY clsid=VXWinFlatRect style=lrb style=raised colortop=(255,0,0) style=nofill>"},
    {"FlatRectAll", "<LEGACY clsid=VXWinFlatRect style=all colorleft=(1,2,3) colorbottom=(4,5,6)>"},
    {"TextAligned",
     "<LEGACY clsid=VXWinText caption=\"a &amp; b\" align=center gutters=(3,-2) textoffsets=(1,1)>"},
    {"TextFlags", "<LEGACY clsid=VXWinText opaque=no wrapped=yes notify=yes font=0x12 forecolor=(1,2,3) "
                  "bkgcolor=(4,5,6) autofit>"},
    {"TextNamedFont", "<LEGACY clsid=VXWinText font=\"Sans\" align=rightbottom>"},
    {"TextEditPlain", "<LEGACY clsid=VXWinTextEdit area=(0,0,80,40)>"},
    {"TextEditSet",
     "<LEGACY clsid=VXWinTextEdit caption=\"x&quot;y\" editable=no notifyonchange=yes "
     "enableclipboard=no outline=yes outlinecolor=(1,2,3) caretcolor=(4,5,6) highlightcolor=(7,8,9) "
     "colorfontnormal=(10,11,12) colorfonthilitedbkg=(13,14,15) maxtext=40 maxglyphs=30 "
     "gutters=(2,3) overwrite=yes caretperiod=700 maxundo=12 font=0x21>"},
    {"TextEditImages", "<LEGACY clsid=VXWinTextEdit hscrollimage=\"{1,2}\" vscrollimage=\"{a,b}\" autofit>"},
    {"ListBoxPlain", "<LEGACY clsid=VXWinListBox area=(0,0,100,60)>"},
    {"ListBoxLines", "<LEGACY clsid=VXWinListBox area=(0,0,100,60) listelement=\"b\" listelement=\"a&lt;\" "
                     "listelement=\"c\" initselection=2 vscrollbar=no hscrollbar=yes>"},
    {"ListBoxOutline",
     "<LEGACY clsid=VXWinListBox outline=yes outlinecolor=\"(1,2,3)(4,5,6)\" "
     "highlightcolor=(7,8,9) colorfontnormal=(1,1,1) scrollbargutters=(2,3) gutters=(4,5)>"},
    {"ListBoxSunkenSorted", "<LEGACY clsid=VXWinListBox sunken=yes sort=yes drop=yes listelement=\"z\" "
                            "listelement=\"y\" font=0x33>"},
    {"ComboPlain", "<LEGACY clsid=VXWinCombo area=(0,0,120,20)>"},
    {"ComboSet",
     "<LEGACY clsid=VXWinCombo area=(0,0,120,20) listelement=\"one\" listelement=\"two\" "
     "initselection=1 editable=yes buttongutter=20 gutters=(1,2) combodownarrowimage=\"{10,20}\" "
     "combodowncolor=(1,2,3) outlinecolor=(4,5,6) highlightcolor=(7,8,9) colorfontdisabled=(3,3,3)>"},
};

// The fixture already derives from gtest's Test, so the parameter is added through
// WithParamInterface instead of TestWithParam, which would bring in Test a second time.
class VXScriptTextKindsRoundTrip : public vx::scripttest::TextKindsTest,
                                   public ::testing::WithParamInterface<Tag> {};

TEST_P(VXScriptTextKindsRoundTrip, TheWrittenTagReadsBackToTheSameText) {
    const std::string second = WrittenOf(GetParam().script);
    // WrittenOf gives an empty string when the script makes no window. Without this check two
    // failures in a row would compare equal and pass.
    ASSERT_FALSE(second.empty());
    const std::string third = WrittenOf(second);
    EXPECT_EQ(third, second);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VXScriptTextKindsRoundTrip, ::testing::ValuesIn(kTags),
                         [](const ::testing::TestParamInfo<Tag>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
