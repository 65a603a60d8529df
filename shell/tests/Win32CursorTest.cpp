/*
 * Drives the Win32 cursor calls from file to host: cursor files made by a script or by icotool are
 * decoded, registered with the host as colour cursors, loaded by id or by path, and then set,
 * hidden and destroyed. The fixture puts in-memory services behind the calls, so that a test can
 * read back what was registered or shown. The cursor cache, the current cursor, the show level and
 * the message queue outlive a single call, which is why they are cleared around each test. One
 * test swaps in SDL's cursors for the same path.
 */
#include "shell/Win32Cursor.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/VXHostCursor.h"
#include "host/VXHostDisplay.h"
#include "shell/KRNHost.h"
#include "shell/KRNShellState.h"
#include "shell/KRNStringFile.h"
#include "shell/Win32CursorFile.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Process.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestData.h"

namespace {

using vx::host::ColorCursorImage;

// Cursor files made by shell/tests/data/make_cursor.py (and icotool) into a resources folder of
// the test's own, with the in-memory host cursor behind the emulation.
class Win32Cursor : public ::testing::Test {
protected:
    // Points the emulation at this test's folder and services first, and then clears what earlier
    // tests left behind. Without the purge, a leftover mouse move would spoil the message counts.
    void SetUp() override {
        mPreviousResources = KRN::ResourcesFolder();
        KRN::SetResourcesFolder(mDir.Path());
        ASSERT_EQ(std::system(("mkdir -p '" + mDir / "Cursors" + "'").c_str()), 0);
        KRN::SetCursorServices(&mCursor);
        KRN::SetDisplayServices(&mDisplay);
        KRN::SetEventSource(&mSource);
        KRN::ResetCursorsForTesting();
        PurgeMSGQueue(nullptr);
    }

    // The reset has to run while mCursor is still installed, because it unregisters the colour
    // cursors from the current host services. The services are then set to null before the
    // fixture's members are destroyed, so no pointer to them stays behind.
    void TearDown() override {
        KRN::ResetCursorsForTesting();
        PurgeMSGQueue(nullptr);
        KRN::SetEventSource(nullptr);
        KRN::SetDisplayServices(nullptr);
        KRN::SetCursorServices(nullptr);
        KRN::SetResourcesFolder(mPreviousResources);
    }

    // Runs the generator; the file lands in the resources folder's "Cursors".
    std::string Make(const std::string& name, const std::string& arguments) {
        const std::string path = mDir / ("Cursors/" + name);
        // The first word of the arguments is the script's command and goes before the path, the
        // rest after it: "cur 8 5 7" becomes cur '<path>' 8 5 7. With a single word such as "ani",
        // find gives npos, so substr takes the whole word and nothing follows the path. The quotes
        // keep paths with spaces in one piece.
        const std::string command = "python3 '" + vx::testing::DataPath("make_cursor.py") + "' " +
                                    arguments.substr(0, arguments.find(' ')) + " '" + path + "'" +
                                    (arguments.find(' ') == std::string::npos ? "" : arguments.substr(arguments.find(' ')));
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // method that returns a string. The path is returned even if the script failed.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return path;
    }

    // A file that cannot be opened gives an empty vector, not an error. The braces stand for the
    // end-of-stream iterator.
    static std::vector<uint8_t> Read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
    }

    static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The entries are key and string pairs in finished XML, with the resource id as the key and a
    // file name in "Cursors" as the string. They are inserted without escaping.
    void WriteOverrides(const std::string& entries) {
        std::ofstream file(mDir / "Win32 Resource Overrides.plist");
        file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                "<plist version=\"1.0\"><dict><key>Cursors</key><dict>"
             << entries << "</dict></dict></plist>\n";
    }

    // The RGBA bytes of pixel (x, y).
    static std::vector<int> Pixel(const ColorCursorImage& image, int x, int y) {
        // Rows run from the top with no padding, four bytes a pixel: in a 32-wide image (2, 0)
        // starts at byte 8 and (0, 31) at 3968. The range is not checked, so callers make sure
        // first that there is an image.
        const uint8_t* p = image.rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(image.width) + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // Null if the name is not registered. The pointer leads into the host's own map, so it must
    // not be used after the cursor is destroyed or the cursors are reset.
    const ColorCursorImage* Registered(const std::string& name) {
        const auto found = mCursor.Registered().find(name);
        return found == mCursor.Registered().end() ? nullptr : &found->second;
    }

    vx::testing::TempDir mDir;
    std::string mPreviousResources;
    vx::host::NullCursorServices mCursor;
    vx::host::NullDisplayServices mDisplay;
    vx::host::NullEventSource mSource;
};

} // namespace

TEST_F(Win32Cursor, FilesBecomeColourCursorsWithTheMaskAlphaAndTheHotSpot) {
    struct Case {
        const char* name;
        std::string arguments;
        int hotX, hotY;
        std::vector<int> first; // pixel (0, 0)
        bool halfTransparentWhite; // pixel (2, 0): white under a set mask
    };
    const std::vector<int> red{255, 0, 0, 255};
    // The numbers after "cur" are the depth and the hot spot. 0 and 31 are the outermost positions
    // in a 32 by 32 image, so "cur 16 0 31" and "cur 24 31 0" cover the limits of the accepted
    // range.
    const Case cases[] = {
        {"one.cur", "cur 1 3 4", 3, 4, {255, 255, 255, 255}, true}, // a single 1-bit image is used
        {"four.cur", "cur 4 2 2", 2, 2, red, true},
        {"eight.cur", "cur 8 5 7", 5, 7, red, true},
        {"sixteen.cur", "cur 16 0 31", 0, 31, {255, 0, 0, 255}, true},
        {"twentyfour.cur", "cur 24 31 0", 31, 0, red, true},
        {"thirtytwo.cur", "cur 32 6 6", 6, 6, red, true},
        {"mixed.cur", "multi", 5, 7, red, true},    // the 4-bit image is passed over
        {"animated.ani", "ani", 5, 7, red, true},   // the first frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Make(c.name, c.arguments);
        FSRef file{path};
        ASSERT_EQ(Win32Res_CreateCursorFromFSRef(c.name, file), 0);
        const ColorCursorImage* image = Registered(c.name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 32);
        EXPECT_EQ(image->height, 32);
        EXPECT_EQ(image->hotSpotX, c.hotX);
        EXPECT_EQ(image->hotSpotY, c.hotY);
        EXPECT_EQ(Pixel(*image, 0, 0), c.first);
        EXPECT_EQ(Pixel(*image, 1, 0), (std::vector<int>{0, 0, 0, 0})) << "set mask over black";
        // In a Win32 cursor white under a set mask bit inverts the screen, which plain RGBA cannot
        // express. Such a pixel comes out half transparent, where black under the mask is fully
        // transparent.
        EXPECT_EQ(Pixel(*image, 2, 0)[3], 127) << "set mask over white";
        EXPECT_EQ(Pixel(*image, 3, 0), (std::vector<int>{0, 0, 0, 255})) << "clear mask over black";
        // Without the flip from bottom-up rows, the opaque pixel of the top left corner would land
        // here and the alpha would be 255.
        EXPECT_EQ(Pixel(*image, 0, 31)[3], 0) << "the bottom rows come first in the file";
    }
}

TEST_F(Win32Cursor, MixedDepthFileRegistersOnlyTheEightBitImage) {
    Make("mixed.cur", "multi");
    KRN::tCursorPixels pixels;
    const std::vector<uint8_t> bytes = Read(mDir / "Cursors/mixed.cur");
    // The decoder is called directly to see which depth it chose; the registration that follows
    // must come to the same single image.
    ASSERT_EQ(KRN::DecodeCursorFile(bytes.data(), bytes.size(), &pixels), 0);
    EXPECT_EQ(pixels.bitCount, 8);
    EXPECT_EQ(pixels.hotSpotX, 5);
    ASSERT_EQ(Win32Res_CreateCursorFromFSRef("mixed", FSRef{mDir / "Cursors/mixed.cur"}), 0);
    EXPECT_EQ(mCursor.Registered().size(), 1u);
}

// Reads a file from a second encoder, so the decoder is not tested only against the layout that
// make_cursor.py writes. The test fails, and is not skipped, where icotool is not installed.
TEST_F(Win32Cursor, CursorMadeByIcotoolIsRead) {
    ASSERT_EQ(std::system("command -v icotool > /dev/null"), 0) << "icotool (icoutils) is needed";
    const std::string png = Make("source.png", "png");
    const std::string cur = mDir / "Cursors/tool.cur";
    ASSERT_EQ(std::system(("icotool -c --cursor -b 8 -X 5 -Y 7 -o '" + cur + "' '" + png + "'").c_str()), 0);
    ASSERT_EQ(Win32Res_CreateCursorFromFSRef("tool", FSRef{cur}), 0);
    const ColorCursorImage* image = Registered("tool");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->hotSpotX, 5);
    EXPECT_EQ(image->hotSpotY, 7);
    EXPECT_EQ(Pixel(*image, 0, 0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(*image, 1, 0)[3], 0);
    EXPECT_EQ(Pixel(*image, 3, 0), (std::vector<int>{0, 0, 0, 255}));
}

TEST_F(Win32Cursor, DamagedFilesAreRefusedAndGiveTheArrow) {
    const std::vector<uint8_t> good = Read(Make("good.cur", "cur 8 5 7"));
    const std::vector<uint8_t> animated = Read(Make("good.ani", "ani"));
    ASSERT_GT(good.size(), 100u);
    // The bytes are taken by value, so each case patches its own copy and the good file stays as
    // it was. The low byte is written first: 0xFFFFFFF0 becomes F0 FF FF FF.
    const auto put32 = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return bytes;
    };
    const auto put16 = [](std::vector<uint8_t> bytes, size_t at, uint16_t value) {
        bytes[at] = static_cast<uint8_t>(value);
        bytes[at + 1] = static_cast<uint8_t>(value >> 8);
        return bytes;
    };
    // The image data start right after the one entry, at 22; its header fields follow.
    constexpr size_t kImage = 22;
    // The offsets below 22 belong to the 6-byte file header and the one 16-byte entry: image count
    // at 4, horizontal hot spot at 10, data size at 14, data offset at 18. From kImage on they are
    // bitmap header fields: header size at +0, width at +4, height at +8, depth at +14,
    // compression at +16, colour count at +32.
    const uint32_t imageSize = static_cast<uint32_t>(good.size() - kImage);
    // In the animated file: RIFF(12), LIST INFO (8 + 4 + 8 + 4 with the pad), anih (8 + 36), LIST fram.
    constexpr size_t kFram = 12 + 24 + 44;
    // The image with room to spare after it, so that only the colour count is wrong.
    std::vector<uint8_t> roomy = good;
    // 257 is one more than eight bits can index. The extra palette entry takes 4 bytes, far less
    // than the 2048 added here, and the entry's size grows along with the file.
    roomy.resize(good.size() + 2048);
    roomy = put32(roomy, 14, imageSize + 2048);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Each case breaks one rule and keeps the rest valid. The huge size catches a 32-bit sum in
    // the bounds check: 0xFFFFFFF0 + 22 wraps round to 6. The stored height covers image and mask,
    // 64 for 32 rows, so 128 asks for twice the rows. A RIFF size leaves out the first 8 bytes, so
    // the whole file size is 8 too large, while kFram - 8 fits the shortened file and only the
    // frames are absent.
    const Case cases[] = {
        {"empty", {}},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 5)},
        {"no images", put16(good, 4, 0)},
        {"entries past the end", put16(good, 4, 200)},
        {"offset past the end", put32(good, 18, static_cast<uint32_t>(good.size() + 1))},
        {"size past the end", put32(good, 14, imageSize + 1)},
        {"huge size", put32(good, 14, 0xFFFFFFF0)},
        {"data cut", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"header size too small", put32(good, kImage, 12)},
        {"header size past the image", put32(good, kImage, imageSize + 4)},
        {"zero width", put32(good, kImage + 4, 0)},
        {"negative width", put32(good, kImage + 4, 0xFFFFFFE0)},
        {"huge width", put32(good, kImage + 4, 100000)},
        {"zero height", put32(good, kImage + 8, 0)},
        {"top-down height", put32(good, kImage + 8, static_cast<uint32_t>(-64))},
        {"height too large for the data", put32(good, kImage + 8, 128)},
        {"unknown depth", put16(good, kImage + 14, 3)},
        {"compressed", put32(good, kImage + 16, 1)},
        {"too many colours", put32(roomy, kImage + 32, 257)},
        {"hot spot outside", put16(good, 10, 32)},
        {"riff size past the end", put32(animated, 4, static_cast<uint32_t>(animated.size()))},
        {"riff of another form", [&] {
             // The form type is the four characters at byte 8, after "RIFF" and the size. memcpy
             // leaves out the literal's terminator, which would overwrite the next chunk's first
             // byte.
             std::vector<uint8_t> bytes = animated;
             std::memcpy(bytes.data() + 8, "WAVE", 4);
             return bytes;
         }()},
        {"chunk past its parent", put32(animated, 16, 0x7FFFFFFF)},
        {"icon past its list", put32(animated, kFram + 16, 0x10000)},
        {"no frames", put32(std::vector<uint8_t>(animated.begin(), animated.begin() + kFram), 4, kFram - 8)},
    };
    // No override list exists in this test, so this is the theme arrow. It is not a registered
    // colour cursor, which is why the host's map can be expected to stay empty below.
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRN::tCursorPixels pixels;
        // A width that no file can give, so any write by the decoder shows.
        pixels.width = -5;
        EXPECT_EQ(KRN::DecodeCursorFile(c.bytes.data(), c.bytes.size(), &pixels), KRN::kCursorFileDamaged);
        EXPECT_EQ(pixels.width, -5) << "nothing is written on failure";
        // The same path is overwritten in each turn, so the load below sees only this case's
        // bytes.
        Write(mDir / "Cursors/bad.cur", c.bytes);
        EXPECT_EQ(LoadCursorFromFileA((mDir / "Cursors/bad.cur").c_str()), arrow);
        EXPECT_TRUE(mCursor.Registered().empty());
    }
}

TEST_F(Win32Cursor, OverrideListLoadsResourceCursorsAndCachesThem) {
    Make("arrow.cur", "cur 8 5 7");
    // 32512 is the id behind IDC_ARROW and 32513 the one behind IDC_IBEAM. The second names a file
    // that is never made, to reach the fallback.
    WriteOverrides("<key>32512</key><string>arrow.cur</string><key>32513</key><string>missing.cur</string>");
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    // The handle is the address of a HCURSOR_Mac record, so the tests can look inside it.
    const HCURSOR_Mac* record = static_cast<const HCURSOR_Mac*>(arrow);
    EXPECT_EQ(record->ThemeCursor(), kNamedColorCursor);
    EXPECT_STREQ(record->Name(), "arrow.cur");
    EXPECT_EQ(record->ResourceId(), 32512);
    ASSERT_NE(Registered("arrow.cur"), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow) << "cached";

    // A listed file that is missing gives the arrow, which is the cached colour arrow.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_IBEAM), arrow);

    char name[16];
    EXPECT_EQ(Win32Res_GetNameForID("Cursors", 32512, name, sizeof name), 0);
    EXPECT_STREQ(name, "arrow.cur");
    // "arrow.cur" needs 10 bytes with its terminator. A buffer that is too small is answered like
    // an unknown id, not with a shortened name.
    EXPECT_EQ(Win32Res_GetNameForID("Cursors", 32512, name, 4), kHostFileNotFound) << "does not fit";
    EXPECT_EQ(Win32Res_GetNameForID("Icons", 32512, name, sizeof name), kHostFileNotFound);
    EXPECT_EQ(Win32Res_GetNameForID(nullptr, 32512, name, sizeof name), kHostParamError);
    EXPECT_EQ(Win32Res_CreateCursor(""), kHostParamError);
    EXPECT_EQ(Win32Res_CreateCursor("missing.cur"), kHostFileNotFound);
    // arrow.cur does exist in "Cursors", but the name must not be used to climb out of that
    // folder.
    EXPECT_EQ(Win32Res_CreateCursor("../arrow.cur"), kHostFileNotFound) << "names stay inside the folder";

    EXPECT_TRUE(DestroyCursor(arrow));
    EXPECT_EQ(Registered("arrow.cur"), nullptr) << "destroying unregisters";
}

TEST_F(Win32Cursor, ThemeCursorsByIdAreCached) {
    struct Case {
        LPCSTR id;
        vx::host::ThemeCursor theme;
    };
    // Two ids may share a theme cursor, as the two wait cursors do, and an id without one of its
    // own, 100 here, gets the arrow.
    const Case cases[] = {{IDC_ARROW, vx::host::ThemeCursor::kArrow},   {IDC_IBEAM, vx::host::ThemeCursor::kIBeam},
                          {IDC_WAIT, vx::host::ThemeCursor::kWatch},    {IDC_APPSTARTING, vx::host::ThemeCursor::kWatch},
                          {IDC_CROSS, vx::host::ThemeCursor::kCross},   {IDC_HAND, vx::host::ThemeCursor::kOpenHand},
                          {MAKEINTRESOURCEA(100), vx::host::ThemeCursor::kArrow}};
    for (const Case& c : cases) {
        HCURSOR cursor = LoadCursorA(nullptr, c.id);
        EXPECT_EQ(static_cast<HCURSOR_Mac*>(cursor)->ThemeCursor(), static_cast<int32_t>(c.theme));
        EXPECT_EQ(LoadCursorA(nullptr, c.id), cursor);
    }
    HCURSOR ibeam = LoadCursorA(nullptr, IDC_IBEAM);
    EXPECT_TRUE(DestroyCursor(ibeam));
    SetLastError(0);
    EXPECT_FALSE(DestroyCursor(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A cursor cannot be built from mask bits: the call answers null.
    EXPECT_EQ(CreateCursor(nullptr, 0, 0, 32, 32, nullptr, nullptr), nullptr);
}

TEST_F(Win32Cursor, ShowCountHidesAndShowsTheCursor) {
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    // Null, because no cursor was current before. Later calls return the cursor they replace.
    EXPECT_EQ(SetCursor_Win32(cross), nullptr);
    EXPECT_EQ(mCursor.LastShown().theme, vx::host::ThemeCursor::kCross);

    // The level starts at 0 and the cursor is visible only from 0 up. Two hides lead to -2, so the
    // one show after them reaches -1 and the cursor stays hidden. Hiding also uncouples the mouse
    // from the cursor.
    EXPECT_EQ(ShowCursor_Win32(FALSE), -1);
    EXPECT_FALSE(mCursor.IsCursorVisible());
    EXPECT_FALSE(mCursor.IsMouseCoupled());
    EXPECT_EQ(ShowCursor_Win32(FALSE), -2);
    EXPECT_EQ(ShowCursor_Win32(TRUE), -1);
    EXPECT_EQ(KRN::mCursorLevel, -1);
    EXPECT_FALSE(mCursor.IsCursorVisible());

    // While hidden, a new cursor becomes current without being shown.
    HCURSOR ibeam = LoadCursorA(nullptr, IDC_IBEAM);
    EXPECT_EQ(SetCursor_Win32(ibeam), cross);
    EXPECT_EQ(mCursor.LastShown().theme, vx::host::ThemeCursor::kCross);

    // Jumps straight to the given level, whatever the number of hides, and returns the level
    // before it.
    EXPECT_EQ(MacForceWin32CursorLevel(0), -1);
    EXPECT_EQ(KRN::mCursorLevel, 0);
    EXPECT_TRUE(mCursor.IsCursorVisible());
    EXPECT_TRUE(mCursor.IsMouseCoupled());
    EXPECT_EQ(mCursor.LastShown().theme, vx::host::ThemeCursor::kIBeam) << "showing shows the current cursor";
    EXPECT_EQ(GetCursor_Win32(), ibeam);

    CURSORINFO info{};
    info.cbSize = sizeof info;
    // GetCursorInfo takes the position from the cursor services, whereas SetCursorPos below moves
    // the mouse of the display services.
    mCursor.SetMousePosition(40, 50);
    ASSERT_TRUE(GetCursorInfo(&info));
    EXPECT_EQ(info.flags, CURSOR_SHOWING);
    EXPECT_EQ(info.hCursor, ibeam);
    EXPECT_EQ(info.ptScreenPos.x, 40);
    EXPECT_EQ(info.ptScreenPos.y, 50);
    EXPECT_FALSE(GetCursorInfo(nullptr));
}

TEST_F(Win32Cursor, WithoutACurrentCursorTheArrowBecomesCurrent) {
    // Asking is enough to make the arrow current: the SetCursor_Win32 call below returns it as the
    // previous cursor. Neither call shows anything on the host.
    HCURSOR current = GetCursor_Win32();
    EXPECT_EQ(current, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_FALSE(mCursor.LastShown().any) << "made current, not shown";
    EXPECT_EQ(SetCursor_Win32(nullptr), current);
    EXPECT_FALSE(mCursor.LastShown().any);
}

TEST_F(Win32Cursor, SetCursorPosWarpsAndQueuesAMouseMove) {
    ASSERT_TRUE(SetCursorPos(300, 200));
    int32_t x = 0;
    int32_t y = 0;
    mDisplay.MousePosition(x, y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    // The y position is in the high word and x in the low one: 200 * 65536 + 300 = 13107500.
    EXPECT_EQ(msg.lParam, (200 << 16) | 300);
    // Two warps without a read in between must leave two messages in the queue.
    ASSERT_TRUE(SetCursorPos(301, 201));
    ASSERT_TRUE(SetCursorPos(302, 202));
    int moves = 0;
    while (PeekMessageA(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE))
        ++moves;
    EXPECT_EQ(moves, 2) << "not coalesced";
}

// The same files through SDL's cursors, on the display of xvfb-run.
TEST_F(Win32Cursor, ColourCursorsReachTheHostsCursors) {
    std::unique_ptr<vx::host::CursorServices> sdl = vx::host::CreateSDLCursorServices();
    ASSERT_NE(sdl, nullptr) << "no display: run the tests under xvfb-run";
    KRN::SetCursorServices(sdl.get());
    Make("arrow.cur", "cur 8 5 7");
    Make("busy.ani", "ani");
    // 32514 is the id behind IDC_WAIT; its file is an animated one, so both formats pass through
    // SDL.
    WriteOverrides("<key>32512</key><string>arrow.cur</string><key>32514</key><string>busy.ani</string>");
    for (LPCSTR id : {IDC_ARROW, IDC_WAIT}) {
        HCURSOR cursor = LoadCursorA(nullptr, id);
        const HCURSOR_Mac* record = static_cast<const HCURSOR_Mac*>(cursor);
        ASSERT_EQ(record->ThemeCursor(), kNamedColorCursor);
        EXPECT_TRUE(sdl->IsColorCursorRegistered(record->Name()));
        SetCursor_Win32(cursor);
        EXPECT_EQ(GetCursor_Win32(), cursor);
    }
    // Both steps must come before sdl goes out of scope. TearDown resets the cursors only after
    // this body has ended, and would otherwise reach a destroyed object.
    KRN::ResetCursorsForTesting();
    EXPECT_FALSE(sdl->IsColorCursorRegistered("arrow.cur"));
    KRN::SetCursorServices(&mCursor);
}

TEST_F(Win32Cursor, LoadCursorFromFileIsNamedAfterTheFileAndNotCached) {
    const std::string path = Make("pointer.cur", "cur 24 2 3");
    // The call also takes a path with backslashes, and the cursor's name is the part after the
    // last separator.
    std::string dosPath = path;
    for (char& c : dosPath) {
        if (c == '/')
            c = '\\';
    }
    HCURSOR cursor = LoadCursorFromFileA(dosPath.c_str());
    const HCURSOR_Mac* record = static_cast<const HCURSOR_Mac*>(cursor);
    ASSERT_EQ(record->ThemeCursor(), kNamedColorCursor);
    EXPECT_STREQ(record->Name(), "pointer.cur");
    EXPECT_EQ(record->ResourceId(), kNoResourceId);
    ASSERT_NE(Registered("pointer.cur"), nullptr);
    EXPECT_EQ(Registered("pointer.cur")->hotSpotX, 2);
    // Loading from a file does not put the cursor in the cache under an id, so the arrow is still
    // a different one.
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), cursor);
    SetCursor_Win32(cursor);
    EXPECT_EQ(mCursor.LastShown().name, "pointer.cur");
    EXPECT_TRUE(DestroyCursor(cursor));
    EXPECT_EQ(Registered("pointer.cur"), nullptr);
    EXPECT_EQ(GetCursor_Win32(), LoadCursorA(nullptr, IDC_ARROW)) << "a destroyed cursor is no longer current";
}
