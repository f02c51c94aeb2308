// Huffman code lengths and canonical codes for the writer (see
// encoder.h). A plain heap-built Huffman tree; when it is deeper than the limit, the
// frequencies are halved (keeping every used symbol at 1 or more) and the tree is built again.
#include <algorithm>
#include <queue>
#include <utility>

#include "archive/writer/encoder.h"

namespace {

// Depths of the leaves of a Huffman tree over the used symbols; the deepest leaf's depth.
int tree_depths(const std::vector<std::pair<std::uint64_t, int>>& leaves, std::vector<int>& depth) {
  using Node = std::pair<std::uint64_t, int>;  // weight, node index (ties: lower index first)
  std::priority_queue<Node, std::vector<Node>, std::greater<Node>> queue;
  std::vector<int> parent(2 * leaves.size(), -1);
  for (std::size_t i = 0; i < leaves.size(); ++i) queue.push({leaves[i].first, static_cast<int>(i)});
  int next = static_cast<int>(leaves.size());
  while (queue.size() > 1) {
    const Node a = queue.top();
    queue.pop();
    const Node b = queue.top();
    queue.pop();
    parent[a.second] = parent[b.second] = next;
    queue.push({a.first + b.first, next++});
  }
  int deepest = 0;
  depth.assign(leaves.size(), 0);
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    for (int node = static_cast<int>(i); parent[node] >= 0; node = parent[node]) ++depth[i];
    deepest = std::max(deepest, depth[i]);
  }
  return deepest;
}

}  // namespace

std::vector<std::uint8_t> code_lengths(std::span<const std::uint32_t> frequencies, int max_length) {
  std::vector<std::uint8_t> lengths(frequencies.size(), 0);
  std::vector<std::pair<std::uint64_t, int>> leaves;
  for (std::size_t symbol = 0; symbol < frequencies.size(); ++symbol) {
    if (frequencies[symbol] != 0) leaves.push_back({frequencies[symbol], static_cast<int>(symbol)});
  }
  if (leaves.size() == 1) lengths[leaves[0].second] = 1;
  if (leaves.size() <= 1) return lengths;
  std::vector<int> depth;
  while (tree_depths(leaves, depth) > max_length) {
    for (auto& leaf : leaves) leaf.first = (leaf.first + 1) / 2;
  }
  for (std::size_t i = 0; i < leaves.size(); ++i) lengths[leaves[i].second] = static_cast<std::uint8_t>(depth[i]);
  return lengths;
}

std::vector<std::uint16_t> canonical_codes(std::span<const std::uint8_t> lengths) {
  std::array<std::uint32_t, 16> counts{};
  for (const std::uint8_t length : lengths) ++counts[length & 15];
  counts[0] = 0;
  std::array<std::uint32_t, 16> next{};
  for (int length = 2; length < 16; ++length) next[length] = (next[length - 1] + counts[length - 1]) << 1;
  std::vector<std::uint16_t> codes(lengths.size(), 0);
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    if (lengths[symbol] != 0) codes[symbol] = static_cast<std::uint16_t>(next[lengths[symbol]]++);
  }
  return codes;
}
