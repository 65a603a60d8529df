#pragma once

#include <cstddef>

// Reserved and committed address space for the general heap allocator: the reserve, commit, decommit and
// release steps of the host's virtual-memory calls, on anonymous private mappings. Sizes and addresses
// are whole pages. Any thread may call these; failures return false or null and change nothing.
namespace nKJVirtualMemory {

// Address space that no access may touch until it is committed.
void* Reserve(std::size_t size);
// Makes reserved pages readable and writable; their first contents are zero.
bool Commit(void* address, std::size_t size);
// Gives committed pages back to the host and leaves them reserved.
bool Decommit(void* address, std::size_t size);
// Unmaps a reservation or a part of one.
bool Release(void* address, std::size_t size);
// Reserves and commits in one step.
void* ReserveAndCommit(std::size_t size);
// Bytes of the committed range that the host backs with memory now (pages touched and not decommitted).
std::size_t ResidentBytes(const void* address, std::size_t size);
// True when the page holding `address` is mapped with no access, that is reserved and not committed.
bool IsReservedOnly(const void* address);

} // namespace nKJVirtualMemory
