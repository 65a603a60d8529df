#pragma once

#include <cstdint>

#include "draw/KJRect.h"

class cIVXWin;

namespace nQVSampleGame::nUIScripts {

class cUIScriptBuilder;

// The window kinds the screens' scripts are made of, each made through the builder with its id and area
// (parent coordinates; a null parent is the script's top level) and returned borrowed from the builder
// (null when the kind cannot be made, which fails the build). Colours and captions are the package's own.

// A flat rectangle of one colour.
cIVXWin* Panel(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area, uint32_t rgb);
// A plain window that draws nothing: a container whose children a screen adds or looks up.
cIVXWin* Area(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area);
// A centred, wrapped static text on a clear background.
cIVXWin* Text(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area,
              const char* caption);
// A flat button with its caption in "main9"; a toggle stays down while it is on.
cIVXWin* Button(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area,
                const char* caption, bool toggle = false);
// A one-line outlined text editor holding `text`, with extra style flags on top of the class's own.
cIVXWin* Edit(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area, const char* text,
              uint32_t extraStyle = 0);
// A horizontal image scroll bar running from `minimum` to `maximum`, 18 high (its least height) from the
// area's top.
cIVXWin* Slider(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area, int32_t minimum,
                int32_t maximum);
// A bitmap window without a picture of its own.
cIVXWin* Picture(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, const cKJRect& area);
// A bitmap window showing the package's picture `picture` (QVSampleUIScreenScripts.h) at its size, from
// (left, top); null when the table has no such picture.
cIVXWin* Picture(cUIScriptBuilder& builder, cIVXWin* parent, uint32_t id, int32_t left, int32_t top,
                 uint32_t picture);
// A framed window with its caption, as the dialogs' top windows are.
cIVXWin* Framed(cUIScriptBuilder& builder, uint32_t id, const cKJRect& area, const char* caption);

} // namespace nQVSampleGame::nUIScripts
