#include "system/KJFastAllocGlobals.h"

// Built in this order by this file's static initialiser; the small slab allocator hands its units back
// to the large one when it is destroyed, before the large one goes.
cKJSlabAllocatorLarge gSlabAllocatorLarge;
cKJSlabAllocatorSmall gSlabAllocatorSmall(&gSlabAllocatorLarge);
cKJCriticalSection gSlabAllocatorLock;
cKJFastAllocatorGeneral gAllocatorGeneralThreadSafe;
QB::Allocator::GeneralAllocator* gpQBGeneralAllocator = &gAllocatorGeneralThreadSafe.mAllocator;
