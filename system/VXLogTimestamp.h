#pragma once

#include <cstdint>

#include "system/KJTimer.h"

namespace nVXLog {

// Writes a duration of `milliseconds` as "hh:mm:ss:mmm" (hours modulo 24) into `out`, which holds
// at least 16 bytes.
void FormatDuration(int32_t milliseconds, char* out);

// The time base of the log service, shared by its formatters: a millisecond stopwatch started with
// the service and the wall-clock second at that moment. The texts for an elapsed value are made once
// and kept until another value is asked for. Not locked: the service touches it under its reporter
// lock only.
class cVXLogTimestamp {
public:
    static constexpr uint32_t kTextCapacity = 16;

    cVXLogTimestamp() = default;

    // Starts the stopwatch; `baseTime` is the wall-clock time (seconds since the epoch) of this moment.
    void Start(int32_t baseTime, bool useUtc);
    void SetDateEnabled(bool enabled) { mDateEnabled = enabled; }
    void SetTimeEnabled(bool enabled) { mTimeEnabled = enabled; }
    int32_t GetBaseTime() const { return mBaseTime; }
    // The stopwatch reading at the start, which the texts count from.
    int32_t GetBaseElapsed() const { return mBaseElapsed; }
    // Milliseconds on the stopwatch.
    int32_t GetElapsed() const;

    // "2004/05/06", "13:14:15:042" and the duration since the start, for the elapsed value. Empty when
    // the date (time) is disabled.
    const char* DateText(int32_t elapsed);
    const char* TimeText(int32_t elapsed);
    const char* ElapsedText(int32_t elapsed);

private:
    void MakeTexts(int32_t elapsed);

    bool mDateEnabled = true;
    bool mTimeEnabled = true;
    bool mUseUtc = false;
    int32_t mBaseTime = 0;
    int32_t mBaseElapsed = 0;
    int32_t mTextElapsed = 0;
    bool mTextsMade = false;
    char mDateText[kTextCapacity] = {};
    char mTimeText[kTextCapacity] = {};
    char mElapsedText[kTextCapacity] = {};
    cKJTimer mStopwatch{cKJTimer::kMilliseconds};
};

} // namespace nVXLog
