// The values inside browse records: type expressions, the ways a debugger finds a variable's
// value, attributes with their constant arguments, and code address ranges. Plain values; the
// record catalogue (browseRecord.h) gives their byte encodings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cvx::compiler::browseInfoSerialize {

// Where a debugger finds a variable's value. The numbers are the tags in the files.
struct varAccessWay {
  enum class kind : std::int32_t {
    ebpRegisterBase = 1, // the frame base plus `offset`
    registerBase = 2,    // register `registerId`, then the offsets in `offsets`
    valueByImage = 3,    // the value is known as the text `image`
    valueInRegister = 4, // the value is the register `registerId`
    inaccessible = 5
  };
  kind how = kind::inaccessible;
  std::int32_t offset = 0;
  std::uint32_t registerId = 0;
  std::vector<std::uint8_t> offsets; // registerBase: the binary of the offset chain
  std::u16string image;
  friend bool operator==(const varAccessWay&, const varAccessWay&) = default;
};

// A type as browse records describe it. The numbers are the tags in the files: an application
// is tag 3 and a type library tag 4.
struct typeExpression {
  enum class kind : std::uint8_t { typeName = 1, typeVariable = 2, typeApplication = 3, typeLibrary = 4 };
  kind how = kind::typeName;
  // typeName: the declaring scope and its arity, the type's name and its arity.
  std::u16string scopeName;
  std::uint32_t scopeArity = 0;
  std::u16string name; // also the name of a typeVariable
  std::uint32_t arity = 0;
  // typeApplication: the applied type first, then the arguments.
  std::vector<typeExpression> operands;
  // typeLibrary
  varAccessWay library;
  friend bool operator==(const typeExpression&, const typeExpression&) = default;

  static typeExpression typeName(std::u16string scope, std::uint32_t scopeArity, std::u16string name,
                                 std::uint32_t arity) {
    typeExpression type;
    type.scopeName = std::move(scope);
    type.scopeArity = scopeArity;
    type.name = std::move(name);
    type.arity = arity;
    return type;
  }
  static typeExpression typeVariable(std::u16string name) {
    typeExpression type;
    type.how = kind::typeVariable;
    type.name = std::move(name);
    return type;
  }
};

// A constant argument of an attribute. Only these kinds reach the files; every other constant is
// written as `none`. The numbers are the tags in the files.
struct constantValue {
  enum class kind : std::uint8_t { none = 1, integer64 = 4, character = 8, string = 9, binary = 10 };
  kind how = kind::none;
  std::int64_t integer = 0;
  char16_t character = 0;
  std::u16string text;
  std::vector<std::uint8_t> binary;
  friend bool operator==(const constantValue&, const constantValue&) = default;
};

struct attribute;

// An attribute's argument: a constant (tag 1) or a nested attribute (tag 2).
struct attributeArgument {
  enum class kind : std::uint8_t { value = 1, nestedAttribute = 2 };
  kind how = kind::value;
  constantValue value;
  std::vector<attribute> nested; // exactly one element for nestedAttribute
  friend bool operator==(const attributeArgument&, const attributeArgument&) = default;
};

struct attribute {
  std::u16string name;
  std::vector<attributeArgument> arguments;
  friend bool operator==(const attribute&, const attribute&) = default;
};

// Code offsets, first and last both inclusive.
struct addressRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  friend bool operator==(const addressRange&, const addressRange&) = default;
};

} // namespace cvx::compiler::browseInfoSerialize
