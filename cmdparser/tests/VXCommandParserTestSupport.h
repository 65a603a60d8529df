#pragma once

#include <string>
#include <vector>

#include "cmdparser/VXCommandParserArguments.h"
#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserError.h"
#include "files/KJTextOStream.h"
#include "framework/KJAutoRefCount.h"
#include "system/VXLogService.h"
#include "testing/VXFakeFrameWork.h"

namespace vx::testing {

// A text stream that keeps what is written to it.
class CaptureStream : public cKJTextOStream {
public:
    bool SetKJCharStr(const char* text) override {
        mText += text != nullptr ? text : "";
        return true;
    }
    bool Flush() override { return true; }
    std::string mText;
};

// Records every line it runs as its arguments joined by "|".
class RecordingCommand : public nVXCommandParser::cCommand {
public:
    explicit RecordingCommand(const char* name, const char* description = nullptr)
        : mName(name), mDescription(description) {}
    void Execute(nVXCommandParser::cIArguments* arguments) override {
        std::string line;
        for (int32_t i = 0; i < arguments->NumArguments(); ++i) {
            line += (i == 0 ? "" : "|") + std::string((*arguments)[i]);
        }
        mLines.push_back(line);
    }
    const char* Name() const override { return mNameless ? nullptr : mName.c_str(); }
    const char* Description(nVXCommandParser::tCommandHelpType) const override { return mDescription; }

    std::string mName;
    const char* mDescription;
    // Answers a null name once set (the parser keeps the name it registered).
    bool mNameless = false;
    std::vector<std::string> mLines;
};

// A log service that keeps every record as "group|message" in `capture`; it is not yet a framework's
// service, nor running.
inline cKJAutoRefCount<nVXLog::cService> CapturingLog(CaptureStream* capture) {
    cKJAutoRefCount<nVXLog::cService> log(new nVXLog::cService());
    log->AddOutputStream("Capture", capture);
    log->AddPreset("GroupAndMessage", "%G|%M");
    log->SetFormatterPreset("Capture", 7, "GroupAndMessage");
    log->SetReporterLevel("Capture", "NoGroup", 7);
    return log;
}

// A framework whose log service keeps every record as "group|message".
class LoggingFrameWork {
public:
    LoggingFrameWork() {
        mCapture = new CaptureStream();
        mLog = CapturingLog(mCapture);
        mFramework.AddSystemService(mLog);
        mLog->SetServiceRunning(true);
    }
    ~LoggingFrameWork() {
        mLog->SetServiceRunning(false);
        mFramework.RemoveSystemService(mLog);
    }
    const std::string& Logged() const { return mCapture->mText; }
    void Clear() { mCapture->mText.clear(); }
    FakeFrameWork& Framework() { return mFramework; }

private:
    FakeFrameWork mFramework;
    cKJAutoRefCount<CaptureStream> mCapture;
    cKJAutoRefCount<nVXLog::cService> mLog;
};

// An initialised parser that writes its output into `mOutput` and has a recording command "rec".
class ParserFixture {
public:
    explicit ParserFixture(bool caseSensitive = false) {
        mParser = new nVXCommandParser::cBaseParser();
        mOutput = new CaptureStream();
        mParser->SetStream(mOutput);
        mParser->Init(caseSensitive);
        mRecorder = new RecordingCommand("rec");
        mParser->RegisterCommand(mRecorder);
    }

    // Runs a text as a script named "test"; returns the error text, or "" when it ran.
    std::string Run(const std::string& script) {
        std::string copy = script;
        try {
            mParser->ParseFileRaw(copy.data(), static_cast<uint32_t>(copy.size()), "test");
        } catch (const nVXCommandParser::cError& error) {
            return error.What();
        }
        return "";
    }

    cKJAutoRefCount<nVXCommandParser::cBaseParser> mParser;
    cKJAutoRefCount<CaptureStream> mOutput;
    RecordingCommand* mRecorder = nullptr;
};

} // namespace vx::testing
