// Conversions to, between and from inline types. A value of an inline type is the address of a
// block that holds its data in place (an inline string: room for its count of characters, the
// terminating zero included).
//   checked, to an inline string from a string or an inline string: the operand is evaluated
//     once; the text is measured against the target's count (run-time error 330 when it and its
//     zero do not fit); a new zeroed block of the target's size receives exactly the text's
//     characters, so nothing is read past the source's end;
//   checked, between inline types of other elements, to one from a value that is not inline, or
//     from an inline type: the operand unchanged; a string and a non-string element: internal error;
//   unchecked, between inline types: a new zeroed block of the target's size receives at most the
//     source's data size; from an inline type to a type held by value: the value read from the
//     start of the data, through a zeroed temporary when the data is shorter than the value; to any
//     other type: the operand unchanged; to an inline type from a value that is not: internal error.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxcgen/backend/generation.h"

#include <algorithm>

namespace cvx::compiler::Generation::conversionCodeSchemas {

namespace {

using namespace eTree;
using rtf = runTimeFunctionKind;

bool isText(const eTypeExpression* element) {
  return eTypeTools::inlineTypeMustHaveExplicitSize(element);
}

const genTools::basisType* address() {
  return genTools::_getBasisType_Address();
}

const genTools::basisType* word() {
  return genTools::_getBasisType_DWord();
}

// A new block for `bytes` of inline data of the element type, zeroed: pointer-free for texts,
// scanned as a whole for other elements (their data may hold references).
const eLocation* code_ZeroedInlineBlock(const eTypeExpression* element, std::uint32_t bytes) {
  eDomainInfo* domain = eTypeTools::_getTypeBaseDomainInfo(element);
  const cgen::virType::virCVal* context =
      cgen::VI_MkCVal_ReferedEntity(domain->_gen_GetTypeDescriptorReferedEntity());
  const eLocation* block = isText(element)
                               ? termCodeSchemas::_code_AllocateAtomicMemory(nullptr, bytes, 3, context)
                               : termCodeSchemas::_code_AllocateMemory(nullptr, bytes, 3, context);
  csTools::code_Call2ZeroMemory(block, bytes);
  return block;
}

// Moves the count on the stack top of bytes from the address `source` holds to the block.
void code_MoveIntoBlock(const eLocation* block, const eLocation* source) {
  cgen::VI_Code_PusParm(word());
  virType::code_Variable(address(), source);
  cgen::VI_Code_PusParm(address());
  virType::code_Variable(address(), block);
  cgen::VI_Code_PusParm(address());
  csTools::code_Call2MoveMemory();
}

const eLocation* code_OperandOnce(const eTerm* operand, schemaParameter& parameter) {
  basicCodeSchemas::_code_Term(operand, parameter);
  const eLocation* value = variables()._createAddressTempVariable();
  virType::code_AssignVar_withoutCursor(address(), value);
  return value;
}

// The text the location points to, with its zero, must fit `count` characters (error 330).
void code_OverrunCheck(const eTypeExpression* element, std::uint32_t count, const eLocation* text,
                       const basicTypes::cursor& position) {
  cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(eTypeTools::_getSizeOfTypeElement(element)));
  cgen::VI_Code_PusParm(word());
  cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(count));
  cgen::VI_Code_PusParm(word());
  virType::code_Variable(address(), text);
  cgen::VI_Code_PusParm(address());
  cgen::VI_Code_CallRunTime_cursor(runTimeData()._getRunTimeFunctionRE(rtf::rtf_stringoverruncheck),
                                   virType::viCursorOf(position));
}

void code_CopyDataWithOverrunCheck(const eTypeExpression* element, std::uint32_t count, const eTerm* operand,
                                   schemaParameter& parameter) {
  const eLocation* text = code_OperandOnce(operand, parameter);
  code_OverrunCheck(element, count, text, eTools::_getCursor_eTerm(operand));
  std::uint32_t characterSize = eTypeTools::_getSizeOfTypeElement(element);
  const eLocation* block = code_ZeroedInlineBlock(element, count * characterSize);
  // The text's characters (its zero is already in the block): length × character size bytes.
  const std::function<void()> measured[] = {[&] { virType::code_Variable(address(), text); }};
  csTools::code_CallRoutine(characterSize == 1 ? rtf::rtf_string8length : rtf::rtf_stringlength, measured);
  cgen::VI_Code_GetReturnVal(word());
  if (characterSize != 1) {
    cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(characterSize));
    cgen::VI_Code_Operation(cgen::virType::virOperationKind::mult, word(), false,
                            virType::viCursorOf(basicTypes::_createPredefinedCursor()));
  }
  code_MoveIntoBlock(block, text);
  variables().releaseTempVariable(text);
  csTools::code_TargetLocation_maybeWithRelease(nullptr, address(), block);
}

[[noreturn]] void illegalInlineConversion(const eTerm* operand, const eTypeExpression* target,
                                          const eTypeExpression* source) {
  messageMgr::internalErrorf(
      eTools::_getCursor_eTerm(operand), u"%s: Illegal conversion '%s' ---> '%s' (both inlined)",
      u"conversionCodeSchemas::code_ConvertInline2InlineType", eTools::_typeExpression2Message(target),
      eTools::_typeExpression2Message(source));
}

} // namespace

void code_ConvertToOrFromInlineType(const eTypeExpression* target, const eTypeExpression* source,
                                    const eTerm* operand, schemaParameter& parameter) {
  std::optional<eTypeTools::inlinedTypeInfo> to = eTypeTools::tryGetInlinedTypeInfo(target);
  std::optional<eTypeTools::inlinedTypeInfo> from = eTypeTools::tryGetInlinedTypeInfo(source);
  if (to && from && isText(to->elementType) != isText(from->elementType))
    illegalInlineConversion(operand, to->elementType, from->elementType);
  if (to && isText(to->elementType))
    return code_CopyDataWithOverrunCheck(to->elementType, to->count, operand, parameter);
  code_NoConversion(operand, parameter);
}

void code_UncheckedConvertInlineType(const eTypeExpression* target, const eTypeExpression* source,
                                     const eTerm* operand, schemaParameter& parameter) {
  std::optional<eTypeTools::inlinedTypeInfo> to = eTypeTools::tryGetInlinedTypeInfo(target);
  std::optional<eTypeTools::inlinedTypeInfo> from = eTypeTools::tryGetInlinedTypeInfo(source);
  if (to && !from)
    messageMgr::internalErrorf(
        eTools::_getCursor_eTerm(operand), u"%s: Unexpected unchecked conversion '%s' -> '%s' for term '%s'",
        u"conversionCodeSchemas::code_UncheckedConvertToInlineType", eTools::_typeExpression2Message(source),
        eTools::_typeExpression2Message(to->elementType), eTools::_term2Message(operand));
  std::uint32_t sourceBytes = eTypeTools::_getTypeSize_InMemory_inlinedType(from->elementType, from->count);
  if (to) {
    std::uint32_t targetBytes = eTypeTools::_getTypeSize_InMemory_inlinedType(to->elementType, to->count);
    const eLocation* data = code_OperandOnce(operand, parameter);
    const eLocation* block = code_ZeroedInlineBlock(to->elementType, targetBytes);
    cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(std::min(sourceBytes, targetBytes)));
    code_MoveIntoBlock(block, data);
    variables().releaseTempVariable(data);
    return csTools::code_TargetLocation_maybeWithRelease(nullptr, address(), block);
  }
  if (!eTypeTools::is_TypeRepresentedByValue(target)) return code_NoConversion(operand, parameter);
  const genTools::basisType* basis = genTools::_getBasisType_eTypeExpression(target);
  std::uint32_t valueBytes = eTypeTools::_getTypeSize_InMemory(target);
  if (valueBytes <= sourceBytes) {
    basicCodeSchemas::_code_Term(operand, parameter);
    return cgen::VI_Code_IndexContent(basis, 0);
  }
  // The data is shorter than the value: its bytes go into a zeroed temporary, read as the value.
  const eLocation* data = code_OperandOnce(operand, parameter);
  std::uint32_t slotBytes = valueBytes <= 4 ? 4 : 8;
  const eLocation* value = variables()._createTempVariable(slotBytes);
  for (std::uint32_t offset = 0; offset < slotBytes; offset += 4) {
    cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(0));
    virType::code_VarAddr(value);
    cgen::VI_Code_IndexAssign(word(), static_cast<std::int32_t>(offset));
  }
  cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(sourceBytes));
  cgen::VI_Code_PusParm(word());
  virType::code_Variable(address(), data);
  cgen::VI_Code_PusParm(address());
  virType::code_VarAddr(value);
  cgen::VI_Code_PusParm(address());
  csTools::code_Call2MoveMemory();
  virType::code_Variable(basis, value);
  variables().releaseTempVariable(data);
  variables().releaseTempVariable(value);
}

} // namespace cvx::compiler::Generation::conversionCodeSchemas
