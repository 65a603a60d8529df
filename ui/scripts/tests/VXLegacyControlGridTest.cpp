/*
 * Checks how grid tags are read, which calls they make on the grid, which records they leave
 * behind and how those are written again. RecordingGrid is registered under a class id of its own,
 * so the script reader creates it like a normal grid while it notes calls in a shared list. Grid
 * empties that list and runs a tag, Cells finds the kept cell records, and KindText gives the
 * grid's own part of the written tag. Many tests end with a round trip: the written text is read
 * again and must give the same records, calls or text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/KJStringResourceFactory.h"
#include "ui/scripts/VXScriptFragmentViews.h"
#include "ui/scripts/internal/VXScriptViewTables.h"
#include "ui/scripts/tests/VXScriptViewsTestSupport.h"
#include "ui/views/VXWinGrid.h"

namespace {

using namespace nsVXScriptViewTables;

// The tag built in Grid spells this same number out as text, so the two must be changed together.
constexpr uint32_t kRecordingGridCLSID = 0x7E57B9BF;

// A grid that keeps the calls the reader makes for entries.
class RecordingGrid : public cVXWinGrid {
public:
    // One list for all grids, because the reader creates the grid and has already made its calls
    // by the time a test gets hold of it. It must be emptied before each run that is checked.
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> sCalls;
        return sCalls;
    }
    // Called through the class table when a tag names the recording grid's class id.
    static cIVXUnknown* Create() { return static_cast<cIVXWinGrid*>(new RecordingGrid()); }

    // Notes the call first, then passes it on, so the grid behaves as usual and tests can check
    // its state too. The text is taken by its length, not up to a terminator. A line such as "text
    // 1,2 hello 1" means column 1, row 2, the text and the mode, with "edit" added for an editable
    // cell.
    bool SetCellTextValue(int32_t column, int32_t row, const char* text, uint32_t length, int32_t mode,
                          bool edit) override {
        Keep("text %d,%d %s %d%s", column, row, std::string(text, length).c_str(), mode, edit ? " edit" : "");
        return cVXWinGrid::SetCellTextValue(column, row, text, length, mode, edit);
    }
    // The size is read through the bitmap, so it must not be null here. An entry whose image
    // cannot be found is expected to make no call at all.
    bool SetCellBitmap(int32_t column, int32_t row, cIVXBuffer* bitmap, int32_t mode) override {
        Keep("bitmap %d,%d %ux%u %d", column, row, bitmap->Width(), bitmap->Height(), mode);
        return cVXWinGrid::SetCellBitmap(column, row, bitmap, mode);
    }
    // Colours are noted in hex and the other values in decimal. "others" shows the second colour
    // alone, which the cases expect to be 40000000 whatever the entry says.
    bool SetCellFormat(int32_t column, int32_t row, const CellFormat& format) override {
        Keep("format %d,%d colour %x wrap %u align %u %u border %u %x others %x", column, row,
             format.mColors[0], format.mWrapping, format.mHorizontalAlignment, format.mVerticalAlignment,
             format.mBorderStyle, format.mBorderColor, format.mColors[1]);
        return cVXWinGrid::SetCellFormat(column, row, format);
    }
    bool SetColumnWidth(int32_t first, int32_t count, int32_t width) override {
        Keep("width %d %d %d", first, count, width);
        return cVXWinGrid::SetColumnWidth(first, count, width);
    }
    bool SetRowHeight(int32_t first, int32_t count, int32_t height) override {
        Keep("height %d %d %d", first, count, height);
        return cVXWinGrid::SetRowHeight(first, count, height);
    }
    bool EnableHeaders(bool columns, bool rows) override {
        Keep("headers %d %d", columns, rows);
        return cVXWinGrid::EnableHeaders(columns, rows);
    }

private:
    // A line holds at most 255 characters; snprintf cuts longer ones and still ends them with a
    // zero. The arguments go through a C variable argument list, so they must be plain values or
    // pointers: pass c_str(), not a std::string.
    template <typename... Arguments> static void Keep(const char* format, Arguments... arguments) {
        char line[256];
        std::snprintf(line, sizeof(line), format, arguments...);
        Calls().push_back(line);
    }
};

class VXLegacyControlGridTest : public vx::scripttest::ViewKindsTest {
protected:
    void SetUp() override {
        ViewKindsTest::SetUp();
        // The fixture is set up for every test, but the class is to be added once per process. A
        // function-level static does that, and the comma expression gives it a value whatever
        // AddTestWindowClass returns.
        static const bool sAdded = (vx::scripttest::AddTestWindowClass(kRecordingGridCLSID, cIVXWinGrid::kIID,
                                                                       &RecordingGrid::Create),
                                    true);
        (void)sAdded;
        RecordingGrid::Calls().clear();
    }
    // The list is emptied just before the tag is run, so Calls() afterwards holds what this one
    // tag caused.
    cKJAutoRefCount<cIVXWinGrid> Grid(const std::string& properties) {
        RecordingGrid::Calls().clear();
        return As<cIVXWinGrid>(
            Make("<LEGACY clsid=0x7E57B9BF iid=IVXWinGrid area=(0,0,200,100) " + properties + ">"));
    }
    // Just the items of the grid kind, without the tag's header and the common window items, so
    // tests can compare from the first character on.
    static std::string KindText(cIVXWinGrid* grid) {
        cKJString text;
        ScriptFragmentVXWinGrid(grid, text);
        return text.ToChar();
    }
    // The matrix belongs to the object that holder refers to, so the caller keeps holder for as
    // long as it reads cells. The result can be null when the grid has no cell records.
    static const cKJSparseMatrix<WinGridCellData>* Cells(cIVXWinGrid* grid,
                                                         cKJAutoRefCount<cIVXUnknown>& holder) {
        return FindMatrix<WinGridCellData>(grid->AsIVXWin(), kGridCellsParam, holder);
    }
    // The words of the items in order.
    static std::vector<std::string> Words(const std::string& text) {
        std::vector<std::string> words;
        std::istringstream items(text);
        std::string item;
        while (items >> item) {
            const size_t equals = item.find('=');
            if (equals != std::string::npos && equals > 0) {
                words.push_back(item.substr(0, equals));
            }
        }
        return words;
    }
};

TEST_F(VXLegacyControlGridTest, CellEntriesReachTheGridAndAreKept) {
    struct Case {
        const char* name;
        const char* entry;
        std::vector<std::string> calls;
        bool stored;
        int32_t column;
        int32_t row;
        uint32_t flags;
        const char* text;
        uint32_t group;
        uint32_t instance;
        uint32_t fontId;
    };
    // An entry is column, row, hex flags and then fields the flags call for: 0x40000 a text,
    // 0x2000 an image's group and instance, 0x1000 a format of font, colour, two alignments,
    // border style and border colour. 0x80000 makes the cell editable and 0x100000 turns the
    // format's wrap value from 255 to 1. So c0000 is an editable text and 141000 a wrapped,
    // formatted one. Blanks around fields are dropped, and columns may be given in hex, as 0x10
    // for 16.
    const Case kCases[] = {
        {"text cell", "1,2,40000,hello", {"text 1,2 hello 1"}, true, 1, 2, 0x40000, "hello", 0, 0, 0},
        {"editable text",
         "0x10, 3 ,c0000, ed ",
         {"text 16,3 ed 1 edit"},
         true,
         16,
         3,
         0xC0000,
         "ed",
         0,
         0,
         0},
        {"image cell of no image", "0,0,2000,0000abcd,00000012", {}, true, 0, 0, 0x2000, "", 0xABCD, 0x12, 0},
        {"image cell",
         "3,4,2000,0000000a,0000000b",
         {"bitmap 3,4 40x12 1"},
         true,
         3,
         4,
         0x2000,
         "",
         0xA,
         0xB,
         0},
        {"formatted text",
         "0,0,41000,Hi,main9,255,1,2,3,0x40000000",
         {"text 0,0 Hi 1", "format 0,0 colour ff wrap 255 align 1 2 border 3 40000000 others 40000000"},
         true,
         0,
         0,
         0x41000,
         "Hi",
         0,
         0,
         vx::scripttest::kMain9FontID},
        {"wrapped format of an unknown font",
         "2,1,141000,w,nofont,0x1ff,0,0,0,0",
         {"text 2,1 w 1", "format 2,1 colour 1ff wrap 1 align 0 0 border 0 0 others 40000000"},
         true,
         2,
         1,
         0x141000,
         "w",
         0,
         0,
         0},
        {"quoted text keeps its commas",
         "5,6,40000,&quot;a,b&quot;",
         {"text 5,6 a,b 1"},
         true,
         5,
         6,
         0x40000,
         "a,b",
         0,
         0,
         0},
        {"unquoted text is cut", "5,6,40000,a,b", {"text 5,6 a 1"}, true, 5, 6, 0x40000, "a", 0, 0, 0},
        {"lowest index reaches the grid only",
         "-2147483648,0,40000,x",
         {"text -2147483648,0 x 1"},
         false,
         0,
         0,
         0,
         "",
         0,
         0,
         0},
        {"too few fields", "1,2,40000", {}, false, 0, 0, 0, "", 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The number and the bare word at the end must add neither a call nor a record, which the
        // exact comparison of calls and the count of 1 check in every case.
        auto grid = Grid(std::string("wingridcell=\"") + c.entry + "\" wingridcell=5 wingridcell");
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(RecordingGrid::Calls(), c.calls);
        cKJAutoRefCount<cIVXUnknown> holder;
        const auto* cells = Cells(grid, holder);
        if (!c.stored) {
            // An entry that is not kept may leave no matrix at all or an empty one; both are
            // right.
            EXPECT_TRUE(cells == nullptr || cells->CellCount() == 0);
            continue;
        }
        ASSERT_NE(cells, nullptr);
        EXPECT_EQ(cells->CellCount(), 1);
        // The matrix is asked by row and then column, the other way round from the entry text and
        // the grid's calls.
        const WinGridCellData* cell = cells->Find(c.row, c.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->mFlags, c.flags);
        EXPECT_STREQ(cell->mText.ToChar(), c.text);
        EXPECT_EQ(cell->mGroup, c.group);
        EXPECT_EQ(cell->mInstance, c.instance);
        EXPECT_EQ(cell->mFontId, c.fontId);
    }
}

// String cells (flag 0x10000) name a UI-text string by group and instance (set * 65536 + index); the text
// comes from a real package through the resource manager, and a missing string leaves the cell empty but
// keeps the record for the writer.
TEST_F(VXLegacyControlGridTest, StringCellsTakeTheirTextsFromStringResources) {
    constexpr uint32_t kStringType = 0x2026960B;
    constexpr uint32_t kTextGroup = 0x5E7;
    // "Seventh", for example, becomes the bytes 7, 0, 0, 0 and then its seven letters.
    auto stringRecord = [](const std::string& text) {
        // One string field: its length as a little-endian 32-bit word, then the bytes.
        std::string bytes(4, '\0');
        // Lowest byte first, whatever the byte order of the machine running the test.
        for (int index = 0; index < 4; ++index) {
            bytes[index] = static_cast<char>((text.size() >> (8 * index)) & 0xFF);
        }
        return bytes + text;
    };
    cKJAutoRefCount<cKJStringResourceFactory> strings(new cKJStringResourceFactory());
    ASSERT_TRUE(mResources->RegisterObjectFactory(cKJStringResourceFactory::kCLSID, kStringType, strings));
    // The instance 3 * 65536 + 7 is 0x30007, which entries write as 00030007. "Other" is placed
    // one group higher, so that asking for 0x40001 in kTextGroup finds nothing although the
    // instance exists elsewhere.
    AddPackage(
        {{cVXPersistResourceKey(kStringType, kTextGroup, 3 * 65536 + 7, 0), stringRecord("Seventh")},
         {cVXPersistResourceKey(kStringType, kTextGroup, 3 * 65536 + 8, 0), stringRecord("a, b")},
         {cVXPersistResourceKey(kStringType, kTextGroup + 1, 4 * 65536 + 1, 0), stringRecord("Other")}});

    struct Case {
        const char* name;
        const char* entry;
        std::vector<std::string> calls;
        int32_t column;
        int32_t row;
        uint32_t flags;
        uint32_t group;
        uint32_t instance;
        const char* written;
        const char* shown;
    };
    // The flags add up as for plain texts: 0x90000 is a string cell that is editable, 0x11000 one
    // with a format. The comma in "a, b" does no harm, since the entry carries just the key. A
    // string that is not found makes no text call, but its format is still applied, as the last
    // case shows. A null in "written" skips the round trip, and a null in "shown" means the cell
    // must be empty.
    const Case kCases[] = {
        {"string cell",
         "4,1,10000,000005e7,00030007",
         {"text 4,1 Seventh 1"},
         4,
         1,
         0x10000,
         kTextGroup,
         0x30007,
         "wingridcell=\"4,1,00010000,000005e7,00030007\" ",
         "Seventh"},
        {"editable string with a comma",
         "0,2,90000,5e7,30008",
         {"text 0,2 a, b 1 edit"},
         0,
         2,
         0x90000,
         kTextGroup,
         0x30008,
         "wingridcell=\"0,2,00090000,000005e7,00030008\" ",
         "a, b"},
        {"string cell with a format",
         "2,0,11000,5e7,30007,main9,255,1,2,3,0",
         {"text 2,0 Seventh 1", "format 2,0 colour ff wrap 255 align 1 2 border 3 0 others 40000000"},
         2,
         0,
         0x11000,
         kTextGroup,
         0x30007,
         "wingridcell=\"2,0,00011000,000005e7,00030007,main9,0x000000ff,0x00000001,0x00000002,0x00000003,"
         "0x00000000\" ",
         "Seventh"},
        {"missing index",
         "1,1,10000,000005e7,00030009",
         {},
         1,
         1,
         0x10000,
         kTextGroup,
         0x30009,
         "wingridcell=\"1,1,00010000,000005e7,00030009\" ",
         nullptr},
        {"index of another group",
         "1,1,10000,000005e7,00040001",
         {},
         1,
         1,
         0x10000,
         kTextGroup,
         0x40001,
         "wingridcell=\"1,1,00010000,000005e7,00040001\" ",
         nullptr},
        {"missing string with a format",
         "3,3,11000,5e7,50000,main9,1,0,0,0,0",
         {"format 3,3 colour 1 wrap 255 align 0 0 border 0 0 others 40000000"},
         3,
         3,
         0x11000,
         kTextGroup,
         0x50000,
         nullptr,
         nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto grid = Grid(std::string("wingridcell=\"") + c.entry + "\"");
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(RecordingGrid::Calls(), c.calls);
        cKJString text;
        const bool hasText = grid->GetCellTextValue(c.column, c.row, text);
        // A grid may report no text for an empty cell or hand back an empty one, so either passes.
        if (c.shown == nullptr) {
            EXPECT_TRUE(!hasText || text.Strlen() == 0) << text.ToChar();
        } else {
            EXPECT_TRUE(hasText);
            EXPECT_STREQ(text.ToChar(), c.shown);
        }
        cKJAutoRefCount<cIVXUnknown> holder;
        const auto* cells = Cells(grid, holder);
        ASSERT_NE(cells, nullptr);
        const WinGridCellData* cell = cells->Find(c.row, c.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->mFlags, c.flags);
        EXPECT_EQ(cell->mGroup, c.group);
        EXPECT_EQ(cell->mInstance, c.instance);
        EXPECT_STREQ(cell->mText.ToChar(), "") << "the text stays in the package";
        if (c.written != nullptr) {
            const std::string written = KindText(grid);
            EXPECT_TRUE(Has(written, c.written)) << written;
            // Read again, the entry loads the same string.
            RecordingGrid::Calls().clear();
            auto again = Grid(written);
            ASSERT_NE(again, nullptr);
            // Equal calls mean that the written key led to the same string, or again to none.
            EXPECT_EQ(RecordingGrid::Calls(), c.calls);
        }
    }
    EXPECT_TRUE(mResources->UnregisterObjectFactory(cKJStringResourceFactory::kCLSID));
}

TEST_F(VXLegacyControlGridTest, ALaterEntryForACellReplacesTheRecordAndIsAppliedLast) {
    auto grid = Grid(
        "wingridcell=\"1,1,40000,first\" wingridcell=\"0,1,40000,other\" wingridcell=\"1,1,40000,second\"");
    ASSERT_NE(grid, nullptr);
    // All three entries reach the grid in script order. The replacement happens in the kept
    // records, where the second entry for cell 1,1 overwrites the first.
    EXPECT_EQ(RecordingGrid::Calls(),
              (std::vector<std::string>{"text 1,1 first 1", "text 0,1 other 1", "text 1,1 second 1"}));
    cKJString text;
    EXPECT_TRUE(grid->GetCellTextValue(1, 1, text));
    EXPECT_STREQ(text.ToChar(), "second");
    const std::string written = KindText(grid);
    // Row order, then column order; one entry for the cell.
    EXPECT_TRUE(Has(written, "wingridcell=\"0,1,00040000,other\" wingridcell=\"1,1,00040000,second\" "))
        << written;
    EXPECT_FALSE(Has(written, "first")) << written;
}

// Both kinds of entry hold a first index, a last index and a size. A column entry sizes its first
// column alone, so "2,5,40" gives a count of 1, while a row entry covers the range, 5 - 2 + 1 = 4
// rows. The record written back keeps all three numbers either way.
TEST_F(VXLegacyControlGridTest, ColumnEntriesSizeTheirFirstColumnAndRowEntriesTheirRange) {
    struct Case {
        const char* name;
        const char* properties;
        std::vector<std::string> calls;
        const char* written;
    };
    // Records are keyed by the first index, so a second column entry starting at 2 replaces the
    // one before. The row limit is 65536: rows 1 to 65536 are accepted, while 0 to 65536 is one
    // too many. The widest range would hold 4294967295 rows, more than a signed 32-bit count can
    // take. Refused entries make no call and leave no record.
    const Case kCases[] = {
        {"column", "wingridcol=\"2,5,40\"", {"width 2 1 40"}, "wingridcol=\"2,5,40 \" "},
        {"row", "wingridrow=\"2,5,40\"", {"height 2 4 40"}, "wingridrow=\"2,5,40 \" "},
        {"later column entry replaces",
         "wingridcol=\"2,5,40\" wingridcol=\"2,3,9\"",
         {"width 2 1 40", "width 2 1 9"},
         "wingridcol=\"2,3,9 \" "},
        {"two numbers", "wingridcol=\"2,5\" wingridrow=\"1,1\"", {}, nullptr},
        {"last row below the first", "wingridrow=\"5,2,10\"", {}, nullptr},
        {"more than 65536 rows", "wingridrow=\"0,65536,10\"", {}, nullptr},
        {"widest range", "wingridrow=\"-2147483647,2147483647,1\"", {}, nullptr},
        {"65536 rows", "wingridrow=\"1,65536,10\"", {"height 1 65536 10"}, "wingridrow=\"1,65536,10 \" "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto grid = Grid(c.properties);
        ASSERT_NE(grid, nullptr);
        std::vector<std::string> sizes;
        // Other calls are left out here, so the cases depend on the sizes alone.
        for (const std::string& call : RecordingGrid::Calls()) {
            if (call.rfind("width", 0) == 0 || call.rfind("height", 0) == 0) {
                sizes.push_back(call);
            }
        }
        EXPECT_EQ(sizes, c.calls);
        const std::string written = KindText(grid);
        if (c.written != nullptr) {
            EXPECT_TRUE(Has(written, c.written)) << written;
        } else {
            EXPECT_FALSE(Has(written, "wingridcol") || Has(written, "wingridrow")) << written;
        }
    }
    auto grid = Grid("wingridcol=\"2,5,40\"");
    EXPECT_EQ(grid->GetColumnWidth(2, 1), 40);
    // Column 3 lies inside the entry's range and still has the default width.
    EXPECT_EQ(grid->GetColumnWidth(3, 1), grid->GetDefaultColumnWidth());
}

TEST_F(VXLegacyControlGridTest, FlagWordsDecideAfterTheSettingsThatDriveTheSameBits) {
    struct Case {
        const char* name;
        const char* properties;
        uint32_t bits;
        bool set;
    };
    // Bits as these cases show them: 0x2 horizontal scrolling, 0x8 and 0x10 the two headings,
    // 0x200 the outline and 0x800 wrapping. A setting such as textwrapping=1 turns its bit on, and
    // a flag word that speaks of the same bit has the last say. With fall=no even the bit of
    // fedit=yes is gone.
    const Case kCases[] = {
        {"wrapping alone", "textwrapping=1", 0x800, true},
        {"wrapping with fcellwrap=no", "textwrapping=1 fcellwrap=no", 0x800, false},
        {"no wrapping", "", 0x800, false},
        {"outline", "fdoutline=1", 0x200, true},
        {"headers 0 then no column heading", "enablehdr=0 fcolheading=no", 0x8, false},
        {"headers 0", "enablehdr=0", 0x18, true},
        // fdefault sets nothing while any of its bits is set.
        {"fdefault after clearing one of its bits", "fhscroll=no fdefault=yes", 0x2, false},
        {"fall=no", "fedit=yes fall=no", 0xFFFFFFFF, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto grid = Grid(c.properties);
        ASSERT_NE(grid, nullptr);
        // Both heading bits have to be on. Asking for them one at a time keeps the check
        // independent of how IsFlagSet treats a mask of two bits.
        if (c.bits == 0x18) {
            EXPECT_TRUE(grid->IsFlagSet(0x8) && grid->IsFlagSet(0x10));
        } else {
            EXPECT_EQ(grid->IsFlagSet(c.bits), c.set);
        }
    }
}

TEST_F(VXLegacyControlGridTest, HeaderStatesFollowEnableHdrAndStayWithoutIt) {
    const struct {
        const char* properties;
        std::vector<std::string> calls;
    } kCases[] = {
        {"", {}},
        {"enablehdr=0", {"headers 1 1"}},
        {"enablehdr=1", {"headers 1 0"}},
        {"enablehdr=2", {"headers 0 1"}},
        {"enablehdr=7", {"headers 0 0"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.properties);
        auto grid = Grid(c.properties);
        ASSERT_NE(grid, nullptr);
        std::vector<std::string> headers;
        for (const std::string& call : RecordingGrid::Calls()) {
            if (call.rfind("headers", 0) == 0) {
                headers.push_back(call);
            }
        }
        EXPECT_EQ(headers, c.calls);
    }
}

TEST_F(VXLegacyControlGridTest, TheWriterWritesDefaultsFlagsAndRecordsInItsOrder) {
    // The cells are given out of order and one has negative indices, so that the writer's sorting
    // shows in the text checked below.
    auto grid = Grid("textalign=4 gutters=(1,2,3,4) selrule=3 maxselcount=5 olinecolor=(9,8,7) dcolwidth=60 "
                     "drowheight=15 colhdrsz=12 rowhdrsz=14 colgridclr=(1,2,3) rowgridclr=(4,5,6) "
                     "fontcolor=(200,100,50) wingridcell=\"0,0,41000,Hi,main9,255,1,2,3,0x40000000\" "
                     "wingridcell=\"-3,-4,40000,neg\" wingridcell=\"1,0,2000,0000000a,0000000b\"");
    ASSERT_NE(grid, nullptr);
    uint32_t column = 0;
    uint32_t row = 0;
    grid->GetGridColors(column, row);
    EXPECT_EQ(column, Native(1, 2, 3));
    EXPECT_EQ(row, Native(4, 5, 6));
    int32_t rule = 0;
    int32_t maximum = 0;
    ASSERT_TRUE(grid->GetSelectionRules(rule, maximum));
    EXPECT_EQ(rule, 3);
    EXPECT_EQ(maximum, 5);
    EXPECT_EQ(grid->GetOutlineColor(), Native(9, 8, 7)) << "kept over the grid's Init";
    const std::string text = KindText(grid);
    // Items come in the writer's fixed order and not in the tag's, and textwrapping=0 is written
    // although the tag does not mention it.
    EXPECT_EQ(text.rfind("fontcolor=(200,100,50) textalign=4 textwrapping=0 gutters=(1,2,3,4) selrule=3 "
                         "maxselcount=5 olinecolor=(9,8,7) ",
                         0),
              0u)
        << text;
    EXPECT_TRUE(Has(text, " dcolwidth=60 drowheight=15 colhdrsz=12 rowhdrsz=14 fnone=no ")) << text;
    // The whole sequence of items, so a word that is added, dropped or moved in the writer must be
    // changed here as well.
    const std::vector<std::string> expected = {
        "fontcolor",   "textalign",   "textwrapping", "gutters",       "selrule",       "maxselcount",
        "olinecolor",  "dcolwidth",   "drowheight",   "colhdrsz",      "rowhdrsz",      "fnone",
        "fedit",       "fhscroll",    "fvscroll",     "fcolheading",   "frowheading",   "fcolgrid",
        "frowgrid",    "finsmode",    "fopqbkgnd",    "fdoutline",     "fdgridoutline", "fcellwrap",
        "fallownosel", "ffixcolcnt",  "ffixrowcnt",   "fdpastlastcol", "fdpastlastrow", "fcelloverlap",
        "fdrpdnmenu",  "fhlcelldata", "fdefault",     "fall",          "colgridclr",    "rowgridclr",
        "wingridcell", "wingridcell", "wingridcell"};
    EXPECT_EQ(Words(text), expected) << text;
    // Rows are sorted as signed numbers, then columns: row -4 comes before row 0, where column 0
    // comes before column 1. The format's numbers change from decimal to eight hex digits, so 255
    // is written as 0x000000ff.
    EXPECT_TRUE(Has(text, "colgridclr=(1,2,3) rowgridclr=(4,5,6) wingridcell=\"-3,-4,00040000,neg\" "
                          "wingridcell=\"0,0,00041000,Hi,main9,0x000000ff,0x00000001,0x00000002,0x00000003,"
                          "0x40000000\" wingridcell=\"1,0,00002000,0000000a,0000000b\" "))
        << text;

    // The format cell reads back to the same record.
    cKJAutoRefCount<cIVXUnknown> holder;
    const WinGridCellData* first = Cells(grid, holder)->Find(0, 0);
    ASSERT_NE(first, nullptr);
    // A copy, so the comparison does not rely on a pointer into the first grid's matrix.
    const WinGridCellData before = *first;
    auto again =
        Grid("wingridcell=\"0,0,00041000,Hi,main9,0x000000ff,0x00000001,0x00000002,0x00000003,0x40000000\"");
    ASSERT_NE(again, nullptr);
    cKJAutoRefCount<cIVXUnknown> againHolder;
    const WinGridCellData* after = Cells(again, againHolder)->Find(0, 0);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->mFlags, before.mFlags);
    EXPECT_STREQ(after->mText.ToChar(), before.mText.ToChar());
    EXPECT_EQ(after->mFontId, before.mFontId);
    // The five values after the font name: colour, two alignments, border style and border colour.
    for (int index = 0; index < 5; ++index) {
        EXPECT_EQ(after->mFormatValues[index], before.mFormatValues[index]) << index;
    }

    auto reread = Grid(text);
    ASSERT_NE(reread, nullptr);
    ASSERT_TRUE(reread->GetSelectionRules(rule, maximum));
    EXPECT_EQ(rule, 3);
    EXPECT_EQ(maximum, 5);
    EXPECT_EQ(reread->GetOutlineColor(), Native(9, 8, 7));
    EXPECT_EQ(KindText(reread), text) << "written, read and written again";
}

// A grid created directly through its class id has no script parameters, so no cell, column, row
// or font items may appear. The settings read from the grid itself are still written, with -1 as a
// signed number.
TEST_F(VXLegacyControlGridTest, AGridWithoutAScriptWritesNoRecords) {
    cKJAutoRefCount<cIVXWinGrid> grid;
    ASSERT_TRUE(VXCOM()->GetClassObject(cVXWinGrid::kCLSID, cIVXWinGrid::kIID, grid.AsPPVoidParam()));
    grid->SetDefaultTextAlignment(-1);
    const std::string text = KindText(grid);
    EXPECT_EQ(text.rfind("fontcolor=", 0), 0u) << text;
    EXPECT_TRUE(Has(text, " textalign=-1 ")) << text;
    EXPECT_TRUE(Has(text, " fdefault=yes fall=yes ")) << text;
    EXPECT_FALSE(Has(text, "wingrid")) << text;
    // "fontcolor=" does not contain "font=", so this catches a font item alone.
    EXPECT_FALSE(Has(text, "font=")) << text;
}

TEST_F(VXLegacyControlGridTest, TagsBuiltWrittenAndReadAgainWriteTheSameText) {
    const std::string tags[] = {
        "<LEGACY clsid=VXWinGrid area=(0,0,120,80) font=17 textwrapping=1 fcolgrid=yes "
        "wingridcell=\"2,1,40000,&quot;a b&quot;\" wingridcell=\"0,0,41000,Hi,main9,255,1,2,3,0x40000000\" "
        "wingridcell=\"1,1,2000,0000000a,0000000c\" wingridcol=\"0,3,30\" wingridrow=\"1,2,25\">",
        "<LEGACY clsid=VXWinGrid area=(0,0,50,50) font=NamedFont enablehdr=3 fall=no fedit=yes>",
        "<LEGACY clsid=VXWinGrid area=(4,4,40,40) wingridcell=\"-5,-6,40000,x &amp; y\">",
    };
    for (const std::string& tag : tags) {
        SCOPED_TRACE(tag);
        const std::string first = WrittenOf(tag);
        ASSERT_FALSE(first.empty());
        // The first writing puts the tag into the writer's form, which may differ from what was
        // typed. From then on the text must no longer change.
        const std::string second = WrittenOf(first);
        EXPECT_EQ(second, first);
    }
    // A cell text with a comma is written between double quotes, so that it reads back whole.
    const std::string written =
        WrittenOf("<LEGACY clsid=VXWinGrid wingridcell=\"2,1,40000,&quot;a,b&quot;\">");
    EXPECT_TRUE(Has(written, "wingridcell=\"2,1,00040000,&quot;a,b&quot;\" ")) << written;
}

// Whatever a cell's text or its font's name holds, the written entry reads back to the same text and font:
// commas, double quotes, blanks at either end, an empty text and text beyond ASCII.
TEST_F(VXLegacyControlGridTest, CellTextsAndFontNamesComeBackWholeFromTheirWrittenEntries) {
    // A font whose name has a comma in it, the character that separates the fields of an entry.
    // Written without care, the name would be read back as two fields and shift the format values
    // after it.
    constexpr uint32_t kCommaFontID = 0x12;
    const cKJString commaFont("Sans, bold");
    mFactory->SetFontMapping(kCommaFontID, &commaFont);
    struct Case {
        const char* name;
        const char* text;
        bool formatted;
    };
    // The text beyond ASCII is UTF-8 given as bytes. Its literal is split before the letter e
    // because a hex escape takes in every hex digit that follows, and e is one.
    const Case kCases[] = {
        {"comma", "a,b", false},
        {"commas and blanks inside", "one, two ,three", false},
        {"quoted word", "say \"hi\"", false},
        {"quote before a comma", "a\"b,c", false},
        {"text in quotes", "\"all of it\"", false},
        {"two quotes", "\"\"", false},
        {"blanks at both ends", "  padded\t ", false},
        {"empty", "", false},
        {"beyond ASCII",
         "Gr\xC3\xBC\xC3\x9F"
         "e, \xE6\x97\xA5\xE6\x9C\xAC",
         false},
        {"entities", "x & y <z> 'q'", false},
        {"formatted with a comma", "a,b", true},
        {"formatted, empty", "", true},
        {"formatted with quotes and a comma", "\"a\", b", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The grid starts with the harmless text "x". The text under test is put into the record
        // afterwards, so the first time it goes through the reader is when the written tag is
        // read.
        const char* entry = c.formatted ? "wingridcell=\"3,2,41000,x,main9,255,1,2,3,0x40000000\""
                                        : "wingridcell=\"3,2,40000,x\"";
        auto grid = Grid(entry);
        ASSERT_NE(grid, nullptr);
        {
            // The record as a grid holding such a text keeps it: the text, and the font whose name has a
            // comma.
            cKJAutoRefCount<cIVXVariant> value;
            // The cast gives null if the parameter holds another kind of object. The variant in
            // value keeps the holder alive while the cell is changed, and the block lets it go
            // before the grid is written.
            auto* holder = dynamic_cast<tGridMatrixHolder<WinGridCellData>*>(
                FindUnknownParam(grid->AsIVXWin(), kGridCellsParam, value));
            ASSERT_NE(holder, nullptr);
            // Row 2, column 3: the entry's "3,2" names the column first.
            WinGridCellData* cell = holder->Object()->Find(2, 3);
            ASSERT_NE(cell, nullptr);
            cell->mText.FromChar(c.text);
            if (c.formatted) {
                cell->mFontId = kCommaFontID;
            }
        }
        const std::string written = Written(grid->AsIVXWin());
        // The cell entries of the tag, for the messages.
        const std::string cellEntry = After(written, "wingridcell=");
        RecordingGrid::Calls().clear();
        auto again = As<cIVXWinGrid>(Make(written));
        ASSERT_NE(again, nullptr) << cellEntry;
        cKJAutoRefCount<cIVXUnknown> holder;
        const auto* cells = Cells(again, holder);
        ASSERT_NE(cells, nullptr) << cellEntry;
        const WinGridCellData* cell = cells->Find(2, 3);
        ASSERT_NE(cell, nullptr) << cellEntry;
        EXPECT_EQ(std::string(cell->mText.ToChar()), c.text) << cellEntry;
        // Quotes and commas must be dealt with in the text itself and leave the flags as they
        // were.
        EXPECT_EQ(cell->mFlags, c.formatted ? 0x41000u : 0x40000u) << cellEntry;
        if (c.formatted) {
            EXPECT_EQ(cell->mFontId, kCommaFontID) << cellEntry;
            EXPECT_EQ(cell->mFormatValues[0], 255u) << cellEntry;
            EXPECT_EQ(cell->mFormatValues[4], 0x40000000u) << cellEntry;
        }
        ASSERT_FALSE(RecordingGrid::Calls().empty()) << cellEntry;
        // The text call comes before the format call, so it is the first one. An empty text is
        // still passed on, which leaves two blanks in a row in the noted line.
        EXPECT_EQ(RecordingGrid::Calls().front(), std::string("text 3,2 ") + c.text + " 1") << cellEntry;
        EXPECT_EQ(Written(again->AsIVXWin()), written) << "written again";
    }
}

} // namespace
