#pragma once

#include "system/KJCriticalSection.h"
#include "system/KJGeneralAllocator.h"
#include "system/KJSlabAllocator.h"

// The allocators built at start-up, in this order, and destroyed in the reverse order at exit. Nothing
// allocates from them; they exist for the program's start-up and teardown. The slab allocators are not
// thread-safe: gSlabAllocatorLock is the lock for them (and nothing takes it). The general allocator is
// thread-safe.
extern cKJSlabAllocatorLarge gSlabAllocatorLarge;
extern cKJSlabAllocatorSmall gSlabAllocatorSmall;
extern cKJCriticalSection gSlabAllocatorLock;
extern cKJFastAllocatorGeneral gAllocatorGeneralThreadSafe;
// The general allocator inside gAllocatorGeneralThreadSafe.
extern QB::Allocator::GeneralAllocator* gpQBGeneralAllocator;
