// Varying parameters: the ellipsis block a call builds on the machine stack (layout in
// callCodeSchemas.h), the call with a block, and the plain varying parameters of foreign calls.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/callCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsParameters.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/generationError.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::callCodeSchemas {

namespace {
using namespace eTree;
// Size of one pointer slot on the machine stack. It is also the widest value that goes into a
// block unboxed.
constexpr std::uint32_t addressSize = 4;
// The two count words at H, 2n + 2 and n; the type libraries above them are counted separately.
constexpr std::uint32_t headerSize = 8;

// Serves the internal error messages only. It shows the values but not their types or libraries,
// so a present but empty list reads "varyingparameters([])".
std::u16string varyingText(const genTools::varyingParametersDescr& varying) {
  if (!varying.present) return u"novaryingparameters";
  std::u16string text = u"varyingparameters([";
  for (std::size_t i = 0; i < varying.values.size(); ++i) {
    if (i) text += u", ";
    text += eTools::_term2Message(varying.values[i]);
  }
  return text + u"])";
}

// Pushes n and 2n + 2; the header's address into a new temporary.
const eLocation* code_HeaderForEllipsisBlock_InStack(std::uint32_t count) {
  // The stack grows downwards, so n, pushed first, ends at H + 4 and 2n + 2 at H + 0. For n = 3
  // the words are 8 at H and 3 at H + 4.
  cgen::VI_Code_Constant(cgen::VI_MkCVal_Integer(static_cast<std::int32_t>(count)));
  cgen::VI_Code_PusParm(genTools::_getBasisType_DWord());
  cgen::VI_Code_Constant(
      cgen::VI_MkCVal_DWord(checkedAdd(checkedAdd(count, count, "ellipsis header"), 2u, "ellipsis header")));
  cgen::VI_Code_PusParm(genTools::_getBasisType_DWord());
  // The stack pointer equals H only until the next push, so it is saved here, before any value is
  // coded. The temporary is still reserved on return; whoever receives it must release it.
  const eLocation* header = variables()._createAddressTempVariable();
  virType::code_SaveESP(header);
  return header;
}

// Returns the bytes really pushed, since the callers add them up to learn how much stack to remove
// after the call.
std::uint32_t _code_PushOneVaryingParameter(const eTerm* value, const eTypeExpression* type, bool intoBlock,
                                            schemaParameter& parameter) {
  // In a block each value must fill exactly one 4-byte slot, or the offsets B + 4 + 4(i-1) would
  // no longer hold. A value of 8 stack bytes is therefore boxed and its pointer pushed; in a plain
  // foreign call the same value is pushed whole and counts 8.
  if (intoBlock && needsBoxingForTypeInEllipsisBlock(type)) {
    termCodeSchemas::code_BoxedTerm(nullptr, value, type, parameter);
    cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
    return addressSize;
  }
  basicCodeSchemas::_code_Term(value, parameter);
  cgen::VI_Code_PusParm(genTools::_getBasisType_eTypeExpression(type));
  return eTypeTools::_getTypeSize_InStack(type);
}
} // namespace

// True only for an unboxed type held by value that takes more than 4 stack bytes. Types already
// boxed or not represented by value are pushed as they are.
bool needsBoxingForTypeInEllipsisBlock(const eTypeExpression* type) {
  return !eTypeTools::is_BoxedType(type) && eTypeTools::is_TypeRepresentedByValue(type) &&
         eTypeTools::_getTypeSize_InStack(type) > addressSize;
}

// Builds the block from its highest address down: type libraries, header, values, then the address
// of the header. On return the stack pointer is B, also stored in `blockAddress`. The caller must
// remove `size` bytes where the call's mode allows it, and release both temporaries.
ellipsisBlock code_EllipsisBlock(const genTools::varyingParametersDescr& varying,
                                 const eLocation* blockAddress, schemaParameter& parameter) {
  if (!varying.present)
    messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s: Illegal varying parameters '%'",
                               u"prepareVaryingParameters", varyingText(varying));
  // Pushed in list order, so the last library lands at H + 8. The size below counts one slot per
  // value for them, so this list must be as long as `values`.
  for (const eTerm* library : varying.typeLibraries) {
    basicCodeSchemas::_code_Term(library, parameter);
    cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
  }
  auto count = static_cast<std::uint32_t>(varying.values.size());
  const eLocation* header = code_HeaderForEllipsisBlock_InStack(count);
  std::uint32_t valuesSize = _code_PushVaryingParameters(varying.values, varying.types, true, parameter);
  // The values have moved the stack pointer away from H by now, hence the reload from the
  // temporary. Being pushed last, the header address becomes the word at B + 0.
  virType::code_Variable(genTools::_getBasisType_Address(), header);
  cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
  virType::code_SaveESP(blockAddress);
  // Two values of 4 bytes give 2 * 4 + 8 = 16 for libraries and header, 24 with the values, and 28
  // with the header address added on the next line.
  std::uint32_t size =
      checkedAdd(checkedAdd(count * addressSize, headerSize, "ellipsis block"), valuesSize, "ellipsis block");
  return {checkedAdd(size, addressSize, "ellipsis block"), header};
}

// Passes B itself as a parameter. The block may lie deeper in the stack by now, so the address
// comes from the temporary and not from the stack pointer.
void code_PushEllipsisBlockAddress(const eLocation* blockAddress) {
  virType::code_Variable(genTools::_getBasisType_Address(), blockAddress);
  cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
}

// Expects the block to be built already and `blockAddress` to hold B. The block is left on the
// stack and the temporary stays reserved; both are up to the caller.
void code_NormalCallWithEllipsisBlock(const eMemberDeclaration* member, const eTerm* called,
                                      eCallingConvention convention, basicTypes::predicateMode mode,
                                      std::span<const genTools::parameterDescr> parameters,
                                      const eLocation* blockAddress, schemaParameter& parameter) {
  basicTypes::cursor position = eTools::_getCursor_eTerm(called);
  if (convention == eCallingConvention::cc_ravave) {
    cgen::LocalLabel* continuation = cgen::GEN_CreateLocalLabel();
    // The continuation is pushed before the parameters, and the block address after the fixed
    // ones, so it ends on top. The callee comes back to the label defined after the transfer.
    cgen::VI_Code_StartCall(continuation, virType::viCursorOf(position));
    csTools::code_ParameterList(parameters, false, parameter);
    code_PushEllipsisBlockAddress(blockAddress);
    code_NormalCall_Ravave(member, called, parameter);
    cgen::VI_Code_LabelDef(continuation);
    return;
  }
  if (convention == eCallingConvention::cc_stdcall) {
    csTools::code_StartCursor(position);
    // Here the block address goes first, so it lies beneath the fixed parameters, as varying
    // parameters do in the other foreign calls.
    code_PushEllipsisBlockAddress(blockAddress);
    csTools::code_ParameterList(parameters, true, parameter);
    // The size computed is 0 for every convention but cc_c, so no parameters are removed after
    // this call.
    code_MakeCall_OtherCC(member, called, convention, mode,
                          _calculate_ParametersStackSpaceIfNeed(convention, 0, parameters), parameter);
    return;
  }
  messageMgr::internalError(position, u"code_NormalCallWithEllipsisBlock",
                            u": Unsupported calling convention for call with ellipsis block '",
                            std::u16string(eTools::callingConventionText(convention)), u"'");
}

// Gives 0 and codes nothing when there are no varying parameters. Type libraries are an error here
// because only a block has a place for them.
std::uint32_t _code_VaryingParameters_IfAny(const genTools::varyingParametersDescr& varying,
                                            schemaParameter& parameter) {
  if (!varying.present || (varying.values.empty() && varying.types.empty() && varying.typeLibraries.empty()))
    return 0;
  if (!varying.typeLibraries.empty())
    messageMgr::internalErrorf(parameter.clauseInfo()->_getCursor(), u"%s: Illegal varying parameters '%'",
                               u"code_VaryingParameters_IfAny", varyingText(varying));
  return _code_PushVaryingParameters(varying.values, varying.types, false, parameter);
}

std::uint32_t _code_PushVaryingParameters(std::span<const eTerm* const> values,
                                          std::span<const eTypeExpression* const> types, bool intoBlock,
                                          schemaParameter& parameter) {
  // Values and types are paired by index, so lists of different lengths must stop here before the
  // loop reads past the shorter one.
  if (values.size() != types.size())
    messageMgr::internalErrorf(parameter.clauseInfo()->_getCursor(), u"%s: Not synchronized input lists",
                               u"code_PushVaryingParameters_inner");
  schemaParameter::cursorGuard cursors(parameter, false);
  std::uint32_t size = 0;
  // List order is push order, so the last value ends at the lowest address. For one value of 4 and
  // one of 8 stack bytes the sum is 12, or 8 into a block, where the second is boxed.
  for (std::size_t i = 0; i < values.size(); ++i)
    size = checkedAdd(size, _code_PushOneVaryingParameter(values[i], types[i], intoBlock, parameter),
                      "varying parameters size");
  return size;
}

} // namespace cvx::compiler::Generation::callCodeSchemas
