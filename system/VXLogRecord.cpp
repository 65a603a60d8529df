/*
 * Fills a reusable log record, setting every field each time so that nothing from the previous
 * message survives.
 */
#include "system/VXLogRecord.h"

namespace nVXLog {

namespace {

// Readers such as the formatter walk the group and message without a null check, so null becomes
// an empty text here.
const char* TextOrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

} // namespace

bool cVXLogRecord::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXLogRecord::kIID) {
        AddRef();
        *out = static_cast<cIVXLogRecord*>(this);
        return true;
    }
    return cKJUnknown::QueryInterface(iid, out);
}

void cVXLogRecord::SetRecordInfo(int32_t level, const char* group) {
    SetRecordInfo(level, group, nullptr, 0, 0, 0, 0, 0, 0, nullptr, 0);
}

void cVXLogRecord::SetRecordInfo(int32_t level, const char* group, const char* message, uint32_t threadId,
                                 int32_t recordNumber, int32_t elapsedTime, int32_t elapsedCpuTime,
                                 int32_t cpuUsage, int32_t frameNumber, const char* file, int32_t line) {
    mLevel = level;
    mGroup = TextOrEmpty(group);
    mMessage = TextOrEmpty(message);
    mThreadId = threadId;
    mRecordNumber = recordNumber;
    mElapsedTime = elapsedTime;
    mElapsedCpuTime = elapsedCpuTime;
    mCpuUsage = cpuUsage;
    mFrameNumber = frameNumber;
    // The file stays null when unknown; the formatter's %F token tests for that and then leaves
    // out the line number too.
    mFile = file;
    mLine = line;
    mElapsedReportingTime = 0;
}

} // namespace nVXLog
