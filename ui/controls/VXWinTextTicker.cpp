/*
 * Keeps the messages of a scrolling text window and the buffer, fonts and texts they use.
 * AddMessage creates a message in mQueue, GetNextMessage moves it to mSpans, and it is deleted
 * when it has scrolled out or the lists are cleared. mCurrentSpan and mTextPosition point into
 * mSpans and into a shown message's text, so code that empties mSpans has to reset both. Clicks
 * are matched against the spans, which move along with the drawn text.
 */
#include "ui/controls/VXWinTextTicker.h"

#include <new>

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer.h"
#include "framework/VXWinMgr.h"
#include "restypes/KJCursorManager.h"
#include "text/KJString.h"
#include "text/KJTextEncoding.h"

// Takes its own references to text and font, given back by the destructor, so a message keeps its
// font alive after SetFont replaces the ticker's. With a null message, mMessage stays
// value-initialised.
TickerMessage::TickerMessage(uint32_t id, cIVXString* text, cIVXFont* font, uint32_t textColor,
                             uint32_t backgroundColor, uint32_t flags, uint32_t reserved1, uint32_t reserved2,
                             const cVXMessage* message, cIVXWinTextTicker::tCallback callback, void* data)
    : mID(id), mFlags(flags), mText(text), mFont(font), mTextColor(textColor),
      mBackgroundColor(backgroundColor), mReserved1(reserved1), mReserved2(reserved2), mCallback(callback),
      mCallbackData(data) {
    if (mText != nullptr) {
        mText->AddRef();
    }
    if (mFont != nullptr) {
        mFont->AddRef();
    }
    if (message != nullptr) {
        mMessage = *message;
    }
}

TickerMessage::~TickerMessage() {
    if (mText != nullptr) {
        mText->Release();
    }
    if (mFont != nullptr) {
        mFont->Release();
    }
}

namespace {

// Writes a new empty buffer carrying one reference.
void new_empty_buffer(cIVXBuffer** out) {
    if (cIVXGraphicSystem* graphics = KJ::GS(); graphics != nullptr && graphics->CreateBuffer(out)) {
        return;
    }
    // Without a graphic system (a host-less program) the buffer is made directly.
    *out = new (std::nothrow) cVXBuffer();
    // The allocation does not throw, so the buffer may be null here; Init then returns false.
    if (*out != nullptr) {
        (*out)->AddRef();
    }
}

} // namespace

cVXWinTextTicker::cVXWinTextTicker() {
    new_empty_buffer(mBuffer.AsPPTypeParam());
    mCurrentSpan = mSpans.end();
}

cVXWinTextTicker::cVXWinTextTicker(cIVXWinMgr* manager, cIVXKeyboard* keyboard) : cVXWin(manager, keyboard) {
    new_empty_buffer(mBuffer.AsPPTypeParam());
    mCurrentSpan = mSpans.end();
}

cVXWinTextTicker::~cVXWinTextTicker() {
    // Shutdown may have run already: the lists are then empty and the font and buffer null, so
    // nothing is released twice.
    cVXWinTextTicker::Shutdown();
}

cIVXUnknown* CreateVXWinTextTicker() {
    return static_cast<cIVXWinTextTicker*>(new (std::nothrow) cVXWinTextTicker());
}

// The cast picks the ticker base, whose address can differ from that of the cVXWin base. A
// successful query adds a reference that the caller must release.
bool cVXWinTextTicker::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXWinTextTicker::kIID) {
        if (out == nullptr) {
            return false;
        }
        *out = static_cast<cIVXWinTextTicker*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

bool cVXWinTextTicker::Init() {
    if (GetFlag(kWinFlagInitialized)) {
        return true;
    }
    mScrollCount = 0;
    mStopwatch.Restart();
    // The height has to be set before the draw area is read, because the buffer takes its size
    // from that area.
    SetH(mFont != nullptr ? mFont->CharHeight(nullptr, 0) : 0);
    const cKJRect& area = GetAreaToDrawTo();
    if (mBuffer == nullptr) {
        return false;
    }
    mBuffer->Shutdown();
    if (!mBuffer->Init(uint32_t(area.Width()), uint32_t(area.Height()),
                       {cVXBufferColorType::kColorTypeAny16, 16})) {
        return false;
    }
    if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
        mBuffer->SetTransparency(factory->DefaultColor(kTransparentColorID));
    }
    fill_buffer(0, cVXWin::GetFillColor());
    mCurrentSpan = mSpans.end();
    if (cIVXWinMgr* manager = GetWindowManager()) {
        if (cIVXCursorManager* cursors = manager->GetCursorManager()) {
            SetCursor(cursors->GetCursor(kCursorID), false);
        }
    }
    mCodePage = GetCurrentFrameworkCodePage();
    return cVXWin::Init();
}

bool cVXWinTextTicker::Shutdown() {
    // ClearQueue still fills the buffer, so it has to run before the buffer is shut down and
    // dropped.
    ClearQueue();
    delete_all(mSpans);
    mCurrentSpan = mSpans.end();
    mTextPosition = nullptr;
    // Borrowed from a message and never referenced on its own, so it is cleared without a Release.
    mCurrentFont = nullptr;
    if (mFont != nullptr) {
        mFont->Release();
        mFont = nullptr;
    }
    if (mBuffer != nullptr) {
        mBuffer->Shutdown();
        mBuffer = nullptr;
    }
    return cVXWin::Shutdown();
}

bool cVXWinTextTicker::SetCaption(const cIVXString& caption) {
    static_cast<void>(caption);
    return true;
}

// Deleting a message releases its text and font. Iterators into the list are invalid afterwards,
// so a caller that passes mSpans must reset mCurrentSpan.
void cVXWinTextTicker::delete_all(std::list<TickerMessage*>& messages) {
    for (TickerMessage* message : messages) {
        delete message;
    }
    messages.clear();
}

// Fills from column left to the right edge over the full height; without a buffer or a lock
// nothing happens.
void cVXWinTextTicker::fill_buffer(int32_t left, uint32_t color) {
    if (mBuffer != nullptr && mBuffer->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill)) {
        mBuffer->Fill(color, left, 0, int32_t(mBuffer->Width()), int32_t(mBuffer->Height()));
        mBuffer->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill);
    }
}

uint32_t cVXWinTextTicker::AddMessage(cIVXString* text, uint32_t textColor, uint32_t backgroundColor,
                                      uint32_t flags, tCallback callback, void* data) {
    if (mFont == nullptr || text == nullptr) {
        return 0;
    }
    // Taken after the checks, so a refused call uses up no id. The counter is raised before it is
    // returned: the first id is 1, which leaves 0 to mean failure.
    const uint32_t id = GetNewMessageID();
    mQueue.push_back(
        new TickerMessage(id, text, mFont, textColor, backgroundColor, flags, 0, 0, nullptr, callback, data));
    return id;
}

uint32_t cVXWinTextTicker::AddMessage(cIVXString* text, uint32_t textColor, uint32_t backgroundColor,
                                      uint32_t flags, const cVXMessage* message) {
    if (mFont == nullptr || text == nullptr) {
        return 0;
    }
    const uint32_t id = GetNewMessageID();
    mQueue.push_back(new TickerMessage(id, text, mFont, textColor, backgroundColor, flags, 0, 0, message,
                                       nullptr, nullptr));
    return id;
}

bool cVXWinTextTicker::RemoveMessage(uint32_t id) {
    for (auto entry = mQueue.begin(); entry != mQueue.end(); ++entry) {
        if ((*entry)->mID == id) {
            delete *entry;
            // The erase invalidates entry, so the loop must be left here without stepping it.
            mQueue.erase(entry);
            return true;
        }
    }
    return false;
}

bool cVXWinTextTicker::ClearQueue() {
    delete_all(mQueue);
    delete_all(mSpans);
    mCurrentSpan = mSpans.end();
    // It pointed into the text of a message that has just been deleted.
    mTextPosition = nullptr;
    fill_buffer(0, cVXWin::GetFillColor());
    return true;
}

bool cVXWinTextTicker::SetFont(cIVXFont* font) {
    // The new font is referenced before the old one is released, so setting the same font again
    // cannot drop its last reference in between. Null leaves the ticker without a font.
    if (font != nullptr) {
        font->AddRef();
    }
    if (mFont != nullptr) {
        mFont->Release();
    }
    mFont = font;
    return true;
}

TickerMessage* cVXWinTextTicker::GetCurrentMessage() const {
    return mCurrentSpan != mSpans.end() ? *mCurrentSpan : nullptr;
}

void cVXWinTextTicker::GetNextMessage() {
    if (!mQueue.empty()) {
        TickerMessage* message = mQueue.front();
        mQueue.pop_front();
        // The message is in neither list at this point; AddMessageInternal takes it over by
        // appending it to mSpans.
        AddMessageInternal(message);
    }
}

// Sets the span to begin kGap pixels right of the window. In a window 200 wide, a text 60 wide
// gets left 220 and right 280.
void cVXWinTextTicker::place(TickerMessage* message, cIVXFont* font) {
    const int32_t width =
        font != nullptr ? font->GetStringWidth(message->mText->Data(), message->mText->Strlen()) : 0;
    message->mSpan.left = GetW() + kGap;
    message->mSpan.right = GetW() + width + kGap;
}

void cVXWinTextTicker::AddMessageInternal(TickerMessage* message) {
    if (message == nullptr) {
        return;
    }
    place(message, mFont != nullptr ? mFont : message->mFont);
    mSpans.push_back(message);
    // Only while no drawing font is set does a new message supply the drawing style here;
    // otherwise advanceMessage switches it.
    if (mCurrentFont == nullptr) {
        mCurrentFont = message->mFont;
        mCurrentFlags = message->mFlags;
        mCurrentTextColor = message->mTextColor;
        mCurrentBackground = message->mBackgroundColor;
    }
}

TickerMessage* cVXWinTextTicker::FindClickedMessage(int32_t x) {
    for (TickerMessage* message : mSpans) {
        // The right edge is exclusive: a span from 220 to 280 holds 220 and 279 but not 280. A
        // click in the gap between messages finds nothing.
        if (message->mSpan.left <= x && x < message->mSpan.right) {
            return message;
        }
    }
    return nullptr;
}

bool cVXWinTextTicker::VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) {
    static_cast<void>(y);
    static_cast<void>(flags);
    TickerMessage* message = FindClickedMessage(x);
    if (message == nullptr) {
        return true;
    }
    // Copied first: the callback may clear the ticker and delete the message.
    const cVXMessage stored = message->mMessage;
    if (message->mCallback != nullptr) {
        message->mCallback(message->mID, message->mCallbackData);
    }
    // Type 0 marks a message with nothing to post.
    if (stored.mType != 0) {
        if (cIVXMessageServer* server = KJ::MS()) {
            server->MessagePost(stored, false);
        }
    }
    return true;
}

bool cVXWinTextTicker::VXOnKeyDown(uint32_t key, uint32_t flags) {
    return SendMsg(GetNotificationTarget(), kWinMsgKeyDown, key, flags, 0);
}

bool cVXWinTextTicker::VXOnKeyUp(uint32_t key, uint32_t flags) {
    return SendMsg(GetNotificationTarget(), kWinMsgKeyUp, key, flags, 0);
}
