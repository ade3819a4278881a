// The relational operators <> < <= > >= and the unification of two known values (=, and the
// must-unify that stops the program with run-time error 333 when its values differ). A relation
// with two operands compares in the left operand's type when the operator is declared on an
// integral type of at most 32 bits, else in the declared type; one with a type term first takes
// the type from it.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsInline.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemasOperands.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::operationCodeSchemas {

namespace {

using namespace eTree;

// True for integral types of 8, 16 or 32 bits; the wider ones keep the type their operator is
// declared with.
bool isIntegral4Type(const eTypeExpression* type) {
  return eTypeTools::is_IntegralType(type) && !eTypeTools::isIntegralType_withSizeGreaterThanDWORD(type);
}

// The call of the error for two values that cannot be matched: (type library, left, right).
void code_Error_TermsCannotBeMatched(eUnifyTermInfo* info, const eTerm* left, const eTerm* right,
                                     const genTools::basisType* basis, schemaParameter& parameter) {
  const csTools::routineArgument arguments[] = {
      [&] { termCodeSchemas::code_TypeLibrary_withCheck(info, parameter); },
      [&] { basicCodeSchemas::_code_Term_WithUnBoxIfNeed(left, parameter); },
      [&] { basicCodeSchemas::_code_Term_WithUnBoxIfNeed(right, parameter); },
  };
  (void)basis;
  // The order of `arguments` is the order of the routine's parameters: type library, left value,
  // right value.
  csTools::code_CallRoutine_cursor(runTimeFunctionKind::rtf_errortermscannotbematched, arguments,
                                   info->_getCursor());
}

// A must-unify of values wider than a word (64-bit numbers, reals): each operand is evaluated once
// into a copy; 64-bit numbers compare through the run time's routine, reals inline; the error
// routine gets the copies' addresses, as it reads a wide term through its address.
void code_WideMustUnify(eUnifyTermInfo* info, const eTypeExpression* type, const genTools::basisType* basis,
                        const eTerm* left, const eTerm* right, schemaParameter& parameter) {
  // Only 64-bit values fit the 8-byte copies made below, so another width, such as an 80-bit real,
  // is reported as an internal error.
  if (basis->getSize() != cgen::basisType::size::bit_64_size)
    messageMgr::internalErrorf(info->_getCursor(), u"%s: Illegal width of must-unify operands: '%s'",
                               u"operationCodeSchemas::code_WideMustUnify", eTypeTools::_format(type));
  constexpr std::uint32_t wideBytes = 8;
  csTools::code_StartCursor_eBaseInfo(info);
  const eLocation* copies[2] = {nullptr, nullptr};
  const eTerm* terms[2] = {left, right};
  // The left operand is evaluated and stored before the right one is coded, so a call made by the
  // right operand cannot disturb it.
  for (int side = 0; side < 2; ++side) {
    basicCodeSchemas::_code_Term_WithUnBoxIfNeed(terms[side], parameter);
    copies[side] = variables()._createTempVariable(wideBytes);
    virType::code_AssignVar_withoutCursor(basis, copies[side]);
  }
  // Both ways of comparing meet at this label when the values are equal; otherwise control falls
  // through into the error call.
  cgen::LocalLabel* equal = cgen::GEN_CreateLocalLabel();
  if (eTypeTools::isIntegralType_withSizeGreaterThanDWORD(type)) {
    const csTools::routineArgument values[] = {
        [&] { virType::code_Variable(basis, copies[0]); },
        [&] { virType::code_Variable(basis, copies[1]); },
    };
    // The signedness selects the routine because the same 64 bits can order differently: all bits
    // set is -1 when signed and the largest number when unsigned.
    bool isUnsigned =
        basis->getUnifyOperationKind() == cgen::basicTypes::unifyOperationKind::unifyas_unsigned;
    csTools::code_CallRoutine_cursor(isUnsigned ? runTimeFunctionKind::rtf_cmpunsigned64
                                                : runTimeFunctionKind::rtf_cmpinteger64,
                                     values, info->_getCursor());
    // The routine's result is fetched as a functor-sized value, not in the operands' 64-bit basis,
    // as it is an outcome code and not one of the numbers.
    cgen::VI_Code_GetReturnVal(genTools::_getBasisType_Functor());
    // An outcome of 2 stands for equal and jumps past the error; any other outcome falls into it.
    virType::code_TestThen_extended(cgen::VI_MkCVal_DWord(2), equal, compKind::eqcomp);
  } else {
    virType::code_Variable(basis, copies[0]);
    virType::code_Variable(basis, copies[1]);
    // The comparison asks for "not equal" and `equal` is where control goes when that fails: 1.5
    // against 1.5 reaches the label, 1.5 against 2.0 goes on to the error call.
    cgen::VI_Code_Comp(compKind::necomp, basis, equal, virType::viCursorOf(info->_getCursor()));
  }
  // The copies are passed by address, so they must still be allocated here; they are released only
  // after the label, when neither path reads them any more.
  const csTools::routineArgument arguments[] = {
      [&] { termCodeSchemas::code_TypeLibrary_withCheck(info, parameter); },
      [&] { virType::code_VarAddr(copies[0]); },
      [&] { virType::code_VarAddr(copies[1]); },
  };
  csTools::code_CallRoutine_cursor(runTimeFunctionKind::rtf_errortermscannotbematched, arguments,
                                   info->_getCursor());
  cgen::VI_Code_LabelDef(equal);
  for (const eLocation* copy : copies) variables().releaseTempVariable(copy);
}

// Emits a comparison followed by the error call, with a label behind it that equal values jump to.
// The comparison takes one of three forms: wide values go to code_WideMustUnify, objects to a
// run-time routine, and the rest compare inline.
void code_InlineMustUnify(eUnifyTermInfo* info, const eTypeExpression* type, const eTerm* left,
                          const eTerm* right, schemaParameter& parameter) {
  const genTools::basisType* basis = _getActualBasisTypeForInlineComparison(type);
  // The test relies on the size enumerators rising with the width. It stands before the cursor is
  // started because code_WideMustUnify starts it itself.
  if (basis->getSize() > cgen::basisType::size::bit_32_size)
    return code_WideMustUnify(info, type, basis, left, right, parameter);
  csTools::code_StartCursor_eBaseInfo(info);
  cgen::LocalLabel* equal = cgen::GEN_CreateLocalLabel();
  if (eTypeTools::_tryGetInterface_eTypeExpression(type)) {
    // Objects are equal when they lie in one heap block, as `=` compares them.
    const csTools::routineArgument objects[] = {
        [&] { basicCodeSchemas::_code_Term(left, parameter); },
        [&] { basicCodeSchemas::_code_Term(right, parameter); },
    };
    csTools::code_CallRoutine_cursor(runTimeFunctionKind::rtf_compareobjects, objects, info->_getCursor());
    cgen::VI_Code_GetReturnVal(genTools::_getBasisType_Functor());
    // As with the 64-bit routines, an outcome of 2 means equal and skips the error.
    virType::code_TestThen_extended(cgen::VI_MkCVal_DWord(2), equal, compKind::eqcomp);
  } else {
    // Operands are unboxed here, so that values are compared and not the boxes that hold them; the
    // helper also protects the left value from calls made by the right operand.
    code_TwoOperands(left, right, basis, true, parameter);
    // Differing values satisfy "not equal" and run on into the error call; equal ones go to the
    // label behind it.
    cgen::VI_Code_Comp(compKind::necomp, basis, equal, virType::viCursorOf(info->_getCursor()));
  }
  code_Error_TermsCannotBeMatched(info, left, right, basis, parameter);
  cgen::VI_Code_LabelDef(equal);
}

} // namespace

// Gives the type in which a two-operand relation compares. The operator's arrow type must have
// exactly two arguments, and the first one decides. An operator declared on a 32-bit integral type
// and applied to a 16-bit left operand compares in that operand's type; one declared on a 64-bit
// type compares in the declared type.
const eTypeExpression* _getTypeForRelationOperation(const ePredicateInfo* op, const eTerm* left) {
  const eTypeExpression* type = const_cast<ePredicateInfo*>(op)->_getMayBeNormalizedType();
  eList<eTypeExpression> arguments = eTools::_getArguments_arrowType(type);
  if (arguments.size() != 2)
    messageMgr::internalErrorf(op->_getCursor(), u"%s: Illegal relation operator type: '%s'",
                               u"getTypeForRelationOperation", eTypeTools::_format(type));
  // The right operand's type is not consulted, so the choice rests on the declaration and the left
  // operand alone.
  return isIntegral4Type(arguments[0]) ? eTools::_getContextType(left) : arguments[0];
}

// The operand count selects the form. With two operands the type is worked out from the operator
// and the left operand; with three, the first is the type term and the other two are the values
// compared. Any other count is reported as an illegal arity.
void code_RelationOperation(const eBaseInfo* info, const ePredicateInfo* op, operands arguments,
                            compKind kind, schemaParameter& parameter) {
  if (arguments.size() == 2)
    return code_InlineComparison(info, _getTypeForRelationOperation(op, arguments[0]), arguments[0],
                                 arguments[1], kind, parameter);
  if (arguments.size() == 3)
    return code_Comparison(info, arguments[0], arguments[1], arguments[2], kind, parameter);
  illegalOperationArity(info, op);
}

// Codes `left = right` for a type that can be compared inline; a unification of other types is an
// internal error at this stage. A plain unification becomes an equality comparison, whereas a
// must-unify gets the variant that ends in a run-time error.
void code_Unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right, schemaParameter& parameter) {
  // A unification carrying this mark emits nothing, and its type is not examined either.
  if (info->isGeneratedMark()) return;
  const eTypeExpression* type = eTools::_getContextType(left);
  if (!csTools::is_InlineComparableType(type))
    messageMgr::internalErrorf(
        info->_getCursor(), u"%s: Illegal unification of complex domain terms: '%s' = '%s'",
        u"operationCodeSchemas::code_Unify", eTools::_term2Message(left), eTools::_term2Message(right));
  // Must be decided before the plain comparison below, which emits no call to the mismatch error.
  if (info->isMustUnify()) return code_InlineMustUnify(info, type, left, right, parameter);
  code_InlineComparison(info, type, left, right, compKind::eqcomp, parameter);
}

// Goes directly to the equality comparison in the left operand's type. Unlike code_Unify it looks
// at neither the generated mark nor the must-unify flag, and it does not test whether the type can
// be compared inline, so that is up to the caller.
void code_InlineUnifyForFactOperation(eUnifyTermInfo* info, const eTerm* left, const eTerm* right,
                                      schemaParameter& parameter) {
  code_InlineComparison(info, eTools::_getContextType(left), left, right, compKind::eqcomp, parameter);
}

} // namespace cvx::compiler::Generation::operationCodeSchemas
