// The browse record catalogue: every kind's field bytes written out by hand from the format,
// each read back to the same record; list counts at their limits refused in the counting pass;
// unknown kinds passed over and bad tags refused when reading.
#include "cvxc/browseInfoSerialize/browseRecord/browseRecordCodec.h"
#include "cvxc/recordStreaming/recordByteSink.h"
#include "cvxc/recordStreaming/recordLengthCounter.h"
#include "cvxc/recordStreaming/recordStreamWriter.h"
#include "recordBytes.h"

#include <gtest/gtest.h>

namespace {

using namespace cvx::compiler::browseInfoSerialize;
using namespace cvx::compiler::recordStreaming;
using namespace browseTestBytes;

// Writes one record (counting pass first, then the writer) into a stream without header.
bytes writeAlone(const record& value, bool withStringTable = false) {
  recordMemorySink sink;
  recordLengthCounter counter(sink, withStringTable);
  recordStreamWriter writer(sink, counter, withStringTable);
  // The counter has to see the record before the writer does: the writer is built on this counter,
  // and values that don't fit are refused in the counting pass.
  writeValueRecord(counter, value);
  writtenRecord written = writeValueRecord(writer, value);
  // A nested kind is finished separately, by its identifier, because children could still follow.
  // Ending it at once gives a record without children, which is the form withHead builds.
  if (isNestedKind(written.kind)) writer.endWithNested(written.identifier);
  return sink.bytes();
}

// The head a record of this kind gets with `fieldBytes` of own fields and no children.
bytes withHead(int kind, const bytes& fieldBytes) {
  // Both lengths of a nested kind include the two bytes of the own length itself, and without
  // children they are equal. Four field bytes give 6, the kind, 6 and the fields; a plain kind
  // would give 4, the kind and the fields.
  if (isNestedKind(kind))
    return d(static_cast<std::uint32_t>(fieldBytes.size() + 2)) + w(kind) + w(fieldBytes.size() + 2) +
           fieldBytes;
  return d(static_cast<std::uint32_t>(fieldBytes.size())) + w(kind) + fieldBytes;
}

// The kind is read first because readValueRecord takes it as an argument. The record's identifier
// is dropped, so comparisons cover the value alone.
record readAlone(const bytes& image) {
  recordStreamReader reader(image);
  int kind = reader.readKind();
  return readValueRecord(reader, kind).first;
}

// The applied type is operand 0 and the arguments follow it. The count byte in the file covers the
// arguments only: T applied to nothing has one operand and is written as 3, 2, T, 0.
typeExpression application(typeExpression applied, std::vector<typeExpression> arguments) {
  typeExpression type;
  type.how = typeExpression::kind::typeApplication;
  type.operands.push_back(std::move(applied));
  for (auto& argument : arguments) type.operands.push_back(std::move(argument));
  return type;
}

// Sets only the fields that fit in a number; the offsets of a register base and the text of an
// image are added by the callers below.
varAccessWay way(varAccessWay::kind how, std::int32_t offset = 0, std::uint32_t registerId = 0) {
  varAccessWay result;
  result.how = how;
  result.offset = offset;
  result.registerId = registerId;
  return result;
}

typeExpression library(varAccessWay access) {
  typeExpression type;
  type.how = typeExpression::kind::typeLibrary;
  type.library = std::move(access);
  return type;
}

// Leaves the argument's own kind at its default, the constant form, which the expected bytes show
// as tag 1; a nested attribute is tag 2.
attributeArgument constantArgument(constantValue value) {
  attributeArgument argument;
  argument.value = std::move(value);
  return argument;
}

constantValue integer64(std::int64_t value) {
  constantValue constant;
  constant.how = constantValue::kind::integer64;
  constant.integer = value;
  return constant;
}

// The fields are the bytes after the head, and the kind is given apart from the record, so the
// expected head doesn't depend on what the writer reports.
struct catalogueCase {
  const char* name;
  int kind;
  record value;
  bytes fields;
};

// GoogleTest finds this function through the namespace of the argument's type and uses it to show
// the parameter, so a failing row appears by its name instead of as a dump of the struct.
void PrintTo(const catalogueCase& testCase, std::ostream* out) {
  *out << testCase.name;
}

// The offsets are raw bytes, four to an offset with the low byte first, so these stand for the
// single offset 8. The count in the file is in bytes too: w(4), not 1.
varAccessWay registerBase() {
  varAccessWay access = way(varAccessWay::kind::registerBase, 0, 5);
  access.offsets = {8, 0, 0, 0};
  return access;
}

varAccessWay byImage() {
  varAccessWay access = way(varAccessWay::kind::valueByImage);
  access.image = u"42";
  return access;
}

// Mixes constants with different payloads and one nested attribute, so that a wrong payload length
// would shift all that follows. The last argument is a default constant, which is written as its
// tag 1 alone; the binary constant has a two-byte count before its bytes.
attribute deepAttribute() {
  attribute inner{u"b", {constantArgument([] {
                    constantValue c;
                    c.how = constantValue::kind::character;
                    c.character = u'x';
                    return c;
                  }())}};
  attributeArgument nested;
  nested.how = attributeArgument::kind::nestedAttribute;
  nested.nested = {inner};
  constantValue text;
  text.how = constantValue::kind::string;
  text.text = u"s";
  constantValue binary;
  binary.how = constantValue::kind::binary;
  binary.binary = {7, 9};
  return attribute{u"a",
                   {constantArgument(integer64(-1)), nested, constantArgument(text), constantArgument(binary),
                    constantArgument({})}};
}

// Must stay above catalogueCases: objects in one source file are initialized in the order of their
// definitions, and a row there copies this one.
const typeExpression listOfT =
    application(typeExpression::typeName(u"core", 0, u"list", 1), {typeExpression::typeVariable(u"T")});

// Kinds with several rows have layouts that vary with the value: empty and filled lists, or the
// different access ways. Signed offsets are written in two's complement, so -8 is expected as
// 0xFFFFFFF8. Type expressions begin with their tag byte, also inside another record's fields.
const catalogueCase catalogueCases[] = {
    {"scopeInterfaceResolve", 16, scopeInterfaceResolve{u"I", u"S"}, z(u"I") + z(u"S")},
    {"scopePredicateResolve", 17, scopePredicateResolve{u"p", 2, 1, 0, 1, u"x"},
     z(u"p") + d(2) + b({1, 0, 1}) + z(u"x")},
    {"scopeFileInfo: time low half first", 18, scopeFileInfo{0x0000000100000002ull, 7},
     b({2, 0, 0, 0, 1, 0, 0, 0}) + d(7)},
    {"scopeExtraInfo", 19, scopeExtraInfo{12, u"I"}, b({12}) + z(u"I")},
    {"scopeFromInfo", 20, scopeFromInfo{u"f"}, z(u"f")},
    {"domainFunctorAlternativeStart", 21, domainFunctorAlternativeStart{u"f"}, z(u"f")},
    {"predicateInfoStart", 22, predicateInfoStart{u"p", 3, 2, {5, 6}}, z(u"p") + b({3}) + d(2) + d(5) + d(6)},
    {"propertyInfo", 23, propertyInfo{u"q", typeExpression::typeName(u"s", 0, u"t", 1), 1, 2, {1, 2}},
     z(u"q") + b({1}) + z(u"s") + d(0) + z(u"t") + d(1) + b({1, 2}) + d(1) + d(2)},
    {"factInfoStart", 24, factInfoStart{u"f", 1, 2, {3, 4}, 8}, z(u"f") + b({1, 2}) + d(3) + d(4) + d(8)},
    {"clauseInfoStart", 25, clauseInfoStart{u"p", 3, 3, 0, 2, {100, 179}, {0, 0}, {0, 12}},
     z(u"p") + b({3, 3, 0}) + d(2) + d(100) + d(179) + d(0) + d(0) + w(2) + d(0) + d(12)},
    {"clauseInfoStart without lines", 25, clauseInfoStart{u"p", 1, 3, 0, 0, {0, 0}, {0, 0}, {}},
     z(u"p") + b({1, 3, 0}) + d(0) + d(0) + d(0) + d(0) + d(0) + w(0)},
    {"fileInfoStart", 26, fileInfoStart{u"t.cvx", 0x0102030405060708ull, 9},
     z(u"t.cvx") + b({8, 7, 6, 5, 4, 3, 2, 1}) + d(9)},
    {"scopeStart with parameters", 27, scopeStart{u"map{K,V}", {u"K", u"V"}, 2, {1, 2}},
     z(u"map{K,V}") + b({2}) + z(u"K") + z(u"V") + b({2}) + d(1) + d(2)},
    {"scopeStart without parameters", 27, scopeStart{u"s", {}, 0, {0, 0}}, z(u"s") + b({0, 0}) + d(0) + d(0)},
    {"argumentInfo: type variable is tag 2", 29, argumentInfo{u"A", typeExpression::typeVariable(u"T"), 4},
     z(u"A") + b({2}) + z(u"T") + b({4})},
    {"domainInfoStart", 30, domainInfoStart{u"d", {u"T"}, 3, {1, 2}},
     z(u"d") + b({1}) + z(u"T") + b({3}) + d(1) + d(2)},
    {"synonymDomain: application is tag 3", 31, synonymDomain{listOfT},
     b({3, 1}) + z(u"core") + d(0) + z(u"list") + d(1) + b({1, 2}) + z(u"T")},
    {"synonymDomain: application without arguments", 31,
     synonymDomain{application(typeExpression::typeVariable(u"T"), {})}, b({3, 2}) + z(u"T") + b({0})},
    {"constantInfo: type library is tag 4", 32,
     constantInfo{u"c", library(way(varAccessWay::kind::ebpRegisterBase, -8)), {1, 2}},
     z(u"c") + b({4}) + d(1) + d(0xFFFFFFF8u) + d(1) + d(2)},
    {"attributeInfo without arguments", 33, attributeInfo{attribute{u"deprecated", {}}},
     z(u"deprecated") + b({0})},
    {"attributeInfo with every constant form", 33, attributeInfo{deepAttribute()},
     z(u"a") + b({5}) + b({1, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + b({2}) + z(u"b") +
         b({1, 1, 8}) + w(u'x') + b({1, 9}) + z(u"s") + b({1, 10}) + w(2) + b({7, 9}) + b({1, 1})},
    {"domainFunctorAlternativeStart2", 34, domainFunctorAlternativeStart2{u"f", {3, 4}},
     z(u"f") + d(3) + d(4)},
    {"scopeDependency", 35, scopeDependency{u"s", 1}, z(u"s") + b({1})},
    {"variableInfo inaccessible ends with tag 5", 40,
     variableInfo{u"X", typeExpression::typeVariable(u"T"), {1, 2}, {{100, 179}}, {}},
     z(u"X") + b({2}) + z(u"T") + d(1) + d(2) + b({1}) + d(100) + d(179) + d(5)},
    {"variableInfo register base", 40,
     variableInfo{u"X", typeExpression::typeVariable(u"T"), {1, 2}, {}, registerBase()},
     z(u"X") + b({2}) + z(u"T") + d(1) + d(2) + b({0}) + d(2) + d(5) + w(4) + b({8, 0, 0, 0})},
    {"variableInfo by image", 40,
     variableInfo{u"X", typeExpression::typeVariable(u"T"), {1, 2}, {}, byImage()},
     z(u"X") + b({2}) + z(u"T") + d(1) + d(2) + b({0}) + d(3) + z(u"42")},
    {"variableInfo in register", 40,
     variableInfo{u"X",
                  typeExpression::typeVariable(u"T"),
                  {1, 2},
                  {},
                  way(varAccessWay::kind::valueInRegister, 0, 7)},
     z(u"X") + b({2}) + z(u"T") + d(1) + d(2) + b({0}) + d(4) + d(7)},
};

// Only the TEST_P below uses this class. The plain tests share its name but run as a suite of
// their own, without the "kinds/" prefix.
class browseRecordCatalogue : public ::testing::TestWithParam<catalogueCase> {};

// The comparison with the handwritten bytes is needed beside the round trip: if writer and reader
// had swapped the same two fields, reading back would still succeed.
TEST_P(browseRecordCatalogue, writesTheKnownBytesAndReadsThemBack) {
  const catalogueCase& row = GetParam();
  const bytes image = writeAlone(row.value);
  EXPECT_EQ(image, withHead(row.kind, row.fields));
  EXPECT_EQ(readAlone(image), row.value);
}

INSTANTIATE_TEST_SUITE_P(kinds, browseRecordCatalogue, ::testing::ValuesIn(catalogueCases));

// With the table, a string field shrinks to a two-byte number, here 1 for A and 2 for T. The
// record length counts these numbers and not the texts: 2 + 1 + 2 + 1 = 6.
TEST(browseRecordCatalogue, stringsGoThroughTheStringTable) {
  // argumentInfo A / typevariable T / F: string, 2, string, F.
  EXPECT_EQ(writeAlone(argumentInfo{u"A", typeExpression::typeVariable(u"T"), 1}, true),
            d(6) + w(29) + w(1) + b({2}) + w(2) + b({1}));
}

// The parameter count is a single byte, so 255 is the last that fits. The refusal must come before
// output starts, hence the check that the sink is still empty.
TEST(browseRecordCatalogue, listCountsAreRefusedInTheCountingPass) {
  scopeStart fits{u"s", std::vector<std::u16string>(255, u"T"), 0, {}};
  EXPECT_NO_THROW(writeAlone(fits));
  scopeStart tooMany{u"s", std::vector<std::u16string>(256, u"T"), 0, {}};
  recordMemorySink sink;
  recordLengthCounter counter(sink, false);
  EXPECT_THROW(writeValueRecord(counter, tooMany), recordRangeError);
  EXPECT_TRUE(sink.bytes().empty());

  // A clause's own fields must fit the 16-bit own length as well, which bounds its line list
  // before the list's own 2-byte count does.
  clauseInfoStart lines{u"p", 1, 3, 0, 0, {}, {}, std::vector<std::uint32_t>(16000, 1)};
  // 16000 lines take 64000 bytes; with 29 bytes for the other fields and 2 for the own length that
  // makes 64031, still below 65535.
  EXPECT_NO_THROW(writeAlone(lines));
  lines.lines.resize(65536, 1);
  EXPECT_THROW(writeValueRecord(counter, lines), recordRangeError);

  // The flag is stored in one byte; 256 must be refused, since cutting it to its low byte would
  // silently write 0.
  scopePredicateResolve badFlag{u"p", 0, 256, 0, 0, u""};
  EXPECT_THROW(writeValueRecord(counter, badFlag), recordRangeError);
}

// An unknown kind is a legal record value because reading returns it, but it holds only a kind and
// a size, not the bytes. The count of 0 shows that the refusal comes before anything is counted.
TEST(browseRecordCatalogue, unknownRecordsCannotBeWritten) {
  recordMemorySink sink;
  recordLengthCounter counter(sink, false);
  try {
    writeValueRecord(counter, unknownKind{28, 0});
    FAIL();
  } catch (const recordStreamError& error) {
    EXPECT_EQ(error.message(), "unknown records cannot be written");
  }
  EXPECT_EQ(counter.count(), 0u);
}

TEST(browseRecordCatalogue, unknownKindsAndTrailingFieldsArePassedOver) {
  // 28 is a gap inside the catalogue, 15 lies just below its first kind, 36 just above 35, and 0
  // is the lowest value.
  for (int kind : {28, 15, 36, 0}) {
    const bytes image = d(3) + w(kind) + b({1, 2, 3}) + withHead(20, z(u"f"));
    recordStreamReader reader(image);
    auto [value, identifier] = readValueRecord(reader, reader.readKind());
    EXPECT_EQ(value, record(unknownKind{kind, 3})) << kind;
    EXPECT_EQ(identifier, 0u);
    // Four bytes of length, two of kind and three skipped bytes make 9, the start of the next
    // record.
    EXPECT_EQ(reader.position(), 9u);
    EXPECT_EQ(readValueRecord(reader, reader.readKind()).first, record(scopeFromInfo{u"f"}));
  }
  // A plain record with more fields than its kind knows: the known ones, then the next record.
  const bytes longer = d(6) + w(20) + z(u"f") + b({9, 9}) + withHead(20, z(u"g"));
  recordStreamReader reader(longer);
  EXPECT_EQ(readValueRecord(reader, reader.readKind()).first, record(scopeFromInfo{u"f"}));
  EXPECT_EQ(readValueRecord(reader, reader.readKind()).first, record(scopeFromInfo{u"g"}));
}

// Gives the exception's text, or "no error" as a marker for tests that only ask whether reading
// was refused. The head is built with correct lengths, so the fields are what causes the error.
std::string readError(const bytes& fields, int kind) {
  try {
    readAlone(withHead(kind, fields));
  } catch (const recordStreamError& error) {
    return error.what();
  }
  return "no error";
}

TEST(browseRecordCatalogue, badTagsAreRefusedWithTheirNumber) {
  EXPECT_EQ(readError(b({7}), 31),
            "browseRecord::readValueTypeExpression: unknown functor cannot be read: 7");
  EXPECT_EQ(readError(z(u"a") + b({1, 3}), 33),
            "browseRecord::readValueAttributeArgument: unknown functor cannot be read: 3");
  EXPECT_EQ(readError(z(u"a") + b({1, 1, 2}), 33),
            "browseRecord::readValueAttributeArgument_Constant: unknown functor cannot be read: 2");
  // Tag 4 is a valid constant, a 64-bit integer, but only one of its eight bytes is there.
  EXPECT_NE(readError(z(u"a") + b({1, 1, 4, 0}), 33), "no error");
}

// The writer uses 5 for an inaccessible variable, but 0 and 6 read the same way. Unlike an unknown
// type tag, an unknown access way doesn't fail the record.
TEST(browseRecordCatalogue, accessWayTagsOutsideOneToFourAreInaccessible) {
  for (std::uint32_t tag : {0u, 5u, 6u}) {
    const bytes fields = z(u"X") + b({2}) + z(u"T") + d(1) + d(2) + b({0}) + d(tag);
    EXPECT_EQ(readAlone(withHead(40, fields)),
              record(variableInfo{u"X", typeExpression::typeVariable(u"T"), {1, 2}, {}, {}}))
        << tag;
  }
}

TEST(browseRecordCatalogue, deeplyNestedTypesAreRefusedNotRecursedWithoutBound) {
  bytes fields;
  // Each 3 opens an application whose applied type is the next one, so the depth grows by one with
  // every input byte.
  for (int i = 0; i < 100000; ++i) fields = fields + b({3});
  EXPECT_NE(readError(fields, 31), "no error");
  typeExpression deep = typeExpression::typeVariable(u"T");
  // Wraps the variable once more than the limit allows, so the writing side is shown to refuse
  // excess depth as well, already while counting.
  for (unsigned i = 0; i < valueNestingLimit + 1; ++i) deep = application(deep, {});
  recordMemorySink sink;
  recordLengthCounter counter(sink, false);
  EXPECT_THROW(writeValueRecord(counter, synonymDomain{deep}), recordRangeError);
}

} // namespace
