#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

// Every creatable class has a factory pair named after it: VXCOM_Create<class>(), which makes a new object
// (count 0) and returns it as cIVXUnknown through one of its interfaces, and VXCOM_<class>CLSID(), which
// returns its class id. Its module's director registers the pair:
//     AddCls(VXCOM_cVXThingCLSID(), VXCOM_CreatecVXThing);

// Declares the pair of `cls` (a plain class name, outside any namespace).
#define VXCOM_DECLARE_FACTORY_PAIR(cls)                                                                      \
    cIVXUnknown* VXCOM_Create##cls();                                                                        \
    uint32_t VXCOM_##cls##CLSID()

// Defines the pair: the new object is handed out through its `side` interface, which fixes the cIVXUnknown
// sub-object that receives the first QueryInterface.
#define VXCOM_DEFINE_FACTORY_PAIR(cls, side, clsid)                                                          \
    cIVXUnknown* VXCOM_Create##cls() {                                                                       \
        return static_cast<side*>(new cls());                                                                \
    }                                                                                                        \
    uint32_t VXCOM_##cls##CLSID() {                                                                          \
        return (clsid);                                                                                      \
    }
