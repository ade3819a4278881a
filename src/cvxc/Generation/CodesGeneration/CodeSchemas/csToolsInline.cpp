// Outcome tests, inline comparison and the inline-backtracking collection (see csToolsInline.h).
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsInline.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantData.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

#include <algorithm>

namespace cvx::compiler::Generation::csTools {

using namespace eTree;
using K = eTerm::Kind;
using shp = basicTypes::speciallyHandledPredicates;

cutMode::mode cutModeOf(const eTerm* term) {
  if (const eFormulaInfo* info = eTools::_tryGetTermInfo(term))
    if (std::optional<cutMode::mode> mode = info->_tryGetCutMode()) return *mode;
  basicTypes::cursor anywhere = eTools::_getCursor_eTerm(term);
  return {anywhere, anywhere, anywhere, anywhere, anywhere};
}

namespace {

bool canFail(const cutMode::mode& mode) {
  return mode.FailPreCut || mode.FailPostCut;
}
bool canSucceed(const cutMode::mode& mode) {
  return mode.SucceedPreCut || mode.SucceedPostCut;
}

} // namespace

bool isAlwaysFail_cutMode(const cutMode::mode& mode) {
  return canFail(mode) && !canSucceed(mode);
}
bool isAlwaysSucceed_cutMode(const cutMode::mode& mode) {
  return canSucceed(mode) && !canFail(mode);
}
bool isErroneous_cutMode(const cutMode::mode& mode) {
  return !mode.FailPreCut && !mode.FailPostCut && !mode.SucceedPreCut && !mode.SucceedPostCut &&
         !mode.Backtrack;
}
bool isDeterm_cutMode(const cutMode::mode& mode) {
  return !mode.Backtrack && !mode.SucceedPostCut && mode.SucceedPreCut && !mode.FailPostCut &&
         mode.FailPreCut;
}
bool isDetermAndMayBeSucceededByCut_cutMode(const cutMode::mode& mode) {
  return isDeterm_cutMode(mode) || (mode.FailPreCut && !mode.FailPostCut && !mode.SucceedPreCut &&
                                    mode.SucceedPostCut && !mode.Backtrack);
}
bool termAlwaysFails(const eTerm* term) {
  return isAlwaysFail_cutMode(cutModeOf(term));
}
bool termAlwaysSucceeds(const eTerm* term) {
  return isAlwaysSucceed_cutMode(cutModeOf(term));
}
bool termAlwaysSucceedsWithoutLeavingBackTrackPoint(const eTerm* term) {
  cutMode::mode mode = cutModeOf(term);
  return isAlwaysSucceed_cutMode(mode) && !mode.Backtrack;
}
bool termCanFailAfterCut_mode(const eTerm* term) {
  return cutModeOf(term).FailPostCut.has_value();
}
bool isDeterm_eTerm(const eTerm* term) {
  return isDeterm_cutMode(cutModeOf(term));
}

cgen::LocalLabel* _getFailCallKind(const eBaseInfo* info, const schemaParameter& parameter) {
  const auto& inline_ = parameter.tryGetInfo_inlineBackTracking();
  if (!inline_ || !isTermInCollection(info, inline_->collection)) return nullptr;
  return inline_->failLabel;
}

void code_DoFail(cgen::LocalLabel* failLabel) {
  if (failLabel)
    cgen::VI_Code_Jmp(failLabel);
  else
    virType::code_Fail();
}

bool is_InlineComparableType(const eTypeExpression* type) {
  if (eTypeTools::is_NumericType(type) || eTypeTools::is_EnumericType(type)) return true;
  if (eTypeTools::is_UniversalType(type)) return false;
  return typeCanBeComparedInline(type);
}

bool typeCanBeComparedInline(const eTypeExpression* type) {
  using T = eTypeExpression::Kind;
  switch (static_cast<T>(type->kind)) {
  case T::notypeexpression:
    messageMgr::internalError(eTools::_getCursor_eTypeExpression(type), u"illegalTypeUsage",
                              u": Illegal usage of type '", eTools::_typeExpression2Message(type), u"'");
  case T::formallynamedtype:
    return typeCanBeComparedInline(as<eTypeExpression::formallynamedtype>(type).type);
  case T::typename_:
    return typeNameCanBeComparedInline(as<eTypeExpression::typename_>(type).name);
  case T::typevariable:
  case T::compoundtype:
    return false;
  case T::typemetavariable: {
    const eTypeExpression* bound = as<eTypeExpression::typemetavariable>(type).info->_tryGetType();
    return bound && typeCanBeComparedInline(bound);
  }
  case T::typeapplication: {
    const auto& application = as<eTypeExpression::typeapplication>(type);
    return application.parameters.size() == 0 && typeNameCanBeComparedInline(application.name);
  }
  case T::arrowtype:
    return as<eTypeExpression::arrowtype>(type).info->_getCallingConvention() !=
           eCallingConvention::cc_ravave;
  case T::integraltype:
  case T::floattype:
  case T::builtintype:
  case T::objecttype:
    return true;
  case T::boxtype:
    return typeCanBeComparedInline(as<eTypeExpression::boxtype>(type).type);
  case T::typelibtype:
    return typeCanBeComparedInline(as<eTypeExpression::typelibtype>(type).type);
  }
  return false;
}

bool typeNameCanBeComparedInline(const eTypeName* name) {
  if (eTypeTools::_isInlineTypeName(name) || !name->info->isDeclared()) return false;
  const eDomainInfo* base = name->info->domainInfo()->_getInfoOfBaseDomain();
  if (base->getArity() != 0 || base->isFactDB()) return false;
  return typeCanBeComparedInline(base->_getBaseType_rec());
}

bool isTermOkForInlineBackTracking_ByMode(const eTerm* term) {
  cutMode::mode mode = cutModeOf(term);
  if (mode.SucceedPostCut) return false;
  if (isAlwaysSucceed_cutMode(mode) && !mode.Backtrack) return true;
  return isErroneous_cutMode(mode);
}

std::optional<shp> _tryGetSpeciallyHandledPredicates_eMemberDeclaration(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::predicate>(member))
    return static_cast<const ePredicateInfo*>(member->info)->speciallyHandledPredicateOpt();
  if (is<eMemberDeclaration::reservedterm>(member))
    return static_cast<const eReservedTermInfo*>(member->info)->_tryGetSpeciallyHandledPredicates();
  return std::nullopt;
}

bool isInlineRelationOperation_NotEQ(shp predicate, eList<eTerm> arguments) {
  if (predicate == shp::eqpredicate || predicate == shp::mustunifypredicate) return false;
  if (!eTools::isRelationOperation(predicate)) return false;
  // A comparison with a type argument first is compared by the run time here.
  return arguments.size() == 2 && is_InlineComparableType(eTools::_getType(arguments[0]));
}

namespace {

// The structural walk shared by the test and the gathering; `store` null: only the test.
class inlineWalk {
public:
  explicit inlineWalk(termCollection* store) : store_(store) {}

  // Deep terms are walked on fresh stack segments.
  bool term(const eTerm* t, bool cutAllowed, termCollectionContext context) {
    bool result = false;
    eTree::deepStack::call([&] { result = termHere(t, cutAllowed, context); });
    return result;
  }

private:
  bool termHere(const eTerm* t, bool cutAllowed, termCollectionContext context) {
    switch (static_cast<K>(t->kind)) {
    case K::succeedterm:
    case K::location:
    case K::namedterm:
    case K::objectselectorapplication:
    case K::findalloperation:
    case K::tobooleanoperation:
    case K::constant:
    case K::childthis:
    case K::erroneousvalue:
    case K::typeexpressionterm:
    case K::noterm:
      return true;
    case K::failterm:
    case K::commoncase:
    case K::trapterm:
      return false;
    case K::cutterm:
      // The test alone accepts every cut; the gathering only where cuts are allowed.
      afterCut_ = true;
      return !store_ || cutAllowed;
    case K::literalmatch:
      if (is<eLiteral::predicate>(as<eTerm::literalmatch>(t).literal)) return false;
      collect(as<eTerm::literalmatch>(t).info);
      return true;
    case K::functormatch:
      collect(as<eTerm::functormatch>(t).info);
      return true;
    case K::bind:
      return term(as<eTerm::bind>(t).value, cutAllowed, context);
    case K::unify: {
      const auto& unify = as<eTerm::unify>(t);
      if (!is_InlineComparableType(eTools::_getType(unify.left))) return false;
      collect(unify.info);
      return term(unify.left, false, context) && term(unify.right, false, context);
    }
    case K::cutscope:
      return cutScope(as<eTerm::cutscope>(t).goal, context);
    case K::andterm: {
      const auto& conjunction = as<eTerm::andterm>(t);
      return term(conjunction.left, cutAllowed, context) && andRight(conjunction.right, cutAllowed, context);
    }
    case K::notterm:
      return notTerm(t);
    case K::termapplication:
      return application(t, context);
    case K::box:
      return term(as<eTerm::box>(t).value, cutAllowed, context);
    case K::unbox:
      return term(as<eTerm::unbox>(t).value, cutAllowed, context);
    case K::conversionoperation: {
      const auto& conversion = as<eTerm::conversionoperation>(t);
      if (conversion.info->getConversionKind() == conversionKind::ck_try) return false;
      return term(conversion.term, false, context);
    }
    case K::termreference: {
      const eTermReferenceInfo* reference = as<eTerm::termreference>(t).info;
      return !reference->isLocalSubroutine() && term(reference->term(), cutAllowed, context);
    }
    default:
      // or, if-then-else, foreach, hasDomain, finally, type libraries, boundness, anonymous
      // predicates and fact operations: only when they never need the label.
      return isTermOkForInlineBackTracking_ByMode(t);
    }
  }

  void collect(const eBaseInfo* info) {
    if (!store_) return;
    store_->push_back(info);
    // A test after a cut must fail past the construct, not into its failure label.
    if (afterCut_) testAfterCut_ = true;
  }

public:
  bool collectedTestAfterCut() const { return testAfterCut_; }

private:
  bool andRight(const eTerm* right, bool cutAllowed, termCollectionContext context) {
    if (store_ && is<eTerm::cutterm>(right) && cutAllowed) {
      afterCut_ = true;
      // The cut that ends a not's inner term is done by the not's own code.
      if (context == termCollectionContext::tcc_not)
        as<eTerm::cutterm>(right).info->needsCodesGeneration(false);
      return true;
    }
    // The goals after the cut of an or's left operand fail to the point below the or either way
    // (the cut has removed the or's own alternative): only the tests before the cut jump to the
    // right operand, so the rest is not walked.
    if (store_ && cutAllowed && context == termCollectionContext::tcc_or && is<eTerm::andterm>(right) &&
        is<eTerm::cutterm>(as<eTerm::andterm>(right).left)) {
      afterCut_ = true;
      return true;
    }
    return term(right, cutAllowed, context);
  }

  bool notTerm(const eTerm* t) {
    const auto& negation = as<eTerm::notterm>(t);
    if (!store_)
      return !canLeaveBackTrackPoint(negation.goal) &&
             term(negation.goal, true, termCollectionContext::tcc_not);
    if (!term(negation.goal, true, termCollectionContext::tcc_not)) return false;
    // The negation's failure jumps to this region's label only where the negation pushes no
    // backtrack point of its own; otherwise it fails through that point and the region must
    // keep a backtrack record of its own.
    if (!isCodedWithoutBackTrackPoint(negation.goal)) return false;
    collect(negation.info);
    return true;
  }

  // As the negation's schema chooses: inline when its goal has tests and cannot fail after a
  // cut, or plainly when its goal cannot fail.
  static bool isCodedWithoutBackTrackPoint(const eTerm* goal) {
    if (!canFail(cutModeOf(goal))) return true;
    return _tryGetCollectionForInlineBackTracking(goal, true, termCollectionContext::tcc_not).has_value();
  }

  // Only a cut scope around a not qualifies here (the fact-call form is left to the fact schemas).
  bool cutScope(const eTerm* goal, termCollectionContext) {
    if (!store_) return false;
    return is<eTerm::notterm>(goal) && notTerm(goal);
  }

  bool application(const eTerm* t, termCollectionContext context) {
    const auto& applied = as<eTerm::termapplication>(t);
    if (isTermOkForInlineBackTracking_ByMode(t)) return arguments(applied.arguments, context);
    if (!isDeterm_eTerm(t)) return false;
    const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTerm(applied.applied);
    std::optional<shp> predicate =
        member ? _tryGetSpeciallyHandledPredicates_eMemberDeclaration(member) : std::nullopt;
    if (!predicate || !isInlineRelationOperation_NotEQ(*predicate, applied.arguments)) return false;
    collect(applied.info);
    return arguments(applied.arguments, context);
  }

  bool arguments(eList<eTerm> list, termCollectionContext context) {
    for (const eTerm* argument : list)
      if (!term(argument, false, context)) return false;
    return true;
  }

  static bool canLeaveBackTrackPoint(const eTerm* t) { return cutModeOf(t).Backtrack.has_value(); }

  termCollection* store_;
  bool afterCut_ = false;
  bool testAfterCut_ = false;
};

} // namespace

bool isInlineBackTracking_eTerm(const eTerm* term) {
  return inlineWalk(nullptr).term(term, true, termCollectionContext::tcc_others);
}

std::optional<termCollection> _tryGetCollectionForInlineBackTracking(const eTerm* term, bool cutAllowed,
                                                                     termCollectionContext context) {
  // An or's left operand may fail after its cut: that failure goes past the or either way, as
  // long as every collected test comes before the cut.
  if (context != termCollectionContext::tcc_or && termCanFailAfterCut_mode(term)) return std::nullopt;
  termCollection collection;
  inlineWalk walk(&collection);
  if (!walk.term(term, cutAllowed, context) || collection.empty() || walk.collectedTestAfterCut())
    return std::nullopt;
  return collection;
}

bool isTermInCollection(const eBaseInfo* info, const termCollection& collection) {
  return std::find(collection.begin(), collection.end(), info) != collection.end();
}

} // namespace cvx::compiler::Generation::csTools
