/*
 * Runs bind analysis over a compilation unit: it first binds the flow of constant values and fact
 * variable initialisers, then replaces each clause family by its analysed clauses. A family whose
 * member has an anyflow pattern is instead stored unanalysed in that pattern's info and leaves an
 * empty family behind. The analysis of a single family is also handed out through the tree
 * services.
 */
#include "cvxc/BindAnalysis/bindAnalysis.h"

#include "cvxc/BindAnalysis/bindAnalysisClause.h"
#include "cvxc/BindAnalysis/bindAnalysisTools.h"
#include "cvxc/BindAnalysis/flowBinderSimple.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

#include <span>
#include <vector>

namespace cvx::compiler::bindAnalysis {

// Null for any other kind of member, which the caller passes over.
const eTerm* _tryGetTerm_memberDeclaration(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::constant>(member)) return eTools::_getConstantInfo(member)->_getValueTerm();
  if (is<eMemberDeclaration::factvariable>(member)) return eTools::_getFactInfo(member)->initValue();
  return nullptr;
}

void setFlowForConstantExpressions(eCompilationUnit& unit, bool implementationsRun) {
  flowBinderSimple binder;
  unit._getPassScope_nd(implementationsRun, [&](eScope* scope) {
    if (eScopeSupport* support = scope->_scopeSupport())
      support->_getMemberDeclaration_nd([&](const eMemberDeclaration* member) {
        if (const eTerm* term = _tryGetTerm_memberDeclaration(member)) binder.bindFlow(term);
        return true;
      });
    return true;
  });
}

// Judges the family by its first clause's member, so all clauses must belong to one member; the
// empty test has to precede family[0].
eAnyflowInfo* isAnyflowClauseFamily(eClauseFamily family) {
  if (family.empty()) return nullptr;
  const eTypeExpression* type =
      eTools::_getEffectiveType(eTools::_getMemberType(family[0]->info->_getMemberDeclaration()));
  if (!is<eTypeExpression::arrowtype>(type)) return nullptr;
  const eFlowPattern* pattern = as<eTypeExpression::arrowtype>(type).flowPattern;
  if (!is<eFlowPattern::anyflowpattern>(pattern)) return nullptr;
  return as<eFlowPattern::anyflowpattern>(pattern).info;
}

// One context is shared by all clauses of the family, which are analysed in order. Anyflow is not
// tested here.
eClauseFamily _bindAnalyze_eClauseFamily(eClauseFamily family) {
  familyContext shared;
  std::vector<const eClause*> analysed;
  analysed.reserve(family.size());
  for (const eClause* clause : family) analysed.push_back(bindAnalysis_clause::_analyze(shared, clause));
  return mkList<eClause>(std::span<const eClause* const>(analysed));
}

namespace {
eClauseFamily _bind_eClauseFamily(void*, eClauseFamily family) {
  if (eAnyflowInfo* anyflow = isAnyflowClauseFamily(family)) {
    anyflow->setClauseFamily(family[0]->info->_getMemberDeclaration(), family);
    return {};
  }
  return _bindAnalyze_eClauseFamily(family);
}
} // namespace

// implementationsRun reaches only the constant step; the rewrite is given the whole unit.
void bindAnalyze(eCompilationUnit& unit, bool implementationsRun) {
  setFlowForConstantExpressions(unit, implementationsRun);
  unit.rewriteClauseFamily(&_bind_eClauseFamily, nullptr);
}

void addTreeServices(eTree::treeServices& services) {
  // Registers the plain analysis, not _bind_eClauseFamily, which would store an anyflow family
  // again and return it empty.
  services.variants = {eTools::_copyClause, _bindAnalyze_eClauseFamily};
}

} // namespace cvx::compiler::bindAnalysis
