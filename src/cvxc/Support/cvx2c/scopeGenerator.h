// The state of one header while it is generated: the text, the scope it mirrors, the counters of
// placeholders and of declared names, the domains already written or forward-declared and the
// structure names already used. A fresh object is made for every scope, so nothing carries over
// from one header to the next; what may carry over is kept in the unit's generator, so units can
// be generated side by side.
#pragma once

#include "cvxc/Support/cvx2c/domainFacts.h"
#include "cvxc/Support/cvx2c/headerText.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace cvx::compiler::eTree {
class eScope;
class eDomainInfo;
} // namespace cvx::compiler::eTree

namespace cvx::compiler::cvx2c {

// What the generation of one unit keeps from one scope to the next: the facts of the domains its
// headers name, which do not depend on the header.
struct unitGenerator {
  domainFacts domains;
};

struct scopeGenerator {
  scopeGenerator(eTree::eScope& scope, headerText& out, unitGenerator& unit)
      : scope(scope), out(out), domains(unit.domains) {}

  eTree::eScope& scope;
  headerText& out;
  domainFacts& domains;
  // Placeholders written so far; the next one gets this number plus one.
  unsigned placeholders = 0;
  // How often each name of each arity has been declared: the key is the arity, a blank, the name.
  std::unordered_map<std::u16string, unsigned> declaredNames;
  // The key of the name looked up last, kept to spare an allocation per predicate.
  std::u16string declaredNameKey;
  std::unordered_set<const eTree::eDomainInfo*> generatedDomains;
  std::unordered_set<const eTree::eDomainInfo*> preDeclaredDomains;
  // How often each structure or template name has been requested.
  std::unordered_map<std::u16string, unsigned> templateNames;
};

} // namespace cvx::compiler::cvx2c
