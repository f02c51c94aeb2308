// The archive pick (see archive_pick.h). Main thread, start-up only.
#include "game/archive_pick.h"

#include "archive/archive.h"
#include "game/music.h"
#include "game/random.h"

void pick_archive_member(int archive_exists) {
  if (!archive_exists) return;
  ArchiveMember* members = nullptr;
  const int count = archive_list_members(kDataArchive, &members);
  if (count >= 1) {
    const ArchiveMember* picked = members;
    for (int k = game_rand() % count; k > 0 && picked != nullptr; --k) picked = picked->next;
    void* data = nullptr;
    int size = 0;
    if (picked != nullptr && archive_extract_member(&data, &size, picked->name, kDataArchive, kDataArchivePassword)) {
      set_module_buffer(data, size);
    }
  }
  archive_free_list(members);
}
