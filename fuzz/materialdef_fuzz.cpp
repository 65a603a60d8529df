// Reads the fuzz input as a material definition record through the scene-graph factory, over each record
// kind a package hands out. What reads must find each of its parameters by name and each dependent
// texture's name, and equal its own clone; a refused record leaves a fresh definition as it was; a record
// that reads writes one that reads back and writes the same bytes again.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/RecordFuzzSupport.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"

namespace {

using nVXSceneGraph::cIMaterialDefinition;
using recordfuzz::Check;

void Evaluate(cIVXPersistResource* resource) {
    cKJAutoRefCount<cIMaterialDefinition> definition;
    Check(resource->QueryInterface(cIMaterialDefinition::kIID, definition.AsPPVoidParam()) &&
          definition != nullptr);
    definition->MaterialName();
    definition->Definition();
    for (uint32_t i = 0; i < definition->NumParameters(); ++i) {
        const cIMaterialDefinition::tParameter parameter = definition->Parameter(i);
        Check(parameter.first != nullptr);
        const char* value = definition->ParameterValue(parameter.first);
        Check(value != nullptr);
        Check(definition->ParameterValueIgnoreCase(parameter.first) != nullptr);
    }
    for (uint32_t i = 0; i < definition->NumDependentTextures(); ++i) {
        definition->DependentTextureName(i);
    }
    cIMaterialDefinition* clone = nullptr;
    Check(definition->Clone(&clone) && clone != nullptr);
    Check(clone->IsNameDefinitionAndParamsEqualTo(definition));
    clone->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    recordfuzz::SceneGraphFramework();
    recordfuzz::cInputScope scope(size);
    const cVXPersistResourceKey key(nVXSceneGraph::cMaterialDefinition::kCLSID, 0x7E5CF001, 1);
    recordfuzz::ForEachRecordKind(key, data, size, [&](cIVXPersistDBRecord* record) {
        recordfuzz::ReadWriteRead(recordfuzz::SceneGraphFactory(), key, record, Evaluate);
    });
    return 0;
}
