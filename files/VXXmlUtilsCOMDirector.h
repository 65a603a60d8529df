#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

// The XML writer module's director: it registers the file writer (cVXXmlFileWriter::kCLSID) and the buffer
// writer (cVXXmlBufferWriter::kCLSID). A parent director adopts it as a child.
class cVXXmlUtilsCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xCC7E8CD1;

    cVXXmlUtilsCOMDirector();

    uint32_t GetDirectorID() override;
};

// The module's director: one instance, made on the first call (any thread) and destroyed at program exit.
cVXXmlUtilsCOMDirector* GetVXXmlUtilsCOMDirector();
