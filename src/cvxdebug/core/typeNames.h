// Type texts as the programmer wrote them (qualified domain names, lists with a trailing
// asterisk, generic domains and interfaces with their actual arguments in braces), and the
// generic parameters of an object's class.
#pragma once

#include "cvxdebug/core/typeProxy.h"
#include "cvxdebug/core/valueFormatter.h"

namespace cvx::debug {

// An access way as the browse information records it.
struct accessWay {
  enum kind : std::uint32_t {
    registerBase = 1,
    valueInRegister = 2,
    valueByImage = 3,
    ebpRegisterBase = 4,
    inaccessible = 5
  };
  std::uint32_t how = inaccessible;
  std::int32_t number = 0;           // register number or offset
  std::vector<std::int32_t> offsets; // registerBase
  std::u16string image;              // valueByImage
};

// The register number that stands for the frame base.
inline constexpr unsigned frameBaseRegister = 6;

std::u16string typeText(typeMap& types, typeProxy& p);
// The type text of a variable whose type library the access way locates; "" when it locates none.
std::u16string typeTextByAccessWay(typeMap& types, threadContext& thread, const accessWay& way,
                                   std::uint32_t frameBase);
// 1 for a fact-database, predicate-with-object or interface type, else 0.
int isInterface(typeMap& types, typeProxy* p);
bool isValueInRegister(const typeProxy* p);

// The debuggee address of the actual type library of the named generic parameter of the object's
// class (compared ignoring case); nothing when the class has no such parameter.
std::optional<std::uint32_t> findGenericParameter(typeMap& types, const std::u16string& name,
                                                  std::uint32_t object);
typeRef genericParameterTypeLibrary(typeMap& types, const std::u16string& name, std::uint32_t object);
std::u16string genericParameterTypeImage(typeMap& types, const std::u16string& name, std::uint32_t object);
// The object's class name with the actual types of its generic parameters.
std::u16string classNameWithParameters(typeMap& types, valueFormatter& formatter, std::uint32_t object);

} // namespace cvx::debug
