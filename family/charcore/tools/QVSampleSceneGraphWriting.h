#pragma once

#include <cstdint>
#include <string>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"

class cIVXPersistDBSegment;
class cIVXPersistResource2;

namespace nVXSceneGraph {
class cISGResource;
}

// What the sample's scene-graph packages share: writing a named scene-graph resource as the resource
// manager saves it, without a running persistence system.
namespace nQVSampleGame {

// Makes the process ready to write scene-graph resources: the process's string pool stands in for a
// missing scene-graph service, and the persist writer's surveyor class joins the component object when no
// director offers it. False without a component object or when the surveyor still cannot be made.
bool PrepareSceneGraphWriting();

// A new, empty package at `path` (its folders made, a file there before removed), opened for writing once
// the process is ready to write scene-graph resources (PrepareSceneGraphWriting); null when it is not.
cKJAutoRefCount<cVXDBSegmentPackedFile> OpenSceneGraphPackage(const std::string& path);

// Gives the resource its name and segment and writes it (its binary persist block) into a new record
// under its name's key with the type given; false when the record could not be made or written. In the
// scene-graph factory's form (`factoryForm`) the block goes through the factory's stream adaptor, as the
// factory writes and reads it (strings with a base-128 length); otherwise straight into the record's
// stream, as the image-data and material stores read it.
bool WriteSceneGraphResource(cIVXPersistDBSegment* segment, nVXSceneGraph::cISGResource* named,
                             cIVXPersistResource2* resource, const std::string& name, uint32_t type,
                             bool factoryForm = false);

} // namespace nQVSampleGame
