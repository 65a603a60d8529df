#pragma once

#include <cstdint>

#include "framework/KJUnknown.h"
#include "system/VXLog.h"

namespace nVXLog {

// The record the service fills for each message. It borrows the texts it is given: they must stay
// valid while the record is delivered. One thread at a time.
class cVXLogRecord : public cIVXLogRecord, public cKJUnknown {
public:
    cVXLogRecord() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }

    // A probe record: only level and group, every other field cleared.
    void SetRecordInfo(int32_t level, const char* group);
    void SetRecordInfo(int32_t level, const char* group, const char* message, uint32_t threadId,
                       int32_t recordNumber, int32_t elapsedTime, int32_t elapsedCpuTime, int32_t cpuUsage,
                       int32_t frameNumber, const char* file, int32_t line);
    void SetElapsedReportingTime(int32_t milliseconds) { mElapsedReportingTime = milliseconds; }
    uint32_t GetThreadId() const { return mThreadId; }

    int32_t GetLevelNumber() const override { return mLevel; }
    const char* GetMessageText() const override { return mMessage; }
    const char* GetGroupName() const override { return mGroup; }
    int32_t GetElapsedTime() const override { return mElapsedTime; }
    int32_t GetFrameNumber() const override { return mFrameNumber; }
    int32_t GetElapsedCpuTime() const override { return mElapsedCpuTime; }
    int32_t GetCpuUsage() const override { return mCpuUsage; }
    int32_t GetElapsedReportingTime() const override { return mElapsedReportingTime; }
    int32_t GetRecordNumber() const override { return mRecordNumber; }
    const char* GetReportingFilename() const override { return mFile; }
    int32_t GetReportingLineNumber() const override { return mLine; }

private:
    int32_t mLevel = 0;
    const char* mMessage = "";
    const char* mGroup = "";
    int32_t mElapsedTime = 0;
    int32_t mElapsedCpuTime = 0;
    int32_t mCpuUsage = 0;
    int32_t mElapsedReportingTime = 0;
    int32_t mFrameNumber = 0;
    int32_t mRecordNumber = 0;
    const char* mFile = nullptr;
    int32_t mLine = 0;
    uint32_t mThreadId = 0;
};

} // namespace nVXLog
