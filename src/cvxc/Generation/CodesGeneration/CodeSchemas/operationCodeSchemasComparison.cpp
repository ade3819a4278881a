// Comparisons of two values. The first rule of this list that applies chooses the code:
//   1 an enumeration: by functor number, decided at compile time where both are known;
//   2 a predicate value of a foreign convention: by code address;
//   3 an object: the run time's object comparison (same heap block, so two views are equal);
//   4 an integral type of more than 32 bits: the run time's 64-bit comparison;
//   5 a symbol beside a symbol literal with read-only terms: two operands in the string basis type;
//   6 a constant left operand: the right one tested against it with the mirrored kind;
//   7 a constant right operand: the left one tested against it;
//   8 both operands and one compare instruction.
// A type that is not compared inline (compound domains, type variables, the universal type, the
// own convention's predicate values) is compared by the built-in `compare` in the general order of
// terms, called with the type library of the type term.
// A run-time comparison returns less 1, equal 2 or greater 3, so `a K b` holds exactly when
// `result K 2` does. Inside an inline-backtracking region a failed comparison jumps to the region's
// label; elsewhere it calls the fail routine.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsInline.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsParameters.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/namedTermCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemasComparisonTable.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemasOperands.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eLiteralRanges.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::operationCodeSchemas {

namespace {

using namespace eTree;
using rtf = runTimeFunctionKind;
using cgen::LocalLabel;
using cgen::virType::virCVal;

basicTypes::cursor cursorOf(const eBaseInfo* info) {
  return info->_getCursor();
}

void operandWithUnBox(const eTerm* term, schemaParameter& parameter) {
  basicCodeSchemas::_code_Term_WithUnBoxIfNeed(term, parameter);
}

// The constant of a number or character literal in the basis type of `type`; none for the other
// literals (a string is compared as two operands).
const virCVal* literalConstant(const eLiteral* literal, const eTypeExpression* type) {
  switch (static_cast<eLiteral::Kind>(literal->kind)) {
  case eLiteral::Kind::integral:
    return virType::_mk_CVal_CompileTimeInt(as<eLiteral::integral>(literal).value.value,
                                            genTools::_getBasisType_eTypeExpression(type));
  case eLiteral::Kind::float_:
    return cgen::VI_MkCVal_Float8(as<eLiteral::float_>(literal).value,
                                  genTools::_getBasisType_eTypeExpression(type));
  case eLiteral::Kind::character:
    return cgen::VI_MkCVal_Char(as<eLiteral::character>(literal).value,
                                genTools::_getBasisType_eTypeExpression(type));
  default:
    return nullptr;
  }
}

// An integral literal converted unchecked to a non-integral type: the type of its own value.
const eTypeExpression* _tryGetTypeFromUncheckedConvertedIntegralLiteral(const eTerm* term) {
  if (!is<eTerm::constant>(term)) return nullptr;
  const auto& constant = as<eTerm::constant>(term);
  if (!is<eLiteral::integral>(constant.literal)) return nullptr;
  eTermInfo* info = constant.info;
  if (info->convertedValueKindOpt() != std::optional(conversionKind::ck_unchecked)) return nullptr;
  if (eTypeTools::is_IntegralType(eTools::_getContextType(term))) return nullptr;
  const eMemberDeclaration* declaration =
      eTypeTools::_getIntegralTypeDeclaration_byValue(as<eLiteral::integral>(constant.literal).value);
  return eTools::_getBaseDomainInfo(declaration)->_getMayBeNormalizedType();
}

const virCVal* _tryGetCVal_eTerm_inRelationOperation(const eTerm* operand, const eTerm* other) {
  switch (static_cast<eTerm::Kind>(operand->kind)) {
  case eTerm::Kind::constant: {
    const eTypeExpression* own = _tryGetTypeFromUncheckedConvertedIntegralLiteral(operand);
    const eTypeExpression* type = own && !eTypeTools::is_IntegralType(eTools::_getContextType(other))
                                      ? own
                                      : eTools::_getContextType(operand);
    return literalConstant(as<eTerm::constant>(operand).literal, type);
  }
  case eTerm::Kind::namedterm: {
    const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTerm(operand);
    if (!member || !is<eMemberDeclaration::constant>(member)) return nullptr;
    const eLiteral* literal = eTools::_tryGetConstantValue_eTerm(operand);
    return literal ? literalConstant(literal, eTools::_getContextType(operand)) : nullptr;
  }
  case eTerm::Kind::termreference:
    return _tryGetCVal_eTerm_inRelationOperation(eTools::_getDereferencedTerm(operand), other);
  default:
    return nullptr;
  }
}

bool isCompareWithSymbolConstant_ifReadOnlyTerm(const eTypeExpression* type, const eTerm* left,
                                                const eTerm* right) {
  return compilerState::isReadOnlyTerm() && eTypeTools::is_SymbolType(type) &&
         (is<eTerm::constant>(left) || is<eTerm::constant>(right));
}

void code_InlineComparison_Others(const eBaseInfo* info, const eTypeExpression* type, const eTerm* left,
                                  const eTerm* right, compKind kind, schemaParameter& parameter) {
  const genTools::basisType* basis = _getActualBasisTypeForInlineComparison(type);
  code_TwoOperands(left, right, basis, true, parameter);
  code_CompOp(kind, basis, info, parameter);
}

// --- Enumerations ---------------------------------------------------------------------------------
std::optional<basicTypes::functorValue> _tryGetKnownFunctorValue(const eTerm* term) {
  if (is<eTerm::termapplication>(term))
    return _tryGetKnownFunctorValue(as<eTerm::termapplication>(term).applied);
  if (!is<eTerm::namedterm>(term)) return std::nullopt;
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTerm(term);
  if (!member || !is<eMemberDeclaration::functor>(member)) return std::nullopt;
  return static_cast<const eFunctorInfo*>(member->info)->functorValue();
}

void code_FunctorValue(const eTerm* term, schemaParameter& parameter) {
  if (std::optional<basicTypes::functorValue> known = _tryGetKnownFunctorValue(term))
    return csTools::code_ConstantValue(cgen::VI_MkCVal_DWord(*known), eTools::_getCursor_eTerm(term),
                                       parameter);
  basicCodeSchemas::_code_Term(term, parameter);
}

void code_InlineComparison_Functors(const eBaseInfo* info, std::size_t functorCount, const eTerm* left,
                                    const eTerm* right, compKind kind, schemaParameter& parameter) {
  LocalLabel* failLabel = csTools::_getFailCallKind(info, parameter);
  if (functorCount == 1) {
    // One value only: the operands are equal.
    if (!comparisonHolds(kind, 1, 1)) csTools::code_DoFail(failLabel);
    return;
  }
  std::optional<basicTypes::functorValue> leftValue = _tryGetKnownFunctorValue(left);
  std::optional<basicTypes::functorValue> rightValue = _tryGetKnownFunctorValue(right);
  if (leftValue && rightValue) {
    if (!comparisonHolds(kind, *leftValue, *rightValue)) csTools::code_DoFail(failLabel);
    return;
  }
  if (leftValue) {
    code_FunctorValue(right, parameter);
    return code_CompOp_AsTestThen(_getActualCompKindForInlineTestThen_IfLeftConstant(kind),
                                  cgen::VI_MkCVal_DWord(*leftValue), info, parameter);
  }
  if (rightValue) {
    code_FunctorValue(left, parameter);
    return code_CompOp_AsTestThen(kind, cgen::VI_MkCVal_DWord(*rightValue), info, parameter);
  }
  code_FunctorValue(left, parameter);
  code_FunctorValue(right, parameter);
  code_CompOp(kind, genTools::_getBasisType_Functor(), info, parameter);
}

// --- Predicate values of foreign conventions ------------------------------------------------------
// Pushes the code address. A named constant is no operand here: normalisation puts the constant's
// value, the predicate, in its place.
void code_FunctionPointer(const eTerm* term, schemaParameter& parameter) {
  if (is<eTerm::location>(term))
    return basicCodeSchemas::code_Location(as<eTerm::location>(term).where, parameter);
  const eMemberDeclaration* member =
      is<eTerm::namedterm>(term) ? eTools::_tryGetMemberDeclaration_eTerm(term) : nullptr;
  if (member && is<eMemberDeclaration::predicate>(member))
    return namedTermCodeSchemas::code_DirectPredicateAddress(
        eTools::_getPredicateInfo(member)->gen_GetReferedEntity());
  messageMgr::internalErrorf(eTools::_getCursor_eTerm(term), u"%s : Illegal function pointer term '%s'",
                             u"code_FunctionPointer", eTools::_term2Message(term));
}

void code_InlineComparison_FunctionPointers(const eBaseInfo* info, const eTerm* left, const eTerm* right,
                                            compKind kind, schemaParameter& parameter) {
  code_FunctionPointer(left, parameter);
  code_FunctionPointer(right, parameter);
  code_CompOp(kind, genTools::_getBasisType_Address(), info, parameter);
}

// --- Run-time comparisons -------------------------------------------------------------------------
void code_RuntimeComparison(rtf routine, const eBaseInfo* info, const eTerm* left, const eTerm* right,
                            compKind kind, bool unbox, schemaParameter& parameter) {
  const csTools::routineArgument operands[] = {
      [&] {
        unbox ? operandWithUnBox(left, parameter) : (void)basicCodeSchemas::_code_Term(left, parameter);
      },
      [&] {
        unbox ? operandWithUnBox(right, parameter) : (void)basicCodeSchemas::_code_Term(right, parameter);
      },
  };
  csTools::code_CallRoutine_cursor(routine, operands, cursorOf(info));
  cgen::VI_Code_GetReturnVal(genTools::_getBasisType_Functor());
  code_CompOp_AsTestThen(kind, cgen::VI_MkCVal_DWord(2), info, parameter);
}

void code_InlineComparison_I64(const eBaseInfo* info, const eTypeExpression* type, const eTerm* left,
                               const eTerm* right, compKind kind, schemaParameter& parameter) {
  const eTypeExpression* boxed = eTypeTools::_tryGetOriginalBoxedType(type);
  const genTools::basisType* basis = genTools::_getBasisType_eTypeExpression(boxed ? boxed : type);
  rtf routine = basis->getUnifyOperationKind() == cgen::basicTypes::unifyOperationKind::unifyas_unsigned
                    ? rtf::rtf_cmpunsigned64
                    : rtf::rtf_cmpinteger64;
  code_RuntimeComparison(routine, info, left, right, kind, true, parameter);
}

// The top value tested against a constant outside every inline-backtracking region: the code goes
// on when `top kind constant` holds, else fails with the comparison's cursor.
void code_CompOp_AsTestThen_CommonCase(compKind kind, const virCVal* constant, const eBaseInfo* info) {
  LocalLabel* holds = cgen::GEN_CreateLocalLabel();
  virType::code_TestThen_extended(constant, holds, kind);
  virType::code_Fail_cursor(cursorOf(info));
  cgen::VI_Code_LabelDef(holds);
}

// --- The general order of terms -------------------------------------------------------------------
// The type a type term stands for: a type expression as it stands; a type library held in a
// variable or built from a type name as the term's type; a library of a type other than a type
// variable as that type.
const eTypeExpression* _getTypeTermTE(const eTerm* typeTerm) {
  const eTypeExpression* type = nullptr;
  if (is<eTerm::typeexpressionterm>(typeTerm))
    type = as<eTerm::typeexpressionterm>(typeTerm).type;
  else if (is<eTerm::location>(typeTerm) || is<eTerm::typelib>(typeTerm))
    type = eTools::_getType(typeTerm);
  else
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(typeTerm), u"%s: Illegal type term '%s'",
                               u"csTools::_getTypeTermTE", eTools::_term2Message(typeTerm));
  if (is<eTypeExpression::typelibtype>(type) &&
      !is<eTypeExpression::typevariable>(as<eTypeExpression::typelibtype>(type).type))
    return as<eTypeExpression::typelibtype>(type).type;
  return type;
}

// The built-in `compare`: its code is the run time's, in the language's own calling convention.
cgen::TReferedEntity* comparePredicateRE() {
  const eMemberDeclaration* compare =
      builtIn::embeddedScopesBuilder::declarations().comparePredicateDeclaration;
  return eTools::_getPredicateInfo(compare)->gen_GetReferedEntity();
}

// compare(type library, left, right, address of the result word), returning to a label of its own;
// the result (less 1, equal 2, greater 3) is left on the value stack.
void code_CallCompareTerms(const basicTypes::cursor& position, const eTerm* typeTerm, const eTerm* left,
                           const eTerm* right, schemaParameter& parameter) {
  LocalLabel* continuation = cgen::GEN_CreateLocalLabel();
  cgen::VI_Code_StartCall(continuation, virType::viCursorOf(position));
  for (const eTerm* argument : {typeTerm, left, right}) {
    basicCodeSchemas::_code_Term(argument, parameter);
    cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
  }
  const eLocation* result = variables()._createFunctorTempVariable();
  virType::code_VarAddr(result);
  cgen::VI_Code_PusParm(genTools::_getBasisType_Address());
  csTools::code_Call(comparePredicateRE(), position);
  cgen::VI_Code_LabelDef(continuation);
  virType::code_Variable(genTools::_getBasisType_Functor(), result);
  variables().releaseTempVariable(result);
}

} // namespace

compKind _getActualCompKindForInlineTestThen_IfLeftConstant(compKind kind) {
  return comparisonRow(kind).mirror;
}

const genTools::basisType* _getActualBasisTypeForInlineComparison(const eTypeExpression* type) {
  if (eTypeTools::is_SymbolType(type) && compilerState::isReadOnlyTerm())
    return genTools::_createBasisType__String();
  // Boxed operands are unboxed first: their values are compared, never the boxes' addresses.
  const eTypeExpression* boxed = eTypeTools::_tryGetOriginalBoxedType(type);
  return genTools::_getBasisType_eTypeExpression(boxed ? boxed : type);
}

void code_CompOp(compKind kind, const genTools::basisType* basis, const eBaseInfo* info,
                 schemaParameter& parameter) {
  cgen::viCursor at = virType::viCursorOf(cursorOf(info));
  if (LocalLabel* failLabel = csTools::_getFailCallKind(info, parameter)) {
    cgen::VI_Code_Comp(kind, basis, failLabel, at);
    return;
  }
  LocalLabel* holds = cgen::GEN_CreateLocalLabel();
  cgen::VI_Code_Comp(virType::_getReversed_virCompKind(kind), basis, holds, at);
  virType::code_Fail();
  cgen::VI_Code_LabelDef(holds);
}

void code_CompOp_AsTestThen(compKind kind, const virCVal* constant, const eBaseInfo* info,
                            schemaParameter& parameter) {
  if (LocalLabel* failLabel = csTools::_getFailCallKind(info, parameter)) {
    virType::code_TestThen_extended(constant, failLabel, virType::_getReversed_virCompKind(kind));
    return;
  }
  code_CompOp_AsTestThen_CommonCase(kind, constant, info);
}

void code_InlineComparison(const eBaseInfo* info, const eTypeExpression* type, const eTerm* left,
                           const eTerm* right, compKind kind, schemaParameter& parameter) {
  csTools::code_StartCursor_eBaseInfo(info);
  if (std::optional<eList<eMemberDeclaration>> functors = eTypeTools::_tryGetCompoundTypeFunctors(type))
    return code_InlineComparison_Functors(info, functors->size(), left, right, kind, parameter);
  if (is<eTypeExpression::arrowtype>(type))
    return code_InlineComparison_FunctionPointers(info, left, right, kind, parameter);
  if (eTypeTools::_tryGetInterface_eTypeExpression(type))
    return code_RuntimeComparison(rtf::rtf_compareobjects, info, left, right, kind, false, parameter);
  if (eTypeTools::isIntegralType_withSizeGreaterThanDWORD(type))
    return code_InlineComparison_I64(info, type, left, right, kind, parameter);
  // Symbols are interned in no fixed order: only equality compares their addresses; the order
  // comes from their texts.
  if (eTypeTools::is_SymbolType(type) && !comparisonRow(kind).isEquality) {
    code_TwoOperands(left, right, genTools::_createBasisType__String(), true, parameter);
    return code_CompOp(kind, genTools::_createBasisType__String(), info, parameter);
  }
  if (isCompareWithSymbolConstant_ifReadOnlyTerm(type, left, right))
    return code_InlineComparison_Others(info, type, left, right, kind, parameter);
  if (const virCVal* constant = _tryGetCVal_eTerm_inRelationOperation(left, right)) {
    operandWithUnBox(right, parameter);
    return code_CompOp_AsTestThen(_getActualCompKindForInlineTestThen_IfLeftConstant(kind), constant, info,
                                  parameter);
  }
  if (const virCVal* constant = _tryGetCVal_eTerm_inRelationOperation(right, left)) {
    operandWithUnBox(left, parameter);
    return code_CompOp_AsTestThen(kind, constant, info, parameter);
  }
  code_InlineComparison_Others(info, type, left, right, kind, parameter);
}

void code_Comparison(const eBaseInfo* info, const eTerm* typeTerm, const eTerm* left, const eTerm* right,
                     compKind kind, schemaParameter& parameter) {
  const eTypeExpression* type = _getTypeTermTE(typeTerm);
  if (csTools::is_InlineComparableType(type))
    return code_InlineComparison(info, type, left, right, kind, parameter);
  // Inline-backtracking regions admit only inline comparisons: this failure is always ordinary.
  code_CallCompareTerms(cursorOf(info), typeTerm, left, right, parameter);
  code_CompOp_AsTestThen_CommonCase(kind, cgen::VI_MkCVal_DWord(2), info);
}

void illegalOperationArity(const eBaseInfo* info, const ePredicateInfo* op) {
  illegalOperationArity2(info, op->originalName());
}

void illegalOperationArity2(const eBaseInfo* info, std::u16string_view name) {
  messageMgr::internalErrorf(cursorOf(info), u"%s : Illegal number of arguments for operation '%s'",
                             u"illegalOperationArity2", std::u16string(name));
}

} // namespace cvx::compiler::Generation::operationCodeSchemas
