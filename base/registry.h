// The allocation registry: heap blocks that belong together, freed in one call.
//
// There is one global registry, made on first use with 1,024 entries (room for 1,023
// blocks); the image conversion and load_whole_file put their blocks into it, and callers
// may make registries of their own (the S3M inspector does). A full registry registers
// nothing more: the block stays allocated and valid, it just is not freed with the rest.
// Blocks are std::malloc'ed. Main thread only.
#pragma once

#include <cstddef>

struct AllocationRegistry;

// A registry of the given number of entries (the first holds the count, so entries - 1
// blocks fit), or null when entries < 1 or memory is short.
AllocationRegistry* registry_new(std::size_t entries);

// Registers block in registry (null: the global one, made if needed). Returns 1 when it
// was registered, 0 for a null block or a full registry.
int registry_add(void* block, AllocationRegistry* registry);

// std::malloc(size), registered as by registry_add; null when the allocation fails.
void* registry_malloc(std::size_t size, AllocationRegistry* registry);

// Frees one block and drops it from the registry (null: the global one), so that a later
// registry_free_all does not free it again. A block that is not registered is freed all
// the same. The music hookup gives back the previous module file with it.
void registry_free(void* block, AllocationRegistry* registry);

// Frees every registered block, from the last registered to the first, then the registry
// itself. Null means the global registry, which is then made afresh on its next use.
void registry_free_all(AllocationRegistry* registry);

// The number of blocks registered (0 for a registry not yet made).
std::size_t registry_count(const AllocationRegistry* registry);

// Tests watch the order in which blocks are given back by replacing the function that
// frees them (null puts std::free back). The registry's own entry array goes through it too,
// last.
using RegistryReleaseFunction = void (*)(void*);
void registry_set_release_function(RegistryReleaseFunction release);
