/*
 * Holds two cursor backends, SDL's and the null one, to the same rules; the bool parameter chooses
 * between them, true for SDL. SetUp builds the services anew for each case, and Image supplies a
 * small valid picture that the tests register, show and unregister, or spoil on purpose. Where SDL
 * is the backend, the tests also ask SDL itself for the current cursor and its visibility, so the
 * result does not rest on the services' own answers.
 */
#include "host/VXHostCursor.h"

#include <memory>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

using vx::host::ColorCursorImage;
using vx::host::CursorServices;
using vx::host::ThemeCursor;

namespace {

// Each backend behind the same contract. The SDL one needs a display: run under xvfb-run, where a
// missing display fails the test.
class VXHostCursor : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam())
            mCursors = vx::host::CreateSDLCursorServices();
        else
            mCursors = std::make_unique<vx::host::NullCursorServices>();
        // A fatal failure in SetUp makes gtest skip the test body, so the bodies can use mCursors
        // without checking it.
        ASSERT_NE(mCursors, nullptr) << "no display: run the tests under xvfb-run (" << SDL_GetError() << ")";
    }

    // A 4 x 3 image: opaque red, transparent and half-transparent pixels.
    static ColorCursorImage Image(int32_t hotX, int32_t hotY) {
        ColorCursorImage image;
        image.width = 4;
        image.height = 3;
        image.hotSpotX = hotX;
        image.hotSpotY = hotY;
        // Twelve pixels of four bytes make the 48 bytes a 4 x 3 image needs. The alpha runs 255,
        // 127, 0 and repeats; as the width is 4, the pattern moves by one pixel from row to row.
        for (int i = 0; i < 12; ++i) {
            const uint8_t alpha = i % 3 == 0 ? 255 : i % 3 == 1 ? 127 : 0;
            image.rgba.insert(image.rgba.end(), {255, 0, 0, alpha});
        }
        return image;
    }

    std::unique_ptr<CursorServices> mCursors;
};

} // namespace

TEST_P(VXHostCursor, NamedCursorsRegisterOnceAndShow) {
    // Hot spot (3, 2) is the last pixel of the 4 x 3 image, the furthest that must be accepted;
    // the refused cases further down lie one step outside it.
    ASSERT_TRUE(mCursors->RegisterColorCursor("hand", Image(3, 2)));
    EXPECT_TRUE(mCursors->IsColorCursorRegistered("hand"));
    EXPECT_FALSE(mCursors->RegisterColorCursor("hand", Image(0, 0))) << "the first registration stays";
    EXPECT_TRUE(mCursors->ShowColorCursor("hand"));
    if (GetParam()) {
        EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());
    }
    EXPECT_FALSE(mCursors->ShowColorCursor("other"));
    for (ThemeCursor theme : {ThemeCursor::kArrow, ThemeCursor::kIBeam, ThemeCursor::kCross, ThemeCursor::kWatch,
                              ThemeCursor::kOpenHand})
        EXPECT_TRUE(mCursors->ShowThemeCursor(theme));
    // Puts "hand" back in use after the theme cursors, so that unregistering it hits the current
    // cursor, which the last SDL check depends on.
    EXPECT_TRUE(mCursors->ShowColorCursor("hand"));
    mCursors->UnregisterColorCursor("hand");
    EXPECT_FALSE(mCursors->IsColorCursorRegistered("hand"));
    EXPECT_FALSE(mCursors->ShowColorCursor("hand"));
    if (GetParam()) {
        EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor()) << "a freed cursor is not left in use";
    }
}

TEST_P(VXHostCursor, ImagesThatCannotBeCursorsAreRefused) {
    ColorCursorImage cut = Image(0, 0);
    // Leaves 47 bytes where 4 x 3 x 4 asks for 48.
    cut.rgba.pop_back();
    struct Case {
        const char* name;
        ColorCursorImage image;
    };
    const Case cases[] = {{"hot spot right of the image", Image(4, 0)},
                          {"hot spot below the image", Image(0, 3)},
                          {"negative hot spot", Image(-1, 0)},
                          {"pixels missing", cut},
                          {"no pixels", ColorCursorImage{}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(mCursors->RegisterColorCursor(c.name, c.image));
        // A refused image must leave no entry under its name either.
        EXPECT_FALSE(mCursors->IsColorCursorRegistered(c.name));
    }
}

TEST_P(VXHostCursor, VisibilityAndLiveState) {
    mCursors->SetCursorVisible(false);
    if (GetParam()) {
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    }
    mCursors->SetCursorVisible(true);
    if (GetParam()) {
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    }
    mCursors->SetMouseCoupled(true);
    EXPECT_EQ(mCursors->LiveMouseButtons(), 0u);
    EXPECT_FALSE(mCursors->LiveKeyDown(0x00));
    EXPECT_FALSE(mCursors->LiveKeyDown(0xFF)) << "no key has that code";
}

// The suffix from the lambda ends the test name, as in "/SDL", so a gtest filter can pick one
// backend.
INSTANTIATE_TEST_SUITE_P(Backends, VXHostCursor, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "SDL" : "Null"; });
