// Calls through predicate values. In the own convention a value points to two words, the code
// address (offset 0) and the object (offset 4, 0 for none): the object, when there is one, is
// pushed as the first parameter and the code is entered by a jump. A foreign value is the code
// address itself, called by a machine call. No stack-pointer check surrounds these calls.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/browseInfoSupport.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/callCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csTools.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsParameters.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::callCodeSchemas {

namespace {
using namespace eTree;

// Leaves the code address on the value stack: the location gives the pointer to the record, and
// the word at offset 0 is read through it. Foreign values must not go through here, as they have
// no record.
void codeAddressOfValue(const eLocation* location, const schemaParameter& parameter) {
  basicCodeSchemas::code_Location_WithBasisType(location, genTools::_getBasisType_Address(), parameter);
  cgen::VI_Code_IndexContent(genTools::_getBasisType_Address(), 0);
}
} // namespace

// Takes the arrow type from the location itself; the variant below lets the caller supply the
// type.
continuedMode _code_VariableCall(const basicTypes::cursor& position, const eLocation* location,
                                 eList<eTerm> arguments, schemaParameter& parameter) {
  return _code_VariableCall_WithType(position, location, eTools::_getType_eLocation(location), arguments,
                                     parameter);
}

continuedMode _code_VariableCall_WithType(const basicTypes::cursor& position, const eLocation* location,
                                          const eTypeExpression* type, eList<eTerm> arguments,
                                          schemaParameter& parameter) {
  genTools::call_Attributes attributes =
      genTools::_mk_CallAttributes(type, arguments, mkTypeExpression::notypeexpression());
  code_VariableCall_WithAttributes(position, location, attributes, parameter);
  browseInfoSupport::browseInfo_startOutputVariables(attributes, parameter);
  // The result tells the caller how control goes on after the call, and comes from the mode of the
  // arrow type alone.
  return csTools::_predicateMode_2_ContinuedMode(attributes.arrowTypeInfo->_getMode());
}

// The arrow type decides the convention and mode, since the callee is unknown until run time. The
// own convention pushes a continuation, the object if any and the parameters, then jumps; the
// others make a machine call.
void code_VariableCall_WithAttributes(const basicTypes::cursor& position, const eLocation* location,
                                      const genTools::call_Attributes& attributes,
                                      schemaParameter& parameter) {
  eCallingConvention convention = attributes.arrowTypeInfo->_getCallingConvention();
  basicTypes::predicateMode mode = attributes.arrowTypeInfo->_getMode();
  const genTools::varyingParametersDescr& varying = attributes.varyingParameters;
  if (convention == eCallingConvention::cc_ravave) {
    bool withBlock = csTools::is_CallWithEllipsisBlock(convention, varying);
    const eLocation* blockAddress = nullptr;
    ellipsisBlock block{0, nullptr};
    // The block must be complete before startcall pushes the continuation. It then lies beneath
    // everything that belongs to the call and can be removed once the callee has come back.
    if (withBlock) {
      blockAddress = variables()._createAddressTempVariable();
      block = code_EllipsisBlock(varying, blockAddress, parameter);
    }
    cgen::LocalLabel* continuation = cgen::GEN_CreateLocalLabel();
    cgen::VI_Code_StartCall(continuation, virType::viCursorOf(position));
    // Must follow startcall and precede the fixed parameters, because the object is the first
    // parameter.
    code_PossibleObjectArgumentForVarCal(location, parameter);
    csTools::code_ParameterList(attributes.fixedParameters, false, parameter);
    if (withBlock)
      code_PushEllipsisBlockAddress(blockAddress);
    else
      csTools::code_EllipsisLocation_IfAny(varying);
    // Loaded after the last parameter is pushed, so that the code address is on the value stack
    // when the jump is coded.
    codeAddressOfValue(location, parameter);
    csTools::code_VarCall(false, position);
    checkStackOptimizationAbility_IfNeed_predicateMode(mode);
    cgen::VI_Code_LabelDef(continuation);
    // Only the block is removed here, for instance 28 bytes for two 4-byte values. After a multi
    // or nondeterm call it stays, because such a callee can come back more than once and the stack
    // cannot be cut at its first return.
    if (withBlock) {
      if (mode != basicTypes::predicateMode::pm_multi && mode != basicTypes::predicateMode::pm_nondeterm)
        cgen::VI_Code_AdjustESP_AbsoluteValue(block.size);
    }
    code_Call_ReturnValue(attributes.returnType);
    // `code_EllipsisBlock` created the header temporary and left it reserved, so it is released
    // here along with the block address. Without a block both pointers are null and there is
    // nothing to release.
    if (withBlock) {
      variables().releaseTempVariable(blockAddress);
      variables().releaseTempVariable(block.header);
    }
    return;
  }
  // Nonzero only for cc_c, where it covers the fixed and the varying parameters that the caller
  // removes after the call.
  std::uint32_t size =
      _code_PrepareParameters_CallOtherCC(convention, attributes.fixedParameters, varying, parameter);
  finishParameters_IfNeed(convention);
  // The value is itself the code address, so it is loaded without the extra read through offset 0,
  // and no object is pushed.
  basicCodeSchemas::code_Location_WithBasisType(location, genTools::_getBasisType_Address(), parameter);
  csTools::code_VarCall(true, position);
  checkStackOptimizationAbility_IfNeed_predicateMode(mode);
  adjustESP_IfNeed(convention, mode, size);
  // With no saved stack pointer this never compares anything. It only places the error 999 guard
  // after a failure or erroneous callee when the stack check is on.
  code_PostCallCheck_IfNeed(position, nullptr, mode);
  code_Call_ReturnValue(attributes.returnType);
}

// Whether a value carries an object is known only at run time, so the generated code tests the
// field and skips the push when it is 0. The machine stack is thus one word deeper at the label
// when there is an object.
void code_PossibleObjectArgumentForVarCal(const eLocation* location, const schemaParameter& parameter) {
  // The field is read again for the push, so that the value stack is empty at the label on both
  // ways there.
  auto objectField = [&] {
    // Reads through the pointer to the record, so the location must hold a value of the own
    // convention; a foreign value would have its code bytes read as an object.
    basicCodeSchemas::code_Location_WithBasisType(location, genTools::_getBasisType_Address(), parameter);
    cgen::VI_Code_IndexContent(genTools::_getBasisType_Address(), predicateValueObjectFieldOffset);
  };
  cgen::LocalLabel* noObject = cgen::GEN_CreateLocalLabel();
  objectField();
  // The jump is taken when the field equals 0, which leaves the first fixed parameter to follow
  // the continuation directly.
  cgen::VI_Code_TestThenFull(cgen::VI_MkCVal_DWord(0), noObject, cgen::virType::virCompKind::eqcomp, false);
  objectField();
  cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
  cgen::VI_Code_LabelDef(noObject);
}

} // namespace cvx::compiler::Generation::callCodeSchemas
