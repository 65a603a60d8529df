/*
 * Filters records for a reporter and sends the formatter's text to a stream, a file or a held
 * caption. The service asks IsLogged first and then calls Output, which relies on that answer for
 * the filter but checks the formatter again. The file reporter only decides when its file is
 * opened and leaves the writing to cDefaultOutputBackEnd; mStream links the two, and while it is
 * null nothing is written.
 */
#include "system/VXLogReporter.h"

#include <cstdio>

#include "files/KJOFStream.h"
#include "files/VXStream.h"

namespace nVXLog {

bool cOutputBackEnd::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXUnknown::kIID || iid == cIOutputBackEnd::kIID) {
        AddRef();
        *out = static_cast<cIOutputBackEnd*>(this);
        return true;
    }
    return false;
}

uint32_t cOutputBackEnd::Release() {
    // A count of 0 deletes as well as 1, so a reporter that was never referenced can also be
    // released.
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return static_cast<uint32_t>(--mRefCount);
}

bool cOutputBackEnd::IsLevelLogged(const cIVXLogRecord& record) {
    // Without a formatter there is no text to output, so the record is refused; without a filter
    // every record passes.
    if (!mEnabled || mFormatter == nullptr) {
        return false;
    }
    return mFilter == nullptr || mFilter->IsLevelLogged(record);
}

bool cOutputBackEnd::IsLogged(const cIVXLogRecord& record) {
    if (!mEnabled || mFormatter == nullptr) {
        return false;
    }
    return mFilter == nullptr || mFilter->IsLogged(record);
}

bool cOutputBackEnd::IsFlushed() {
    // The count rises whatever the interval. With an interval of 3 the counts 0, 3 and 6 flush,
    // which are the first, fourth and seventh records.
    const int32_t before = mRecordCount++;
    // An interval of 0 or less has no multiples to wait for; it flushes every record.
    if (mFlushInterval <= 1) {
        return true;
    }
    return before % mFlushInterval == 0;
}

int32_t cOutputBackEnd::GetOutputLevel(const char* group) {
    if (mFilter == nullptr) {
        return 0;
    }
    cKJAutoRefCount<cIVXLogFilterGroupLevels> levels;
    if (!mFilter->QueryInterface(cIVXLogFilterGroupLevels::kIID, levels.AsPPVoidParam())) {
        return 0;
    }
    return levels->GetGroupLevel(group);
}

bool cOutputBackEnd::WriteConfig(cIVXOStream& stream) {
    // Holds the longest int32_t, -2147483648: 11 characters and the terminator.
    char flush[16];
    snprintf(flush, sizeof flush, "%d", static_cast<int>(mFlushInterval));
    const char* parts[] = {"logReporterProp ",
                           mName.c_str(),
                           " -formatter ",
                           mFormatter != nullptr ? mFormatter->Name() : "\"\"",
                           " -filter ",
                           mFilter != nullptr ? mFilter->Name() : "\"\"",
                           " -flush ",
                           flush,
                           " -synch ",
                           mSynchronous ? "true" : "false",
                           " -enabled ",
                           mEnabled ? "true" : "false",
                           "\n"};
    bool written = true;
    for (const char* part : parts) {
        // The call stands left of && so that later parts are still written after one has failed.
        written = stream.SetKJCharStr(part) && written;
    }
    return written;
}

cDefaultOutputBackEnd::cDefaultOutputBackEnd(const char* name, cIVXOStream* stream) {
    SetName(name);
    mStream = stream;
}

void cDefaultOutputBackEnd::Output(const cIVXLogRecord& record) {
    if (mStream == nullptr || GetFormatter() == nullptr) {
        return;
    }
    // Once disabled, the reporter fails IsLogged, so the service stops calling Output and a file
    // opened on first entry is not opened again until the reporter is enabled.
    if (!mStream->SetVXStr(GetFormatter()->FormatRecord(record))) {
        mStream = nullptr;
        SetEnabled(false);
        return;
    }
    if (IsFlushed()) {
        mStream->Flush();
    }
}

cVXLogFileOutputBackEnd::cVXLogFileOutputBackEnd(const char* name, const char* path, bool append,
                                                 bool openOnFirstEntry)
    : cDefaultOutputBackEnd(name, nullptr), mPath(path != nullptr ? path : ""), mAppend(append),
      mOpenOnFirstEntry(openOnFirstEntry) {
    if (!mOpenOnFirstEntry) {
        Open();
    }
}

void cVXLogFileOutputBackEnd::Open() {
    // The local reference holds the new stream while GetError is asked, and drops it on return if
    // mStream did not take it.
    cKJAutoRefCount<cIVXOStream> stream(
        new cKJOFStream(mPath.c_str(), cKJOFStream::kTextMode, cKJOFStream::kBigEndian, false, mAppend));
    // A file that cannot be opened leaves the reporter without a stream rather than with a broken one.
    mStream = stream->GetError() ? nullptr : static_cast<cIVXOStream*>(stream);
}

void cVXLogFileOutputBackEnd::Output(const cIVXLogRecord& record) {
    if (mOpenOnFirstEntry && mStream == nullptr) {
        Open();
    }
    cDefaultOutputBackEnd::Output(record);
}

void cVXLogFileOutputBackEnd::Reset() {
    if (mAppend && mStream != nullptr) {
        return;
    }
    // Lets go of the old stream before the same path is opened again.
    mStream = nullptr;
    Open();
}

cW32CaptionOutputBackEnd::cW32CaptionOutputBackEnd(const char* name) {
    SetName(name);
}

void cW32CaptionOutputBackEnd::Output(const cIVXLogRecord& record) {
    if (GetFormatter() == nullptr) {
        return;
    }
    cKJLock hold(mLock);
    mText = GetFormatter()->FormatRecord(record).ToChar();
    // A text of 95 characters keeps its first 80. A newline that ends a short text becomes a
    // trailing blank.
    if (mText.size() > kCaptionLength) {
        mText.resize(kCaptionLength);
    }
    for (char& character : mText) {
        if (character == '\n') {
            character = ' ';
        }
    }
}

std::string cW32CaptionOutputBackEnd::PendingCaption() {
    cKJLock hold(mLock);
    return mText;
}

} // namespace nVXLog
