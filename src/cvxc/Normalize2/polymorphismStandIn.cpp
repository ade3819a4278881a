// Stand-in for the polymorphism normalisation of phase 11 until it lands. A clause or declaration
// it would change is reported as not implemented (c998) and handed on unchanged; the error keeps
// it from being compiled. It would change: generic predicates (type-library arguments), terms of
// a type variable or boxed type, box, unbox and type-library terms, arithmetic operations (bound
// to the built-in operator with converted operands), unifications of anything but numbers,
// functions (turned into predicates) and object members (the object argument).
#include "cvxc/Normalize2/normalize2Seams.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTermVisitor/eTermVisitorSupport.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eConstantData.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

#include <unordered_set>

namespace cvx::compiler::polymorphismSeam {

namespace {

// True when a type variable, boxed type or library type is found, also inside formally named
// types, type applications and arrow types. Other kinds, a plain type name among them, are not
// looked into and give false, as does null.
bool mentionsTypeVariable(const eTypeExpression* type) {
  if (!type) return false;
  using K = eTypeExpression::Kind;
  bool found = false;
  // The returns inside the lambda leave only the lambda, so the answer travels through found.
  deepStack::call([&] {
    switch (static_cast<K>(type->kind)) {
    case K::typevariable:
    case K::boxtype:
    case K::typelibtype:
      found = true;
      return;
    case K::formallynamedtype:
      found = mentionsTypeVariable(as<eTypeExpression::formallynamedtype>(type).type);
      return;
    case K::typeapplication:
      for (const eTypeExpression* p : as<eTypeExpression::typeapplication>(type).parameters)
        if (mentionsTypeVariable(p)) found = true;
      return;
    case K::arrowtype: {
      const auto& arrow = as<eTypeExpression::arrowtype>(type);
      // When no argument list can be had, the return type alone decides.
      eList<eTypeExpression> arguments;
      if (arrow.arguments && arrow.arguments->_tryGetList(arguments))
        for (const eTypeExpression* a : arguments)
          if (mentionsTypeVariable(a)) found = true;
      if (!found) found = mentionsTypeVariable(arrow.returnType);
      return;
    }
    default:
      return;
    }
  });
  return found;
}

// The flag stays set between visits, so one object used for the arguments, body and result of a
// clause gives at most one message, for the first term found.
class polymorphicTermReport : public eTermVisitorSupport {
public:
  void visit_eTerm(const eTerm* term) override {
    if (reported_) return;
    if (const char16_t* what = wouldChange(term)) {
      reported_ = true;
      messageMgr::notImplemented(u"normalizePoly_clause", u"_normalize", eTools::_getCursor_eTerm(term),
                                 what);
      return;
    }
    eTermVisitorSupport::visit_eTerm(term);
  }

private:
  // Returns the text to report, or null when the term may stay as it is. The tests by kind come
  // first, so a term that also has a generic type gets the more specific text; a term that passes
  // them is still judged by its types below.
  static const char16_t* wouldChange(const eTerm* term) {
    switch (static_cast<eTerm::Kind>(term->kind)) {
    case eTerm::Kind::box:
    case eTerm::Kind::unbox:
    case eTerm::Kind::typelib:
      return u"type libraries, boxing and unboxing";
    case eTerm::Kind::unify: {
      const auto& u = as<eTerm::unify>(term);
      // The left side alone decides. A numeric one goes on to the type test below; one with no
      // info or no known type is reported, since it cannot be shown to be a number.
      const eFormulaInfo* info = eTools::_tryGetTermInfo(u.left);
      const eTypeExpression* type = info ? info->_tryGetType() : nullptr;
      if (!type || !eTypeTools::is_NumericType(type)) return u"unification by type";
      break;
    }
    case eTerm::Kind::termapplication: {
      const auto operation =
          eTools::_tryGetSpeciallyHandledPredicates_eTerm(as<eTerm::termapplication>(term).applied);
      if (operation && eTools::isArithmeticOperation(*operation)) return u"arithmetic operations by type";
      break;
    }
    default:
      break;
    }
    const eFormulaInfo* info = eTools::_tryGetTermInfo(term);
    // Either type being generic is enough: a value of a concrete type may stand where a generic
    // one is expected.
    if (info &&
        (mentionsTypeVariable(info->_tryGetType()) || mentionsTypeVariable(info->_tryGetContextType())))
      return u"values of generic types";
    return nullptr;
  }

  bool reported_ = false;
};

} // namespace

// A clause already in error is passed on without a further message. The declared type of the
// predicate is tested before the terms, and a hit returns at once, so a generic predicate is not
// reported again for the terms in its body.
const eClause* _normalize(eClassImplementation*, const eClause* clause) {
  if (clause->info->errorFlag()) return clause;
  const eMemberDeclaration* declared = clause->info->_tryGetMemberDeclaration();
  if (declared && mentionsTypeVariable(declared->info->_getMayBeNormalizedType())) {
    messageMgr::notImplemented(u"normalizePoly_clause", u"_normalize", clause->info->_getCursor(),
                               u"type-library arguments of a generic predicate");
    return clause;
  }
  polymorphicTermReport report;
  report.visit_eTerm_list(clause->arguments);
  report.visit_eTerm(clause->body);
  report.visit_eTerm(clause->result);
  return clause;
}

} // namespace cvx::compiler::polymorphismSeam
