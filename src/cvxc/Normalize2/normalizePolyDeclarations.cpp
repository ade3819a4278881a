// The normalised types of the declarations after phase 11. A predicate's normalised type takes,
// in front of its declared arguments, THIS (object members and constructors) and one type library
// per type variable (the last variable first); a function compiled as a predicate passes its
// result through a last output argument. Local anyflow predicates never instantiated get c654.
#include "cvxc/Normalize2/normalizePoly.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/typeBoxing/typeBoxing.h"

#include <vector>

namespace cvx::compiler::normalizePoly {

namespace {

// Gives member declarations their normalised types and turns function types nested in them into
// predicate types. Control runs from normalizePolyDeclarations over the scopes of a run to
// normalizeMemberDeclaration, where predicates and constructors take a longer path that adds
// arguments and other members are just converted. The conversion is mutually recursive:
// _functionToPredicate decides whether a type needs deep-stack room, and functionToPredicateLevel
// handles one level and calls back for the parts. Added arguments go in front of an already
// converted type, the libraries before THIS, so that THIS ends up leading.
const eTypeExpression* functionToPredicateLevel(const eTypeExpression* type);

using K = eTypeExpression::Kind;

// An arrow type with null arguments gives the empty list, so callers can iterate or take the size
// without a null test.
eList<eTypeExpression> typesOf(const eTypeExpression::arrowtype& arrow) {
  eList<eTypeExpression> types;
  if (arrow.arguments) arrow.arguments->_tryGetList(types);
  return types;
}

// `front` is taken by value and grown in place, so a caller that is done with its vector can move
// it in. A null `last` adds nothing.
eList<eTypeExpression> concatenated(std::vector<const eTypeExpression*> front, eList<eTypeExpression> rest,
                                    const eTypeExpression* last = nullptr) {
  for (const eTypeExpression* type : rest) front.push_back(type);
  if (last) front.push_back(last);
  return mkList<eTypeExpression>(std::span<const eTypeExpression* const>(front));
}

// A flow pattern of listed flows gets `count` input flows in front; allin and anyflow stay.
const eFlowPattern* withInputsInFront(const eFlowPattern* flows, std::size_t count, eBaseInfo* info) {
  // Flows must stay in step with the argument types, so the caller passes the number of types it
  // adds: listed flows (i, o) with a count of 2 become (i, i, i, o).
  const auto extended = [&](eList<eFlow> listed) {
    std::vector<const eFlow*> all(count, nullptr);
    for (auto& flow : all) flow = mkFlow::input(info);
    for (const eFlow* flow : listed) all.push_back(flow);
    return mkList<eFlow>(std::span<const eFlow* const>(all));
  };
  if (is<eFlowPattern::flowpattern>(flows))
    return mkFlowPattern::flowpattern(extended(as<eFlowPattern::flowpattern>(flows).flows));
  if (is<eFlowPattern::flowpatternwithellipsis>(flows))
    return mkFlowPattern::flowpatternwithellipsis(
        extended(as<eFlowPattern::flowpatternwithellipsis>(flows).flows));
  return flows;
}

// The arrow type with the given argument types in front of its own and as many input flows.
const eTypeExpression* withArgumentsInFront(const eTypeExpression* type,
                                            std::vector<const eTypeExpression*> front) {
  // The cast relies on the caller having checked that the type is an arrow type.
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  // The size is read ahead of the call below because C++ does not fix the order in which its
  // arguments are evaluated: `front` may already be moved from when the flow pattern is built.
  const std::size_t count = front.size();
  return mkTypeExpression::arrowtype(
      arrow.info, eTypeExpressionList::_fixed(concatenated(std::move(front), typesOf(arrow))), arrow.ellipsis,
      arrow.returnType, withInputsInFront(arrow.flowPattern, count, arrow.info));
}

// Order and length of the list are kept, which lets the conversion of an arrow type reuse its flow
// pattern.
eList<eTypeExpression> converted(eList<eTypeExpression> types) {
  std::vector<const eTypeExpression*> out;
  for (const eTypeExpression* type : types) out.push_back(_functionToPredicate(type));
  return mkList<eTypeExpression>(std::span<const eTypeExpression* const>(out));
}

void checkUsageOfAnyflowPredicate_IfAny(ePredicateInfo* predicate) {
  if (!predicate->isLocal()) return;
  const eFlowPattern* flows = eTools::_tryGetFlowPattern_arrowType(predicate->_getType());
  if (!flows) return;
  // The clone count sits in the info of the anyflow the predicate was cloned through, or else in
  // the info of its own anyflow pattern. With neither there is nothing to count, and the predicate
  // is left alone.
  eAnyflowInfo* anyflow = predicate->isClonedViaAnyFlow();
  if (!anyflow && is<eFlowPattern::anyflowpattern>(flows))
    anyflow = as<eFlowPattern::anyflowpattern>(flows).info;
  if (!anyflow || anyflow->_getTotalClones() != 0) return;
  predicate->setUsed(eMemberInfo::isUsedState::unusedstate);
  messageMgr::warning(predicate->_getCursor(),
                      message::unusedentity(u"local predicate", eTools::_predicate2Message(predicate)));
}

// The variables are walked from last to first: type variables [A, B] and the argument integer give
// typelib(B), typelib(A), integer. Without type variables the type comes back as it was, but a
// type that is not an arrow type is an internal error even then.
const eTypeExpression* addTypeLibs(ePredicateInfo* predicate, const eTypeExpression* type) {
  if (!is<eTypeExpression::arrowtype>(type))
    messageMgr::internalError(eTools::_getCursor_eTypeExpression(type), u"Predicates must have arrow-type: ",
                              eTools::_typeExpression2Message(type));
  const eList<eTypeVariable> variables = predicate->typeVariables();
  std::vector<const eTypeExpression*> libraries;
  for (std::size_t i = variables.size(); i-- > 0;)
    libraries.push_back(mkTypeExpression::typelibtype(mkTypeExpression::typevariable(variables[i])));
  if (libraries.empty()) return type;
  return withArgumentsInFront(type, std::move(libraries));
}

// Class members have no object and keep their type. For the rest, the boxed object type of the
// member's own scope becomes the first argument. This has to follow addTypeLibs, as the other
// order would put the libraries in front of THIS.
const eTypeExpression* addTypeOfThis(eMemberKind kind, ePredicateInfo* predicate,
                                     const eTypeExpression* type) {
  if (kind == eMemberKind::classmember) return type;
  if (!is<eTypeExpression::arrowtype>(type))
    messageMgr::internalError(eTools::_getCursor_eTypeExpression(type), u"Expecting arrow type: ",
                              eTools::_typeExpression2Message(type));
  eScopeSupport* own = predicate->getOwnScope()->_scopeSupport();
  if (!own)
    messageMgr::internalError(predicate->_getCursor(), u"Object member without a scope of its own: ",
                              eTools::_predicate2Message(predicate));
  return withArgumentsInFront(type, {typeBoxing::_boxTypeExpression(own->_mkObjectType())});
}

// An object member with type variables [A, B], declared as a function from integer to string with
// flow (i), is first converted to (integer, string) with (i, o). The libraries make it (typelib B,
// typelib A, integer, string), and THIS in front of that gives five arguments with flows (i, i, i,
// i, o).
void normalizePredicateType(eMemberKind kind, ePredicateInfo* predicate) {
  checkUsageOfAnyflowPredicate_IfAny(predicate);
  const eTypeExpression* declared = predicate->_getType();
  // The flag is decided on the declared type, because a converted function has no return type left
  // and would test false.
  if (needsFunctionToPredicate(declared)) predicate->isFunctionToPredicate(true);
  const eTypeExpression* type = addTypeLibs(predicate, _functionToPredicate(declared));
  predicate->setNormalizedType(addTypeOfThis(kind, predicate, type));
}

// The count is returned unchanged; the work is the check. The initializer must exist, and its
// normalised arrow type must have one argument more than there are facts, so 2 facts ask for 3
// arguments. Anything else is an internal error.
std::size_t numberOfExtraGenericTypeLibArguments_withCheck(eClassImplementationScope* implementation,
                                                           std::size_t count) {
  const eMemberDeclaration* initializer = implementation->objectTypelibInitalizer_declaration();
  const eTypeExpression* type = initializer ? eTools::_getMemberNormalizedType(initializer) : nullptr;
  if (!type || !is<eTypeExpression::arrowtype>(type) ||
      typesOf(as<eTypeExpression::arrowtype>(type)).size() != count + 1)
    messageMgr::internalError(implementation->_getCursor(),
                              u"Object type-library initializer does not match the type-library facts of ",
                              implementation->_message());
  return count;
}

// Applies to implementations of generic classes that have an object creator. It must run once per
// scope: it starts from the creator's current type and stores the extended one back, so another
// run would put the libraries in front a second time.
void maybeAddGenericParameters2objectCreator(eScope* scope) {
  if (!scope->_isClassImplementation() || scope->arity() == 0) return;
  auto* implementation = static_cast<eClassImplementationScope*>(scope->_isClassImplementation());
  ePredicateInfo* creator = implementation->createObjectPredicateInfo();
  if (!creator) return;
  const eTypeExpression* type = creator->_getMayBeNormalizedType();
  if (!is<eTypeExpression::arrowtype>(type)) return;
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  std::vector<const eTypeExpression*> libraries;
  // One library type is added per type-library fact, in the order the facts are enumerated, and
  // not per type variable from last to first as for predicates.
  implementation->getTypeLibraryFact_nd([&](const eTypeVariable* variable, const eMemberDeclaration*) {
    libraries.push_back(mkTypeExpression::typelibtype(mkTypeExpression::typevariable(variable)));
    return true;
  });
  const std::size_t count = numberOfExtraGenericTypeLibArguments_withCheck(implementation, libraries.size());
  // The number stored is that of the libraries put in front, not that of the arguments the creator
  // had before. The new arrow type is built on the same info, so it carries this number too.
  arrow.info->originalArity(static_cast<std::uint32_t>(count));
  // The allin pattern replaces the creator's own, so no flow list has to be lengthened along with
  // the arguments.
  const eTypeExpression* extended = mkTypeExpression::arrowtype(
      arrow.info, eTypeExpressionList::_fixed(concatenated(std::move(libraries), typesOf(arrow))),
      arrow.ellipsis, arrow.returnType, mkFlowPattern::allin(arrow.info->_getCursor()));
  // Both types are set, so readers of the declared type and of the normalised type see the same
  // argument list.
  creator->setType(extended);
  creator->setNormalizedType(extended);
}

void normalizeMemberDeclarationAll(eScope* scope) {
  eScopeSupport* support = scope->_scopeSupport();
  if (!support) return;
  // The normalized types live with the scope's declarations.
  eTree::regionGuard inScopeRegion(support->region());
  // Members are gathered first and normalised once the enumeration has ended, so no type is set
  // while the scope's declarations are being walked.
  std::vector<const eMemberDeclaration*> members;
  support->_getMemberDeclaration_nd([&](const eMemberDeclaration* member) {
    members.push_back(member);
    return true;
  });
  for (const eMemberDeclaration* member : members) normalizeMemberDeclaration(member);
  // Follows the loop because it works from normalised types: the creator's, when it has one, and
  // the type-library initializer's, which the check reads.
  maybeAddGenericParameters2objectCreator(scope);
}

} // namespace

// A function qualifies when it has a return type, the ravave calling convention and no ellipsis in
// its arguments or flows. A bound meta-variable answers for the type it is bound to; an unbound
// one gives false. Synonyms are not unfolded here, which _tryFunctionToPredicate does before it
// asks.
bool needsFunctionToPredicate(const eTypeExpression* type) {
  if (is<eTypeExpression::typemetavariable>(type)) {
    const eTypeExpression* known = as<eTypeExpression::typemetavariable>(type).info->_tryGetType();
    return known && needsFunctionToPredicate(known);
  }
  if (!is<eTypeExpression::arrowtype>(type)) return false;
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  return is<eEllipsisType::noellipsis>(arrow.ellipsis) &&
         !is<eFlowPattern::flowpatternwithellipsis>(arrow.flowPattern) &&
         !is<eTypeExpression::notypeexpression>(arrow.returnType) &&
         arrow.info->_getCallingConvention() == eCallingConvention::cc_ravave;
}

// Null means that the type is not converted at this level, not that something failed; callers then
// keep it or turn to its parts. A function from integer to string with flow (i) becomes (integer,
// string) with flow (i, o) and no return type.
const eTypeExpression* _tryFunctionToPredicate(const eTypeExpression* type) {
  const eTypeExpression* unfolded = eTools::_unfoldSynonymType(type);
  // The second test is needed because needsFunctionToPredicate looks through meta-variables, so it
  // can be true where the unfolded type is not itself an arrow type, as the cast below requires.
  if (!needsFunctionToPredicate(unfolded) || !is<eTypeExpression::arrowtype>(unfolded)) return nullptr;
  const auto& arrow = as<eTypeExpression::arrowtype>(unfolded);
  // The output flow is appended to a list, so a pattern without listed flows, such as anyflow,
  // gives null here.
  if (!is<eFlowPattern::flowpattern>(arrow.flowPattern)) return nullptr;
  eTree::smallVector<const eFlow*, 8> flows;
  for (const eFlow* flow : as<eFlowPattern::flowpattern>(arrow.flowPattern).flows) flows.push_back(flow);
  flows.push_back(mkFlow::output(eBaseInfo::_getPredefined()));
  eTree::smallVector<const eTypeExpression*, 8> arguments;
  // An argument may itself be a function type, so a function that takes a function is converted at
  // both levels.
  for (const eTypeExpression* argument : typesOf(arrow)) arguments.push_back(_functionToPredicate(argument));
  arguments.push_back(_functionToPredicate(arrow.returnType));
  return mkTypeExpression::arrowtype(
      arrow.info,
      eTypeExpressionList::_fixed(mkList<eTypeExpression>(
          std::span<const eTypeExpression* const>(arguments.begin(), arguments.size()))),
      mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(),
      mkFlowPattern::flowpattern(mkList<eFlow>(std::span<const eFlow* const>(flows.begin(), flows.size()))));
}

// Types nest as deep as the parser allows (a list type of 100,000 stars): each level runs on
// deep-stack room.
const eTypeExpression* _functionToPredicate(const eTypeExpression* type) {
  // A bound meta-variable converts as the type it is bound to: the conversion unfolds through it
  // first, so the chain is followed here without a level of deep-stack room per link.
  while (is<eTypeExpression::typemetavariable>(type)) {
    const eTypeExpression* bound = as<eTypeExpression::typemetavariable>(type).info->_tryGetType();
    // An unbound meta-variable ends the walk and is then handled as a kind of its own.
    if (!bound) break;
    type = bound;
  }
  // The kinds listed can hold further types and so recurse, which is why they go on to the deep
  // stack. The others are answered here without that cost.
  switch (static_cast<K>(type->kind)) {
  case K::arrowtype:
  case K::typemetavariable:
  case K::boxtype:
  case K::typelibtype:
  case K::typeapplication:
    break;
  default:
    // A type with no types inside changes only as a synonym of a function type, whose parts ask
    // for room themselves.
    if (const eTypeExpression* predicate = _tryFunctionToPredicate(type)) return predicate;
    return type;
  }
  const eTypeExpression* out = nullptr;
  deepStack::call([&] { out = functionToPredicateLevel(type); });
  return out;
}

namespace {

// Conversion of the whole type is tried first; failing that, the type is rebuilt around its
// converted parts. There is no test whether a part changed, so a new pointer is no sign that the
// type differs.
const eTypeExpression* functionToPredicateLevel(const eTypeExpression* type) {
  if (const eTypeExpression* predicate = _tryFunctionToPredicate(type)) return predicate;
  switch (static_cast<K>(type->kind)) {
  // Reached by predicate types and by functions that keep their form, such as one with an
  // ellipsis. The number of arguments stays the same, so ellipsis and flow pattern can be taken
  // over.
  case K::arrowtype: {
    const auto& arrow = as<eTypeExpression::arrowtype>(type);
    return mkTypeExpression::arrowtype(arrow.info, eTypeExpressionList::_fixed(converted(typesOf(arrow))),
                                       arrow.ellipsis, _functionToPredicate(arrow.returnType),
                                       arrow.flowPattern);
  }
  case K::typemetavariable:
    // Bound meta-variables were followed by _functionToPredicate, so one that gets here had no
    // type from _tryGetType.
    return _functionToPredicate(as<eTypeExpression::typemetavariable>(type).info->_getType());
  case K::boxtype:
    return mkTypeExpression::boxtype(_functionToPredicate(as<eTypeExpression::boxtype>(type).type));
  case K::typelibtype:
    return mkTypeExpression::typelibtype(_functionToPredicate(as<eTypeExpression::typelibtype>(type).type));
  case K::typeapplication: {
    const auto& application = as<eTypeExpression::typeapplication>(type);
    return mkTypeExpression::typeapplication(application.name, converted(application.parameters));
  }
  default:
    return type;
  }
}

} // namespace

void normalizeMemberDeclaration(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::predicate>(member)) {
    normalizePredicateType(as<eMemberDeclaration::predicate>(member).memberKind,
                           static_cast<ePredicateInfo*>(member->info));
    return;
  }
  // Constructors are handled as object members, so their normalised type starts with THIS.
  if (is<eMemberDeclaration::constructor>(member)) {
    normalizePredicateType(eMemberKind::objectmember, static_cast<ePredicateInfo*>(member->info));
    return;
  }
  // Other members get neither libraries nor THIS; just the function types inside their type are
  // converted.
  eMemberInfo* info = eTools::_getMemberInfo(member);
  info->setNormalizedType(_functionToPredicate(info->_getType()));
}

void normalizePolyDeclarations(eCompilationUnit& unit, bool implementationsRun) {
  std::vector<eScope*> scopes;
  unit._getPassScope_nd(implementationsRun, [&](eScope* scope) {
    scopes.push_back(scope);
    return true;
  });
  // The normalized types are read with the scope's type descriptors when the file's code is
  // finished: they live where a class implementation's scope lives.
  for (eScope* scope : scopes) {
    // Both guards last for one turn of the loop, so each scope is normalised under guards of its
    // own.
    const holderRegionGuard withScope(scope);
    const fileHolderRegionGuard withFileScope(scope);
    normalizeMemberDeclarationAll(scope);
  }
  // Comes after the loop, when the scopes of this run have their normalised types, and takes the
  // same `implementationsRun` that selected them.
  set_argLibDescriptorForArguments_ClassesAndImplementations(unit, implementationsRun);
}

} // namespace cvx::compiler::normalizePoly
