// The domains of a scope in its header. Every domain is written once per header: the dispatcher
// records a domain before writing it, and a domain that another declaration uses is written (or,
// for a structure, forward-declared) before that declaration.
#pragma once

#include "cvxc/cvx2c/scopeGenerator.h"
#include "cvxc/eTree/eTree.h"

#include <string>
#include <string_view>

namespace cvx::compiler::cvx2c {

// Dispatch: a compound domain, a predicate domain, a numeric or named domain, a synonym.
void writeDomain(scopeGenerator& gen, eTree::eDomainInfo* domain, std::u16string_view name,
                 eTree::eList<eTree::eTypeVariable> typeVariables);
// Declares ahead a domain of the scope that the declaration being written uses: a structure only
// forward, any other domain in full; domains of other scopes and built-in ones not at all.
void preGenerateDomain(scopeGenerator& gen, eTree::eDomainInfo* domain);

// Compound domains: an enumeration when no functor has arguments, else a tagged structure.
void writeCompoundDomain(scopeGenerator& gen, eTree::eDomainInfo* domain, std::u16string_view name,
                         eTree::eList<eTree::eMemberDeclaration> functors,
                         eTree::eList<eTree::eTypeVariable> typeVariables);
// Whether some functor of the list has arguments.
bool isStructureDomain(eTree::eList<eTree::eMemberDeclaration> functors);
// The forward declaration and pointer typedef of a structure domain of the scope, once.
void preDeclareStructure(scopeGenerator& gen, eTree::eDomainInfo* domain);
// Declares ahead the domains the type names, walking formal names, predicate arguments and the
// arguments of generic applications.
void preGenerateType(scopeGenerator& gen, const eTree::eTypeExpression* type);

// The two generic domains a header can write: "optional" and the list domain "*".
bool isAllowedPolymorphicDomain(std::u16string_view name);
// "template < typename A, typename B_scope > "; empty for no variables.
std::u16string templateHead(eTree::eList<eTree::eTypeVariable> typeVariables);
// Appends the name for a structure or template, made of the pieces: itself the first time in a
// header, then name__1, ...
template <class... Pieces>
void appendTemplateNewName(textBuffer& out, scopeGenerator& gen, const Pieces&... pieces) {
  const std::size_t start = out.size();
  ((out += std::u16string_view(pieces)), ...);
  const unsigned used = gen.templateNames.findOrAdd({std::u16string_view(out).substr(start), 0})++;
  if (used == 0) return;
  out += u"__";
  out += decimalUnits(used);
}

} // namespace cvx::compiler::cvx2c
