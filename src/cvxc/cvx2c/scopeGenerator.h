// The state of one header while it is generated: the text, the scope it mirrors, the counters of
// placeholders and of declared names, the domains already written or forward-declared and the
// structure names already used. A fresh object is made for every scope and empties the tables it
// uses, so nothing carries over from one header to the next; the tables belong to the unit's
// generator, so units can be generated side by side.
#pragma once

#include "cvxc/Support/reusableTable.h"
#include "cvxc/cvx2c/domainFacts.h"
#include "cvxc/cvx2c/headerSave.h"
#include "cvxc/cvx2c/headerText.h"
#include "cvxc/cvx2c/smallContainers.h"
#include "cvxc/eTree/eTree.h"

#include <vector>

namespace cvx::compiler::cvx2c {

// A member whose type is walked for predeclarations, with what the read-ahead found of its type:
// the predicate type under its formal names and that type's arguments (empty when not known), so
// that the walk need not ask for them again.
struct memberType {
  const eTree::eMemberDeclaration* member = nullptr;
  const eTree::eTypeExpression* type = nullptr;
  const eTree::eTypeExpression::arrowtype* arrow = nullptr;
  eTree::eList<eTree::eTypeExpression> arguments;
};

// What the gathering of a header's predeclarations keeps from one scope to the next: the types
// waiting to be walked, the types walked whole and the scopes already mentioned.
struct predeclarationTables {
  std::vector<const eTree::eTypeExpression*> pending;
  reusablePointerSet<const eTree::eTypeExpression*> walkedTypes;
  reusablePointerSet<const eTree::eScope*> mentionedScopes;
  // The members, and those whose types are walked with what was read ahead of them.
  reusableList<const eTree::eMemberDeclaration*> members;
  reusableList<memberType> memberTypes;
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
