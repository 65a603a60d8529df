#pragma once

#include <cstdint>

class cIVXPersistReader;

// Reading the lists of object references that node blocks hold (extensions, children) without trusting
// the stored counts.
namespace nVXSceneGraph::nReferenceRead {

enum class tResult {
    kObject,  // *out holds the object with a reference added.
    kNothing, // a null reference, or one that names no object of the interface: skipped.
    kFailed,  // the reference could not be read; the block is broken.
};

// Whether `count` references can still be in the record the reader reads (each takes at least a byte).
// True when the reader's stream belongs to no record, whose size is unknown.
bool CountFits(cIVXPersistReader* reader, uint32_t count);

// Reads one reference as the interface `iid`.
tResult Read(cIVXPersistReader* reader, uint32_t iid, void** out);

} // namespace nVXSceneGraph::nReferenceRead
