/*
 * Draws small pictures pixel by pixel in memory and returns each as the bytes of a complete BMP
 * file. Every picture starts as a canvas with its origin at the top left, is filled with a
 * background, gets its shapes drawn over that in order, and is serialised last. Later shapes
 * overwrite earlier ones without blending, so the order of the drawing calls decides what shows.
 * The two button functions supply just their icon, as a callback that a shared routine runs for
 * each button state. No state outlives a call, and the constants shared with the rest of the
 * program come from the header.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/core/tools/QVSampleScreenData.h"

namespace nQVSampleGame::nUIData {
namespace {

// Held red first; Bitmap swaps the channels when it writes them.
struct tColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

constexpr tColour kDarkBlue{26, 32, 107};
constexpr tColour kBlue{124, 144, 255};
constexpr tColour kLightBlue{168, 180, 255};
constexpr tColour kPale{232, 236, 246};
constexpr tColour kWhite{255, 255, 255};
constexpr tColour kGrey{160, 160, 160};
constexpr tColour kDarkGrey{96, 96, 96};
constexpr double kPi = 3.14159265358979323846;

// A picture drawn in whole pixels, written as a bottom-up 24-bit BMP.
class cCanvas {
public:
    // The pixels start out black (all zero), so each drawing function covers the whole canvas
    // before it adds shapes.
    cCanvas(uint32_t width, uint32_t height)
        : mWidth(width), mHeight(height), mPixels(size_t(width) * height) {}

    // Drops pixels outside the canvas, so shapes may overlap its edges. The sign is tested before
    // the casts, since a negative coordinate would turn into a huge unsigned one.
    void Put(int32_t x, int32_t y, tColour colour) {
        if (x >= 0 && y >= 0 && uint32_t(x) < mWidth && uint32_t(y) < mHeight) {
            mPixels[size_t(y) * mWidth + uint32_t(x)] = colour;
        }
    }
    // The right and bottom edges are exclusive; a rectangle whose right is not beyond its left
    // draws nothing.
    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, tColour colour) {
        for (int32_t y = top; y < bottom; ++y) {
            for (int32_t x = left; x < right; ++x) {
                Put(x, y, colour);
            }
        }
    }
    // The pixels whose centres lie within `outer` of the centre and outside `inner`.
    void Ring(double centreX, double centreY, double inner, double outer, tColour colour) {
        // The casts cut towards zero, so the box is widened by a pixel on each side to miss none;
        // the distance test then discards the surplus.
        for (int32_t y = int32_t(centreY - outer) - 1; y <= int32_t(centreY + outer) + 1; ++y) {
            for (int32_t x = int32_t(centreX - outer) - 1; x <= int32_t(centreX + outer) + 1; ++x) {
                const double distance = std::hypot(x + 0.5 - centreX, y + 0.5 - centreY);
                if (distance <= outer && distance >= inner) {
                    Put(x, y, colour);
                }
            }
        }
    }
    void Disc(double centreX, double centreY, double radius, tColour colour) {
        // A distance is never negative, so an inner radius of -1 leaves no hole.
        Ring(centreX, centreY, -1.0, radius, colour);
    }
    // A vertical blend from `top` to `bottom` inside a border of `border`.
    void FramedGradient(tColour top, tColour bottom, tColour border) {
        for (uint32_t y = 0; y < mHeight; ++y) {
            // Dividing by the height less one gives the last row exactly the bottom colour; a
            // single row takes the top colour instead of dividing by zero.
            const double t = mHeight > 1 ? double(y) / double(mHeight - 1) : 0.0;
            const tColour row{Blend(top.red, bottom.red, t), Blend(top.green, bottom.green, t),
                              Blend(top.blue, bottom.blue, t)};
            Rectangle(0, int32_t(y), int32_t(mWidth), int32_t(y) + 1, row);
        }
        // Two nested outlines make a border two pixels thick, drawn over the gradient's edge.
        Outline(0, 0, int32_t(mWidth), int32_t(mHeight), border);
        Outline(1, 1, int32_t(mWidth) - 1, int32_t(mHeight) - 1, border);
    }
    void Outline(int32_t left, int32_t top, int32_t right, int32_t bottom, tColour colour) {
        Rectangle(left, top, right, top + 1, colour);
        Rectangle(left, bottom - 1, right, bottom, colour);
        Rectangle(left, top, left + 1, bottom, colour);
        Rectangle(right - 1, top, right, bottom, colour);
    }

    std::vector<uint8_t> Bitmap() const {
        // BMP rows are padded to a multiple of four bytes: a width of 210 needs 630 bytes and
        // takes 632.
        const uint32_t rowSize = (mWidth * 3 + 3) & ~3u;
        const uint32_t pixelSize = rowSize * mHeight;
        std::vector<uint8_t> bytes = {'B', 'M'};
        const auto put16 = [&bytes](uint32_t value) {
            bytes.push_back(uint8_t(value));
            bytes.push_back(uint8_t(value >> 8));
        };
        const auto put32 = [&put16](uint32_t value) {
            put16(value & 0xFFFF);
            put16(value >> 16);
        };
        // The pixel data follows a 14-byte file header and a 40-byte info header, hence the offset
        // 54. All fields are little-endian.
        put32(54 + pixelSize);
        put32(0);
        put32(54);
        put32(40);
        put32(mWidth);
        // A positive height declares the rows bottom-up, which the loop below must match.
        put32(mHeight);
        put16(1);
        put16(24);
        put32(0);
        put32(pixelSize);
        put32(2835);
        put32(2835);
        put32(0);
        put32(0);
        for (uint32_t row = 0; row < mHeight; ++row) {
            const uint32_t y = mHeight - 1 - row;
            for (uint32_t x = 0; x < mWidth; ++x) {
                const tColour& colour = mPixels[size_t(y) * mWidth + x];
                bytes.insert(bytes.end(), {colour.blue, colour.green, colour.red});
            }
            bytes.resize(bytes.size() + rowSize - mWidth * 3, 0);
        }
        return bytes;
    }

    // Computed in doubles so that a channel can fall as well as rise. With t from 0 to 1 the
    // result stays between the two ends and fits a byte.
    static uint8_t Blend(uint8_t from, uint8_t to, double t) {
        return uint8_t(std::lround(from + (double(to) - double(from)) * t));
    }

private:
    uint32_t mWidth;
    uint32_t mHeight;
    std::vector<tColour> mPixels;
};

// Twelve dots on a circle; the brightest follows the frame round once in 31 frames, the others fading
// behind it.
std::vector<uint8_t> BusyFrame(uint32_t frame) {
    cCanvas canvas(kBusyAnimationSize, kBusyAnimationSize);
    canvas.Rectangle(0, 0, int32_t(kBusyAnimationSize), int32_t(kBusyAnimationSize), kPale);
    const double centre = kBusyAnimationSize / 2.0;
    // Frame 31 would equal frame 0, so the loop closes without a repeated frame.
    const double head = 2.0 * kPi * double(frame) / double(kBusyAnimationFrames);
    constexpr int kDots = 12;
    for (int dot = 0; dot < kDots; ++dot) {
        const double angle = 2.0 * kPi * dot / kDots;
        // The share of a turn by which the dot trails the head; the added two turns keep the
        // argument of fmod positive. In frame 0, dot 3 lies a quarter turn ahead, so it trails by
        // 0.75 and gets a quarter of the dark blue.
        double behind = std::fmod(head - angle + 4.0 * kPi, 2.0 * kPi) / (2.0 * kPi);
        const double t = 1.0 - behind;
        const tColour colour{cCanvas::Blend(kPale.red, kDarkBlue.red, t),
                             cCanvas::Blend(kPale.green, kDarkBlue.green, t),
                             cCanvas::Blend(kPale.blue, kDarkBlue.blue, t)};
        // With y growing downwards, dot 0 sits at the top and the others follow clockwise.
        canvas.Disc(centre + 11.0 * std::sin(angle), centre - 11.0 * std::cos(angle), 2.6, colour);
    }
    return canvas.Bitmap();
}

std::vector<uint8_t> Frame(uint32_t width, uint32_t height) {
    cCanvas canvas(width, height);
    canvas.FramedGradient(kWhite, kLightBlue, kDarkBlue);
    return canvas.Bitmap();
}

struct tButtonState {
    tColour face;
    tColour border;
    tColour icon;
    // Pixels by which the icon moves both right and down, so that the pressed button seems to
    // sink.
    int32_t shift;
};
// Normal, highlighted, pressed, disabled.
constexpr tButtonState kButtonStates[] = {
    {kBlue, kDarkBlue, kWhite, 0},
    {kLightBlue, kDarkBlue, kWhite, 0},
    {kDarkBlue, kDarkBlue, kLightBlue, 1},
    {kGrey, kDarkGrey, kPale, 0},
};

// Calls drawIcon once per state with the icon's centre and that state's colours. Clipping works on
// the whole strip, not on one button, so an icon must keep within its own 88 pixels or it spills
// into the neighbouring state.
template <typename DrawIcon> std::vector<uint8_t> ButtonPicture(DrawIcon drawIcon) {
    cCanvas canvas(kButtonStateWidth * 4, kButtonStateHeight);
    for (uint32_t state = 0; state < 4; ++state) {
        const tButtonState& look = kButtonStates[state];
        const int32_t left = int32_t(state * kButtonStateWidth);
        canvas.Rectangle(left, 0, left + int32_t(kButtonStateWidth), int32_t(kButtonStateHeight), look.face);
        canvas.Outline(left, 0, left + int32_t(kButtonStateWidth), int32_t(kButtonStateHeight), look.border);
        // The icon at the left, clear of a caption the script may centre on the button.
        drawIcon(canvas, left + 18.0 + look.shift, int32_t(kButtonStateHeight) / 2.0 + look.shift, look);
    }
    return canvas.Bitmap();
}

} // namespace

std::vector<tScreenPicture> ScreenPictures() {
    std::vector<tScreenPicture> pictures;
    pictures.push_back({kTallFrameImage, Frame(kTallFrameWidth, kTallFrameHeight)});
    pictures.push_back({kSquareFrameImage, Frame(kSquareFrameSize, kSquareFrameSize)});
    for (uint32_t frame = 0; frame < kBusyAnimationFrames; ++frame) {
        // The instance is the first image's plus the frame number, so the frames take consecutive
        // instances.
        pictures.push_back({kBusyAnimationFirstImage + frame, BusyFrame(frame)});
    }
    return pictures;
}

// A cloud: three discs on a flat base.
std::vector<uint8_t> DotMacButtonPicture() {
    return ButtonPicture([](cCanvas& canvas, double x, double y, const tButtonState& look) {
        canvas.Disc(x - 9.0, y + 2.0, 6.0, look.icon);
        canvas.Disc(x, y - 3.0, 8.0, look.icon);
        canvas.Disc(x + 9.0, y + 2.0, 6.0, look.icon);
        // The outer discs, centred at y + 2 with radius 6, end at y + 8; the rectangle stops there
        // too and fills the gap between them.
        canvas.Rectangle(int32_t(x - 9.0), int32_t(y + 2.0), int32_t(x + 9.0), int32_t(y + 8.0), look.icon);
    });
}

// A globe: a ring with its equator, two parallels and a meridian.
std::vector<uint8_t> WebSiteButtonPicture() {
    return ButtonPicture([](cCanvas& canvas, double x, double y, const tButtonState& look) {
        canvas.Ring(x, y, 8.0, 10.0, look.icon);
        // Two pixels thick around the centre; its ends at 9 from the centre meet the ring, which
        // spans 8 to 10.
        canvas.Rectangle(int32_t(x - 9.0), int32_t(y) - 1, int32_t(x + 9.0), int32_t(y) + 1, look.icon);
        canvas.Rectangle(int32_t(x) - 1, int32_t(y - 9.0), int32_t(x) + 1, int32_t(y + 9.0), look.icon);
        for (const double parallel : {-5.0, 5.0}) {
            // Shorter than the equator because the ring is narrower at this height: 7 to each side
            // still ends inside its band.
            canvas.Rectangle(int32_t(x - 7.0), int32_t(y + parallel), int32_t(x + 7.0),
                             int32_t(y + parallel) + 1, look.icon);
        }
    });
}

} // namespace nQVSampleGame::nUIData
