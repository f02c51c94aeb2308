// The archive pick (see archive_pick.h). Main thread, start-up only.
#include "game/archive_pick.h"

#include "archive/archive.h"
#include "game/random.h"

LoadedModule pick_archive_member(int archive_exists) {
  if (!archive_exists) return {};
  ArchiveMember* members = nullptr;
  const int count = archive_list_members(kDataArchive, &members);
  LoadedModule picked;
  if (count >= 1) {
    const ArchiveMember* member = members;
    // Walks k = game_rand() % count links from the head: with 4 members and a draw of 10, k is 2
    // and the third member is taken.
    for (int k = game_rand() % count; k > 0 && member != nullptr; --k) member = member->next;
    void* data = nullptr;
    int size = 0;
    if (member != nullptr && archive_extract_member(&data, &size, member->name, kDataArchive, kDataArchivePassword)) {
      picked = {data, size};
    }
  }
  // The list is freed whether or not a member was extracted.
  archive_free_list(members);
  return picked;
}
