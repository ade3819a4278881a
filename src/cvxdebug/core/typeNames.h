// Type texts as the programmer wrote them (qualified domain names, lists with a trailing
// asterisk, generic domains and interfaces with their actual arguments in braces), and the
// generic parameters of an object's class.
#pragma once

#include "cvxdebug/core/browseRecords.h"
#include "cvxdebug/core/typeProxy.h"
#include "cvxdebug/core/valueFormatter.h"

namespace cvx::debug {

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
