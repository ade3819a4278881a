// The record-stream reader over hand-made byte images: header and strings through the string
// table, mandatory and defaulted fields at a record's own end, skipping of unread fields, unknown
// kinds and unwanted nested contents, nested ends reported innermost first, and damaged streams
// that must raise an error instead of reading past the end.
#include "cvxc/recordStreaming/recordStreamReader.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace cvx::compiler::recordStreaming;
using bytes = std::vector<std::uint8_t>;

// Builds record streams byte by byte and runs the reader over them, so the expected layout is
// spelled out here without help from the writer. A record is a six-byte head, a little-endian
// 32-bit length of what follows it and a 16-bit kind, then the fields; a nested record's contents
// begin with its own 16-bit length, which includes those two bytes. A test reads the kind first,
// then calls kind or kindWithNested for the record's identifier, which the later calls take back.
// Records are numbered from 1.
bytes head(std::uint32_t length, std::uint16_t kind) {
  return {static_cast<std::uint8_t>(length),       static_cast<std::uint8_t>(length >> 8),
          static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24),
          static_cast<std::uint8_t>(kind),         static_cast<std::uint8_t>(kind >> 8)};
}

bytes operator+(bytes left, const bytes& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

// Header "H", versions 17 and 1, with the given string-table offset: 16 bytes.
bytes header(std::uint8_t tableOffset) {
  return {'H', 0, 0, 0, 17, 0, 0, 0, 1, 0, 0, 0, tableOffset, 0, 0, 0};
}

// Only recordStreamError is turned into text; another exception passes through and fails the test.
// "no error" lets a read that unexpectedly succeeds show up in the comparison.
std::string errorOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const recordStreamError& error) {
    return error.message();
  }
  return "no error";
}

TEST(recordStreamReader, readsStringsThroughTheStringTable) {
  // The table starts at 16 + 8 + 6 = 30, after the header, the record and the tail. The record
  // holds only identifier 1, which the table maps to the zero-terminated "ab".
  const bytes image =
      header(30) + head(2, 20) + bytes{1, 0} + head(0, 0xFFFF) + bytes{1, 0, 'a', 0, 'b', 0, 0, 0};
  recordStreamReader reader(image);
  EXPECT_EQ(reader.readVersion().stringTableOffset, 30u);
  EXPECT_EQ(reader.readKind(), 20);
  EXPECT_EQ(reader.kind(20), 1u);
  EXPECT_EQ(reader.readStringWithCheck(), u"ab");
  EXPECT_EQ(reader.position(), 24u);
  reader.endRecord(1);
  // The tail has the form of an empty record and its kind is handed out like others, so the caller
  // has to recognise where the records stop.
  EXPECT_EQ(reader.readKind(), 0xFFFF);
}

TEST(recordStreamReader, readsInlineStringsWithoutTableOffset) {
  // The eight bytes hold "x" with its terminator (4), an empty string (2) and the word 9 (2). An
  // empty string that is present is returned as empty; the default is used only after the eighth
  // byte.
  const bytes image = header(0) + head(8, 3) + bytes{'x', 0, 0, 0, 0, 0, 9, 0};
  recordStreamReader reader(image);
  reader.readVersion();
  reader.readKind();
  EXPECT_EQ(reader.readStringWithCheck(), u"x");
  EXPECT_EQ(reader.readStringWithDefault(u"d"), u"");
  EXPECT_EQ(reader.readWordWithCheck(), 9u);
  EXPECT_EQ(reader.readStringWithDefault(u"d"), u"d");
  EXPECT_TRUE(reader.endOfStream());
}

TEST(recordStreamReader, givesDefaultsAtTheOwnEndAndRefusesMandatoryFields) {
  const bytes image = head(4, 4) + bytes{7, 0, 0, 0};
  recordStreamReader reader(image);
  reader.readKind();
  EXPECT_EQ(reader.readIntegerWithCheck(), 7);
  EXPECT_EQ(reader.readIntegerWithDefault(-5), -5);
  EXPECT_EQ(reader.readByteWithDefault(3), 3u);
  // 6 bytes of head and 4 of fields: the two defaults did not move the position.
  EXPECT_EQ(reader.position(), 10u);
  EXPECT_EQ(errorOf([&] { reader.readByteWithCheck(); }), "Record is ended before mandatory parameter");
}

TEST(recordStreamReader, skipsUnreadFieldsAndUnknownKinds) {
  const bytes image =
      head(8, 1) + bytes{1, 0, 0, 0, 2, 0, 0, 0} + head(10, 28) + bytes(10, 0xEE) + head(0, 5);
  recordStreamReader reader(image);
  reader.readKind();
  EXPECT_EQ(reader.readIntegerWithCheck(), 1);
  // Four of the eight bytes are still unread; ending the record moves past them to the next head.
  reader.endRecord(reader.kind(1));
  EXPECT_EQ(reader.readKind(), 28);
  // Skips the record and returns its length. The record still takes a number, so the next one is 3
  // and not 2.
  EXPECT_EQ(reader.unknown(), 10u);
  EXPECT_EQ(reader.readKind(), 5);
  EXPECT_EQ(reader.kind(5), 3u);
  EXPECT_TRUE(reader.endOfStream());
}

// Outer nested kind 1 holding inner nested kind 2 holding plain kind 3, then plain kind 4.
const bytes twoNestedEndingTogether =
    head(16, 1) + bytes{2, 0} + head(8, 2) + bytes{2, 0} + head(0, 3) + head(0, 4);

TEST(recordStreamReader, reportsNestedEndsInnermostFirst) {
  recordStreamReader reader(twoNestedEndingTogether);
  std::vector<std::uint32_t> ended;
  auto note = [&](std::uint32_t identifier) { ended.push_back(identifier); };
  for (int kind : {1, 2}) {
    EXPECT_EQ(reader.readKind(), kind);
    std::uint32_t identifier = reader.kindWithNested(kind);
    reader.startNested(identifier);
    // Registers the callback for this record's end; the contents follow as records of their own,
    // so the loop goes one level deeper each time.
    reader.nested(readSkipResponse::read, note);
    EXPECT_FALSE(reader.endOfStream());
  }
  EXPECT_EQ(reader.readKind(), 3);
  // The outer contents end at 6 + 16 = 22 and the inner ones at 14 + 8 = 22, which is also where
  // the record of kind 3 ends. Both ends fall due together, and the inner identifier 2 must come
  // before the outer 1.
  reader.endRecord(reader.kind(3));
  EXPECT_FALSE(reader.endOfStream());
  EXPECT_EQ(ended, (std::vector<std::uint32_t>{2, 1}));
  EXPECT_EQ(reader.readKind(), 4);
  EXPECT_EQ(reader.kind(4), 4u);
}

TEST(recordStreamReader, skipsUnwantedNestedContents) {
  recordStreamReader reader(twoNestedEndingTogether);
  reader.readKind();
  reader.startNested(reader.kindWithNested(1));
  // Moves past everything inside the outer record, kinds 2 and 3 included. No end is reported for
  // a skipped record, so no callback is needed.
  reader.nested(readSkipResponse::skip, nullptr);
  EXPECT_EQ(reader.readKind(), 4);
}

TEST(recordStreamReader, reportsMisuseAndDamagedStreams) {
  // Offset 32 is also the size of the image (16 + 10 + 6), so the table has no entries. Identifier
  // 0 still gives the empty string without an entry, while identifier 1 has nothing to refer to.
  const bytes emptyTable = header(32) + head(4, 1) + bytes{0, 0, 1, 0} + head(0, 0xFFFF);
  recordStreamReader tableReader(emptyTable);
  tableReader.readVersion();
  tableReader.readKind();
  EXPECT_EQ(tableReader.readStringWithCheck(), u"");
  EXPECT_EQ(errorOf([&] { tableReader.readStringWithCheck(); }),
            "String table does not contain identifier = 1");
  EXPECT_EQ(errorOf([&] { tableReader.endRecord(2); }), "Unmatching end-record, ID = 2 should have been 1");

  recordStreamReader negativeReader(head(0xFFFFFFFF, 1));
  // The 32-bit length is taken as signed, so 0xFFFFFFFF is reported as -1 and not as a huge
  // length.
  EXPECT_EQ(errorOf([&] { negativeReader.readKind(); }), "negative record length -1");

  struct damaged {
    const char* name;
    bytes image;
  };
  for (const damaged& stream :
       {damaged{"negative length", head(0xFFFFFFFF, 1)},
        damaged{"length past the end", head(100, 1) + bytes{1, 2}}, damaged{"truncated head", bytes{4, 0, 0}},
        damaged{"own length past the end", head(2, 1) + bytes{0xFF, 0x7F}}}) {
    SCOPED_TRACE(stream.name);
    recordStreamReader reader(stream.image);
    // Walks the stream as a caller would. The step that raises may differ from row to row: a
    // length of 100 with 2 bytes left, a head of 3 bytes instead of 6, or an own length of 0x7FFF
    // in a record of 2 bytes. Only reaching the end without an error is wrong.
    EXPECT_NE(errorOf([&] {
                while (!reader.endOfStream()) {
                  int kind = reader.readKind();
                  std::uint32_t identifier = reader.kindWithNested(kind);
                  reader.endWithNested(identifier);
                }
              }),
              "no error");
  }
}

} // namespace
