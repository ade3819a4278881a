// Constants take the form of the type their context expects; calls pass the type libraries of a
// generic callee in front of their arguments (and of every variadic argument before it), and bind
// an arithmetic operator to the built-in operator with converted operands; unifications of types
// whose values can only be compared knowing their type call "unify$" or "must_unify$".
#include "cvxc/Normalize/callArgumentKinds.h"
#include "cvxc/Normalize2/normalizePolyClause.h"
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConversions.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeKinds.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTreeMake.h"

#include <vector>

namespace cvx::compiler {

namespace {

// Declared ahead because this function and the name form below call each other: a type name leads
// to the type of its domain, which may be a name again.
bool _useUnifyPredicate(const eTypeExpression* type);

bool _useUnifyPredicate_name(const eTypeName* name) {
  return _useUnifyPredicate(name->info->domainInfo()->_getType());
}

// The answer true makes _mk_unify call a predicate with the type library, false lets it keep a
// plain unification. Names are followed until a structural kind decides, so a name for an integral
// type gives false. A kind that is not listed gets true, the route that needs no knowledge of the
// type.
bool _useUnifyPredicate(const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  switch (static_cast<K>(type->kind)) {
  case K::formallynamedtype:
    return _useUnifyPredicate(as<eTypeExpression::formallynamedtype>(type).type);
  case K::typename_:
    return _useUnifyPredicate_name(as<eTypeExpression::typename_>(type).name);
  case K::typeapplication:
    return _useUnifyPredicate_name(as<eTypeExpression::typeapplication>(type).name);
  case K::integraltype:
  case K::floattype:
  case K::typelibtype:
  case K::objecttype:
    return false;
  case K::builtintype: {
    const runtime::TypeKind kind =
        eTypeTools::_getRuntimeTypeKind_eTypeAttributes(*as<eTypeExpression::builtintype>(type).attributes);
    return kind == runtime::TypeKind::anyType || kind == runtime::TypeKind::ravaveArrowType ||
           kind == runtime::TypeKind::factDbType;
  }
  // A box is judged by its content, and more strictly than a bare type: floattype alone gives
  // false above, but a box of anything that is_IntegralType rejects gives true.
  case K::boxtype:
    return !eTypeTools::is_IntegralType(as<eTypeExpression::boxtype>(type).type);
  default: // no type, type variables, meta-variables, predicate and compound types
    return true;
  }
}

} // namespace

// Null means that neither rule applies. A new constant has the expected type both as its type and
// as its context type, so no difference is left to convert. The integral literal 3 in a
// floating-point context, for example, becomes a float literal of value 3.
const eTerm* normalizePoly_clause::_tryConvertConstant(eTermInfo* info, const eLiteral* literal) {
  const eTypeExpression* context = info->_tryGetContextType();
  if (context && is<eLiteral::integral>(literal) && eTypeTools::is_FloatingPointType(context))
    return mkTerm::constant(eTermInfo::_new(info->_getCursor(), context, context),
                            mkLiteral::float_(compileTimeIntSupport::_compilerIntEx2Float(
                                as<eLiteral::integral>(literal).value)));
  if (context && is<eLiteral::string>(literal) &&
      eTypeTools::_getTypeKind(context) == eTypeTools::typeKind::symbolkind)
    return mkTerm::constant(eTermInfo::_new(info->_getCursor(), context, context), literal);
  return nullptr;
}

namespace {

// Whether the built argument list holds exactly the given arguments.
bool sameTerms(const normalizePoly_clause::termList& built, eList<eTerm> arguments) {
  // The sizes can differ, since type libraries are put among the arguments; testing them first
  // also keeps built[i] in range. Nodes are compared by address, so an argument rebuilt with equal
  // content counts as changed.
  if (built.size() != arguments.size()) return false;
  for (std::uint32_t i = 0; i < arguments.size(); ++i)
    if (built[i] != arguments[i]) return false;
  return true;
}

} // namespace

// The callee is normalized first, then the arguments from left to right, and the pending goals are
// threaded through in that order. The call node itself comes back when neither callee nor argument
// list has changed.
normalizePoly_clause::result normalizePoly_clause::_normalize_termApplication(const eTerm* call,
                                                                              eApplicationInfo* info,
                                                                              const eTerm* applied,
                                                                              eList<eTerm> arguments,
                                                                              const eTerm* pending) {
  result out;
  termList normalized;
  if (is<eTerm::namedterm>(applied)) {
    const eSelector* selector = as<eTerm::namedterm>(applied).selector;
    const eTypeExpression* type = selector->info->_tryGetType();
    if (type && is<eTypeExpression::arrowtype>(type)) {
      const auto& arrow = as<eTypeExpression::arrowtype>(type);
      const eList<eTypeExpression> parameters = arrow.arguments->list();
      // The built-in operator is looked up by name, number of parameters and result type, so a
      // call that fails on one of them is treated as an ordinary call further down.
      if (const auto operation = builtIn::embeddedScopesBuilder::_tryGetValidArithmeticOperator(
              selector->name.symbol, static_cast<std::uint32_t>(parameters.size()), arrow.returnType)) {
        // The selector's information is changed in place and the applied node stays. This is why
        // the same call node can be returned below although its operator is now bound to another
        // declaration.
        selector->info->resetMemberDeclaration(*operation);
        out.pending =
            _normalizeArgument_list(arguments, _ellipsisFrom_eTermInfo(selector->info), pending, normalized);
        // Comes after the normalization, which fills the list; the list must then hold exactly one
        // term for each parameter.
        _convertArithmeticOperatorCall(arrow.returnType, parameters, normalized);
        out.term =
            sameTerms(normalized, arguments)
                ? call
                : mkTerm::termapplication(
                      info, applied,
                      mkList<eTerm>(std::span<const eTerm* const>(normalized.begin(), normalized.size())));
        return out;
      }
    }
  }
  // A predicate called by its name is called as the type it has: nothing is boxed or converted
  // around the callee, so its types are not read.
  const result callee = callArgumentKinds::namesPredicate(applied) ? _normalizeTerm2(applied, pending)
                                                                   : _normalizeTerm1(applied, pending);
  std::int32_t ellipsis = callee.ellipsis;
  // A callee that is a location and reported no ellipsis gets a second chance: its own term
  // information is asked.
  if (is<eTerm::location>(callee.term) && ellipsis == noEllipsis)
    ellipsis = _ellipsisFrom_eTermInfo(as<eTerm::location>(callee.term).info);
  termList all;
  // The libraries enter the list before any argument does. Two libraries and three plain arguments
  // thus make a call with five terms.
  for (const eTypeExpression* library : callee.libraries)
    all.push_back(_getTypeLibTerm(info->_getCursor(), library));
  out.pending = _normalizeArgument_list(arguments, ellipsis, callee.pending, all);
  if (callee.term == applied && sameTerms(all, arguments)) {
    out.term = call;
    return out;
  }
  out.term = mkTerm::termapplication(info, callee.term,
                                     mkList<eTerm>(std::span<const eTerm* const>(all.begin(), all.size())));
  return out;
}

// Adds to the end of out and does not clear it, so libraries the caller has already put there stay
// in front. The goals returned include those passed in and those each argument added.
const eTerm* normalizePoly_clause::_normalizeArgument_list(eList<eTerm> arguments, std::int32_t ellipsis,
                                                           const eTerm* pending, termList& out) {
  for (const eTerm* argument : arguments) {
    const result one = _normalizeTerm1(argument, pending);
    pending = one.pending;
    // An argument that still wants type libraries of its own has no place to receive them here. It
    // is reported and the loop goes on, so one call can report several such arguments.
    if (!one.libraries.empty())
      messageMgr::errorAndContinue(eTools::_getCursor_eTerm(one.term),
                                   message::polymorphicpredicateasparameter(eTools::_term2Message(one.term)));
    _maybeAddEllipsisLibrary(ellipsis, one.term, out);
    // Counts arguments of the source call, not terms in out, so added libraries do not disturb it:
    // an ellipsis of 2 is passed on as 2, 1 and 0 for the first three arguments.
    if (ellipsis != noEllipsis) --ellipsis;
  }
  return pending;
}

// Operands are replaced in the list itself, and the target is the result type, not the parameter
// type. With parameter types A and B and result type B, the first operand is wrapped if A needs a
// conversion to B, and the second is left alone if B needs none to itself.
void normalizePoly_clause::_convertArithmeticOperatorCall(const eTypeExpression* resultType,
                                                          eList<eTypeExpression> parameters,
                                                          termList& arguments) {
  // The loop below uses one index for both lists, so their lengths must agree.
  if (parameters.size() != arguments.size())
    messageMgr::internalError(clauseinfo_._getCursor(),
                              u"normalizePoly_clause::convertArithmeticOperatorCall: ", u"Argument mismatch");
  for (std::uint32_t i = 0; i < arguments.size(); ++i)
    if (eTypeTools::isConversionNeeded(parameters[i], resultType))
      arguments[i] = _mk_conversionOperation(parameters[i], resultType, arguments[i]);
}

// The type is read from the left side alone; the right side has no part in choosing between
// predicate call and plain unification.
const eTerm* normalizePoly_clause::_mk_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right) {
  const eTypeExpression* type = eTools::_getType(left);
  if (_useUnifyPredicate(type)) {
    // The call is a goal and yields no value, so it gets "no type" both as its type and as its
    // context.
    const eTypeExpression* none = mkTypeExpression::notypeexpression();
    return mkTerm::termapplication(eApplicationInfo::_new(info->_getCursor(), none, none),
                                   builtIn::embeddedScopesBuilder::_mk_unifyPredicate(*info),
                                   mkList<eTerm>({_getTypeLibTerm(info->_getCursor(), type), left, right}));
  }
  // A unification that stays plain may still need the type library; it is then stored in the
  // information, as there is no argument to carry it.
  if (info->needsSaveTypeLibraryTerm_mustUnify(false))
    info->typeLibraryOpt(_getTypeLibTerm(info->_getCursor(), type));
  return mkTerm::unify(info, left, right);
}

} // namespace cvx::compiler
