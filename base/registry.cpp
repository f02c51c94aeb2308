// The allocation registry (see registry.h): a fixed array of block addresses per registry,
// and the global one made on first use. Owns the global registry. Main thread only.
#include "base/registry.h"

#include <cstdlib>
#include <new>

struct AllocationRegistry {
  void** blocks = nullptr;  // capacity entries, the first count of them in use
  std::size_t capacity = 0;
  std::size_t count = 0;
};

namespace {

constexpr std::size_t kGlobalRegistryEntries = 1024;

struct RegistryState {
  AllocationRegistry* global = nullptr;  // made on first use
  RegistryReleaseFunction release = std::free;
};
RegistryState registry_state;

AllocationRegistry* resolve(AllocationRegistry* registry) {
  if (registry != nullptr) return registry;
  if (registry_state.global == nullptr) registry_state.global = registry_new(kGlobalRegistryEntries);
  return registry_state.global;
}

}  // namespace

AllocationRegistry* registry_new(std::size_t entries) {
  if (entries < 1) return nullptr;
  auto* registry = new (std::nothrow) AllocationRegistry;
  if (registry == nullptr) return nullptr;
  // One entry holds the count in the original layout; the blocks get the rest.
  registry->capacity = entries - 1;
  registry->blocks = static_cast<void**>(std::calloc(entries, sizeof(void*)));
  if (registry->blocks == nullptr) {
    delete registry;
    return nullptr;
  }
  return registry;
}

int registry_add(void* block, AllocationRegistry* registry) {
  registry = resolve(registry);
  if (block == nullptr || registry == nullptr || registry->count >= registry->capacity) return 0;
  registry->blocks[registry->count++] = block;
  return 1;
}

void* registry_malloc(std::size_t size, AllocationRegistry* registry) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) registry_add(block, registry);
  return block;
}

void registry_free(void* block, AllocationRegistry* registry) {
  if (block == nullptr) return;
  registry = resolve(registry);
  if (registry != nullptr) {
    for (std::size_t i = registry->count; i-- > 0;) {
      if (registry->blocks[i] != block) continue;
      for (std::size_t j = i + 1; j < registry->count; ++j) registry->blocks[j - 1] = registry->blocks[j];
      --registry->count;
      break;
    }
  }
  registry_state.release(block);
}

void registry_free_all(AllocationRegistry* registry) {
  if (registry == nullptr) {
    registry = registry_state.global;
    registry_state.global = nullptr;
  }
  if (registry == nullptr) return;
  for (std::size_t i = registry->count; i-- > 0;) registry_state.release(registry->blocks[i]);
  registry_state.release(registry->blocks);
  delete registry;
}

std::size_t registry_count(const AllocationRegistry* registry) {
  return registry == nullptr ? 0 : registry->count;
}

void registry_set_release_function(RegistryReleaseFunction release) {
  registry_state.release = release != nullptr ? release : std::free;
}
