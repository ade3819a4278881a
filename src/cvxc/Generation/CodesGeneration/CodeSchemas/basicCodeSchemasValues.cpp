// Values: reading locations, binding free locations and unboxing.
//
// An output argument holds the address where the caller wants the value: it is read and written
// through that pointer. A component of a compound term is read and written at its offset from the
// term's address; an inlined component's value is its address inside the term. A binding to the
// result location makes the clause's return value.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/browseInfoSupport.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"

namespace cvx::compiler::Generation::basicCodeSchemas {

namespace {

using namespace eTree;

// Two reads: the first pushes the pointer kept in the argument's slot, the second replaces it by
// the value it points to, read with the given basis at offset 0.
void code_OutputArgumentLocation(const eLocation* location, const genTools::basisType* basis) {
  virType::code_Variable(genTools::_getBasisType_Address(), location);
  cgen::VI_Code_IndexContent(basis, 0);
}

// The output test comes first because the slot of an output argument holds a pointer and not the
// value; only the remaining arguments are read from the slot itself.
void code_ArgumentLocation(const eLocation* location, const genTools::basisType* basis,
                           const schemaParameter& parameter) {
  if (csTools::isOutputArgumentLocation(location, parameter))
    code_OutputArgumentLocation(location, basis);
  else if (const variableInfo* variable = eTools::_getVariableInfo(location);
           variable && variable->isByValueArgument)
    virType::code_VarAddr(location); // a structure copied into the argument area: its address
  else
    virType::code_Variable(basis, location);
}

// The value on the stack top goes where the output argument points.
void doCode_OutputClauseArgumentAssignment(const eLocation* location, const eTerm* term,
                                           schemaParameter& parameter) {
  // The value is pushed before the pointer, so the store finds the address on top and the value
  // beneath it. tryCode_Bind2functorComponent keeps the same order.
  _code_Term(term, parameter);
  virType::code_Variable(genTools::_getBasisType_Address(), location);
  cgen::VI_Code_IndexAssign(genTools::_getBasisType_eTerm(term), 0);
}

// Both ways write the same store. With any debug information on, its instructions also lose their
// source positions and the location's binding is registered.
void code_OutputClauseArgumentAssignment(const eLocation* location, const eTerm* term,
                                         schemaParameter& parameter) {
  if (!compilerState::isAnyDebugOn()) return doCode_OutputClauseArgumentAssignment(location, term, parameter);
  {
    // The assignment is the clause's own bookkeeping: no source positions in its instructions.
    schemaParameter::cursorGuard noCursors(parameter, false);
    doCode_OutputClauseArgumentAssignment(location, term, parameter);
  }
  // Registered after the store has been coded, so the location does not count as bound before its
  // value is in place.
  parameter.registerVariableBinding_inCurrentScope(location);
}

// Null unless the term is exactly an argument location; a component of an argument does not count.
const eLocation* argumentOf(const eTerm* term) {
  if (!is<eTerm::location>(term)) return nullptr;
  const eLocation* where = as<eTerm::location>(term).where;
  return is<eLocation::argument>(where) ? where : nullptr;
}

[[noreturn]] void illegalBindingToResult(const eLocation* location) {
  messageMgr::internalErrorf(eTools::_getCursor_eLocation(location),
                             u"%s: Illegal binding to result location for: '%'",
                             u"check_BindingToResultLocation", eTools::_location2Message(location));
}

// Decides whether code_Bind can stop without coding a store. It is more than a test: it reports an
// illegal use of the result location, and on its last path it registers the binding, so it should
// be called once for each binding.
bool bindingHasNoEffect(const eLocation* location, const eTerm* term, schemaParameter& parameter) {
  // The result location may be the bound term only when the target is a variable location and the
  // result has a same-as location. code_BindResultLocation has then already stored the value
  // there, so nothing is left to code; any other case is an internal error.
  if (is<eTerm::location>(term) && is<eLocation::resultlocation>(as<eTerm::location>(term).where)) {
    const eLocation* result = as<eTerm::location>(term).where;
    const variableInfo* resultVariable = eTools::_getVariableInfo(result);
    if (eTools::is_VariableLocation(location) && resultVariable && resultVariable->_tryGetSameAsLocation())
      return true;
    illegalBindingToResult(location);
  }
  const variableInfo* variable =
      eTools::is_VariableLocation(location) ? eTools::_getVariableInfo(location) : nullptr;
  const eLocation* sameAs = variable ? variable->_tryGetSameAsLocation() : nullptr;
  const eLocation* argument = argumentOf(term);
  // A variable standing for output argument 2 needs no code when bound to argument 2 itself. Bound
  // to argument 1, or to a term that is not an argument, it gives false, and code_Bind then writes
  // through the pointer of argument 2. Reading the index of sameAs relies on this test holding
  // only for a variable whose same-as location is an argument.
  if (csTools::isVariableSameAsOutputArgument(location, parameter))
    return argument && as<eLocation::argument>(sameAs).index == as<eLocation::argument>(argument).index;
  // Arguments are matched by index, so two different location objects for the same argument still
  // count as one.
  if (!argument || !sameAs || !is<eLocation::argument>(sameAs) ||
      as<eLocation::argument>(sameAs).index != as<eLocation::argument>(argument).index)
    return false;
  const variableInfo* argumentVariable = eTools::_getVariableInfo(argument);
  // An argument passed by value has the structure itself in the argument area, while the variable
  // must hold its address. The binding therefore does need code, which code_BindVariableLocation
  // makes.
  if (argumentVariable && argumentVariable->isByValueArgument) return false;
  // The variable is the argument itself: bound from here on for the debugger.
  parameter.registerVariableBinding_inCurrentScope(location);
  return true;
}

// The value goes through up to three steps: it is coded on the stack top, copied to the same-as
// location of the result if there is one, and then either put in the temporary of a delayed return
// or made the return value at once.
void code_BindResultLocation(const eLocation* result, const eTerm* term, schemaParameter& parameter) {
  continuedMode mode = _code_Term(term, parameter);
  // A term whose codes do not continue yields nothing to return: the stack top is cleared and no
  // return value is made.
  if (!csTools::isContinuedCodes(mode)) {
    cgen::VI_Code_ClearTop();
    return;
  }
  const genTools::basisType* basis = genTools::_getBasisType_eTerm(term);
  basicTypes::cursor position = eTools::_getCursor_eTerm(term);
  const variableInfo* resultVariable = eTools::_getVariableInfo(result);
  // The value is stored in the same-as location and read back from there, because the store takes
  // it off the stack and the return still needs it. From here on the basis and the position are
  // those of the result location, no longer those of the term.
  if (const eLocation* sameAs = resultVariable ? resultVariable->_tryGetSameAsLocation() : nullptr) {
    const genTools::basisType* sameAsBasis = genTools::_getBasisType_eLocation(sameAs);
    virType::code_AssignVar_withoutCursor(sameAsBasis, sameAs);
    virType::code_Variable(sameAsBasis, sameAs);
    basis = genTools::_getBasisType_eTypeExpression(eTools::_getEffectiveType(result->info->_getType()));
    position = result->info->_getCursor();
  }
  // The temporary was laid out for the delayed basis, so size and unify kind must both agree. A
  // 4-byte result for an 8-byte temporary, for instance, is an internal error.
  if (auto& delayed = parameter.delayedReturnValueOpt()) {
    if (basis->getSize() != delayed->basis->getSize() ||
        basis->getUnifyOperationKind() != delayed->basis->getUnifyOperationKind())
      messageMgr::internalErrorf(position, u"%s: the result does not match the delayed return value",
                                 u"code_MkReturnVal");
    virType::code_AssignVar_ByPlaceKeeper(position, basis,
                                          virType::_location2placeKeeper(delayed->temporary));
    return;
  }
  cgen::VI_Code_MkReturnVal(basis, virType::viCursorOf(position));
}

// The component's type and offset inside the compound term of a functorcomponent location.
struct componentPlace {
  const eTypeExpression* type;
  std::int32_t offset;
};
// Reading and writing a component both take type and offset from here, so they agree on its place.
// The location must be a functorcomponent, which both callers test first.
componentPlace componentPlaceOf(const eLocation* location) {
  const auto& component = as<eLocation::functorcomponent>(location);
  return {eTools::_getEffectiveType(location->info->_getType()),
          csTools::_getFunctorArgumentActualOffset(component.functor, component.index)};
}

// The term's value into the component of the compound term: an inlined component is written in
// place, any other is stored at its offset. False for other locations.
bool tryCode_Bind2functorComponent(const eLocation* location, const eTerm* term, schemaParameter& parameter) {
  if (!is<eLocation::functorcomponent>(location)) return false;
  componentPlace place = componentPlaceOf(location);
  if (std::optional<eTypeTools::inlinedTypeInfo> inlined = eTypeTools::tryGetInlinedTypeInfo(place.type)) {
    // The term is handed over uncoded together with the parent and the offset, as an inlined
    // component has no single word into which a value on the stack top could be stored.
    termCodeSchemas::code_CompoundTermInlineArgument(as<eLocation::functorcomponent>(location).parent,
                                                     place.offset, term, inlined->elementType, inlined->count,
                                                     parameter);
    return true;
  }
  _code_Term(term, parameter);
  // The parent may itself be a component; code_Location then works its way in from the outermost
  // term until the address of the direct parent is on top.
  code_Location(as<eLocation::functorcomponent>(location).parent, parameter);
  cgen::VI_Code_IndexAssign(genTools::_getBasisType_eTerm(term), place.offset);
  return true;
}

void code_BindVariableLocation(const eLocation* location, const eTerm* term, schemaParameter& parameter) {
  // An omitted binding still has to run a term with side effects. Such a term is coded and its
  // value dropped; without side effects nothing is coded at all.
  if (eTools::variableBindingCanBeOmitted(location, term)) {
    if (!eTools::boundValueHasSideEffect(term)) return;
    _code_Term(term, parameter);
    cgen::VI_Code_ClearTop();
    return;
  }
  // A structure passed by value: the variable holds its address in the argument area.
  if (const eLocation* argument = argumentOf(term)) {
    const variableInfo* argumentVariable = eTools::_getVariableInfo(argument);
    if (argumentVariable && argumentVariable->isByValueArgument) {
      // The same-as link goes before the store: from here on the variable has an address of its
      // own and no longer stands for the argument.
      if (variableInfo* variable = eTools::_getVariableInfo(location))
        variable->breakSameAsLocationLink_IfAny();
      virType::code_VarAddr(argument);
      virType::code_AssignVar(genTools::_getBasisType_Address(), location);
      variables().registerVariableBindingInCurrentBranch(location);
      parameter.registerVariableBinding_inCurrentScope(location);
      return;
    }
  }
  // The target is passed along, so the value is placed while the term is coded and no store
  // follows here. The debug offsets come last, so that a frame slot given to the variable during
  // that coding is seen.
  _code_Expression(location, term, parameter);
  parameter.registerVariableBinding_inCurrentScope(location);
  browseInfoSupport::setVariableOffsets_eLocation(location, term);
}

} // namespace

// Returns false with nothing coded for any other kind of location. Otherwise the parent's address
// is pushed first: an inlined component at offset 8 then gives that address plus 8, any other
// component at offset 8 gives the content found there.
bool tryCode_FunctorComponentLocation_WithBasisType(const eLocation* location,
                                                    const genTools::basisType* basis,
                                                    const schemaParameter& parameter) {
  if (!is<eLocation::functorcomponent>(location)) return false;
  code_Location(as<eLocation::functorcomponent>(location).parent, parameter);
  componentPlace place = componentPlaceOf(location);
  if (eTypeTools::tryGetInlinedTypeInfo(place.type)) {
    // At offset 0 the parent's address already is the component's address.
    if (place.offset != 0) cgen::VI_Code_EffAddr(place.offset);
  } else {
    cgen::VI_Code_IndexContent(basis, place.offset);
  }
  return true;
}

// Expects the domain value on the stack top. An enumeric value is left as it is; any other is the
// address of a term and is replaced by the functor read from its start.
void code_FunctorValue2StackTop(const eFunctorInfo* functor) {
  if (eTools::_getDomainInfo(functor->_getDomain())->isEnumeric()) return;
  cgen::VI_Code_IndexContent(genTools::_getBasisType_Functor(), 0);
}

// The boxed value is an address, and the value inside is read from offset 0 with the basis of the
// type inside the box. The mode returned is that of the term, so callers see whether its codes
// continue.
continuedMode _code_UnBox(const eTerm* term, schemaParameter& parameter) {
  continuedMode mode = _code_Term(term, parameter);
  const eTypeExpression* type = eTools::_getType(term);
  const eTypeExpression* inside = eTypeTools::_tryGetOriginalBoxedType(type);
  if (!inside)
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(term), u"%s: Term '%s' has illegal type '%s'",
                               u"basicCodeSchemas::code_UnBox", eTools::_term2Message(term),
                               eTools::_typeExpression2Message(type));
  cgen::VI_Code_IndexContent(genTools::_getBasisType_eTypeExpression(inside), 0);
  return mode;
}

void code_Location(const eLocation* location, const schemaParameter& parameter) {
  code_Location_WithBasisType(location, genTools::_getBasisType_eLocation(location), parameter);
}

// The basis says how the value is read and may differ from the location's own. It has no influence
// on an inlined component or a by-value argument, where an address is pushed.
void code_Location_WithBasisType(const eLocation* location, const genTools::basisType* basis,
                                 const schemaParameter& parameter) {
  if (eTools::is_VariableLocation(location)) {
    // A variable standing for an output argument has no value of its own to read; the value lies
    // behind the argument's pointer.
    if (csTools::isVariableSameAsOutputArgument(location, parameter))
      code_OutputArgumentLocation(location, basis);
    else
      virType::code_Variable(basis, location);
    return;
  }
  if (tryCode_FunctorComponentLocation_WithBasisType(location, basis, parameter)) return;
  if (is<eLocation::argument>(location)) return code_ArgumentLocation(location, basis, parameter);
  messageMgr::internalErrorf(eTools::_getCursor_eLocation(location), u"%s: Illegal usage of location '%'",
                             u"code_Location_WithBasisType", eTools::_location2Message(location));
}

// code_Bind preceded by the debug bookkeeping that only user-defined variables need.
void code_Bind2(const eBaseInfo* info, const eLocation* location, const eTerm* term,
                schemaParameter& parameter) {
  variableInfo* variable = eTools::_getVariableInfo(location);
  if (variable && variable->getVariableKind() == variableInfo::variableKind::vk_userdefined) {
    const eLocation* sameAs = variable->_tryGetSameAsLocation();
    // The locations are compared as pointers. A variable bound to its own same-as location gets no
    // line number code.
    bool aliasOfTerm = sameAs && is<eTerm::location>(term) && as<eTerm::location>(term).where == sameAs;
    if (!aliasOfTerm) parameter.debugScopes().deb_maybeCodeLastClauseLineNo(info);
    eClauseInfo* clause = parameter.clauseInfo();
    // Zero means that no index has been recorded yet, so the first user variable bound in the
    // clause sets it and later ones leave it alone.
    if (compilerState::isDebugFull() && clause->deb_FirstGeneratedUserClauseIndex() == 0)
      clause->deb_FirstGeneratedUserClauseIndex(variable->deb_ownUserClauseIndex);
  }
  code_Bind(location, term, parameter);
}

// The order of the tests matters. Bindings without effect are sorted out before any store is
// chosen, and a variable standing for an output argument is caught before the general variable
// case, which would otherwise take it and miss the write through the pointer.
void code_Bind(const eLocation* location, const eTerm* term, schemaParameter& parameter) {
  if (is<eLocation::argument>(location))
    return code_OutputClauseArgumentAssignment(location, term, parameter);
  if (is<eLocation::resultlocation>(location)) {
    code_BindResultLocation(location, term, parameter);
    parameter.registerVariableBinding_inCurrentScope(location);
    return browseInfoSupport::setVariableOffsets_eLocation(location, term);
  }
  if (bindingHasNoEffect(location, term, parameter)) return;
  if (csTools::isVariableSameAsOutputArgument(location, parameter))
    return code_OutputClauseArgumentAssignment(location, term, parameter);
  if (eTools::is_VariableLocation(location)) return code_BindVariableLocation(location, term, parameter);
  if (tryCode_Bind2functorComponent(location, term, parameter)) return;
  messageMgr::internalErrorf(eTools::_getCursor_eLocation(location), u"%s: Illegal location for binding: '%'",
                             u"code_Bind", eTools::_location2Message(location));
}

} // namespace cvx::compiler::Generation::basicCodeSchemas
