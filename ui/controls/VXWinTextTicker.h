#pragma once

#include <cstdint>
#include <list>

#include "draw/KJRect.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage.h"
#include "framework/VXUnknown.h"
#include "system/KJTimer.h"
#include "ui/core/VXWin.h"

class cIVXBuffer;
class cIVXFont;
class cIVXString;

// The text ticker's interface: one-line messages queued by the caller scroll from right to left through
// the window one after another, each in its own colours (native values of the ticker's buffer) and
// optionally underlined; a click on one calls its callback and posts its stored message.
class cIVXWinTextTicker : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x032F0B3C;
    // Flag bit of AddMessage: the message is underlined.
    static constexpr uint32_t kTickerFlagUnderline = 0x1;

    using tCallback = void (*)(uint32_t id, void* data);

    // Queue a message; the ticker holds a reference to the text and to its current font. Answer the new
    // message's id, or 0 (nothing added) without a font or with a null text.
    virtual uint32_t AddMessage(cIVXString* text, uint32_t textColor, uint32_t backgroundColor,
                                uint32_t flags, tCallback callback, void* data) = 0;
    // The message (may be null) is copied and posted through the first-generation server when clicked.
    virtual uint32_t AddMessage(cIVXString* text, uint32_t textColor, uint32_t backgroundColor,
                                uint32_t flags, const cVXMessage* message) = 0;
    // Removes a message that is still queued; false for one on screen or an unknown id.
    virtual bool RemoveMessage(uint32_t id) = 0;
    // Deletes every queued and shown message and clears the window at once. True.
    virtual bool ClearQueue() = 0;
    // Messages already added keep the font they were added with. True.
    virtual bool SetFont(cIVXFont* font) = 0;
    // Pixels per step.
    virtual void SetSpeed(uint32_t speed) = 0;
    // Milliseconds between steps; steps happen when the window paints.
    virtual void SetFrequency(uint32_t milliseconds) = 0;
    virtual uint32_t GetSpeed() = 0;
    virtual uint32_t GetFrequency() = 0;
    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIVXWinTextTicker() = default;
};

// One queued or shown message of the ticker. The span is the message's x extent in the window (left and
// right only); 0xFFFE / 0xFFFF until it is placed.
struct TickerMessage {
    TickerMessage(uint32_t id, cIVXString* text, cIVXFont* font, uint32_t textColor, uint32_t backgroundColor,
                  uint32_t flags, uint32_t reserved1, uint32_t reserved2, const cVXMessage* message,
                  cIVXWinTextTicker::tCallback callback, void* data);
    virtual ~TickerMessage();
    TickerMessage(const TickerMessage&) = delete;
    TickerMessage& operator=(const TickerMessage&) = delete;

    uint32_t mID;
    uint32_t mFlags;
    cIVXString* mText;
    cIVXFont* mFont;
    cKJRect mSpan{0xFFFE, 0, 0xFFFF, 0};
    uint32_t mTextColor;
    uint32_t mBackgroundColor;
    uint32_t mReserved1;
    uint32_t mReserved2;
    cVXMessage mMessage{};
    cIVXWinTextTicker::tCallback mCallback;
    void* mCallbackData;
};

// The text ticker window. It scrolls a private buffer of its draw area (colour type 3, 16 bits) a few
// pixels a step, draws each character afresh at its scrolled place until it has fully come in, and copies
// the buffer into the window at every paint. With an empty queue the last message shown starts over 20
// pixels after its end. Steps are timed by a stopwatch when the window paints. Main thread only.
class cVXWinTextTicker : public cIVXWinTextTicker, public cVXWin {
public:
    static constexpr uint32_t kCLSID = 0xE32F0B31;
    static constexpr uint32_t kTransparentColorID = 0x08963F6C;
    static constexpr uint32_t kCursorID = 18;
    // The space before each message's first character.
    static constexpr int32_t kGap = 20;

    cVXWinTextTicker();
    cVXWinTextTicker(cIVXWinMgr* manager, cIVXKeyboard* keyboard);
    ~cVXWinTextTicker() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWin::AddRef(); }
    uint32_t Release() override { return cVXWin::Release(); }
    // The font must be set first: the window's height becomes its character height. False when the buffer
    // cannot be made.
    bool Init() override;
    bool Shutdown() override;
    bool VXPaint() override;
    // The ticker has no caption: does nothing.
    bool SetCaption(const cIVXString& caption) override;

    uint32_t AddMessage(cIVXString* text, uint32_t textColor, uint32_t backgroundColor, uint32_t flags,
                        tCallback callback, void* data) override;
    uint32_t AddMessage(cIVXString* text, uint32_t textColor, uint32_t backgroundColor, uint32_t flags,
                        const cVXMessage* message) override;
    bool RemoveMessage(uint32_t id) override;
    bool ClearQueue() override;
    bool SetFont(cIVXFont* font) override;
    void SetSpeed(uint32_t speed) override { mSpeed = speed; }
    void SetFrequency(uint32_t milliseconds) override { mFrequency = milliseconds; }
    uint32_t GetSpeed() override { return mSpeed; }
    uint32_t GetFrequency() override { return mFrequency; }
    cIVXWin* AsIVXWin() override { return this; }

    // Moves the next queued message onto the screen list.
    virtual void GetNextMessage();
    // Places the message just right of the window and appends it to the screen list; null does nothing.
    virtual void AddMessageInternal(TickerMessage* message);

    // One scroll step of the buffer.
    void DoDraw();
    // The shown message whose span holds x, or null.
    TickerMessage* FindClickedMessage(int32_t x);
    // Borrowed.
    cIVXBuffer* GetTickerBuffer() { return mBuffer; }
    int32_t GetScrollCount() const { return mScrollCount; }
    const std::list<TickerMessage*>& GetSpans() const { return mSpans; }
    const std::list<TickerMessage*>& GetQueue() const { return mQueue; }
    // The shown message being drawn, or null.
    TickerMessage* GetCurrentMessage() const;

protected:
    bool VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnKeyUp(uint32_t key, uint32_t flags) override;

    uint32_t GetNewMessageID() { return ++mIDCounter; }
    void shiftSpans();
    void advanceMessage();

private:
    void fill_buffer(int32_t left, uint32_t color);
    void delete_all(std::list<TickerMessage*>& messages);
    void place(TickerMessage* message, cIVXFont* font);

    cKJTimer mStopwatch{cKJTimer::kMilliseconds};
    int32_t mScrollCount = 0;
    cKJAutoRefCount<cIVXBuffer> mBuffer;
    uint32_t mCurrentFlags = 0;
    int32_t mCodePage = 0;
    std::list<TickerMessage*>::iterator mCurrentSpan;
    const char* mTextPosition = nullptr;
    uint32_t mIDCounter = 0;
    cIVXFont* mFont = nullptr;
    cIVXFont* mCurrentFont = nullptr;
    uint32_t mCurrentTextColor = 0;
    uint32_t mCurrentBackground = 0;
    std::list<TickerMessage*> mSpans;
    std::list<TickerMessage*> mQueue;
    uint32_t mSpeed = 2;
    uint32_t mFrequency = 50;
};

cIVXUnknown* CreateVXWinTextTicker();
