// Calls of named predicates in the language's own convention, the specially handled built-in
// predicates, the transfer (direct or through a virtual table) and the callee's result.
//
// A call in the own convention:
//   [saveesp Check]; startcall L; <parameters, first to last>; call P | virtcall; L: [checkesp Check]
// The callee removes its parameters when it comes back to L.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/callCodeSchemas.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/browseInfoSupport.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsParameters.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/finalCallCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::callCodeSchemas {

namespace {

using namespace eTree;
using shp = basicTypes::speciallyHandledPredicates;
using pm = basicTypes::predicateMode;

// With cursors switched off in the parameter, the transfer gets the predefined cursor instead of
// the position of the called term. code_NormalCall relies on this when it turns cursors off around
// a call that skips them.
basicTypes::cursor cursorIfEnabled(const eTerm* called, const schemaParameter& parameter) {
  return parameter.cursorOn() ? eTools::_getCursor_eTerm(called) : basicTypes::_createPredefinedCursor();
}

} // namespace

// Takes the result type from the arrow type the call's context gives the called term. A null
// context type, or one that is not an arrow, yields notypeexpression, for which
// code_Call_ReturnValue emits nothing.
const eTypeExpression* _getReturnType_fromContext(const eTerm* called) {
  const eTypeExpression* context = eTools::_getContextType(called);
  if (context && is<eTypeExpression::arrowtype>(context))
    return as<eTypeExpression::arrowtype>(context).returnType;
  return mkTypeExpression::notypeexpression();
}

// True for the kinds that need no treatment of their own here: _tryCallSpecialPredicateIfNeed then
// returns nullopt and the call is coded like that of any other predicate.
bool isUsualCall2RuntimeRoutine(shp kind) {
  switch (kind) {
  case shp::eqpredicate:
  case shp::tostringpredicate:
  case shp::tobinarypredicate:
  case shp::totermpredicate:
  case shp::trytotermpredicate:
  case shp::comparepredicate:
  case shp::toanypredicate:
  case shp::mustunifypredicate:
    return true;
  default:
    return false;
  }
}

// Three outcomes: nullopt asks the caller to code an ordinary call; a mode means the code is
// already emitted and nothing more may be added for the call; anything else is an internal error.
// A new kind must therefore be listed as a usual call or be accepted by _tryCode_OperatorCall.
std::optional<continuedMode> _tryCallSpecialPredicateIfNeed(shp kind, const eTerm* application,
                                                            ePredicateInfo* predicate,
                                                            schemaParameter& parameter) {
  const auto& call = as<eTerm::termapplication>(application);
  if (isUsualCall2RuntimeRoutine(kind)) return std::nullopt;
  switch (kind) {
  case shp::errorexitpredicate:
    // With exactly one argument this is an ordinary call; with none, or with two or more, it ends
    // in the internal error below.
    if (call.arguments.size() == 1) return std::nullopt;
    break;
  // These kinds are not expected to arrive as calls at this point, so they go straight to the
  // internal error without trying the operation schemas.
  case shp::failpredicate:
  case shp::succeedpredicate:
  case shp::retractfactdbpredicate:
  case shp::iserroneouspredicate:
    break;
  default:
    // Comparisons, arithmetic and sizeOf are coded inline by the operation schemas.
    if (operationCodeSchemas::_tryCode_OperatorCall(application, parameter))
      return continuedMode::cm_continued;
    break;
  }
  messageMgr::internalError(call.info->_getCursor(), u"tryCallSpecialPredicateIfNeed", u": Unexpected '",
                            std::u16string(predicate->originalName()), u"'");
}

// The special kinds are tried before the call attributes are built, since an operation coded
// inline needs no calling convention, parameter list or return value. Members that are not
// predicates skip that step and go on to _code_PredicateCall.
continuedMode _code_MemberCall(const eTerm* application, const eMemberDeclaration* member,
                               schemaParameter& parameter) {
  const auto& call = as<eTerm::termapplication>(application);
  eApplicationInfo* info = call.info;
  const eTerm* called = call.applied;
  eList<eTerm> arguments = call.arguments;
  if (is<eMemberDeclaration::predicate>(member)) {
    ePredicateInfo* predicate = eTools::_getPredicateInfo(member);
    if (auto kind = predicate->speciallyHandledPredicateOpt())
      if (auto mode = _tryCallSpecialPredicateIfNeed(*kind, application, predicate, parameter)) return *mode;
  }
  genTools::call_Attributes attributes = genTools::_mk_CallAttributes(
      eTools::_getMemberNormalizedType(member), arguments, _getReturnType_fromContext(called));
  return _code_PredicateCall(info, member, called, attributes, parameter);
}

// Codes the call in its optimized form if finalCallCodeSchemas accepts it, and otherwise through
// code_NormalCall. The continued mode comes from the optimized schema in the first case and from
// the arrow type's predicate mode in the second.
continuedMode _code_PredicateCall(eApplicationInfo* info, const eMemberDeclaration* member,
                                  const eTerm* called, const genTools::call_Attributes& attributes,
                                  schemaParameter& parameter) {
  // An optimized call returns at once, so the browse and debug registrations below belong to
  // normal calls alone.
  if (auto mode = finalCallCodeSchemas::_tryCode_MemberOptimized(info, member, called, attributes, parameter))
    return *mode;
  code_NormalCall(info, member, called, attributes, parameter);
  browseInfoSupport::browseInfo_startOutputVariables(attributes, parameter);
  // In full debug, This is bound in the current debug scope after the call to this initializer has
  // been coded, not before. A clause without a This variable registers nothing.
  if (compilerState::isDebugFull() && is<eMemberDeclaration::predicate>(member) &&
      as<eMemberDeclaration::predicate>(member).name->name.text == u"_object_typelib_initializer")
    if (variableInfo* self = parameter.clauseInfo()->thisVariableInfoOpt())
      parameter.debugScopes().registerVariableBinding_byInfoInCurrentScope(self->_getDebugInfo(), false);
  return csTools::_predicateMode_2_ContinuedMode(attributes.arrowTypeInfo->_getMode());
}

// Picks one of three shapes: a call with an ellipsis block, a call in a foreign convention, or a
// call in the own convention. Each saves ESP before anything is pushed, checks it after the call,
// and fetches the return value last.
void code_NormalCall(eApplicationInfo* info, const eMemberDeclaration* member, const eTerm* called,
                     const genTools::call_Attributes& attributes, schemaParameter& parameter) {
  eCallingConvention convention = attributes.arrowTypeInfo->_getCallingConvention();
  pm mode = attributes.arrowTypeInfo->_getMode();
  const genTools::varyingParametersDescr& varying = attributes.varyingParameters;
  basicTypes::cursor position = eTools::_getCursor_eTerm(called);
  ePredicateInfo* predicate = eTools::_getPredicateInfo(member);
  if (csTools::is_CallWithEllipsisBlock(convention, varying)) {
    // ESP is saved ahead of the block, so the value checked after the call is the one from before
    // the block existed. The block must therefore be dropped before the check in the modes that
    // drop it.
    const eLocation* saved = _code_SaveESPValueForCheck_IfNeed(predicate, convention, mode, parameter);
    const eLocation* blockAddress = variables()._createAddressTempVariable();
    ellipsisBlock block = code_EllipsisBlock(varying, blockAddress, parameter);
    code_NormalCallWithEllipsisBlock(member, called, convention, mode, attributes.fixedParameters,
                                     blockAddress, parameter);
    // A callee that comes back leaving backtrack points still needs its block on the stack.
    if (mode != pm::pm_multi && mode != pm::pm_nondeterm) cgen::VI_Code_AdjustESP_AbsoluteValue(block.size);
    code_PostCallCheck_IfNeed(position, saved, mode);
    code_Call_ReturnValue(attributes.returnType);
    variables().releaseTempVariable(blockAddress);
    variables().releaseTempVariable(block.header);
    return;
  }
  if (convention != eCallingConvention::cc_ravave) {
    const eLocation* saved = _code_SaveESPValueForCheck_IfNeed(predicate, convention, mode, parameter);
    csTools::code_StartCursor(position);
    // The size found while the parameters are prepared is handed to code_MakeCall_OtherCC, so
    // preparation has to come first.
    std::uint32_t size =
        _code_PrepareParameters_CallOtherCC(convention, attributes.fixedParameters, varying, parameter);
    code_MakeCall_OtherCC(member, called, convention, mode, size, parameter);
    code_PostCallCheck_IfNeed(position, saved, mode);
    code_Call_ReturnValue(attributes.returnType);
    return;
  }
  const eLocation* saved = _code_SaveESPValueForCheck_IfNeed(predicate, convention, mode, parameter);
  // The label is created before the parameters are coded because startcall names it ahead of them;
  // it is defined after the transfer, where the callee comes back.
  cgen::LocalLabel* continuation = cgen::GEN_CreateLocalLabel();
  // info may be null, and the call then keeps its cursors.
  bool skipCursor = info && info->deb_SkipCursorOnCall();
  {
    // The guard covers the parameters as well as the transfer, so a skipped call shows no cursor
    // from either. It can switch cursors off but not on: without skipping, the current setting is
    // kept. Its block closes before the continuation label, so the code after the call has the
    // former setting again.
    schemaParameter::cursorGuard cursors(parameter, skipCursor ? false : parameter.cursorOn());
    cgen::VI_Code_StartCall(
        continuation, virType::viCursorOf(skipCursor ? basicTypes::_createPredefinedCursor() : position));
    csTools::code_ParameterList(attributes.fixedParameters, false, parameter);
    csTools::code_EllipsisLocation_IfAny(varying);
    code_NormalCall_Ravave(member, called, parameter);
  }
  cgen::VI_Code_LabelDef(continuation);
  code_PostCallCheck_IfNeed(position, saved, mode);
  code_Call_ReturnValue(attributes.returnType);
}

// Codes the transfer alone; startcall and the parameters must already be emitted. Both routes end
// with the stack optimization check: the virtual one makes it here, the direct one inside
// code_DirectRavaveCall.
void code_NormalCall_Ravave(const eMemberDeclaration* member, const eTree::eTerm* called,
                            schemaParameter& parameter) {
  if (auto attributes = genTools::_tryGetVirtCallAttributes(member, called, parameter.implementation())) {
    code_VirtualCall_NoAdjustESP(called, *attributes, eCallingConvention::cc_ravave, parameter);
    return checkStackOptimizationAbility_IfNeed_eMemberDeclaration(member);
  }
  code_DirectRavaveCall(member, called, parameter);
}

void code_DirectRavaveCall(const eMemberDeclaration* member, const eTerm* called,
                           schemaParameter& parameter) {
  cgen::TReferedEntity* callee =
      genTools::_getCalledEntityActualRE(member, called, parameter.implementation());
  csTools::code_Call(callee, cursorIfEnabled(called, parameter));
  checkStackOptimizationAbility_IfNeed_eMemberDeclaration(member);
}

// Emits the transfer through a virtual table without correcting ESP afterwards. The object's
// address goes onto the value stack, is replaced by the word at tableOffset within the object, and
// the call then goes through the slot of that table.
void code_VirtualCall_NoAdjustESP(const eTerm* called, const genTools::virtCall_Attributes& attributes,
                                  eCallingConvention convention, schemaParameter& parameter) {
  // The parameter list has to be closed before the object is evaluated, as the object is not one
  // of the parameters coded by the caller.
  finishParameters_IfNeed(convention);
  if (attributes.object) {
    basicCodeSchemas::_code_Term(attributes.object, parameter);
  } else {
    // A call without an explicit object goes through the clause's own This; a clause that has none
    // cannot make such a call.
    variableInfo* self = parameter.clauseInfo()->thisVariableInfoOpt();
    if (!self)
      messageMgr::internalError(eTools::_getCursor_eTerm(called), u"code_VirtualCall_NoAdjustESP",
                                u": This expected");
    virType::code_Variable_ByInfo(genTools::_getBasisType_Address(), *self, nullptr);
  }
  cgen::VI_Code_IndexContent(genTools::_getBasisType_Address(), attributes.tableOffset);
  constexpr std::uint32_t addressSize = 4;
  // The slot number becomes a byte offset into a table of 4-byte addresses: slot 3 gives 3 * 4 =
  // 12, slot 0 the table's first word.
  csTools::code_VirtualCall(static_cast<std::int32_t>(attributes.slot * addressSize), convention,
                            cursorIfEnabled(called, parameter));
}

// Adds the ESP correction that the own convention does without, since there the callee removes its
// parameters. The correction depends on the convention, the mode and the size of the parameters
// pushed.
void code_VirtualCall(const eTerm* called, const genTools::virtCall_Attributes& attributes,
                      eCallingConvention convention, pm mode, std::uint32_t parametersSize,
                      schemaParameter& parameter) {
  code_VirtualCall_NoAdjustESP(called, attributes, convention, parameter);
  adjustESP_IfNeed(convention, mode, parametersSize);
}

void finishParameters_IfNeed(eCallingConvention convention) {
  if (convention != eCallingConvention::cc_ravave) cgen::VI_Code_FinishParameters();
}

// A multi or nondeterm callee can come back leaving backtrack points on the stack, so the back end
// is told to avoid stack optimization. Other modes, or a compilation without that optimization,
// emit nothing.
void checkStackOptimizationAbility_IfNeed_predicateMode(pm mode) {
  if (compilerState::isOptimizeStack() && (mode == pm::pm_multi || mode == pm::pm_nondeterm))
    cgen::VI_Code_AvoidStackOptimization();
}

// A member that is not a predicate is treated as a procedure, a mode that does not trigger the
// restriction.
void checkStackOptimizationAbility_IfNeed_eMemberDeclaration(const eMemberDeclaration* member) {
  checkStackOptimizationAbility_IfNeed_predicateMode(is<eMemberDeclaration::predicate>(member)
                                                         ? eTools::_getMode_eMemberDeclaration(member)
                                                         : pm::pm_procedure);
}

// Puts the callee's result onto the value stack in the basis type of returnType. A call without a
// result must pass notypeexpression, not null, because the type is inspected at once.
void code_Call_ReturnValue(const eTypeExpression* returnType) {
  if (is<eTypeExpression::notypeexpression>(returnType)) return;
  cgen::VI_Code_GetReturnVal(genTools::_getBasisType_eTypeExpression(returnType));
}

} // namespace cvx::compiler::Generation::callCodeSchemas
