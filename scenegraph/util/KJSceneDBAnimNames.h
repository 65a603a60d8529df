#pragma once

#include <cstdint>

class cIVXString;

// Ids and mirror names of bones, channels and IK chains, by which animations find what they drive.
namespace nKJSceneDBAnim {

// The id a name is matched by: 0 for a null or empty name, else its case-folded CRC-32, so names that
// differ only in the case of ASCII letters share an id.
uint32_t ComputeHashID(const char* name);

// Writes the name of the opposite side into `mirror`: a leading "l_" becomes "r_" and a leading "r_"
// becomes "l_" (case-sensitive); every other name, and a null one as the empty text, is copied.
void ComputeMirrorName(const char* name, cIVXString& mirror);

} // namespace nKJSceneDBAnim
