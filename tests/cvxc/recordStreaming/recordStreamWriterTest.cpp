// The record-stream writer and its length counter: known byte images of headers, plain and
// nested records, strings with and without string table, the tail and the string table; the
// identifier checks and the range errors.
#include "cvxc/recordStreaming/recordStreamWriter.h"

#include "cvxc/recordStreaming/recordByteSink.h"
#include "cvxc/recordStreaming/recordLengthCounter.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace cvx::compiler::recordStreaming;
using bytes = std::vector<std::uint8_t>;

// One stream with its counter and writer; every record goes to the counter first, then to the
// writer, with the same calls.
struct streamUnderTest {
  // The members are built in the order sink, counter, writer, because the counter takes the sink
  // and the writer takes both. Keep their declarations in that order.
  explicit streamUnderTest(bool withStringTable, std::uint32_t firstIdentifier = 0)
      : counter(sink, withStringTable), writer(sink, counter, withStringTable, firstIdentifier) {}

  // Returns the position of the string-table offset within the header. The offset is unknown at
  // this point and written as 0; flushStringTable needs the position to fill it in.
  std::uint32_t header(const std::u16string& name) {
    recordStreamVersion version{name, 17, 1, 0};
    std::uint32_t offsetField = counter.writeVersion(version);
    writer.writeVersion(version);
    return offsetField;
  }

  // A head carries the length before the fields are written, so the record is measured first.
  // fields therefore runs twice, on two different types, and must make the same calls both times.
  // The identifier returned is the writer's, which its later checks compare.
  template <typename Fields> std::uint32_t plain(int kind, Fields fields) {
    std::uint32_t counted = counter.kind(kind);
    fields(counter);
    counter.endRecord(counted);
    std::uint32_t identifier = writer.kind(kind);
    fields(writer);
    writer.endRecord(identifier);
    return identifier;
  }

  // Starts a nested record and writes its own fields; the children follow, then endWithNested.
  template <typename Fields> std::uint32_t startNested(int kind, Fields fields) {
    std::uint32_t counted = counter.kindWithNested(kind);
    fields(counter);
    // Closes the measuring of the record's own fields. The counter is not told where the children
    // end; the total length becomes known only in the writer's endWithNested.
    counter.startNested(counted);
    std::uint32_t identifier = writer.kindWithNested(kind);
    fields(writer);
    writer.startNested(identifier);
    return identifier;
  }

  recordMemorySink sink;
  recordLengthCounter counter;
  recordStreamWriter writer;
};

constexpr auto noFields = [](auto&) {};

struct byteCase {
  const char* name;
  bool withStringTable;
  std::function<void(streamUnderTest&)> write;
  bytes expected;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const byteCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

class recordStreamBytes : public ::testing::TestWithParam<byteCase> {};

TEST_P(recordStreamBytes, writesTheKnownImage) {
  streamUnderTest stream(GetParam().withStringTable);
  GetParam().write(stream);
  EXPECT_EQ(stream.sink.bytes(), GetParam().expected);
}

const byteCase byteCases[] = {
    {"scopeStreamWithOneString",
     true,
     [](streamUnderTest& s) {
       // The name takes 17 * 2 + 2 = 36 bytes and the three numbers 12, so the header is 48 bytes
       // long. The record adds 8 and the tail 6, which gives the table offset 62 in the expected
       // image.
       std::uint32_t offsetField = s.header(u"Corvex Scope Info");
       s.plain(20, [](auto& out) { out.writeString(u"ab"); });
       s.writer.flushStringTable(offsetField);
     },
     {'C', 0, 'o', 0, 'r',  0,    'v', 0, 'e', 0, 'x', 0, ' ', 0, 'S', 0, 'c', 0,
      'o', 0, 'p', 0, 'e',  0,    ' ', 0, 'I', 0, 'n', 0, 'f', 0, 'o', 0, 0,   0, // name
      17,  0, 0,   0, 1,    0,    0,   0, 62,  0, 0,   0,                         // header
      2,   0, 0,   0, 20,   0,    1,   0,                                         // record
      0,   0, 0,   0, 0xFF, 0xFF,                                                 // tail
      1,   0, 'a', 0, 'b',  0,    0,   0}},                                       // table
    {"emptyPlainRecord", false, [](streamUnderTest& s) { s.plain(5, noFields); }, {0, 0, 0, 0, 5, 0}},
    {"emptyNestedRecord",
     false,
     [](streamUnderTest& s) { s.writer.endWithNested(s.startNested(7, noFields)); },
     {2, 0, 0, 0, 7, 0, 2, 0}},
    {"twoNestedChildrenInsideAThird",
     false,
     [](streamUnderTest& s) {
       // The own length 3 is the two bytes of the length itself and the byte 0xAA. The total 21
       // adds the children with their heads: 3 + 8 + 10.
       std::uint32_t outer = s.startNested(1, [](auto& out) { out.writeByte(0xAA); });
       s.writer.endWithNested(s.startNested(2, noFields));
       s.writer.endWithNested(s.startNested(3, [](auto& out) { out.writeWord(0x1234); }));
       s.writer.endWithNested(outer);
     },
     {21, 0, 0, 0, 1, 0, 3, 0, 0xAA, 2, 0, 0, 0, 2, 0, 2, 0, 4, 0, 0, 0, 3, 0, 4, 0, 0x34, 0x12}},
    {"outerEndLeavesOpenInnerTotalZero",
     false,
     [](streamUnderTest& s) {
       // The outer total is 2 + 8 + 6 = 16. Ending the outer record fills in only that total; the
       // inner one, never ended, keeps the 0 written when it was started.
       std::uint32_t outer = s.startNested(1, noFields);
       s.startNested(2, noFields);
       s.plain(3, noFields);
       s.writer.endWithNested(outer);
     },
     {16, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0, 3, 0}},
    {"fieldFormsWithoutStringTable",
     false,
     [](streamUnderTest& s) {
       // The length 23 is 6 + 2 for the strings with their terminators, 4 for the binary with its
       // 16-bit size, 2 for the absent binary, 4 + 4 for integer and pointer, and 1 for the byte.
       // An absent binary is written as size 0.
       s.plain(9, [](auto& out) {
         out.writeString(u"ab");
         out.writeString(u"");
         out.writeBinary(bytes{1, 2});
         out.writeBinary(std::nullopt);
         out.writeInteger(-1);
         out.writePointer(0x01020304);
         out.writeByte(7);
       });
     },
     {23, 0, 0, 0, 9, 0,    'a',  0,    'b',  0, 0, 0, 0, 0, 2,
      0,  1, 2, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 7}},
    {"stringTableSortedByUnsignedUnitsPrefixFirst",
     true,
     [](streamUnderTest& s) {
       std::uint32_t offsetField = s.header(u"T");
       s.plain(9, [](auto& out) {
         for (const char16_t* text : {u"b", u"ab", u"a", u"", u"b", u"\u00e9"}) out.writeString(text);
       });
       s.writer.flushStringTable(offsetField);
     },
     {'T', 0, 0,    0, 17,   0,    0, 0, 1, 0, 0, 0, 40, 0, 0, 0,       // header
      12,  0, 0,    0, 9,    0,    1, 0, 2, 0, 3, 0, 0,  0, 1, 0, 4, 0, // record
      0,   0, 0,    0, 0xFF, 0xFF,                                      // tail
      3,   0, 'a',  0, 0,    0,                                         // "a"
      2,   0, 'a',  0, 'b',  0,    0, 0,                                // "ab"
      1,   0, 'b',  0, 0,    0,                                         // "b"
      4,   0, 0xE9, 0, 0,    0}},                                       // "\u00e9"
    {"stringTableWithoutStringsEndsWithTheTail",
     true,
     [](streamUnderTest& s) { s.writer.flushStringTable(s.header(u"S")); },
     {'S', 0, 0, 0, 17, 0, 0, 0, 1, 0, 0, 0, 22, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
};

INSTANTIATE_TEST_SUITE_P(cases, recordStreamBytes, ::testing::ValuesIn(byteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The value given is the last number taken, not the first one used: with 10 the first record gets
// 11. Plain and nested records share one sequence.
TEST(recordStreamWriter, numbersRecordsFromTheFirstIdentifier) {
  streamUnderTest stream(false, 10);
  EXPECT_EQ(stream.plain(1, noFields), 11u);
  EXPECT_EQ(stream.startNested(2, noFields), 12u);
}

// The stream starts from 3, so the first record of each misuse has identifier 4, the number the
// expected messages refer to.
std::string errorMessage(const std::function<void(streamUnderTest&)>& misuse) {
  streamUnderTest stream(false, 3);
  try {
    misuse(stream);
  } catch (const recordStreamError& error) {
    return error.message();
  }
  return "no error";
}

TEST(recordStreamWriter, reportsUnmatchedIdentifiers) {
  EXPECT_EQ(errorMessage([](streamUnderTest& s) {
              s.counter.kind(1);
              s.writer.endRecord(s.writer.kind(1) - 1);
            }),
            "Unmatched endRecord 3 should have been 4");
  EXPECT_EQ(errorMessage([](streamUnderTest& s) {
              s.counter.kindWithNested(1);
              s.writer.startNested(s.writer.kindWithNested(1) + 1);
            }),
            "Unmatched startNested 5 should have been 4, or not nested kind");
  // The plain record was already ended, so its identifier 4 does not belong to an open nested
  // record.
  EXPECT_EQ(errorMessage([](streamUnderTest& s) { s.writer.endWithNested(s.plain(1, noFields)); }),
            "Unmatched endRecord 4");
}

TEST(recordStreamWriter, kindOutsideSixteenBitsIsARangeError) {
  streamUnderTest stream(false);
  // The counter accepts the kind without a check; the refusal must come from the writer. 65536 is
  // the first value that no longer fits into the 16-bit field, and -1 is refused rather than
  // wrapped to 65535.
  stream.counter.kind(65536);
  EXPECT_THROW(stream.writer.kind(65536), recordRangeError);
  stream.counter.kind(-1);
  EXPECT_THROW(stream.writer.kind(-1), recordRangeError);
}

TEST(recordStreamWriter, carriesAtMost65534DistinctStrings) {
  streamUnderTest stream(true);
  // One-unit strings from 1 to 65534 give 65534 distinct entries, so "last" would be the 65535th.
  // The bound also ends the loop before the 16-bit variable could wrap to 0.
  for (char16_t unit = 1; unit < 65535; ++unit) stream.writer.writeString(std::u16string(1, unit));
  EXPECT_THROW(stream.writer.writeString(u"last"), recordRangeError);
}

// The counting pass refuses the string that would not fit, so nothing of it reaches the stream;
// strings seen before, and the empty string, stay free.
TEST(recordLengthCounter, refusesThe65535thDistinctStringBeforeTheWriterSeesIt) {
  recordMemorySink sink;
  recordLengthCounter counter(sink, true);
  for (char16_t unit = 1; unit < 65535; ++unit) counter.writeString(std::u16string(1, unit));
  // This is the first string of the loop again, so it keeps its identifier and needs no new entry,
  // even though the table is full.
  counter.writeString(u"\x0001");
  counter.writeString(u"");
  EXPECT_THROW(counter.writeString(u"last"), recordRangeError);
  // Refused again: a refused string takes no place in the table.
  EXPECT_THROW(counter.writeString(u"last"), recordRangeError);
  // The counter is given the sink but writes nothing to it, neither for the accepted strings nor
  // for the refused one.
  EXPECT_TRUE(sink.bytes().empty());

  // Without a string table the text is counted in place and no identifiers are used up, so the
  // limit does not apply.
  recordLengthCounter inlineStrings(sink, false);
  for (char16_t unit = 1; unit < 65535; ++unit) inlineStrings.writeString(std::u16string(1, unit));
  EXPECT_NO_THROW(inlineStrings.writeString(u"last"));
}

TEST(recordLengthCounter, measuresHeaderRecordsAndStrings) {
  recordMemorySink sink;
  recordLengthCounter counter(sink, false);
  // The 18 characters and the terminator take 38 bytes and the two versions 8, so the offset field
  // lies at 46 and the header ends at 50.
  EXPECT_EQ(counter.writeVersion({u"Corvex Browse Info", 17, 1, 0}), 46u);
  EXPECT_EQ(counter.count(), 50u);
  counter.kind(1);
  counter.writeString(u"abcde");
  counter.endRecord(0);
  // Five units and the terminator, two bytes each; the six bytes of the head are not part of a
  // record's length.
  EXPECT_EQ(counter.plainRecordLength(), 12u);
  counter.kindWithNested(2);
  counter.writeByte(1);
  counter.startNested(0);
  // Two bytes for the own length itself and one for the byte written.
  EXPECT_EQ(counter.nestedRecordData().ownLength, 3u);
  // The end of the nested record's head, counted from the start of the stream: 50 for the header,
  // 18 for the plain record with its head, 6 for this head.
  EXPECT_EQ(counter.nestedRecordData().headEnd, 74u);

  recordLengthCounter withTable(sink, true);
  withTable.writeString(u"abcde");
  // With a string table a string costs its 16-bit identifier, whatever its length.
  EXPECT_EQ(withTable.count(), 2u);
}

} // namespace
