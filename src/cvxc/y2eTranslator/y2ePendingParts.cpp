// Minimal forms of the term, clause and declaration translations, kept until their full
// translations replace them: a term becomes an erroneous value, an empty body a succeed term,
// usual sections and clauses are passed over; directives and conditional sections in a scope
// body still reach their translations.
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/conditionalBlocksStorage.h"
#include "cvxc/y2eTranslator/y2eTranslatorParts.h"
#include "cvxc/yTree/yTools.h"

namespace cvx::compiler::y2eTranslator {

const eTree::eTerm* _translateTerm(const yTerm* term) {
  if (is<yTerm::noterm>(term)) return eTree::mkTerm::noterm();
  return eTree::mkTerm::erroneousvalue(eTree::eBaseInfo::_new(yTools::_getCursor_yTerm(term)));
}

const eTree::eTerm* _noTerm2succeed(const cursor& at, const eTree::eTerm* term) {
  if (!is<eTree::eTerm::noterm>(term)) return term;
  return eTree::mkTerm::succeedterm(eTree::eSucceedTermInfo::_new(at));
}

cursor _mk_ClauseCursor(const cursor& start, const yEndClause* end) {
  if (!is<yEndClause::dot>(end)) return start;
  return basicTypes::_fromToCursor(start, as<yEndClause::dot>(end).cursor);
}

void translateScopeClauses(yList<yScopeBodyItem>, eClassImplementation*) {}

void translateScopeDeclarations(yList<yScopeBodyItem> body, eScope* scope) {
  for (const yScopeBodyItem* item : body) {
    if (is<yScopeBodyItem::directiveinscope>(item)) {
      const auto& directive = as<yScopeBodyItem::directiveinscope>(item);
      translateDirectiveInScope(directive.cursor, directive.directive);
    } else if (is<yScopeBodyItem::conditionalblock>(item)) {
      const auto& block = as<yScopeBodyItem::conditionalblock>(item);
      conditionalBlocksStorage::addConditionalBlock(block.cursor, _translateTerm(block.condition),
                                                    block.thenItems, block.elseItems, scope);
    }
  }
}

void createUnnamedFactDomains(eScope*) {}

} // namespace cvx::compiler::y2eTranslator
