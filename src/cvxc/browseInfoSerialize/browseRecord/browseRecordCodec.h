// Writes browse records to a record stream and reads them back. Writing runs over the length
// counter and the writer with the same calls (the counting pass measures, the writing pass
// writes), so a value that does not fit its field (a list of more than 255 elements, more than
// 65,535 line numbers, a flag outside a byte) raises recordRangeError in the counting pass,
// before anything of the record is written.
//
// Encodings, after the record head: strings as the stream encodes them; numbers 4 bytes and
// codes 1 byte; a time stamp low half first; a range start then end; a string list or address
// list a 1-byte count, a line list a 2-byte count, then the elements. A type expression is a
// 1-byte tag (1 name, 2 variable, 3 application, 4 type library) and its fields; an access way
// a 4-byte tag (1 frame base, 2 register base, 3 image, 4 register, 5 inaccessible); an
// attribute its name, a 1-byte count and the arguments, each a 1-byte tag (1 constant,
// 2 attribute); a constant a 1-byte tag (1 none, 4 integer64 low half first, 8 character,
// 9 string, 10 binary).
#pragma once

#include "cvxc/browseInfoSerialize/browseRecord/browseRecord.h"
#include "cvxc/recordStreaming/recordStreamReader.h"
#include "cvxc/recordStreaming/recordStreamTypes.h"
#include "cvxc/recordStreaming/valueStreamers/recordValues.h"

#include <cstdint>
#include <utility>

namespace cvx::compiler::browseInfoSerialize {

inline constexpr const char* browseRecordClass = "browseRecord";
// Type expressions and attributes nest at most this deep in a record.
inline constexpr unsigned valueNestingLimit = 256;

// The record's kind number and the identifier the stream gave it.
struct writtenRecord {
  int kind = 0;
  std::uint32_t identifier = 0;
};

template <typename Stream> class recordFieldWriter {
public:
  explicit recordFieldWriter(Stream& stream) : stream_(stream) {}

  void string(const std::u16string& text) { stream_.writeString(text); }
  void unsigned32(std::uint32_t value) { stream_.writeInteger(static_cast<std::int32_t>(value)); }
  void flag(std::int32_t value) {
    stream_.writeByte(recordStreaming::checkedNarrow<std::uint8_t>(value, "flag"));
  }
  void byte(std::uint8_t value) { stream_.writeByte(value); }
  void time(std::uint64_t value) { recordStreaming::writeTime(stream_, value); }
  void range(const cursorRange& value) { recordStreaming::writeCursorRange(stream_, value); }
  void address(const addressRange& value) { unsigned32(value.first), unsigned32(value.last); }
  void stringList(const std::vector<std::u16string>& list) {
    byteCount(list.size());
    for (const auto& text : list) string(text);
  }
  void lineList(const std::vector<std::uint32_t>& lines) {
    stream_.writeWord(recordStreaming::checkedNarrow<std::uint16_t>(lines.size(), "line list length"));
    for (std::uint32_t line : lines) unsigned32(line);
  }
  void addressList(const std::vector<addressRange>& ranges) {
    byteCount(ranges.size());
    for (const auto& range : ranges) address(range);
  }
  void type(const typeExpression& value, unsigned depth = 0) {
    checkDepth(depth);
    stream_.writeByte(static_cast<std::uint8_t>(value.how));
    switch (value.how) {
    case typeExpression::kind::typeName:
      string(value.scopeName), unsigned32(value.scopeArity), string(value.name), unsigned32(value.arity);
      break;
    case typeExpression::kind::typeVariable:
      string(value.name);
      break;
    case typeExpression::kind::typeApplication:
      if (value.operands.empty())
        throw recordStreaming::recordStreamError(browseRecordClass, "record",
                                                 "type application without applied type");
      type(value.operands.front(), depth + 1);
      byteCount(value.operands.size() - 1);
      for (std::size_t i = 1; i < value.operands.size(); ++i) type(value.operands[i], depth + 1);
      break;
    case typeExpression::kind::typeLibrary:
      accessWay(value.library);
      break;
    }
  }
  void accessWay(const varAccessWay& way) {
    stream_.writeInteger(static_cast<std::int32_t>(way.how));
    switch (way.how) {
    case varAccessWay::kind::ebpRegisterBase:
      stream_.writeInteger(way.offset);
      break;
    case varAccessWay::kind::registerBase:
      unsigned32(way.registerId);
      stream_.writeBinary(way.offsets);
      break;
    case varAccessWay::kind::valueByImage:
      string(way.image);
      break;
    case varAccessWay::kind::valueInRegister:
      unsigned32(way.registerId);
      break;
    case varAccessWay::kind::inaccessible:
      break;
    }
  }
  void attribute(const browseInfoSerialize::attribute& value, unsigned depth = 0) {
    checkDepth(depth);
    string(value.name);
    byteCount(value.arguments.size());
    for (const auto& argument : value.arguments) {
      stream_.writeByte(static_cast<std::uint8_t>(argument.how));
      if (argument.how == attributeArgument::kind::value)
        constant(argument.value);
      else if (argument.nested.size() == 1)
        attribute(argument.nested.front(), depth + 1);
      else
        throw recordStreaming::recordStreamError(browseRecordClass, "record",
                                                 "attribute argument without attribute");
    }
  }

private:
  void byteCount(std::size_t size) {
    stream_.writeByte(recordStreaming::checkedNarrow<std::uint8_t>(size, "list length"));
  }
  static void checkDepth(unsigned depth) {
    if (depth >= valueNestingLimit)
      throw recordStreaming::recordRangeError("value nested too deeply for a browse record");
  }
  void constant(const constantValue& value) {
    switch (value.how) {
    case constantValue::kind::integer64:
      stream_.writeByte(4);
      unsigned32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.integer) & 0xFFFFFFFFu));
      unsigned32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.integer) >> 32));
      break;
    case constantValue::kind::character:
      stream_.writeByte(8);
      stream_.writeWord(static_cast<std::uint16_t>(value.character));
      break;
    case constantValue::kind::string:
      stream_.writeByte(9);
      string(value.text);
      break;
    case constantValue::kind::binary:
      stream_.writeByte(10);
      stream_.writeBinary(value.binary);
      break;
    case constantValue::kind::none:
      stream_.writeByte(1);
      break;
    }
  }

  Stream& stream_;
};

// Writes one record: its head, its fields, and the end of a plain record or of a nested record's
// own fields (its children follow; the caller ends it with the stream's endWithNested).
template <typename Stream> writtenRecord writeValueRecord(Stream& stream, const record& value) {
  return std::visit(
      [&stream](const auto& alternative) -> writtenRecord {
        using R = std::decay_t<decltype(alternative)>;
        if constexpr (std::is_same_v<R, unknownKind>) {
          throw recordStreaming::recordStreamError(browseRecordClass, "record",
                                                   "unknown records cannot be written");
        } else {
          recordFieldWriter<Stream> fields(stream);
          if constexpr (R::nested) {
            std::uint32_t identifier = stream.kindWithNested(R::kind);
            R::fields(fields, alternative);
            stream.startNested(identifier);
            return {R::kind, identifier};
          } else {
            std::uint32_t identifier = stream.kind(R::kind);
            R::fields(fields, alternative);
            stream.endRecord(identifier);
            return {R::kind, identifier};
          }
        }
      },
      value);
}

// Whether records of this kind have children.
bool isNestedKind(int kind);

// Reads the record whose head the caller has just read with readKind (which gave `kind`). A kind
// this catalogue does not know gives unknownKind with the bytes passed over and identifier 0.
// A damaged record raises recordStreamError.
std::pair<record, std::uint32_t> readValueRecord(recordStreaming::recordStreamReader& reader, int kind);

} // namespace cvx::compiler::browseInfoSerialize
