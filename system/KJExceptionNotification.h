#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

// Asks whether an exception that is about to be thrown should be accepted.
class cIVXExceptionNotification : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xA4B30150;

    // `file` names the source of the throw (null when unknown). True when the user accepts.
    virtual bool Notify(const char* file, int32_t line) = 0;

protected:
    ~cIVXExceptionNotification() = default;
};

// The notification object the framework makes at construction and hands out through
// ExceptionNotificationObj. The count starts at 0; Release destroys the object when it finds the count at
// 0 or 1. Not locked: the main thread uses it.
class cKJExceptionNotification : public cIVXExceptionNotification {
public:
    static constexpr uint32_t kTextCapacity = 200;
    // Yes and No with the exclamation icon; Yes is the default answer.
    static constexpr uint32_t kQuestionStyle = 52;
    static constexpr int32_t kAnswerYes = 6;

    cKJExceptionNotification() = default;
    virtual ~cKJExceptionNotification() = default;
    cKJExceptionNotification(const cKJExceptionNotification&) = delete;
    cKJExceptionNotification& operator=(const cKJExceptionNotification&) = delete;

    // Ids 1 and cIVXExceptionNotification::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // Asks through KJStdMessageBox; true when the answer is Yes.
    bool Notify(const char* file, int32_t line) override;

    // The question Notify asks: "Module: <file>\nLine: <line>", with "not specified" for a null file, cut
    // to fit `kTextCapacity` bytes with its terminator.
    static void FormatQuestion(const char* file, int32_t line, char (&text)[kTextCapacity]);

private:
    int32_t mRefCount = 0;
};
