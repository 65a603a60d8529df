/*
 * Gives test logs a stateless base: the overrides store nothing and touch none of their arguments,
 * so no call changes what a later one returns. A derived recorder therefore sees the same
 * behaviour whatever order the code under test configures logging in.
 */
#pragma once

#include <cstdint>

#include "system/VXLog.h"

namespace vx::testing {

// The log service as a test's recording log needs it: every configuration operation does nothing and
// reports failure, every level is logged; a recording log adds OutputLevel and its identity.
class cLogServiceStandIn : public nVXLog::cIService {
public:
    const char* StringFromLogLevel(int32_t) override { return ""; }
    // No name maps to a level, so names and levels do not round-trip: level 3 gives "", which
    // gives -1.
    int32_t LogLevelFromString(const char*) override { return -1; }
    void AddPreset(const char*, const char*) override {}
    nVXLog::cIVXLogFormatter* AddFormatter(const char*) override { return nullptr; }
    bool SetFormatterPreset(const char*, int32_t, const char*) override { return false; }
    void SetServiceLevel(int32_t) override {}
    bool SetFilterLevel(const char*, const char*, int32_t) override { return false; }
    nVXLog::cIVXLogFilter* AddFilter(const char*) override { return nullptr; }
    // The back end is not kept, so it is never called or released from here.
    bool AddOutputBackEnd(const char*, nVXLog::cIOutputBackEnd*) override { return false; }
    // The out pointer is left unwritten; callers must test the result before reading it.
    bool GetOutputBackEnd(const char*, nVXLog::cIOutputBackEnd**) override { return false; }
    bool RemoveOutputBackEnd(const char*) override { return false; }
    void RemoveAllOutputBackEnds() override {}
    bool SetReporterEnabled(const char*, bool) override { return false; }
    bool SetReporterFilter(const char*, const char*) override { return false; }
    bool SetReporterFormatter(const char*, const char*) override { return false; }
    bool SetReporterFlush(const char*, int32_t) override { return false; }
    bool SetReporterSynch(const char*, bool) override { return false; }
    bool SetReporterLevel(const char*, const char*, int32_t) override { return false; }
    bool AddOutputStream(const char*, cIVXOStream*) override { return false; }
    bool AddFileOutputBackEnd(const char*, const char*, bool, bool) override { return false; }
    void GetTimestampedFilename(cIVXString&) override {}
    bool WriteConfig(cIVXOStream&) override { return false; }
    // The callback is never invoked, so a caller gathering groups ends with none.
    void GetGroupStrings(void*, GroupCallback) override {}
    void SetFrameNumber(int32_t) override {}
    // Stays true even after SetServiceLevel or SetFilterLevel, so callers that ask first do not
    // skip messages.
    bool IsLevelLogged(const char*, int32_t) override { return true; }
    void DoLogUpdate() override {}

protected:
    ~cLogServiceStandIn() = default;
};

} // namespace vx::testing
