/*
 * Puts the throw question to the user as a message box and turns the answer into a bool. A new
 * object counts 0, so the first AddRef makes it 1 and the matching Release deletes it.
 */
#include "system/KJExceptionNotification.h"

#include <cstdio>

#include "system/KJStdMessageBox.h"

bool cKJExceptionNotification::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIVXUnknown::kIID && iid != cIVXExceptionNotification::kIID) {
        // An unknown id leaves *out as it was, so the result must be tested before the pointer is
        // used.
        return false;
    }
    *out = static_cast<cIVXExceptionNotification*>(this);
    AddRef();
    return true;
}

uint32_t cKJExceptionNotification::AddRef() {
    return static_cast<uint32_t>(++mRefCount);
}

// A count of 0 ends the object as well: lowering it would leave a negative count and a leaked object.
uint32_t cKJExceptionNotification::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return static_cast<uint32_t>(--mRefCount);
}

void cKJExceptionNotification::FormatQuestion(const char* file, int32_t line, char (&text)[kTextCapacity]) {
    std::snprintf(text, kTextCapacity, "Module: %s\nLine: %d", file != nullptr ? file : "not specified",
                  static_cast<int>(line));
}

bool cKJExceptionNotification::Notify(const char* file, int32_t line) {
    char text[kTextCapacity];
    FormatQuestion(file, line, text);
    return KJStdMessageBox(text, "Exception about to be thrown, accept?", kQuestionStyle) == kAnswerYes;
}
