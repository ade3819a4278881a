// Numeric conversions. A boxed target is a heap block that receives the converted value. A source or target
// of 64 bits or a real32 goes through the run time's universal conversion, which writes the result through an
// address (an integral constant in range is folded). Between integral types of at most 32 bits
// whose source range lies within the target's no check is needed. Everything else calls one of
// the nine typed routines (signed, unsigned or real on each side), which raise the range error
// r302 with the value's text.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionNumericRanges.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTools/eBasicDeclarations.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxcgen/backend/viCode.h"

#include <array>

namespace cvx::compiler::Generation::conversionCodeSchemas {

namespace {

using namespace eTree;
using rtf = runTimeFunctionKind;

struct numericRoutineRow {
  bool sourceIsReal, sourceIsSigned, targetIsReal, targetIsSigned;
  rtf routine;
};

// Signedness of a real side is not looked at.
constexpr std::array<numericRoutineRow, 9> numericRoutines = {{
    {false, true, false, true, rtf::rtf_convertnumeric_ii},
    {false, true, false, false, rtf::rtf_convertnumeric_iu},
    {false, true, true, false, rtf::rtf_convertnumeric_ir},
    {false, false, false, false, rtf::rtf_convertnumeric_uu},
    {false, false, false, true, rtf::rtf_convertnumeric_ui},
    {false, false, true, false, rtf::rtf_convertnumeric_ur},
    {true, false, true, false, rtf::rtf_convertnumeric_rr},
    {true, false, false, true, rtf::rtf_convertnumeric_ri},
    {true, false, false, false, rtf::rtf_convertnumeric_ru},
}};

bool isUniversal(const eTypeExpression* type) {
  return eTypeTools::isIntegralType_withSizeGreaterThanDWORD(type) || eTypeTools::isFloat4Type(type);
}

const genTools::basisType* basisOf(const eTypeExpression* type) {
  return genTools::_getBasisType_eTypeExpression(type);
}

// The universal conversion: (source descriptor, target descriptor, value, result address). The
// result goes into a new temporary, or, with `block`, into the heap block that location holds.
void code_RuntimeNumericConvert_universal(const eConversionInfo* info, const eTypeExpression* target,
                                          const eTypeExpression* source, const eTerm* operand,
                                          schemaParameter& parameter, const eLocation* block = nullptr) {
  const eLocation* result =
      block ? block : variables()._createTempVariable(_getTempVariableAlignedSize(target));
  code_UniversalNumericConvertCall(
      info->_getCursor(), target, source,
      [&] {
        if (block)
          virType::code_Variable(genTools::_getBasisType_Address(), block);
        else
          virType::code_VarAddr(result);
      },
      [&] { basicCodeSchemas::_code_Term_WithUnBoxIfNeed(operand, parameter); });
  if (!block) csTools::code_TargetLocation_maybeWithRelease(nullptr, basisOf(target), result);
}

// A boxed target: a pointer-free block of the inner type's size, allocated before the operand is
// evaluated, receives the converted value (always from a run-time routine, which checks the
// range); the block's address is the value.
void code_NumericConvert_boxed(const eConversionInfo* info, const eTypeExpression* target,
                               const eTypeExpression* source, const eTerm* operand,
                               schemaParameter& parameter) {
  const eTypeExpression* inner = eTypeTools::_tryGetOriginalBoxedType(target);
  const eTypeExpression* innerSource =
      eTypeTools::is_BoxedType(source) ? eTypeTools::_tryGetOriginalBoxedType(source) : source;
  if (!inner || !innerSource || !eTypeTools::is_NumericType(inner) ||
      !eTypeTools::is_NumericType(innerSource))
    messageMgr::internalErrorf(info->_getCursor(), u"%s: Illegal boxed numeric conversion",
                               u"conversionCodeSchemas::code_NumericConvert_boxed");
  const eLocation* block =
      termCodeSchemas::_code_AllocateAtomicMemory(nullptr, _getTempVariableAlignedSize(inner),
                                                  termCodeSchemas::termContextKind, cgen::VI_MkCVal_DWord(0));
  if (isUniversal(inner) || isUniversal(innerSource)) {
    code_RuntimeNumericConvert_universal(info, inner, innerSource, operand, parameter, block);
  } else {
    code_RunTimeNumericConversionCall(info->_getCursor(), inner, innerSource, operand, parameter);
    virType::code_Variable(genTools::_getBasisType_Address(), block);
    cgen::VI_Code_IndexAssign(basisOf(inner), 0);
  }
  csTools::code_TargetLocation_maybeWithRelease(nullptr, genTools::_getBasisType_Address(), block);
}

// An integral constant that lies in an integral target's range, as a constant of the target.
bool tryFoldIntegralConstant(const eTypeExpression* target, const eTypeExpression* source,
                             const eTerm* operand) {
  const eLiteral* literal = eTools::_tryGetConstantValue_eTerm(operand);
  if (!literal || !is<eLiteral::integral>(literal) || !eTypeTools::is_IntegralType(source) ||
      !eTypeTools::is_IntegralType(target) || eTypeTools::is_BoxedType(source))
    return false;
  std::optional<integralRange> range = integralRangeOf(target);
  const basicTypes::compileTimeInt_ex& value = as<eLiteral::integral>(literal).value;
  if (!range || !range->contains(value)) return false;
  cgen::VI_Code_Constant(virType::_mk_CVal_CompileTimeInt(value.value, basisOf(target)));
  return true;
}

} // namespace

std::optional<rtf> numericConversionRoutineOf(bool sourceIsReal, bool sourceIsSigned, bool targetIsReal,
                                              bool targetIsSigned) {
  for (const numericRoutineRow& row : numericRoutines)
    if (row.sourceIsReal == sourceIsReal && (sourceIsReal || row.sourceIsSigned == sourceIsSigned) &&
        row.targetIsReal == targetIsReal && (targetIsReal || row.targetIsSigned == targetIsSigned))
      return row.routine;
  return std::nullopt;
}

std::uint32_t _getTempVariableAlignedSize(const eTypeExpression* type) {
  std::uint32_t size = eTypeTools::_getTypeSize_InStack(type);
  if (size <= 4) return 4;
  if (size <= 8) return 8;
  messageMgr::internalErrorf(eTools::_getCursor_eTypeExpression(type),
                             u"%s: Unsupported type size in stack: %u", u"getTempVariableAlignedSize", size);
}

void code_PushTypeDescriptorValue(const eTypeExpression* type) {
  eDomainInfo* domain = eTypeTools::_getTypeBaseDomainInfo(type);
  cgen::VI_Code_Constant(cgen::VI_MkCVal_ReferedEntity(domain->_gen_GetTypeDescriptorReferedEntity()));
}

void code_UniversalNumericConvertCall(const basicTypes::cursor& position, const eTypeExpression* target,
                                      const eTypeExpression* source,
                                      const csTools::routineArgument& resultAddress,
                                      const csTools::routineArgument& value) {
  resultAddress();
  cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
  value();
  cgen::VI_Code_PusParm(basisOf(source));
  code_PushTypeDescriptorValue(target);
  cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
  code_PushTypeDescriptorValue(source);
  cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
  rtf routine = eTypeTools::_getTypeSize_InMemory(source) <= 4 ? rtf::rtf_universalnumericconvert_4
                                                               : rtf::rtf_universalnumericconvert_8;
  cgen::VI_Code_CallRunTime_cursor(runTimeData()._getRunTimeFunctionRE(routine),
                                   virType::viCursorOf(position));
}

void code_RunTimeNumericConversionCall(const basicTypes::cursor& position, const eTypeExpression* target,
                                       const eTypeExpression* source, const eTerm* operand,
                                       schemaParameter& parameter) {
  bool sourceIsReal = eTypeTools::is_FloatingPointType(source);
  bool targetIsReal = eTypeTools::is_FloatingPointType(target);
  bool sourceIsSigned =
      basisOf(source)->getUnifyOperationKind() == cgen::basicTypes::unifyOperationKind::unifyas_signed;
  bool targetIsSigned =
      basisOf(target)->getUnifyOperationKind() == cgen::basicTypes::unifyOperationKind::unifyas_signed;
  std::optional<rtf> routine =
      numericConversionRoutineOf(sourceIsReal, sourceIsSigned, targetIsReal, targetIsSigned);
  if (!routine)
    messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s: Illegal numeric types",
                               u"conversionCodeSchemas::getNumericConvertFunctionKind");
  const runTimeRoutine& row = runTimeRoutineOf(*routine);
  basicCodeSchemas::_code_Term_WithUnBoxIfNeed(operand, parameter);
  // A real travels as the routine's double; an integral value as a word.
  cgen::VI_Code_PusParm(sourceIsReal ? csTools::_getRoutineParameterBasisType(row.parameter(2))
                                     : basisOf(source));
  code_PushTypeDescriptorValue(target);
  cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
  code_PushTypeDescriptorValue(source);
  cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
  cgen::VI_Code_CallRunTime_cursor(runTimeData()._getRunTimeFunctionRE(*routine),
                                   virType::viCursorOf(position));
  cgen::VI_Code_GetReturnVal(basisOf(target));
}

void code_NumericConvert(const eConversionInfo* info, const eTypeExpression* target,
                         const eTypeExpression* source, const eTerm* operand, schemaParameter& parameter) {
  if (eTypeTools::is_BoxedType(target))
    return code_NumericConvert_boxed(info, target, source, operand, parameter);
  // A boxed source (a wide number that a call returned in a box) is coded through its box, so
  // the value converted is of the boxed type.
  if (eTypeTools::is_BoxedType(source)) source = eTypeTools::_tryGetOriginalBoxedType(source);
  if (tryFoldIntegralConstant(target, source, operand)) return;
  if (tryCodeInlineNumericConvert(info, target, source, operand, parameter)) return;
  if (isUniversal(target) || isUniversal(source))
    return code_RuntimeNumericConvert_universal(info, target, source, operand, parameter);
  code_RunTimeNumericConversionCall(info->_getCursor(), target, source, operand, parameter);
}

void code_ConvertToUnsigned(const eTerm* term, schemaParameter& parameter) {
  const eMemberDeclaration* declaration = eTypeTools::currentBasicDeclarations().unsignedDeclaration;
  if (!declaration) noSchemaFor(term, u"conversion to unsigned without the built-in domain");
  // A type of the file being compiled, naming the built-in domain.
  regionGuard guard(eTree::fileRegion());
  eTypeNameInfo* name = eTypeNameInfo::_new(eTools::_getCursor_eTerm(term));
  name->setDeclaration(declaration);
  const eTypeExpression* target =
      mkTypeExpression::typename_(mk_eTypeName(name, mkScopeExprOpt::noscope(), mkName(u"unsigned")));
  code_RunTimeNumericConversionCall(eTools::_getCursor_eTerm(term), target, eTools::_getType(term), term,
                                    parameter);
}

} // namespace cvx::compiler::Generation::conversionCodeSchemas
