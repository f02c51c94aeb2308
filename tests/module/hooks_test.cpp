// Hook registration and the stream reader.
#include <gtest/gtest.h>

#include "module/byte_stream.h"
#include "support/player_fixture.h"

namespace {

// Counts calls of count_song_end, which the first test registers as the song-end hook and fires
// through notify_song_end.
int song_end_calls = 0;
void count_song_end() { ++song_end_calls; }
// Returns null, so every open through a hook set holding it fails. The other stubs only fill their
// slots so the set counts as complete.
void* refuse_open(void*) { return nullptr; }
void ignore_close(void*) {}
void ignore_read(void*, std::int32_t, void*) {}
void* ignore_seek(void* handle, std::int32_t, std::int32_t) { return handle; }
std::int32_t tell_zero(void*) { return 0; }

using HooksTest = PlayerTest;

TEST_F(HooksTest, AnyMissingStreamHookClearsAllFiveAndKeepsTheNotifications) {
  // The first five entries are the stream hooks. The eighth is the one player_has_song_end_hook
  // reports on.
  player_set_hooks({refuse_open, ignore_close, ignore_read, ignore_seek, tell_zero, nullptr, nullptr, count_song_end});
  EXPECT_EQ(player_stream_hooks_ready(), 1);
  // With only the tell hook null, stream readiness drops to 0. The song-end hook set by the call
  // above is still reported, although this list holds null in its place.
  player_set_hooks({refuse_open, ignore_close, ignore_read, ignore_seek, nullptr, nullptr, nullptr, nullptr});
  EXPECT_EQ(player_stream_hooks_ready(), 0);
  EXPECT_EQ(player_has_song_end_hook(), 1);
  notify_song_end();
  EXPECT_EQ(song_end_calls, 1);
}

TEST_F(HooksTest, StartFailsWithoutStreamHooks) {
  ModuleContext* context = load_module();
  // The close hook is null, so player_start refuses the context. Once the test stream hooks are
  // installed, the same context starts.
  player_set_hooks({refuse_open, nullptr, ignore_read, ignore_seek, tell_zero, nullptr, nullptr, nullptr});
  allow_device();
  EXPECT_EQ(player_start(context), 0);
  install_test_stream_hooks();
  EXPECT_EQ(player_start(context), 1);
}

TEST_F(HooksTest, FailedOpenAllocatesNothingAndClosesNothing) {
  player_set_hooks({refuse_open, ignore_close, ignore_read, ignore_seek, tell_zero, nullptr, nullptr, nullptr});
  // With refuse_open installed, neither the reader nor a module context can be created.
  EXPECT_EQ(reader_open(nullptr), nullptr);
  EXPECT_EQ(module_context_create(nullptr, nullptr), nullptr);

  install_test_stream_hooks();
  // Snapshot of the close count, so the refused open below can be shown to close nothing.
  const int closes = test_stream_close_count();
  EXPECT_EQ(reader_open(nullptr), nullptr);  // the test stream refuses a null descriptor
  EXPECT_EQ(test_stream_close_count(), closes);
}

TEST_F(HooksTest, EveryOpenedStreamIsClosedOnceWhetherTheLoadWorksOrNot) {
  const int opens = test_stream_open_count();
  const int closes = test_stream_close_count();
  load_module();
  // 100 'x' bytes lack the signature and fail to load. Its stream still counts one open and one
  // close, beside those of load_module.
  EXPECT_EQ(load_xm_bytes(std::vector<std::uint8_t>(100, 'x')), nullptr);
  EXPECT_EQ(test_stream_open_count() - opens, 2);
  EXPECT_EQ(test_stream_close_count() - closes, 2);
}

TEST_F(HooksTest, NullReaderDoesNothing) {
  std::uint8_t byte = 7;
  // With a null reader, the read leaves the byte at 7, the seek is ignored, tell gives 0 and close
  // accepts null.
  reader_read(&byte, 1, nullptr);
  reader_seek(nullptr, 5, kSeekFromStart);
  EXPECT_EQ(reader_tell(nullptr), 0);
  EXPECT_EQ(byte, 7);
  reader_close(nullptr);
}

TEST_F(HooksTest, ReaderPassesThroughToTheHooks) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
  ByteStream stream{bytes};
  Reader* reader = reader_open(&stream);
  ASSERT_NE(reader, nullptr);
  // Seeking to 3 and reading 2 bytes yields 4 and 5 and leaves the position at 5. Seeking -2 from
  // the current position returns it to 3.
  reader_seek(reader, 3, kSeekFromStart);
  std::uint8_t got[2] = {};
  reader_read(got, 2, reader);
  EXPECT_EQ(got[0], 4);
  EXPECT_EQ(reader_tell(reader), 5);
  reader_seek(reader, -2, kSeekFromCurrent);
  EXPECT_EQ(reader_tell(reader), 3);
  reader_close(reader);
}

}  // namespace
