// The link name of a predicate ("as" in its declaration): a decoration keyword and a string
// literal stand as written; a name, qualified or not, is looked up as a constant from the current
// scope and its selector keeps what was found (an undeclared constant is c283, also when the name
// is qualified; an ambiguous one is c217); anything else is c200. The text of a link name is checked with the
// predicate's other checks.
#include "cvxc/Semantics/scopeLinker.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

namespace cvx::compiler::scopeLinker {

using namespace eTree;

namespace {

bool isDecorationKeyword(const eTerm::namedterm& named) {
  if (!is<eScopeExprOpt::noscope>(named.scope)) return false;
  const std::u16string_view name(named.selector->name.symbol);
  return name == u"decorated" || name == u"decorateda" || name == u"decoratedw";
}

bool isStringLiteral(const eTerm* term) {
  return is<eTerm::constant>(term) && is<eLiteral::string>(as<eTerm::constant>(term).literal);
}

declSubstList lookUpConstant(phase4Context& context, const eScopeExprOpt* qualifier,
                             const eScope::lookUpIdent& ident) {
  if (is<eScopeExprOpt::noscope>(qualifier)) {
    eScopeSupport* current = context.currentScope ? context.currentScope->_scopeSupport() : nullptr;
    return current ? current->_lookUpDS(typeSubstitution::null(), ident) : declSubstList{};
  }
  const eScopeExpr* expr = as<eScopeExprOpt::scope>(qualifier).expr;
  eScope* scope = expr->info->_tryGetScope();
  eScopeSupport* support = scope ? scope->_scopeSupport() : nullptr;
  if (!support || support->site()->_scopeErrorFlag()) return {};
  typeSubstitution* substitution = scope->_getTypeSubstitution(expr->parameters);
  // A qualified look-up would report a missing name as an undeclared identifier of its kind-less
  // form ("q::n/0"); a link name wants a constant, so the miss is reported as one, under the name
  // as qualified.
  const eScope::lookUpIdent silent{ident.name, ident.arity, ident.kind, eScope::reportError::silent()};
  if (support->_lookUpDS_qualified(substitution, silent).empty()) {
    if (ident.report.reports())
      messageMgr::errorAndContinue(
          ident.report.position,
          message::undeclaredconstant(scope->_message() + u"::" + std::u16string(ident.report.text)));
    return {};
  }
  return support->_lookUpDS_qualified(substitution, ident);
}

// An ambiguity the look-up has reported (names from several opened scopes) is not reported twice.
void recordConstants(eNamedTermInfo* selector, const declSubstList& found, eText name, bool reported) {
  if (found.empty()) return;
  std::vector<const declSubst*> candidates;
  for (const declSubstEntry& entry : found)
    candidates.push_back(mk_declSubst(entry.declaration, entry.substitution));
  selector->declSubstList(mkList<declSubst>(std::span<const declSubst* const>(candidates)));
  if (found.size() == 1)
    selector->setMemberDeclaration_withCheck(found[0].declaration);
  else if (!reported)
    messageMgr::errorAndContinue(selector->_getCursor(), message::usingambiguousname(std::u16string(name)));
}

} // namespace

void link_PredicateLinkName(phase4Context& context, const ePredicateInfo& predicate) {
  const eTerm* term = predicate._tryGetLinkName();
  if (!term) return;
  if (is<eTerm::namedterm>(term)) {
    const auto& named = as<eTerm::namedterm>(term);
    if (isDecorationKeyword(named)) return;
    link_eScopeExprOpt_toClassOrInterface(context, named.scope, true);
    const eSelector* selector = named.selector;
    const eScope::lookUpIdent ident{
        selector->name.symbol, 0, eScope::lookUpKind::constant(),
        eScope::reportError::reporterror(named.info->_getCursor(), selector->name.text)};
    const std::uint32_t errors = messageMgr::_getErrorCount();
    const declSubstList found = lookUpConstant(context, named.scope, ident);
    recordConstants(selector->info, found, selector->name.text, messageMgr::_getErrorCount() != errors);
    return;
  }
  if (isStringLiteral(term)) return;
  messageMgr::errorAndContinue(eTools::_getCursor_eTerm(term), message::stringliteralorconstantexpected());
}

} // namespace cvx::compiler::scopeLinker
