#pragma once

#include "cmdparser/VXCommandParserIBaseParser.h"
#include "framework/KJRefCount.h"

namespace nVXCommandParser {

// The default parser source: the host file system, full paths only (either kind of slash).
class cFileSource : public cIParserSource, public cKJRefCount {
public:
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool PathSupported(const char* path) override;
    bool Exists(const char* path) override;
    bool LoadResource(const char* path, ivector<char>& out) override;
    // The folder of the current file (made full) followed directly by the name, its "." and ".."
    // components resolved.
    void ResolvePath(const char* name, const char* currentFile, cIVXString& out) override;
    bool FilePath(const char* path, cIVXString& out) override;
};

} // namespace nVXCommandParser
