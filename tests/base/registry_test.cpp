// The allocation registry and the whole-file load.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/load_file.h"
#include "base/registry.h"

namespace {

// Blocks in the order the registry releases them. Each one is freed here too, so the tests leak
// nothing.
std::vector<void*> g_released;
void record_release(void* block) {
  g_released.push_back(block);
  std::free(block);
}

// Each test starts with an empty record and the recording hook installed; TearDown puts nullptr in
// its place.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_released.clear();
    registry_set_release_function(record_release);
  }
  void TearDown() override { registry_set_release_function(nullptr); }
};

}  // namespace

TEST_F(RegistryTest, FreesFromTheLastBlockToTheFirstThenItsArray) {
  AllocationRegistry* registry = registry_new(8);
  ASSERT_NE(registry, nullptr);
  void* first = registry_malloc(10, registry);
  void* second = registry_malloc(20, registry);
  void* third = registry_malloc(30, registry);
  EXPECT_EQ(registry_count(registry), 3u);
  registry_free_all(registry);
  // Four releases: the three blocks newest first, then the registry's own array last.
  ASSERT_EQ(g_released.size(), 4u);
  EXPECT_EQ(g_released[0], third);
  EXPECT_EQ(g_released[1], second);
  EXPECT_EQ(g_released[2], first);
}

TEST_F(RegistryTest, AFullRegistryLeavesFurtherBlocksAllocatedButUnregistered) {
  AllocationRegistry* registry = registry_new(3);  // the count takes one entry: room for two
  void* kept = registry_malloc(4, registry);
  // registry_add returns 1 when the block is stored; this fills the second and last slot.
  EXPECT_EQ(registry_add(std::malloc(4), registry), 1);
  // When the registry is full, registry_malloc still returns a usable block but does not count it,
  // so the caller must free it.
  void* extra = registry_malloc(4, registry);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(registry_count(registry), 2u);
  // Adding to a full registry and adding a null block both return 0.
  EXPECT_EQ(registry_add(extra, registry), 0);
  EXPECT_EQ(registry_add(nullptr, registry), 0);
  static_cast<char*>(extra)[3] = 1;  // still a valid block
  registry_free_all(registry);
  EXPECT_EQ(g_released.size(), 3u);  // two blocks and the array; not the extra one
  // Release order is the added block first (newest), then kept, then the array.
  EXPECT_EQ(g_released[1], kept);
  // The registry never held extra, so it is freed here by hand.
  std::free(extra);
}

TEST_F(RegistryTest, FreeingOneBlockDropsItSoItIsNotFreedTwice) {
  AllocationRegistry* registry = registry_new(4);
  void* a = registry_malloc(1, registry);
  void* b = registry_malloc(1, registry);
  // registry_free releases a through the hook and drops its entry, so registry_free_all later
  // releases b and the array but not a a second time.
  registry_free(a, registry);
  EXPECT_EQ(registry_count(registry), 1u);
  registry_free_all(registry);
  EXPECT_EQ(g_released, (std::vector<void*>{a, b, g_released[2]}));
  // The count takes one entry (see above), so a capacity of 0 has no room and registry_new gives
  // null.
  EXPECT_EQ(registry_new(0), nullptr);
}

TEST(LoadWholeFile, ReadsTheWholeFileIntoARegisteredBlock) {
  const std::string path = ::testing::TempDir() + "quorrbal_load_whole_file.bin";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  // The embedded NUL at index 6 means the length must come from the file, not from the text; 11 +
  // 1000 = 1011 bytes.
  const std::string content = std::string("module\0data", 11) + std::string(1000, 'z');
  std::fwrite(content.data(), 1, content.size(), out);
  std::fclose(out);

  // Preset to 99 so the test can see that the size is overwritten.
  std::size_t size = 99;
  void* block = load_whole_file(path.c_str(), &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, content.size());
  EXPECT_EQ(std::string(static_cast<const char*>(block), size), content);
  // The loaded block is given back with registry_free and a null registry.
  registry_free(block, nullptr);

  std::FILE* in = std::fopen(path.c_str(), "rb");
  std::fseek(in, 7, SEEK_SET);
  // file_length reports the whole length whatever the current position, and puts the position back
  // at 7.
  EXPECT_EQ(file_length(in), static_cast<long>(content.size()));
  EXPECT_EQ(std::ftell(in), 7) << "the position is left where it was";
  std::fclose(in);
  std::remove(path.c_str());

  size = 99;
  // The file is gone by now: the load gives null and resets the size to 0.
  EXPECT_EQ(load_whole_file(path.c_str(), &size), nullptr);
  EXPECT_EQ(size, 0u);
  // A null path with a null size pointer is expected to give null; file_length(nullptr) gives -1.
  EXPECT_EQ(load_whole_file(nullptr, nullptr), nullptr);
  EXPECT_EQ(file_length(nullptr), -1);
}
