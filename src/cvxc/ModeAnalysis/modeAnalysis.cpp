// The inference of cut modes: which rule of the algebra applies to which term, how leaves get
// their modes, and the check of a clause against its declaration.

#include "cvxc/ModeAnalysis/modeAnalysis.h"

#include "cvxc/ModeAnalysis/cutModeAlgebra.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"

#include <vector>

namespace cvx::compiler::modeAnalysis {

using namespace eTree;
using basicTypes::predicateMode;
using cutMode::mode;

namespace {

// The validity object that the checking combinators report through: the clause being analysed in
// phase 9, and outside it one object of its own, so that on-demand reports mark no clause.
eValidityInfo& initialValidity() {
  static eValidityInfo* initial = new eValidityInfo(basicTypes::_createPredefinedCursor());
  return *initial;
}
eValidityInfo* currentValidity = nullptr;
std::uint64_t argumentWalks = 0;

eValidityInfo& validity() {
  return currentValidity ? *currentValidity : initialValidity();
}

// Puts the previous validity object back when the clause is done, also on an exception.
class validityScope {
public:
  explicit validityScope(eValidityInfo& clause) : previous_(currentValidity) { currentValidity = &clause; }
  ~validityScope() { currentValidity = previous_; }
  validityScope(const validityScope&) = delete;
  validityScope& operator=(const validityScope&) = delete;

private:
  eValidityInfo* previous_;
};

void setMode(const eTerm* term, const mode& m) {
  if (eFormulaInfo* info = eTools::_tryGetTermInfo(term)) info->setCutMode(m);
}

mode _ma_eTerm1(const eTerm* term);

bool hasCachedMode(const eTerm* term) {
  const eFormulaInfo* info = eTools::_tryGetTermInfo(term);
  return info && info->hasCutMode();
}

// The mode of the term, walked on a fresh stack segment where this one has no room left.
mode walkedMode(const eTerm* term) {
  // Accelerate the common case: with room here, the mode is made where it is returned, not copied.
  if (deepStack::hasRoom()) return _ma_eTerm1(term);
  mode result;
  deepStack::call([&] { result = _ma_eTerm1(term); });
  return result;
}

// Computes the mode of a term whose information (if any) stores none, and stores it there.
mode calculateAndStore(const eTerm* term, eFormulaInfo* info) {
  mode result = walkedMode(term);
  if (info) info->setCutMode(result);
  return result;
}

mode cutModeOf(const eTerm* term) {
  eFormulaInfo* info = eTools::_tryGetTermInfo(term);
  if (info && info->hasCutMode()) return info->storedCutMode();
  return calculateAndStore(term, info);
}

// A right-nested chain of conjunctions (or of disjunctions) in a loop: the left parts in source
// order, then the combination from the innermost pair outwards, storing every inner link's mode.
// A single link (the common left part of an enclosing conjunction) is combined at once, in the
// same order: its left part first, then its right part.
template <class Link> mode chainMode(const eTerm* term, mode (*combine)(const mode&, const mode&)) {
  const Link& first = as<Link>(term);
  if (!is<Link>(first.right) || hasCachedMode(first.right)) {
    const mode left = cutModeOf(first.left);
    return combine(left, cutModeOf(first.right));
  }
  eTree::smallVector<const Link*, 16> links;
  const eTerm* rest = term;
  do {
    links.push_back(&as<Link>(rest));
    rest = links.back()->right;
  } while (is<Link>(rest) && !hasCachedMode(rest));
  eTree::smallVector<mode, 4> lefts;
  lefts.reserve(links.size());
  for (const Link* link : links) lefts.push_back(cutModeOf(link->left));
  mode combined = cutModeOf(rest);
  for (std::size_t i = links.size(); i-- > 0;) {
    combined = combine(lefts[i], combined);
    if (i > 0) setMode(links[i], combined);
  }
  return combined;
}

mode _mk_CutModeByUnifyInfo(const eUnifyTermInfo& info) {
  return info.isMustUnify() ? cutMode::_mk_procedure(info) : cutMode::_mk_determ(info);
}

mode _getConversionMode(const eConversionInfo& info) {
  return info.getConversionKind() == conversionKind::ck_try ? cutMode::_mk_determ(info)
                                                            : cutMode::_mk_procedure(info);
}

mode _getArrowTypeMode(const eCursorInfo& call, const eTerm* callee) {
  const eTypeExpression* type = eTools::_getType(callee);
  if (!is<eTypeExpression::arrowtype>(type))
    messageMgr::internalError(eTools::_getCursor_eTerm(callee), u"Unexpected type of term: ",
                              eTools::_term2Message(callee));
  return cutMode::_mk_mode(call, as<eTypeExpression::arrowtype>(type).info->_getMode());
}

// Leaves whose mode is a procedure at their own cursor; as the first part of a conjunction such a
// mode leaves the second as it is.
bool isProcedureLeaf(const eTerm* term) {
  switch (static_cast<eTerm::Kind>(term->kind)) {
  case eTerm::Kind::location:
  case eTerm::Kind::constant:
  case eTerm::Kind::namedterm:
    return true;
  default:
    return false;
  }
}

// Arguments store no mode of their own: and(Xn, ... and(X1, start)). An argument whose mode was
// stored already (a later phase asks for nested values before the values around them) is read,
// not walked again: walked, every cell of a long list would walk its whole tail once more.
mode _ma_eTerm_list(eList<eTerm> arguments, mode accumulated) {
  for (const eTerm* argument : arguments) {
    if (isProcedureLeaf(argument)) continue;
    const eFormulaInfo* info = eTools::_tryGetTermInfo(argument);
    if (info && info->hasCutMode()) {
      accumulated = cutMode::_modeAnd(info->storedCutMode(), accumulated);
    } else {
      ++argumentWalks;
      accumulated = cutMode::_modeAnd(walkedMode(argument), accumulated);
    }
  }
  return accumulated;
}

// oneOf(T1, oneOf(T2, ... oneOf(Tn, D))), walked first to last without the cache.
// Every branch's mode is stored in its information, as every other part's is: the phases after
// this one read it there instead of calculating it again.
mode _ma_commonCase(eList<eCaseMatch> cases, const eTerm* otherwise) {
  std::vector<mode> branches;
  branches.reserve(cases.size());
  for (const eCaseMatch* c : cases) branches.push_back(cutModeOf(c->branch));
  mode combined = walkedMode(otherwise);
  for (std::size_t i = branches.size(); i-- > 0;) combined = cutMode::_modeOneOf(branches[i], combined);
  return combined;
}

// and(F1, and(F2, ... and(Fn, procedure(I)))) over the facts of a database.
mode _calcMaxMode(const eCursorInfo& info, eList<eMemberDeclaration> declarations) {
  std::vector<mode> facts;
  for (std::uint32_t i = 0; i < declarations.size(); ++i) {
    const eMemberDeclaration* d = declarations[i];
    eFactInfo* fact = nullptr;
    if (is<eMemberDeclaration::functor>(d)) fact = eTools::_getFunctorInfo(d)->_tryGet_FactInfo();
    if (!fact) {
      std::u16string rest;
      for (std::uint32_t j = i; j < declarations.size(); ++j)
        rest += (j > i ? u", " : u"") + eTools::_memberWithFlow2Message(declarations[j]);
      messageMgr::internalError(info._getCursor(), u"Unexpected fact domain [", rest, u"]");
    }
    facts.push_back(cutMode::_mk_mode(info, fact->factMode()));
  }
  mode combined = cutMode::_mk_procedure(info);
  for (std::size_t i = facts.size(); i-- > 0;) combined = cutMode::_modeAnd(facts[i], combined);
  return combined;
}

mode _ma_factTerm(const eTerm* fact) {
  if (is<eTerm::termapplication>(fact)) {
    const eTerm* callee = as<eTerm::termapplication>(fact).applied;
    if (is<eTerm::namedterm>(callee)) {
      const eNamedTermInfo* selector = as<eTerm::namedterm>(callee).selector->info;
      if (const eMemberDeclaration* d = selector->_tryGetMemberDeclaration()) {
        if (is<eMemberDeclaration::functor>(d))
          if (eFactInfo* info = eTools::_getFunctorInfo(d)->_tryGet_FactInfo())
            return cutMode::_mk_mode(*selector, info->factMode());
        if (is<eMemberDeclaration::fact>(d))
          return cutMode::_mk_mode(*selector, eTools::_getFactInfo(d)->factMode());
      }
    }
  }
  const eTypeExpression* type = eTools::_getType(fact);
  if (is<eTypeExpression::typename_>(type)) {
    const eTypeName* name = as<eTypeExpression::typename_>(type).name;
    if (name->info->isDeclared()) {
      const eTypeExpression* domainType = name->info->domainInfo()->_getType();
      if (is<eTypeExpression::compoundtype>(domainType))
        return _calcMaxMode(*name->info, as<eTypeExpression::compoundtype>(domainType).functors);
    }
  }
  messageMgr::internalError(eTools::_getCursor_eTerm(fact), u"Unsupported fact term: ",
                            eTools::_term2Message(fact));
}

mode _ma_factOperation(const eTermInfo& info, const eTerm* fact, const eTerm* test, eFactOperationKind kind) {
  switch (kind) {
  case eFactOperationKind::assertiona:
  case eFactOperationKind::assertionz:
    return cutModeOf(fact);
  case eFactOperationKind::factcall:
  case eFactOperationKind::retraction: {
    const mode factMode = _ma_factTerm(fact);
    return cutMode::_modeAnd(factMode, cutModeOf(test));
  }
  case eFactOperationKind::retractionall:
    return cutMode::_mk_procedure(info);
  case eFactOperationKind::checkerroneous:
    return cutMode::_mk_determ(info);
  }
  return cutMode::_mk_procedure(info);
}

// Creating the closure succeeds once; an arrow type without a mode gets the mode of the body.
mode anonymousPredicateMode(const eTerm::anonymouspredicateterm& term) {
  const mode body = cutModeOf(term.body);
  const eTypeExpression* type = eTools::_getEffectiveType(term.info->_getType());
  if (is<eTypeExpression::arrowtype>(type)) {
    eArrowTypeInfo* arrow = as<eTypeExpression::arrowtype>(type).info;
    if (!arrow->_tryGetMode()) arrow->setMode(cutMode::_toMode(body));
  }
  return cutMode::_mk_procedure(*term.info);
}

mode callMode(const eTerm::termapplication& call) {
  const mode callee = cutModeOf(call.applied);
  const mode arrow = _getArrowTypeMode(*call.info, call.applied);
  return _ma_eTerm_list(call.arguments, cutMode::_modeAnd(callee, arrow));
}

mode _ma_eTerm1(const eTerm* term) {
  using K = eTerm::Kind;
  switch (static_cast<K>(term->kind)) {
  case K::noterm:
    return cutMode::erroneous();
  case K::failterm:
    return cutMode::_mk_failure(*as<eTerm::failterm>(term).info);
  case K::succeedterm:
    return cutMode::_mk_procedure(*as<eTerm::succeedterm>(term).info);
  case K::cutterm:
    return cutMode::_modeCut(*as<eTerm::cutterm>(term).info);
  case K::erroneousvalue:
    return cutMode::_mk_procedure(*as<eTerm::erroneousvalue>(term).info);
  case K::typeexpressionterm:
    return cutMode::_mk_procedure(*as<eTerm::typeexpressionterm>(term).info);
  case K::literalmatch:
    return _mk_CutModeByUnifyInfo(*as<eTerm::literalmatch>(term).info);
  case K::commoncase: {
    const auto& t = as<eTerm::commoncase>(term);
    return _ma_commonCase(t.cases, t.otherwise);
  }
  case K::functormatch:
    return _mk_CutModeByUnifyInfo(*as<eTerm::functormatch>(term).info);
  case K::bind:
    return cutModeOf(as<eTerm::bind>(term).value);
  case K::unify: {
    const auto& t = as<eTerm::unify>(term);
    const mode left = cutModeOf(t.left);
    const mode right = cutModeOf(t.right);
    return cutMode::_modeAnd(left, cutMode::_modeAnd(right, _mk_CutModeByUnifyInfo(*t.info)));
  }
  case K::cutscope:
    return cutMode::_modeCutScope(cutModeOf(as<eTerm::cutscope>(term).goal));
  case K::andterm:
    return chainMode<eTerm::andterm>(term, cutMode::_modeAnd);
  case K::orterm:
    return chainMode<eTerm::orterm>(term, cutMode::_modeOr);
  case K::notterm:
    return cutMode::_modeNot(cutModeOf(as<eTerm::notterm>(term).goal));
  case K::ifthenelseterm: {
    const auto& t = as<eTerm::ifthenelseterm>(term);
    const mode condition = cutModeOf(t.condition);
    const mode thenPart = cutModeOf(t.thenPart);
    const mode elsePart = cutModeOf(t.elsePart);
    return cutMode::_modeIf(validity(), t.condition, condition, thenPart, elsePart);
  }
  case K::foreachterm: {
    const auto& t = as<eTerm::foreachterm>(term);
    const mode condition = cutModeOf(t.generator);
    const mode body = cutModeOf(t.body);
    return cutMode::_modeForEach(validity(), *t.info, t.generator, condition, body);
  }
  case K::hasdomainterm:
    messageMgr::internalError(as<eTerm::hasdomainterm>(term).info->_getCursor(), u"ma_eTerm1 ",
                              eTools::_term2Message(term));
  case K::trapterm: {
    const auto& t = as<eTerm::trapterm>(term);
    const mode body = cutModeOf(t.goal);
    const mode handler = cutModeOf(t.handler);
    return cutMode::_modeTrap(term, body, handler);
  }
  case K::finallyterm: {
    const auto& t = as<eTerm::finallyterm>(term);
    const mode body = cutModeOf(t.goal);
    const mode always = cutModeOf(t.always);
    return cutMode::_modeFinally(validity(), body, t.goal, always, t.always);
  }
  case K::location:
    return cutMode::_mk_procedure(*as<eTerm::location>(term).info);
  case K::namedterm:
    return cutMode::_mk_procedure(*as<eTerm::namedterm>(term).selector->info);
  case K::objectselectorapplication:
    return cutModeOf(as<eTerm::objectselectorapplication>(term).object);
  case K::termapplication:
    return callMode(as<eTerm::termapplication>(term));
  case K::box:
    return cutModeOf(as<eTerm::box>(term).value);
  case K::unbox:
    return cutModeOf(as<eTerm::unbox>(term).value);
  case K::typelib:
    return cutMode::_mk_procedure(*as<eTerm::typelib>(term).info);
  case K::factoperation: {
    const auto& t = as<eTerm::factoperation>(term);
    return _ma_factOperation(*t.info, t.fact, t.second, t.operation);
  }
  case K::childthis:
    return cutMode::_mk_procedure(*as<eTerm::childthis>(term).info);
  case K::findalloperation: {
    const auto& t = as<eTerm::findalloperation>(term);
    const mode collected = cutModeOf(t.collected);
    const mode goal = cutModeOf(t.goal);
    return cutMode::_modeFindall(validity(), *t.info, collected, t.collected, goal);
  }
  case K::tobooleanoperation: {
    const auto& t = as<eTerm::tobooleanoperation>(term);
    return cutMode::_modeToBoolean(validity(), *t.info, t.goal, cutModeOf(t.goal));
  }
  case K::constant:
    return cutMode::_mk_procedure(*as<eTerm::constant>(term).info);
  case K::boundnessoperation:
    return cutMode::_mk_determ(*as<eTerm::boundnessoperation>(term).info);
  case K::conversionoperation: {
    const auto& t = as<eTerm::conversionoperation>(term);
    const mode converted = cutModeOf(t.term);
    return cutMode::_modeAnd(_getConversionMode(*t.info), converted);
  }
  case K::termreference:
    return cutModeOf(as<eTerm::termreference>(term).info->term());
  case K::anonymouspredicateterm:
    return anonymousPredicateMode(as<eTerm::anonymouspredicateterm>(term));
  }
  messageMgr::internalError(eTools::_getCursor_eTerm(term), u"ma_eTerm1 ", eTools::_term2Message(term));
}

cutMode::cursorOpt _firstPos(const cutMode::cursorOpt& a, const cutMode::cursorOpt& b) {
  return a ? a : b;
}

struct components {
  bool canFail, canSucceed, canBacktrack;
};

components toComponents(predicateMode m) {
  switch (m) {
  case predicateMode::pm_erroneous:
    return {false, false, false};
  case predicateMode::pm_failure:
    return {true, false, false};
  case predicateMode::pm_procedure:
    return {false, true, false};
  case predicateMode::pm_determ:
    return {true, true, false};
  case predicateMode::pm_multi:
    return {false, true, true};
  case predicateMode::pm_nondeterm:
    return {true, true, true};
  }
  return {false, true, false};
}

void modeMismatchMessage(const basicTypes::cursor& at, message::severity level,
                         const eMemberDeclaration* declaration, predicateMode declared,
                         predicateMode inferred) {
  messageMgr::addMessage(at, level,
                         message::modemismatch(eTools::_memberWithFlow2Message(declaration),
                                               basicTypes::_predicateMode2String(declared),
                                               basicTypes::_predicateMode2String(inferred)));
}

bool notDeclaredInInterface(const eMemberDeclaration* declaration) {
  const eScope* owner = eTools::_getMemberInfo(declaration)->getOwnScope();
  return !(owner && owner->isInterface());
}

bool weakModeWarnings(const eMemberDeclaration* declaration) {
  if (!notDeclaredInInterface(declaration)) return false;
  const ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(declaration);
  return predicate && predicate->weakModeWarnings();
}

} // namespace

void checkMode(eClauseInfo& clause, const eBaseInfo& nameInfo, const mode& body) {
  const eMemberDeclaration* declaration = clause._getMemberDeclaration();
  const predicateMode declared = eTools::_getMode_eMemberDeclaration(declaration);
  const cutMode::cursorOpt failAt = _firstPos(body.FailPostCut, body.FailPreCut);
  const cutMode::cursorOpt succeedAt = _firstPos(body.SucceedPostCut, body.SucceedPreCut);
  const cutMode::cursorOpt backtrackAt = body.Backtrack;
  const predicateMode inferred = cutMode::_toMode(failAt, succeedAt, backtrackAt);
  const components allowed = toComponents(declared);
  const std::pair<bool, const cutMode::cursorOpt*> checks[] = {
      {allowed.canBacktrack, &backtrackAt}, {allowed.canFail, &failAt}, {allowed.canSucceed, &succeedAt}};

  for (const auto& [flag, position] : checks)
    if (!flag && position->has_value()) {
      clause.errorFlag(true);
      modeMismatchMessage(**position, message::severity::error, declaration, declared, inferred);
      return;
    }
  if (!weakModeWarnings(declaration)) return;
  const ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(declaration);
  if (predicate->isClonedViaAnyFlow()) return;
  for (const auto& [flag, position] : checks)
    if (flag && !position->has_value()) {
      modeMismatchMessage(nameInfo._getCursor(), message::severity::warning, declaration, declared, inferred);
      messageMgr::seeAlso(predicate->_getCursor());
      return;
    }
}

void ma_eClause(const eClause* clause) {
  if (clause->info->errorFlag()) return;
  validityScope scope(*clause->info);
  const mode body = _getCutMode_eTerm(clause->body);
  checkMode(*clause->info, *clause->name->info, body);
}

void modeAnalyze(eCompilationUnit& unit) {
  unit._getClassImplementation_nd([](eClassImplementation* implementation) {
    implementation->_getClause_nd([](const eClause* clause) {
      ma_eClause(clause);
      return true;
    });
    return true;
  });
}

mode _getCutMode_eTerm(const eTerm* term) {
  return cutModeOf(term);
}

predicateMode _getPredicateMode_eTerm(const eTerm* term) {
  return cutMode::_toMode(_getCutMode_eTerm(term));
}

std::uint64_t argumentsWalked() {
  return argumentWalks;
}

predicateMode _getPredicateMode_cutMode(const mode& m) {
  return cutMode::_toMode(m);
}

namespace {
// The tree tools ask only for terms whose information stores no mode: the store is not read again.
mode calculateMissingMode(const eTerm* term) {
  return calculateAndStore(term, eTools::_tryGetTermInfo(term));
}

// A bind has no information: its mode is its value's, which is read (or calculated and stored) in
// the value's information; only the outcomes of a stored mode are read.
cutMode::outcomes calculateMissingOutcomes(const eTerm* term) {
  while (is<eTerm::bind>(term)) term = as<eTerm::bind>(term).value;
  eFormulaInfo* info = eTools::_tryGetTermInfo(term);
  if (info)
    if (const std::optional<cutMode::outcomes> cached = info->_tryGetCutModeOutcomes()) return *cached;
  return cutMode::outcomesOf(calculateAndStore(term, info));
}
} // namespace

void addTreeServices(eTree::treeServices& services) {
  services.cutMode = &calculateMissingMode;
  services.cutModeOutcomes = &calculateMissingOutcomes;
}

} // namespace cvx::compiler::modeAnalysis
