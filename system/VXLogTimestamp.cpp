#include "system/VXLogTimestamp.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace nVXLog {

namespace {

// Texts are made in a roomy buffer and cut to the field's size, so that no value can overflow it.
constexpr size_t kScratchSize = 64;

void CopyText(char* out, const char* text) {
    const size_t length = strnlen(text, cVXLogTimestamp::kTextCapacity - 1);
    memcpy(out, text, length);
    out[length] = '\0';
}

} // namespace

void FormatDuration(int32_t milliseconds, char* out) {
    const int32_t value = milliseconds;
    char scratch[kScratchSize];
    snprintf(scratch, sizeof scratch, "%02d:%02d:%02d:%03d", static_cast<int>(value / 3600000 % 24),
             static_cast<int>(value / 60000 % 60), static_cast<int>(value / 1000 % 60),
             static_cast<int>(value % 1000));
    CopyText(out, scratch);
}

void cVXLogTimestamp::Start(int32_t baseTime, bool useUtc) {
    mStopwatch.Restart();
    mBaseElapsed = static_cast<int32_t>(mStopwatch.GetElapsedTime());
    mBaseTime = baseTime;
    mUseUtc = useUtc;
    mTextsMade = false;
}

int32_t cVXLogTimestamp::GetElapsed() const {
    return static_cast<int32_t>(mStopwatch.GetElapsedTime());
}

const char* cVXLogTimestamp::DateText(int32_t elapsed) {
    MakeTexts(elapsed);
    return mDateText;
}

const char* cVXLogTimestamp::TimeText(int32_t elapsed) {
    MakeTexts(elapsed);
    return mTimeText;
}

const char* cVXLogTimestamp::ElapsedText(int32_t elapsed) {
    MakeTexts(elapsed);
    return mElapsedText;
}

void cVXLogTimestamp::MakeTexts(int32_t elapsed) {
    if (mTextsMade && elapsed == mTextElapsed) {
        return;
    }
    mTextsMade = true;
    mTextElapsed = elapsed;
    const int32_t sinceStart = elapsed - mBaseElapsed;
    const int32_t seconds = sinceStart / 1000;
    const int32_t milliseconds = sinceStart - 1000 * seconds;
    const time_t moment = static_cast<time_t>(mBaseTime) + seconds;
    struct tm broken = {};
    if (mUseUtc) {
        gmtime_r(&moment, &broken);
    } else {
        localtime_r(&moment, &broken);
    }
    mDateText[0] = '\0';
    if (mDateEnabled) {
        strftime(mDateText, sizeof mDateText, "%Y/%m/%d", &broken);
    }
    mTimeText[0] = '\0';
    mElapsedText[0] = '\0';
    if (mTimeEnabled) {
        char clock[kTextCapacity] = {};
        strftime(clock, sizeof clock, "%H:%M:%S:", &broken);
        char scratch[kScratchSize];
        snprintf(scratch, sizeof scratch, "%s%03d", clock, static_cast<int>(milliseconds));
        CopyText(mTimeText, scratch);
        FormatDuration(sinceStart, mElapsedText);
    }
}

} // namespace nVXLog
