// Buffered object-file stream: one system write per 8192 bytes, patches inside the buffer that
// cost no file operation, moves outside it, modes, failures and short writes.
#include "backendTestSupport.h"
#include "cvxcgen/backend/fastOutputStream_file.h"
#include "fakeOutputFile.h"

#include <cstring>
#include <gtest/gtest.h>
#include <numeric>

namespace cvx::cgen {
namespace {

using testing::fakeFileState;
using testing::fakeOutputFile;

// The byte at index i is first + i modulo 256, so index 8999 holds 39 when first is 0. Different
// start values let a test tell overlapping writes apart.
std::vector<std::byte> pattern(size_t size, uint8_t first = 0) {
  std::vector<std::byte> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = std::byte(uint8_t(first + i));
  return bytes;
}

// The leading :: on the base class is needed because plain testing here finds cvx::cgen::testing,
// not GoogleTest's namespace.
struct streamFixture : ::testing::Test {
  // Shared with the fake, so the recorded writes can be read while the stream owns the fake and
  // after it is closed. It must stay declared before the stream, whose initializer uses it.
  std::shared_ptr<fakeFileState> file = std::make_shared<fakeFileState>();
  fastOutputStream_file stream{std::make_unique<fakeOutputFile>(file)};
  std::vector<size_t> writeSizes() const {
    std::vector<size_t> sizes;
    for (auto [position, size] : file->writes) sizes.push_back(size);
    return sizes;
  }
};

using FastOutputStream = streamFixture;

TEST_F(FastOutputStream, WritesFullBuffersThenTheRestAtClose) {
  struct row {
    size_t partSize; // 20000 bytes written in parts of this size
  };
  // The part sizes cover one large write, single bytes, parts that straddle a buffer boundary,
  // exact buffers, and one byte more than a buffer. Each row needs a fresh file because the write
  // log accumulates.
  for (row r : {row{20000}, row{1}, row{1000}, row{8192}, row{8193}}) {
    auto state = std::make_shared<fakeFileState>();
    fastOutputStream_file s(std::make_unique<fakeOutputFile>(state));
    std::vector<std::byte> all = pattern(20000);
    for (size_t at = 0; at < all.size(); at += r.partSize)
      s.writeBytes(std::span(all).subspan(at, std::min(r.partSize, all.size() - at)));
    // The sizes are read only after the close, since the last 20000 - 2 * 8192 = 3616 bytes wait
    // in the buffer until then.
    s.close();
    std::vector<size_t> sizes;
    for (auto [position, size] : state->writes) sizes.push_back(size);
    EXPECT_EQ(sizes, (std::vector<size_t>{8192, 8192, 3616})) << r.partSize;
    EXPECT_TRUE(state->closed);
    ASSERT_EQ(state->contents.size(), 20000u);
    EXPECT_EQ(std::memcmp(state->contents.data(), all.data(), all.size()), 0) << r.partSize;
  }
}

TEST_F(FastOutputStream, ClosingAnUnwrittenStreamLeavesAnEmptyFile) {
  // With nothing buffered, not even a zero-size write may reach the file, yet the handle must
  // still be closed.
  stream.close();
  EXPECT_TRUE(file->writes.empty());
  EXPECT_TRUE(file->contents.empty());
  EXPECT_TRUE(file->closed);
}

TEST_F(FastOutputStream, PositionCountsBufferedBytes) {
  stream.writeBytes(pattern(100));
  EXPECT_EQ(stream.getPosition(), 100);
  EXPECT_TRUE(file->writes.empty());
}

TEST_F(FastOutputStream, APatchInsideTheBufferCostsNoFileOperation) {
  stream.writeBytes(pattern(100));
  stream.setPosition(10);
  EXPECT_EQ(stream.getPosition(), 10);
  stream.writeBytes(pattern(4, 0xA0));
  // Position 100 is the end of the used part, one past the last buffered byte, and still counts as
  // inside the buffer.
  stream.setPosition(100);
  stream.setPosition(50); // back and forth again
  stream.setPosition(100);
  EXPECT_TRUE(file->writes.empty());
  stream.writeBytes(pattern(2, 0xF0));
  stream.close();
  // The patch replaces bytes 10 to 13 without adding length, so the single write has 100 + 2
  // bytes.
  ASSERT_EQ(writeSizes(), std::vector<size_t>{102});
  std::vector<uint8_t> expected(102);
  std::iota(expected.begin(), expected.end(), 0);
  for (int i = 0; i < 4; ++i) expected[10 + i] = uint8_t(0xA0 + i);
  expected[100] = 0xF0;
  expected[101] = 0xF1;
  EXPECT_EQ(file->contents, expected);
}

TEST_F(FastOutputStream, AMoveBeyondTheUsedPartWritesTheBufferAndSeeks) {
  stream.writeBytes(pattern(100));
  // Only 100 bytes are buffered, so position 200 cannot be reached in memory; the pending bytes go
  // out at position 0 first.
  stream.setPosition(200);
  ASSERT_EQ(file->writes.size(), 1u);
  EXPECT_EQ(file->writes[0], (std::pair<int64_t, size_t>{0, 100}));
  stream.writeBytes(pattern(3, 0xB0));
  stream.close();
  ASSERT_EQ(file->writes.size(), 2u);
  EXPECT_EQ(file->writes[1], (std::pair<int64_t, size_t>{200, 3}));
}

TEST_F(FastOutputStream, APatchBehindTheBufferGoesThroughTheFile) {
  stream.writeBytes(pattern(9000));
  // The first 8192 of the 9000 bytes have already left the buffer, so position 10 can only be
  // patched in the file.
  stream.setPosition(10);
  stream.writeBytes(pattern(4, 0xC0));
  stream.setPosition(9000);
  stream.writeBytes(pattern(1, 0xD0));
  stream.close();
  ASSERT_EQ(file->contents.size(), 9001u);
  EXPECT_EQ(file->contents[10], 0xC0);
  EXPECT_EQ(file->contents[13], 0xC3);
  // The neighbours of the patch and the old last byte must survive both moves.
  EXPECT_EQ(file->contents[14], 14);
  EXPECT_EQ(file->contents[8999], uint8_t(8999));
  EXPECT_EQ(file->contents[9000], 0xD0);
}

// A write of several buffers after a move: over the used part of the buffer, or past the end.
TEST_F(FastOutputStream, ALargeWriteAfterAMoveLandsWhereTheStreamStands) {
  struct row {
    int64_t moveTo;
    std::vector<size_t> expectedWrites;
  };
  // Moving to 0 or 40 stays in the buffer, so the large write continues there: 40 + 20000 - 2 *
  // 8192 = 3656 bytes remain for the last write. Moving to 300 first writes the 100 pending bytes,
  // and the large write then starts with an empty buffer.
  for (const row& r :
       {row{0, {8192, 8192, 3616}}, row{40, {8192, 8192, 3656}}, row{300, {100, 8192, 8192, 3616}}}) {
    auto state = std::make_shared<fakeFileState>();
    fastOutputStream_file s(std::make_unique<fakeOutputFile>(state));
    std::vector<std::byte> first = pattern(100, 0x40);
    std::vector<std::byte> large = pattern(20000, 7);
    s.writeBytes(first);
    s.setPosition(r.moveTo);
    s.writeBytes(large);
    s.close();
    // For the move to 300, bytes 100 to 299 are never written and stay zero, as they do when the
    // fake grows its contents.
    std::vector<uint8_t> expected(std::max<size_t>(100, r.moveTo + large.size()));
    std::memcpy(expected.data(), first.data(), first.size());
    std::memcpy(expected.data() + r.moveTo, large.data(), large.size());
    EXPECT_EQ(state->contents, expected) << r.moveTo;
    std::vector<size_t> sizes;
    for (auto [position, size] : state->writes) sizes.push_back(size);
    EXPECT_EQ(sizes, r.expectedWrites) << r.moveTo;
  }
}

TEST_F(FastOutputStream, SetModeWritesPendingBytesUnlessInsideAPatch) {
  EXPECT_EQ(stream.getMode(), streamMode::binary);
  stream.writeBytes(pattern(100));
  stream.setPosition(10);
  stream.setMode(streamMode::ansi);
  EXPECT_TRUE(file->writes.empty());
  stream.setPosition(100);
  stream.close();
  auto state = std::make_shared<fakeFileState>();
  fastOutputStream_file plain(std::make_unique<fakeOutputFile>(state));
  plain.writeBytes(pattern(100));
  plain.setMode(streamMode::unicode);
  // Here the stream stands at the end of its bytes, so the mode change writes them at once,
  // without a close. The reported mode remains binary.
  EXPECT_EQ(state->writes.size(), 1u);
  EXPECT_EQ(plain.getMode(), streamMode::binary);
}

// Flushing writes the whole used part of the buffer; the stream still stands where it stood.
TEST_F(FastOutputStream, AFlushInsideAPatchKeepsThePosition) {
  stream.writeBytes(pattern(100));
  stream.setPosition(10);
  // Writing all 100 bytes leaves the file's own pointer at 100. Without a move back to 10, the
  // next four bytes would be appended instead of replacing bytes 10 to 13.
  stream.flush();
  EXPECT_EQ(stream.getPosition(), 10);
  stream.writeBytes(pattern(4, 0xA0));
  stream.close();
  std::vector<uint8_t> expected(100);
  std::iota(expected.begin(), expected.end(), 0);
  for (int i = 0; i < 4; ++i) expected[10 + i] = uint8_t(0xA0 + i);
  EXPECT_EQ(file->contents, expected);
}

TEST_F(FastOutputStream, PositionsOutsideTheByteCountRangeAreRejected) {
  stream.writeBytes(pattern(10));
  EXPECT_THROW(stream.setPosition(-1), std::out_of_range);
  // This is 2147483648, one more than the largest signed 32-bit value.
  EXPECT_THROW(stream.setPosition(0x80000000LL), std::out_of_range);
}

TEST_F(FastOutputStream, AShortWriteIsAFailure) {
  file->shortWriteAfter = 1; // the second system write takes one byte less
  std::vector<std::byte> all = pattern(20000);
  // A try block is used because the error's fields are checked too. The fake shortens a write once
  // one is already logged, so the second takes 8191 bytes.
  try {
    stream.writeBytes(all);
    stream.close();
    FAIL() << "a short write passed for success";
  } catch (const fileOperationError& error) {
    EXPECT_EQ(error.operation, "WriteFile");
    EXPECT_NE(error.systemMessage.find("8191 of 8192"), std::string::npos) << error.systemMessage;
  }
}

TEST_F(FastOutputStream, AFailedWriteAtCloseIsReportedAndTheFileStillClosed) {
  stream.writeBytes(pattern(10));
  // Set after the write, whose 10 bytes are still buffered, so the failure first shows in close.
  file->failWrites = true;
  EXPECT_THROW(stream.close(), fileOperationError);
  EXPECT_TRUE(file->closed);
}

TEST(FastOutputStreamOnDisk, WritesARealFileAndReportsAFullDevice) {
  testing::scratchDirectory scratch;
  std::u16string name = testing::utf16((scratch / "out.bin").string());
  auto stream = fastOutputStream_file::_create(name);
  stream->writeBytes(pattern(10000));
  // Position 5 is in the part already written to disk, so this patch needs real seeks.
  stream->setPosition(5);
  stream->writeBytes(pattern(1, 0xEE));
  stream->setPosition(10000);
  stream->close();
  std::vector<uint8_t> back = testing::readBinaryFile(scratch / "out.bin");
  ASSERT_EQ(back.size(), 10000u);
  EXPECT_EQ(back[5], 0xEE);
  EXPECT_EQ(back[9999], uint8_t(9999));

  // On Linux this device opens normally but fails each write for lack of space, so the error
  // appears only when close writes the buffered bytes.
  auto full = fastOutputStream_file::_create(u"/dev/full");
  full->writeBytes(pattern(100));
  try {
    full->close();
    FAIL() << "a write to a full device passed for success";
  } catch (const fileOperationError& error) {
    EXPECT_EQ(error.operation, "WriteFile");
  }
  // The directory does not exist, so the failure must come from creating the file, before any
  // write.
  EXPECT_THROW(fastOutputStream_file::_create(testing::utf16((scratch / "missing" / "x.obj").string())),
               fileOperationError);
}

} // namespace
} // namespace cvx::cgen
