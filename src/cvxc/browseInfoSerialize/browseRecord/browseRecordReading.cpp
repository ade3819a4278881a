// Reading browse records: the catalogue's field descriptions run over a reader of mandatory
// fields; unknown kinds are passed over.
#include "cvxc/browseInfoSerialize/browseRecord/browseRecordCodec.h"

#include <string>

namespace cvx::compiler::browseInfoSerialize {

namespace {

using recordStreaming::recordStreamError;
using recordStreaming::recordStreamReader;

std::string unknownFunctor(unsigned tag) {
  return "unknown functor cannot be read: " + std::to_string(tag);
}

// Counterpart of recordFieldWriter with the same member names, so one R::fields description drives
// both directions. Each member must take its fields in the order and widths the writer gives them,
// or every later field of the record is misread.
class recordFieldReader {
public:
  explicit recordFieldReader(recordStreamReader& reader) : reader_(reader) {}

  void string(std::u16string& text) { text = reader_.readStringWithCheck(); }
  void unsigned32(std::uint32_t& value) {
    // The cast undoes the writer's cast to a signed number: 4294967295 is written as -1 and comes
    // back as 4294967295.
    value = static_cast<std::uint32_t>(reader_.readIntegerWithCheck());
  }
  void flag(std::int32_t& value) { value = reader_.readByteWithCheck(); }
  void byte(std::uint8_t& value) { value = reader_.readByteWithCheck(); }
  void time(std::uint64_t& value) { value = recordStreaming::readTime(reader_); }
  void range(cursorRange& value) { value = recordStreaming::readCursorRange(reader_); }
  void address(addressRange& value) { unsigned32(value.first), unsigned32(value.last); }
  void stringList(std::vector<std::u16string>& list) {
    // The count byte sizes the list first, and the loop then overwrites every element, so strings
    // already in the list do not survive.
    list.resize(reader_.readByteWithCheck());
    for (auto& text : list) string(text);
  }
  void lineList(std::vector<std::uint32_t>& lines) {
    lines.clear();
    // The 2-byte count is read once, before the first line number; a count of 0 leaves the list
    // cleared.
    for (std::uint16_t count = reader_.readWordWithCheck(); count > 0; --count)
      lines.push_back(static_cast<std::uint32_t>(reader_.readIntegerWithCheck()));
  }
  void addressList(std::vector<addressRange>& ranges) {
    ranges.resize(reader_.readByteWithCheck());
    for (auto& range : ranges) address(range);
  }
  void type(typeExpression& value, unsigned depth = 0) {
    // Checked before the tag is read, so depths 0 to 255 pass and 256 raises. This bounds the
    // recursion, and with it the stack, when a damaged record nests without end.
    checkDepth(depth, "readValueTypeExpression");
    std::uint8_t tag = reader_.readByteWithCheck();
    // Must come before the cast: the enumerators are exactly 1 to 4, so the switch below then
    // handles every value that gets there.
    if (tag < 1 || tag > 4)
      throw recordStreamError(browseRecordClass, "readValueTypeExpression", unknownFunctor(tag));
    // Fields that the tag does not carry fall back to their defaults instead of keeping what the
    // caller's value held.
    value = {};
    value.how = static_cast<typeExpression::kind>(tag);
    switch (value.how) {
    case typeExpression::kind::typeName:
      string(value.scopeName), unsigned32(value.scopeArity), string(value.name), unsigned32(value.arity);
      break;
    case typeExpression::kind::typeVariable:
      string(value.name);
      break;
    case typeExpression::kind::typeApplication: {
      // The applied type stands before the count and is not included in it: a type applied to two
      // arguments has a count byte of 2 and ends with three operands. So operands.front() exists
      // for every application read, as recordFieldWriter::type requires.
      value.operands.emplace_back();
      type(value.operands.back(), depth + 1);
      for (std::uint8_t count = reader_.readByteWithCheck(); count > 0; --count) {
        value.operands.emplace_back();
        // The nested call grows only its own operands, so the reference to the last element stays
        // valid while it runs.
        type(value.operands.back(), depth + 1);
      }
      break;
    }
    case typeExpression::kind::typeLibrary:
      accessWay(value.library);
      break;
    }
  }
  void accessWay(varAccessWay& way) { way = readVariableAccessWay(reader_.readIntegerWithCheck()); }
  void attribute(browseInfoSerialize::attribute& value, unsigned depth = 0) {
    // Nested attributes share the nesting limit of type expressions, but count their depth
    // separately from 0.
    checkDepth(depth, "readValueAttributeArgument");
    string(value.name);
    value.arguments.resize(reader_.readByteWithCheck());
    for (auto& argument : value.arguments) {
      std::uint8_t tag = reader_.readByteWithCheck();
      if (tag == 1) {
        argument.how = attributeArgument::kind::value;
        constant(argument.value);
      } else if (tag == 2) {
        argument.how = attributeArgument::kind::nestedAttribute;
        // Exactly one element, because the writer refuses a nested argument with any other number.
        argument.nested.resize(1);
        attribute(argument.nested.front(), depth + 1);
      } else {
        throw recordStreamError(browseRecordClass, "readValueAttributeArgument", unknownFunctor(tag));
      }
    }
  }

private:
  // The operation name goes into the error, which shows whether a type or an attribute was nested
  // too deeply.
  static void checkDepth(unsigned depth, const char* operation) {
    if (depth >= valueNestingLimit)
      throw recordStreamError(browseRecordClass, operation, "value nested too deeply");
  }
  // Tags 1 to 4 carry fields; any other tag is an inaccessible variable and reads nothing more.
  varAccessWay readVariableAccessWay(std::int32_t tag) {
    // Starts out as inaccessible, so the default branch below has nothing to set.
    varAccessWay way;
    switch (tag) {
    case 1:
      way.how = varAccessWay::kind::ebpRegisterBase;
      way.offset = reader_.readIntegerWithCheck();
      break;
    case 2:
      way.how = varAccessWay::kind::registerBase;
      unsigned32(way.registerId);
      way.offsets = reader_.readBinaryWithCheck();
      break;
    case 3:
      way.how = varAccessWay::kind::valueByImage;
      string(way.image);
      break;
    case 4:
      way.how = varAccessWay::kind::valueInRegister;
      unsigned32(way.registerId);
      break;
    default:
      break;
    }
    return way;
  }
  void constant(constantValue& value) {
    std::uint8_t tag = reader_.readByteWithCheck();
    // Clears the earlier value once the tag is known; for tag 1 the result is then already
    // complete, with kind none.
    value = {};
    switch (tag) {
    case 1:
      break;
    case 4: {
      std::uint32_t low = 0, high = 0;
      // The comma operator fixes the order, low half before high. Low 0xFFFFFFFE with high
      // 0xFFFFFFFF joins to 0xFFFFFFFFFFFFFFFE, which is -2.
      unsigned32(low), unsigned32(high);
      value.how = constantValue::kind::integer64;
      value.integer = static_cast<std::int64_t>((std::uint64_t{high} << 32) | low);
      break;
    }
    case 8:
      value.how = constantValue::kind::character;
      value.character = static_cast<char16_t>(reader_.readWordWithCheck());
      break;
    case 9:
      value.how = constantValue::kind::string;
      string(value.text);
      break;
    case 10:
      value.how = constantValue::kind::binary;
      value.binary = reader_.readBinaryWithCheck();
      break;
    default:
      throw recordStreamError(browseRecordClass, "readValueAttributeArgument_Constant", unknownFunctor(tag));
    }
  }

  recordStreamReader& reader_;
};

// Makes the same sequence of stream calls as writeValueRecord: head, fields, end. The identifier
// from the head must be handed back to the call that closes the fields.
template <typename R> std::pair<record, std::uint32_t> readAs(recordStreamReader& reader) {
  R value;
  recordFieldReader fields(reader);
  if constexpr (R::nested) {
    std::uint32_t identifier = reader.kindWithNested(R::kind);
    R::fields(fields, value);
    // Ends only the record's own fields; its children are still in the stream for the caller to
    // read.
    reader.startNested(identifier);
    return {record(std::move(value)), identifier};
  } else {
    std::uint32_t identifier = reader.kind(R::kind);
    R::fields(fields, value);
    reader.endRecord(identifier);
    return {record(std::move(value)), identifier};
  }
}

// Tries the alternatives of the record variant in order. The fold over || stops at the first
// match, so at most one of them reads from the stream, and a false result means that nothing was
// read.
template <std::size_t... I>
bool tryRead(recordStreamReader& reader, int kind, std::pair<record, std::uint32_t>& result,
             std::index_sequence<I...>) {
  // The index arrives as the type of the argument, because variant_alternative_t needs a
  // compile-time constant.
  auto attempt = [&](auto tag) {
    using R = std::variant_alternative_t<decltype(tag)::value, record>;
    // Never matches here; readValueRecord builds the unknownKind itself after all the others have
    // declined.
    if constexpr (std::is_same_v<R, unknownKind>) {
      return false;
    } else {
      if (R::kind != kind) return false;
      result = readAs<R>(reader);
      return true;
    }
  };
  return (attempt(std::integral_constant<std::size_t, I>{}) || ...);
}

// Compares kinds without a stream. A kind outside the catalogue answers false, the same as a known
// kind without children.
template <std::size_t... I> bool nestedKind(int kind, std::index_sequence<I...>) {
  auto test = [kind](auto tag) {
    using R = std::variant_alternative_t<decltype(tag)::value, record>;
    if constexpr (std::is_same_v<R, unknownKind>)
      return false;
    else
      return R::kind == kind && R::nested;
  };
  return (test(std::integral_constant<std::size_t, I>{}) || ...);
}

} // namespace

bool isNestedKind(int kind) {
  return nestedKind(kind, std::make_index_sequence<std::variant_size_v<record>>{});
}

std::pair<record, std::uint32_t> readValueRecord(recordStreamReader& reader, int kind) {
  std::pair<record, std::uint32_t> result{unknownKind{}, 0};
  if (tryRead(reader, kind, result, std::make_index_sequence<std::variant_size_v<record>>{})) return result;
  // Reached only when no alternative has touched the stream, so unknown() starts right behind the
  // head the caller read.
  return {unknownKind{kind, reader.unknown()}, 0};
}

} // namespace cvx::compiler::browseInfoSerialize
