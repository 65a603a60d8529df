#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "text/KJString.h"

// One camera of the camera definition script, as the script's commands leave it. A value: copies are deep.
// A new definition has an empty name, class id 0, empty lists and map and every number 0; controllers apply
// only what the script set (an empty list, a zero duration, a slope or wheel value that is not positive mean
// "not set").
class cQVCameraSpec {
public:
    cKJString mName;
    // The controller class a new controller is created from; 0 when no type was given.
    uint32_t mControllerClassID = 0;
    // Their count is the count the per-distance lists below must have.
    std::vector<float> mZoomDistances;
    std::vector<float> mNearClips;
    std::vector<float> mFarClips;
    // Radians.
    std::vector<float> mFOVs;
    // As written, no unit conversion.
    std::vector<float> mMinPitches;
    std::vector<float> mMaxPitches;
    uint32_t mDefaultZoomIndex = 0;
    // Radians.
    std::vector<float> mOrientations;
    uint32_t mDefaultOrientationIndex = 0;
    uint32_t mZoomDuration = 0;
    uint32_t mSpinDuration = 0;
    float mViewSlope = 0.0f;
    float mWheelScaling = 0.0f;
    // Four values once "constrain" ran.
    std::vector<float> mEdgeConstraints;
    // Keyed by QVCameraParamKey of the parameter's name.
    std::map<uint32_t, float> mNamedParams;
};

// The key of a named parameter: the CRC-32 of the name folded to lower case, so names match in any case.
uint32_t QVCameraParamKey(const char* name);
