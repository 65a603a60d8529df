/*
 * Advances and draws the ticker, driven by painting alone. Each paint makes at most one step,
 * copies the buffer to the window and asks for the next paint. A step moves the buffer's pixels
 * left, shifts the spans by the same amount and redraws the character now entering at the right
 * edge. mScrollCount is the distance from that edge back to the character's left side, so it is
 * drawn at W - mScrollCount; negative values are the gap still to pass.
 */
#include <iterator>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "text/KJTextEncoding.h"
#include "ui/controls/VXWinTextTicker.h"

namespace {

constexpr uint32_t kLockFill = cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill;
constexpr uint32_t kLockLine = cIVXBuffer::kLockWrite | cIVXBuffer::kLockLine;
constexpr uint32_t kLockBlt = cIVXBuffer::kLockWrite | cIVXBuffer::kLockBlt;

} // namespace

bool cVXWinTextTicker::VXPaint() {
    // The comparison is strict: at a frequency of 50, a step needs at least 51 whole milliseconds.
    // A late paint still makes one step and does not catch up.
    if (mStopwatch.GetElapsedTime() > mFrequency) {
        DoDraw();
        mStopwatch.Restart();
    }
    cIVXDrawContext* context = GetDrawContext();
    if (context != nullptr && mBuffer != nullptr) {
        const cKJRect& area = GetAreaToDrawTo();
        const cKJRect source{0, 0, int32_t(mBuffer->Width()), int32_t(mBuffer->Height())};
        context->Blt(mBuffer, source,
                     {area.left, area.top, area.left + source.right, area.top + source.bottom});
    }
    InvalidateSelf();
    return true;
}

void cVXWinTextTicker::DoDraw() {
    if (mBuffer == nullptr) {
        return;
    }
    const int32_t W = int32_t(mBuffer->Width());
    const int32_t H = int32_t(mBuffer->Height());
    const int32_t speed = int32_t(mSpeed);
    if (mBuffer->Lock(kLockBlt)) {
        // The scroll is a plain move: a colour-keyed copy would leave the old pixels wherever the
        // source is transparent.
        uint32_t key = 0;
        const bool keyed = mBuffer->GetTransparentColor(key);
        mBuffer->RemoveTransparency();
        // With W 200 and speed 2, columns 2 to 199 move to 0 to 197; the fill below then clears
        // 198 and 199.
        mBuffer->Blt(mBuffer, {speed, 0, W, H}, {0, 0, W - speed, H});
        if (keyed) {
            mBuffer->SetTransparency(key);
        }
        mBuffer->Unlock(kLockBlt);
    }
    fill_buffer(W - speed, cVXWin::GetFillColor());
    mScrollCount += speed;
    shiftSpans();
    if (mSpans.empty()) {
        advanceMessage();
    }
    TickerMessage* current = GetCurrentMessage();
    // Past its last character the message is finished. The next one is set up here, and its
    // drawing starts in a later step.
    if (current == nullptr || mTextPosition == nullptr ||
        mTextPosition >= current->mText->Data() + current->mText->Strlen()) {
        advanceMessage();
        return;
    }
    uint32_t key = 0;
    if (!mBuffer->GetTransparentColor(key) || key != mCurrentBackground) {
        fill_buffer(W - mScrollCount, mCurrentBackground);
    }
    if ((mCurrentFlags & kTickerFlagUnderline) != 0 && mBuffer->Lock(kLockLine)) {
        mBuffer->DrawLine(W - mScrollCount, H - 1, W, H - 1, mCurrentTextColor, 1);
        mBuffer->Unlock(kLockLine);
    }
    if (mScrollCount > 0 && mCurrentFont != nullptr) {
        const uint32_t left = uint32_t(current->mText->Data() + current->mText->Strlen() - mTextPosition);
        // A character may take several bytes in the code page, so drawing and stepping use its
        // whole length.
        const uint32_t length = GetCharLength(mTextPosition, left, mCodePage);
        if (mCurrentFont->LockSurfaceForFontUse(mBuffer)) {
            mCurrentFont->DrawTextLine(mBuffer, W - mScrollCount, 0, mTextPosition, length, mCurrentTextColor,
                                       mCurrentBackground, nullptr, nullptr);
            mCurrentFont->UnlockSurfaceForFontUse(mBuffer);
        }
        cIVXFont* measure = mFont != nullptr ? mFont : mCurrentFont;
        const int32_t advance = measure->GetAdvanceWidth(mTextPosition, length);
        // The surplus carries over to keep the spacing exact. With an advance of 7 and speed 2, a
        // count of 8 leaves 1, and the next character starts one pixel inside the edge.
        if (mScrollCount >= advance) {
            mScrollCount -= advance;
            mTextPosition += length;
        }
    }
}

void cVXWinTextTicker::shiftSpans() {
    const int32_t speed = int32_t(mSpeed);
    bool currentGone = false;
    for (auto entry = mSpans.begin(); entry != mSpans.end();) {
        TickerMessage* message = *entry;
        message->mSpan.left -= speed;
        message->mSpan.right -= speed;
        if (message->mSpan.right >= 0) {
            ++entry;
            continue;
        }
        // Erased before a new current message is chosen, so that the current span never names it.
        if (entry == mCurrentSpan) {
            currentGone = true;
            mCurrentSpan = mSpans.end();
            mTextPosition = nullptr;
        }
        entry = mSpans.erase(entry);
        delete message;
    }
    // Done after the loop, since advanceMessage places a message at the end of mSpans and the loop
    // would shift it too early.
    if (currentGone) {
        advanceMessage();
    }
}

void cVXWinTextTicker::advanceMessage() {
    GetNextMessage();
    if (mSpans.empty()) {
        mTextPosition = nullptr;
        mCurrentSpan = mSpans.end();
        return;
    }
    // The last span is the message just taken from the queue or, when the queue was empty, the
    // last one shown, which then repeats.
    mCurrentSpan = std::prev(mSpans.end());
    TickerMessage* message = *mCurrentSpan;
    mCurrentFont = message->mFont;
    mCurrentFlags = message->mFlags;
    mCurrentTextColor = message->mTextColor;
    mCurrentBackground = message->mBackgroundColor;
    mTextPosition = message->mText->Data();
    place(message, mCurrentFont);
    // Matches the span's left edge at W + 20. At speed 2 the count reaches 0 after ten steps, and
    // the eleventh draws the first pixels.
    mScrollCount = -kGap;
}
