// A range of address space reserved in one piece, whose pages are committed and given back part
// by part: for arenas that refer to their blocks by offsets from one base address. Reserving
// costs no memory; only committed pages do.
#pragma once

#include <cstddef>

namespace cvx::platform {

// `bytes` (a multiple of the large-page size) of address space aligned to a large page, neither
// readable nor writable yet; nullptr when the system cannot reserve that much.
void* reserveAddressSpace(std::size_t bytes);

// Makes [address, address + bytes) of a reserved range (page-aligned, whole pages) zeroed,
// readable and writable; each page is provided when it is first touched (large pages asked for
// where whole ones fit). False when the system refuses it.
bool commitReservedPages(void* address, std::size_t bytes);

// The bytes of address space the process may map in all (its address-space limit), or the largest
// size_t when it has none.
std::size_t addressSpaceLimit();

// Gives the memory of committed pages of a reserved range back to the system and makes them
// inaccessible again; the range stays reserved, and committing it again gives zeroed pages.
void decommitReservedPages(void* address, std::size_t bytes);

// Gives [address, address + bytes) of a reserved range (page-aligned, whole pages) back to the
// system: it is no longer reserved, and no longer counts against the address-space limit.
void releaseAddressSpace(void* address, std::size_t bytes);

} // namespace cvx::platform
