#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "draw/KJPoint.h"
#include "draw/KJRect.h"
#include "framework/VXUnknown.h"
#include "ui/core/VXWin.h"

// The outline window's interface: a frame drawn over the parent, either the window's own rectangle or a
// polygon in window coordinates, flat or 3D, optionally filled with the window's fill colour.
class cIVXWinOutline : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xE303E5AE;

    // Polygon edges are drawn (in the dark colour unless a 3D flag is set).
    static constexpr uint32_t kOutlineFlagFlat = 0x01;
    // 3D look, top and left dark; wins over raised.
    static constexpr uint32_t kOutlineFlagSunken = 0x02;
    // 3D look, top and left light.
    static constexpr uint32_t kOutlineFlagRaised = 0x04;
    // Set by SetShapePoly.
    static constexpr uint32_t kOutlineFlagPoly = 0x10;
    // The inside is filled with the fill colour.
    static constexpr uint32_t kOutlineFlagFill = 0x20;

    // Colour indices of SetColor and GetColor; other indices do nothing.
    enum tColorIndex : int32_t { kColorFill = 0, kColorDark = 1, kColorLight = 2 };

    // Replaces the whole flag word.
    virtual void SetFlags(uint32_t flags) = 0;
    virtual uint32_t GetFlags() = 0;
    virtual void SetColor(int32_t index, uint8_t red, uint8_t green, uint8_t blue) = 0;
    virtual void GetColor(int32_t index, uint8_t& red, uint8_t& green, uint8_t& blue) = 0;
    virtual uint32_t GetFillColor() = 0;
    virtual bool SetFillColor(uint32_t native) = 0;
    // Native colours of the graphic system's screen format.
    virtual void SetDarkOutlineColor(uint32_t native) = 0;
    virtual uint32_t GetDarkOutlineColor() = 0;
    virtual uint32_t GetLightOutlineColor() = 0;
    virtual void SetLightOutlineColor(uint32_t native) = 0;
    // Copies the polygon, stored from its top vertex (the leftmost of the topmost ones), records its bounds,
    // optionally sizes the window to them and rebuilds the fill rows. False, with nothing changed, for a
    // negative count or for null points with a positive count.
    virtual bool SetShapePoly(int32_t count, const cKJPoint* points, bool resize, bool exact) = 0;
    // Width and height become the bounds' max x and max y (never below 0); not exact keeps a larger side.
    virtual void ResizeToFitVertexBounds(bool exact) = 0;
    virtual void GetVertexBounds(cKJRect& bounds) const = 0;
    // The polygon's vertex count, or 4 for the rectangle.
    virtual int32_t GetPolyCount() const = 0;
    // Writes GetPolyCount points: the stored polygon, or the corners of the area to draw to counter-clockwise
    // from the top left. True.
    virtual bool GetShapePoly(cKJPoint* out) const = 0;
    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIVXWinOutline() = default;
};

// The outline window. It takes no input: every message goes on to the parent, mouse positions moved into
// the parent's coordinates, so it may lie over other windows. Fill rows (the sorted edge crossings of each
// pixel row) are rebuilt when the polygon or the size changes. Main thread only.
class cVXWinOutline : public cIVXWinOutline, public cVXWin {
public:
    static constexpr uint32_t kCLSID = 0x4303E5B6;
    static constexpr uint32_t kDarkColorID = 0xA8963FAD;
    static constexpr uint32_t kLightColorID = 0x08963FAF;
    static constexpr uint32_t kFillColorID = 0x68963F6F;

    cVXWinOutline();
    cVXWinOutline(cIVXWinMgr* manager, cIVXKeyboard* keyboard);
    ~cVXWinOutline() override;

    // A new outline window for the class table, as its window.
    static cIVXUnknown* CreateNewObject();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    // False without a parent; otherwise the parent's answer.
    bool DoMessage(cVXMessage& message) override;
    bool VXPaint() override;
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    using cVXWin::SetArea;

    void SetFlags(uint32_t flags) override { mFlags = flags; }
    uint32_t GetFlags() override { return mFlags; }
    void SetColor(int32_t index, uint8_t red, uint8_t green, uint8_t blue) override;
    void GetColor(int32_t index, uint8_t& red, uint8_t& green, uint8_t& blue) override;
    uint32_t GetFillColor() override { return cVXWin::GetFillColor(); }
    bool SetFillColor(uint32_t native) override { return cVXWin::SetFillColor(native); }
    using cVXWin::GetFillColor;
    using cVXWin::SetFillColor;
    void SetDarkOutlineColor(uint32_t native) override;
    uint32_t GetDarkOutlineColor() override;
    uint32_t GetLightOutlineColor() override;
    void SetLightOutlineColor(uint32_t native) override;
    bool SetShapePoly(int32_t count, const cKJPoint* points, bool resize, bool exact) override;
    void ResizeToFitVertexBounds(bool exact) override;
    void GetVertexBounds(cKJRect& bounds) const override { bounds = mBounds; }
    int32_t GetPolyCount() const override;
    bool GetShapePoly(cKJPoint* out) const override;
    cIVXWin* AsIVXWin() override { return this; }

    // Fills the row table when it is not built and the area to draw to has height.
    void BuildScanlines();
    void FreeScanlines();
    bool ScanlinesBuilt() const { return mScanlinesBuilt; }
    // The rows of the table (0 when it is not built) and the crossings of one row, ascending.
    int32_t ScanlineRowCount() const { return mScanlinesBuilt ? int32_t(mRowStarts.size()) - 1 : 0; }
    std::vector<int32_t> RowCrossings(int32_t row) const;

private:
    void init_defaults();
    void set_outline_native(int32_t index, uint32_t native);
    uint32_t outline_native(uint32_t packed);
    void paint_rectangle(cIVXDrawContext* context, const cKJRect& area);
    void paint_polygon(cIVXDrawContext* context, const cKJRect& area);
    // Calls emit (row, x) for every crossing the edge from vertex k adds within rows 0 to height - 1.
    template <typename Emit> void edge_crossings(int32_t k, int32_t height, Emit&& emit) const;

    uint32_t mFlags = kOutlineFlagFlat;
    // 0xFFRRGGBB.
    uint32_t mDarkColor = 0xFF000000;
    uint32_t mLightColor = 0xFFFFFFFF;
    int32_t mVertexCount = 0;
    std::unique_ptr<cKJPoint[]> mVertices;
    bool mScanlinesBuilt = false;
    cKJRect mBounds{0, 0, 0, 0};
    // The row table: the crossings of every row, row after row, and where each row starts (one more entry
    // than rows). Kept allocated between builds.
    std::vector<int32_t> mCrossings;
    std::vector<uint32_t> mRowStarts;
    std::vector<uint32_t> mRowFill;
    std::vector<float> mSpanPoints;
};
