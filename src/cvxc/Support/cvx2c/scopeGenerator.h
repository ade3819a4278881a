// The state of one header while it is generated: the text, the scope it mirrors, the counters of
// placeholders and of declared names, the domains already written or forward-declared and the
// structure names already used. A fresh object is made for every scope and empties the tables it
// uses, so nothing carries over from one header to the next; the tables belong to the unit's
// generator, so units can be generated side by side.
#pragma once

#include "cvxc/Support/cvx2c/domainFacts.h"
#include "cvxc/Support/cvx2c/headerSave.h"
#include "cvxc/Support/cvx2c/headerText.h"
#include "cvxc/Support/cvx2c/reusableTable.h"

#include <vector>

namespace cvx::compiler::eTree {
class eScope;
class eDomainInfo;
} // namespace cvx::compiler::eTree

namespace cvx::compiler::cvx2c {

// What the gathering of a header's predeclarations keeps from one scope to the next: the types
// waiting to be walked, the types walked whole and the scopes already mentioned.
struct predeclarationTables {
  std::vector<const eTree::eTypeExpression*> pending;
  reusablePointerSet<const eTree::eTypeExpression*> walkedTypes;
  reusablePointerSet<const eTree::eScope*> mentionedScopes;
  // The members, their types, and the argument types and names read ahead of their walks.
  std::vector<const eTree::eMemberDeclaration*> members;
  std::vector<const eTree::eTypeExpression*> roots;
  std::vector<const eTree::eTypeExpression*> arguments;
  std::vector<const eTree::eTypeName*> names;
};

// What the generation of one unit keeps from one scope to the next: the facts of the domains its
// headers name, which do not depend on the header, the tables of a header, emptied for every
// scope but keeping their storage, the header's text and the saving buffers.
struct unitGenerator {
  domainFacts domains;
  reusableNameViewCounts declaredNames; // the names are the unit's own
  reusablePointerSet<const eTree::eDomainInfo*> generatedDomains;
  reusablePointerSet<const eTree::eDomainInfo*> preDeclaredDomains;
  reusableNameCounts templateNames;
  predeclarationTables predeclarations;
  headerText text;
  headerSaver saver;
};

struct scopeGenerator {
  // Empties the unit's tables of a header for this scope.
  scopeGenerator(eTree::eScope& scope, headerText& out, unitGenerator& unit);

  eTree::eScope& scope;
  headerText& out;
  domainFacts& domains;
  // Placeholders written so far; the next one gets this number plus one.
  unsigned placeholders = 0;
  // How often each name of each arity has been declared (the number beside the name is the arity).
  reusableNameViewCounts& declaredNames;
  reusablePointerSet<const eTree::eDomainInfo*>& generatedDomains;
  reusablePointerSet<const eTree::eDomainInfo*>& preDeclaredDomains;
  // How often each structure or template name has been requested.
  reusableNameCounts& templateNames;
};

} // namespace cvx::compiler::cvx2c
