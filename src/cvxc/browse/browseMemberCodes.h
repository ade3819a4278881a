// The small numbers of member records computed from the semantic tree: predicate, property and
// fact bits, domain kinds, fact and predicate modes, flow kinds, calling conventions, register
// ids, arities; which members are internal, the names shown for internal types, and the owner
// scope a member or type name is written with.
#pragma once

#include "cvxc/browse/browseScopeCodes.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace cvx::compiler::browse {

// The bits of a predicate or constructor member.
std::uint8_t _predicate_2_predBits(const eTree::eMemberDeclaration* member);
// The bits of a clause of `member`: the member's own bits but the local one, 0x20 for a
// delegating clause and 0x04 when the member is local.
std::uint8_t _clause_2_predBits(const eTree::eClauseInfo& clause, const eTree::eMemberDeclaration* member);
// The bits of a property's own record.
std::uint8_t _property_2_predBits(const eTree::eMemberDeclaration* member);
std::uint8_t _fact_2_factBits(const eTree::eFactInfo& fact);
// 1 any other, 2 class fact database, 3 object type, 4 object fact database, 6 predicate
// domain; + 0x80 for an overloaded or internal name.
std::uint8_t _getDomainKind(const eTree::eDomainInfo& domain, const eTree::eTypeExpression* type);
// 1 single fact, 2 determ, 3 nondeterm, 4 fact variable.
std::uint8_t _predicateMode_2_factMode(basicTypes::predicateMode mode, const eTree::eFactInfo& fact);
// The mode's position counted from 1 (erroneous 1 ... nondeterm 6).
std::uint8_t _predicateMode_2_predMode2(basicTypes::predicateMode mode);
// ravave 1, c 2, stdcall and nocall 3, apicall 4.
std::uint8_t _eCallingConvention_2_CallingConvention2(eTree::eCallingConvention convention);
std::uint8_t _eFlow_2_flowKind(const eTree::eFlow* flow);
// 3 for a read-only property, 2 otherwise.
std::uint8_t _getProperty_flowKind(const eTree::ePropertyInfo& property);
// The x86 register number (eax 0 ... edi 7) as the debugger's register id; any other number is an
// internal error of the compiler.
std::uint32_t _machineRegister_2_registerID(std::int32_t machineRegister);
// A negative arity (none given) is all bits set.
inline std::uint32_t _convertArity(std::int32_t arity) {
  return arity < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(arity);
}

// Internal, retired, or a name that begins with "_" or contains "@".
bool isInternalOrRetiredMember(const eTree::eMemberDeclaration* member);
bool isInternalMemberName(std::u16string_view name);
// The literal types' internal names as users know them; any other name unchanged.
std::u16string _transformName_IfInternal(std::u16string name);

// The text and number of type parameters of a member's own scope.
std::pair<std::u16string, std::uint32_t> getScopeNameAndArity_eMemberInfo(const eTree::eMemberInfo& member);
// The same for the domain a type name denotes; empty and 0 without a declaration.
std::pair<std::u16string, std::uint32_t> getScopeNameAndArity_eTypeName(const eTree::eTypeNameInfo& name);

// An arrow type, or the arrow type a named predicate domain stands for; null otherwise.
const eTree::eTypeExpression* _tryGetArrowType(const eTree::eTypeExpression* type);
// The domain a type name is declared as; null without a declaration.
eTree::eDomainInfo* _tryGetDomainInfo_TNI(const eTree::eTypeNameInfo& name);

} // namespace cvx::compiler::browse
