// The browse information's records of variables as the debugger receives them: a variable's
// name, type expression and access way (where its value lies in the stopped thread's frame).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cvx::debug {

struct accessWay {
  enum kind : std::uint32_t {
    registerBase = 1,    // register, then a chain of offsets
    valueInRegister = 2, // the value is the register's
    valueByImage = 3,    // the value is known as a text
    ebpRegisterBase = 4, // frame base + offset
    inaccessible = 5
  };
  std::uint32_t how = inaccessible;
  std::int32_t number = 0;           // register number or offset
  std::vector<std::int32_t> offsets; // registerBase
  std::u16string image;              // valueByImage
};

// The register number that stands for the frame base.
inline constexpr unsigned frameBaseRegister = 6;

struct typeExpression {
  enum kind : std::uint32_t { typeName = 1, typeVariable = 2, typeLibrary = 3, typeApplication = 4 };
  std::uint32_t how = typeName;
  // typeName
  std::u16string scope;
  std::uint32_t scopeParameters = 0;
  std::u16string domain;
  std::uint32_t domainParameters = 0;
  // typeVariable
  std::u16string variable;
  // typeLibrary
  accessWay way;
  // typeApplication
  const typeExpression* applied = nullptr;
  std::vector<const typeExpression*> arguments;
};

struct variableInfo {
  std::u16string name; // "..." names a predicate's variable-argument list
  const typeExpression* type = nullptr;
  accessWay way;
};

} // namespace cvx::debug
