#include "ui/controls/VXWinFlatRect.h"

#include <algorithm>

#include "draw/VXDrawContext.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"

bool cVXWinFlatRect::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinFlatRect::kIID) {
        *out = static_cast<cIVXWinFlatRect*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

bool cVXWinFlatRect::PassToParent(cIVXWin* window, cVXMessage& message) {
    cIVXWin* parent = window->GetParentWin();
    if (parent == nullptr) {
        return false;
    }
    if (message.mType >= cIVXWin::kWinMsgMouseDownL && message.mType <= cIVXWin::kWinMsgMouseWheel) {
        message.mData1 = uintptr_t(int32_t(message.mData1) + window->GetL());
        message.mData2 = uintptr_t(int32_t(message.mData2) + window->GetT());
    }
    return parent->DoMessage(message);
}

bool cVXWinFlatRect::DoMessage(cVXMessage& message) {
    if (cVXWin::DoMessage(message)) {
        return true;
    }
    return PassToParent(this, message);
}

bool cVXWinFlatRect::VXPaint() {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return true;
    }
    const cKJRect& area = GetAreaToDrawTo();
    if ((mOutlineFlags & kOutlineNoFill) == 0) {
        context->SetColor(GetFillColorARGB());
        context->Fill(area);
    }
    if ((mOutlineFlags & ~kOutlineNoFill) == 0) {
        return true;
    }
    const int32_t left = area.left;
    const int32_t top = area.top;
    const int32_t right = area.right - 1;
    const int32_t bottom = area.bottom - 1;
    struct Edge {
        uint32_t flag;
        uint32_t index;
        int32_t x0, y0, x1, y1;
    };
    const Edge edges[] = {{kOutlineLeft, kEdgeLeft, left, top, left, bottom},
                          {kOutlineTop, kEdgeTop, left, top, right, top},
                          {kOutlineRight, kEdgeRight, right, top, right, bottom},
                          {kOutlineBottom, kEdgeBottom, left, bottom, right, bottom}};
    for (const Edge& edge : edges) {
        if ((mOutlineFlags & edge.flag) != 0) {
            context->SetColor(mOutlineColors[edge.index]);
            context->Line(edge.x0, edge.y0, edge.x1, edge.y1);
        }
    }
    return true;
}

bool cVXWinFlatRect::SetFillColor(uint8_t red, uint8_t green, uint8_t blue) {
    return cVXWin::SetFillColor(red, green, blue);
}

bool cVXWinFlatRect::GetFillColor(uint8_t& red, uint8_t& green, uint8_t& blue) {
    return cVXWin::GetFillColor(red, green, blue);
}

bool cVXWinFlatRect::SetFillColor(uint32_t native) {
    return cVXWin::SetFillColor(native);
}

uint32_t cVXWinFlatRect::GetFillColor() {
    return cVXWin::GetFillColor();
}

void cVXWinFlatRect::SetOutlineColor(uint32_t index, uint8_t red, uint8_t green, uint8_t blue) {
    if (index < 4) {
        mOutlineColors[index] = 0xFF000000u | (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
    }
}

void cVXWinFlatRect::GetOutlineColor(uint32_t index, uint8_t& red, uint8_t& green, uint8_t& blue) {
    if (index < 4) {
        const cKJColor color(mOutlineColors[index]);
        red = color.Red();
        green = color.Green();
        blue = color.Blue();
    }
}

void cVXWinFlatRect::SetOutlineColor(uint8_t red, uint8_t green, uint8_t blue) {
    for (uint32_t index = 0; index < 4; ++index) {
        SetOutlineColor(index, red, green, blue);
    }
}

void cVXWinFlatRect::SetOutlineFlags(int32_t flags) {
    mOutlineFlags = uint8_t(flags);
    const bool raised = (mOutlineFlags & kOutlineRaised) != 0;
    if (!raised && (mOutlineFlags & kOutlineSunken) == 0) {
        return;
    }
    uint8_t dark[3] = {0, 0, 0};
    uint8_t light[3] = {255, 255, 255};
    if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
        factory->DefaultColor(0xA8963FAD, dark[0], dark[1], dark[2]);
        factory->DefaultColor(0x08963FAF, light[0], light[1], light[2]);
    }
    const uint8_t* first = raised ? light : dark;
    const uint8_t* second = raised ? dark : light;
    SetOutlineColor(kEdgeLeft, first[0], first[1], first[2]);
    SetOutlineColor(kEdgeTop, first[0], first[1], first[2]);
    SetOutlineColor(kEdgeRight, second[0], second[1], second[2]);
    SetOutlineColor(kEdgeBottom, second[0], second[1], second[2]);
    mOutlineFlags |= kOutlineLeft | kOutlineTop | kOutlineRight | kOutlineBottom;
}

void cVXWinFlatRect::SetOutlineColor(uint32_t native) {
    uint8_t red = 0, green = 0, blue = 0;
    if (cIVXGraphicSystem* graphics = KJ::GS()) {
        graphics->ConvertNativeValueToRGB(native, red, green, blue);
    }
    SetOutlineColor(red, green, blue);
}

bool cVXWinFlatRect::SetOutlineColors(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    cIVXGraphicSystem* graphics = KJ::GS();
    if (graphics == nullptr) {
        return false;
    }
    const uint32_t natives[4] = {left, top, right, bottom};
    for (uint32_t index = 0; index < 4; ++index) {
        uint8_t red = 0, green = 0, blue = 0;
        graphics->ConvertNativeValueToRGB(natives[index], red, green, blue);
        SetOutlineColor(index, red, green, blue);
    }
    return true;
}

bool cVXWinFlatRect::GetOutlineColors(uint32_t& left, uint32_t& top, uint32_t& right, uint32_t& bottom) {
    cIVXGraphicSystem* graphics = KJ::GS();
    if (graphics == nullptr) {
        return false;
    }
    uint32_t* outs[4] = {&left, &top, &right, &bottom};
    for (uint32_t index = 0; index < 4; ++index) {
        const cKJColor color(mOutlineColors[index]);
        *outs[index] = graphics->ConvertRGBValueToNative(color.Red(), color.Green(), color.Blue());
    }
    return true;
}

bool cVXWinFlatRect::AutoSize(const cKJRect& owner) {
    if (mSizeMode == 0) {
        return true;
    }
    cKJRect area = GetArea();
    switch (mSizeMode) {
    case 1:
    case 2:
    case 6:
        break;
    case 3:
        area.right = owner.right;
        break;
    case 4:
        area.bottom = owner.bottom;
        break;
    case 5:
        area.left = owner.left;
        area.right = owner.right;
        break;
    default:
        return false;
    }
    area.bottom = std::max(area.bottom, area.top);
    area.right = std::max(area.right, area.left);
    SetArea(area);
    return true;
}

cIVXUnknown* VXCOM_CreatecVXWinFlatRect() {
    return static_cast<cIVXWin*>(new cVXWinFlatRect());
}
