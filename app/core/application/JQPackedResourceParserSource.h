#pragma once

#include <cstddef>
#include <cstdint>

#include "cmdparser/VXCommandParserIBaseParser.h"
#include "framework/KJRefCount.h"
#include "resdb/VXPersistResourceKey.h"

namespace nPendra {

// The command parser's source of scripts kept as packed resources: a path "packed:/dir/name.ext" names
// the record of type kScriptType keyed on "dir/name" (nKJSceneGraph::CreateKeyFromName). Only a '.'
// after the path's last '/' starts the extension, so "packed:/d.x/name" keys on "d.x/name". Reads go
// through the resource manager; without one nothing exists.
class cPackedResourceParserSource : public nVXCommandParser::cIParserSource, public cKJRefCount {
public:
    static constexpr const char* kPrefix = "packed:/";
    static constexpr size_t kPrefixLength = 8;
    static constexpr uint32_t kScriptType = 0xCD7FE87A;
    // Larger records are refused rather than read whole into memory.
    static constexpr size_t kLargestRecord = size_t(64) << 20;

    // Answers cIVXUnknown and cIParserSource.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // True for a path that starts with kPrefix, in that case exactly.
    bool PathSupported(const char* path) override;
    // Whether the resource manager has a record for the path's key.
    bool Exists(const char* path) override;
    // The record's bytes followed by one zero byte. False, `out` untouched, for an unsupported path, a
    // record that does not open or is larger than kLargestRecord; false, with `out` sized for the record,
    // when the record cannot be read whole.
    bool LoadResource(const char* path, ivector<char>& out) override;
    // `currentFile` up to and including its last '/', followed by `name`; just `name` when `currentFile`
    // has no '/'.
    void ResolvePath(const char* name, const char* currentFile, cIVXString& out) override;
    // Always false: packed resources have no file path.
    bool FilePath(const char* path, cIVXString& out) override;

    // The record key of a supported path; false for any other path.
    static bool KeyFromPath(const char* path, cVXPersistResourceKey& key);
};

} // namespace nPendra
