// The browse records: one alternative per record kind of the browse file and the scope files,
// each with its kind number, whether it is nested (its children follow it inside its total) and
// its fields in the order they are written. The `fields` template of each record is the one
// description of its encoding: the counting pass, the writing pass and the reader all run it,
// so the three can never disagree (browseRecordCodec.h).
#pragma once

#include "cvxc/browseInfoSerialize/browseRecord/fileInfoTypes.h"
#include "cvxc/recordStreaming/valueStreamers/recordValues.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace cvx::compiler::browseInfoSerialize {

using recordStreaming::cursorRange;

// Gives a record its kind number, its nesting flag, its own name as text (#Name) and a
// member-by-member comparison. The defaulted comparison needs every field type to be comparable
// itself. The macro is undefined again after the last record, so it does not leak into files that
// include this one.
#define CVX_BROWSE_RECORD(Name, Kind, Nested)                                                                \
  static constexpr int kind = Kind;                                                                          \
  static constexpr bool nested = Nested;                                                                     \
  static constexpr const char* functor = #Name;                                                              \
  friend bool operator==(const Name&, const Name&) = default;

struct scopeInterfaceResolve {
  CVX_BROWSE_RECORD(scopeInterfaceResolve, 16, false)
  std::u16string interfaceName, source;
  // The comma operator runs its operands from left to right, so the order of the calls is the
  // order of the encoding. C is the pass being run, and R is deduced so that a record can be
  // passed as const or as changeable. Reordering the calls here changes the format, while
  // reordering the members does not.
  template <typename C, typename R> static void fields(C& c, R& r) {
    c.string(r.interfaceName), c.string(r.source);
  }
};

struct scopePredicateResolve {
  CVX_BROWSE_RECORD(scopePredicateResolve, 17, false)
  std::u16string name;
  // Name and arity together tell apart predicates that share a name.
  std::uint32_t arity = 0;
  // 0 or 1 each: the ellipsis, predicate-or-function and external flags.
  std::int32_t ellipsis = 0, function = 0, external = 0;
  std::u16string source;
  template <typename C, typename R> static void fields(C& c, R& r) {
    c.string(r.name), c.unsigned32(r.arity), c.flag(r.ellipsis), c.flag(r.function), c.flag(r.external),
        c.string(r.source);
  }
};

struct scopeFileInfo {
  CVX_BROWSE_RECORD(scopeFileInfo, 18, false)
  std::uint64_t timeStamp = 0;
  std::uint32_t fingerprint = 0;
  // The same pair of time stamp and fingerprint closes the fields of fileInfoStart, which puts the
  // file name in front.
  template <typename C, typename R> static void fields(C& c, R& r) {
    c.time(r.timeStamp), c.unsigned32(r.fingerprint);
  }
};

struct scopeExtraInfo {
  CVX_BROWSE_RECORD(scopeExtraInfo, 19, false)
  std::uint8_t extraKind = 0;
  std::u16string text;
  // extraKind goes first and tells what the text stands for, such as 10 for an inherited class or
  // 11 for an opened scope.
  template <typename C, typename R> static void fields(C& c, R& r) { c.byte(r.extraKind), c.string(r.text); }
};

struct scopeFromInfo {
  CVX_BROWSE_RECORD(scopeFromInfo, 20, false)
  std::u16string text;
  template <typename C, typename R> static void fields(C& c, R& r) { c.string(r.text); }
};

// Carries the name only; domainFunctorAlternativeStart2 adds the source range and is the one the
// syntax tree walk writes.
struct domainFunctorAlternativeStart {
  CVX_BROWSE_RECORD(domainFunctorAlternativeStart, 21, true)
  std::u16string name;
  template <typename C, typename R> static void fields(C& c, R& r) { c.string(r.name); }
};

struct predicateInfoStart {
  CVX_BROWSE_RECORD(predicateInfoStart, 22, true)
  std::u16string name;
  // A set of predicateBit flags joined with "or", so several can be set at once.
  std::uint8_t predicateBits = 0;
  // The syntax tree walk takes this from the full argument list, so it can be higher than the
  // number of argumentInfo children.
  std::uint32_t arity = 0;
  cursorRange range;
  template <typename C, typename R> static void fields(C& c, R& r) {
    c.string(r.name), c.byte(r.predicateBits), c.unsigned32(r.arity), c.range(r.range);
  }
};

// Nested, so it needs an end even when nothing is written inside it, as the syntax tree walk does.
struct propertyInfo {
  CVX_BROWSE_RECORD(propertyInfo, 23, true)
  std::u16string name;
  typeExpression type;
  // A single flow for the whole property, input or output in the syntax tree walk. predicateBits
  // uses the same objectMember flag as predicateInfoStart.
  std::uint8_t flowKind = 0, predicateBits = 0;
  cursorRange range;
  template <typename C, typename R> static void fields(C& c, R& r) {
    c.string(r.name), c.type(r.type), c.byte(r.flowKind), c.byte(r.predicateBits), c.range(r.range);
  }
};

struct factInfoStart {
  CVX_BROWSE_RECORD(factInfoStart, 24, true)
  std::u16string name;
  // The syntax tree walk writes modes 1 to 3, where 1 also covers fact variables, and leaves
  // factBits at 0.
  std::uint8_t factMode = 0, factBits = 0;
  cursorRange range;
  std::uint32_t dataOffset = 0;
  template <typename C, typename R> static void fields(C& c, R& r) {
    c.string(r.name), c.byte(r.factMode), c.byte(r.factBits), c.range(r.range), c.unsigned32(r.dataOffset);
  }
};

// The arguments and the return value follow as argumentInfo children; only their count, without
// the return value, is part of the fields.
struct clauseInfoStart {
  CVX_BROWSE_RECORD(clauseInfoStart, 25, true)
  std::u16string name;
  std::uint8_t predicateMode = 0, callingConvention = 0, predicateBits = 0;
  std::uint32_t arity = 0;
  addressRange code;
  cursorRange range;
  // From the syntax tree walk this holds 0 and then, when the body has a source place, its line.
  std::vector<std::uint32_t> lines;
  template <typename C, typename R> static void fields(C& c, R& r) {
    c.string(r.name), c.byte(r.predicateMode), c.byte(r.callingConvention), c.byte(r.predicateBits),
        c.unsigned32(r.arity), c.address(r.code), c.range(r.range), c.lineList(r.lines);
  }
};

struct fileInfoStart {
  CVX_BROWSE_RECORD(fileInfoStart, 26, true)
  std::u16string fileName;
  std::uint64_t timeStamp = 0;
  std::uint32_t fingerprint = 0;
  template <typename C, typename R> static void fields(C& c, R& r) {
    c.string(r.fileName), c.time(r.timeStamp), c.unsigned32(r.fingerprint);
  }
};

struct scopeStart {
  CVX_BROWSE_RECORD(scopeStart, 27, true)
  std::u16string name;
  std::vector<std::u16string> typeParameters;
  // 0 for an interface, 1 for a class and 2 for an implementation.
  std::uint8_t scopeKind = 0;
  cursorRange range;
  template <typename C, typename R> static void fields(C& c, R& r) {
    c.string(r.name), c.stringList(r.typeParameters), c.byte(r.scopeKind), c.range(r.range);
  }
};

// Used as a child of predicates, facts, clauses, functor alternatives and arrow domains alike;
// flowKind tells a return value from an argument. The name is empty where the source gives none.
struct argumentInfo {
  CVX_BROWSE_RECORD(argumentInfo, 29, false)
  std::u16string name;
  typeExpression type;
  std::uint8_t flowKind = 0;
  template <typename C, typename R> static void fields(C& c, R& r) {
    c.string(r.name), c.type(r.type), c.byte(r.flowKind);
  }
};

// What defines the domain follows as children: a synonymDomain, a run of functor alternatives, or
// the arguments of an arrow type.
struct domainInfoStart {
  CVX_BROWSE_RECORD(domainInfoStart, 30, true)
  std::u16string name;
  std::vector<std::u16string> typeParameters;
  std::uint8_t domainKind = 0;
  cursorRange range;
  template <typename C, typename R> static void fields(C& c, R& r) {
    c.string(r.name), c.stringList(r.typeParameters), c.byte(r.domainKind), c.range(r.range);
  }
};

// Missing under a domain whose type has no browse form, so a reader cannot count on finding one.
struct synonymDomain {
  CVX_BROWSE_RECORD(synonymDomain, 31, false)
  typeExpression type;
  template <typename C, typename R> static void fields(C& c, R& r) { c.type(r.type); }
};

struct constantInfo {
  CVX_BROWSE_RECORD(constantInfo, 32, true)
  std::u16string name;
  // May be a type name with all parts empty, when the written type could not be converted.
  typeExpression type;
  cursorRange range;
  template <typename C, typename R> static void fields(C& c, R& r) {
    c.string(r.name), c.type(r.type), c.range(r.range);
  }
};

// Not nested: the attribute with all its arguments and inner attributes is encoded as one value.
struct attributeInfo {
  CVX_BROWSE_RECORD(attributeInfo, 33, false)
  attribute value;
  template <typename C, typename R> static void fields(C& c, R& r) { c.attribute(r.value); }
};

struct domainFunctorAlternativeStart2 {
  CVX_BROWSE_RECORD(domainFunctorAlternativeStart2, 34, true)
  std::u16string name;
  cursorRange range;
  template <typename C, typename R> static void fields(C& c, R& r) { c.string(r.name), c.range(r.range); }
};

struct scopeDependency {
  CVX_BROWSE_RECORD(scopeDependency, 35, false)
  std::u16string name;
  std::uint8_t scopeKind = 0;
  template <typename C, typename R> static void fields(C& c, R& r) { c.string(r.name), c.byte(r.scopeKind); }
};

// Holds a list of code ranges, where clauseInfoStart holds exactly one, and the list may be empty.
struct variableInfo {
  CVX_BROWSE_RECORD(variableInfo, 40, false)
  std::u16string name;
  typeExpression type;
  cursorRange range;
  std::vector<addressRange> code;
  varAccessWay way;
  template <typename C, typename R> static void fields(C& c, R& r) {
    c.string(r.name), c.type(r.type), c.range(r.range), c.addressList(r.code), c.accessWay(r.way);
  }
};

#undef CVX_BROWSE_RECORD

// A record of a kind this reader does not know: its kind and the bytes after its head. Only
// the reader produces it; it cannot be written.
struct unknownKind {
  // Here kind is an ordinary member, set per value, and there is no nested flag, functor or fields
  // template. Code that visits every alternative of `record` therefore has to treat this one
  // separately.
  int kind = 0;
  std::uint32_t byteCount = 0;
  friend bool operator==(const unknownKind&, const unknownKind&) = default;
};

using record = std::variant<scopeFileInfo, fileInfoStart, scopeStart, scopeExtraInfo, scopeFromInfo,
                            scopeInterfaceResolve, scopePredicateResolve, predicateInfoStart,
                            domainFunctorAlternativeStart, propertyInfo, factInfoStart, clauseInfoStart,
                            variableInfo, argumentInfo, domainInfoStart, synonymDomain, constantInfo,
                            attributeInfo, unknownKind, domainFunctorAlternativeStart2, scopeDependency>;

} // namespace cvx::compiler::browseInfoSerialize
