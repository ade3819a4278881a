// sizeof. By the measured type, the first that holds:
//   string or symbol: a literal's (units up to its first NUL + 1) * 2, else (length + 1) * 2 at run time;
//   binary: a literal's bytes + 4, else the size word in front of the data;
//   string8: length + 1 at run time;
//   enumeration: the functor size; inline type: its data size; compound domain: its functor's size
//   (one functor, or the term's own functor known at compile time); any other: its size in memory.
// With a type term first the same, unless the type's size is known only at run time (a type
// variable, a compound term whose functor is not known): then the run time's sizeOfTerm measures.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsRoutines.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/compilerState/target.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

namespace cvx::compiler::Generation::operationCodeSchemas {

namespace {

using namespace eTree;
using rtf = runTimeFunctionKind;

void code_Size(std::uint32_t bytes) {
  cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(bytes));
}

const eLiteral* literalOf(const eTerm* term) {
  return is<eTerm::constant>(term) ? as<eTerm::constant>(term).literal : nullptr;
}

// (length + 1) * characterSize at run time, the length from the kernel's routine.
void code_SizeOf_StringOrString8(std::uint32_t characterSize, rtf routine, const basicTypes::cursor& position,
                                 const eTerm* term, schemaParameter& parameter) {
  const csTools::routineArgument text[] = {[&] { basicCodeSchemas::_code_Term(term, parameter); }};
  csTools::code_CallRoutine_cursor(routine, text, position);
  cgen::VI_Code_GetReturnVal(genTools::_getBasisType_DWord());
  code_Size(1);
  code_ArithmeticOperation_inline(position, operationKind::plus, genTools::_getBasisType_DWord());
  if (characterSize > 1) {
    code_Size(characterSize);
    code_ArithmeticOperation_inline(position, operationKind::mult, genTools::_getBasisType_DWord());
  }
}

void code_SizeOf_String(const basicTypes::cursor& position, const eTerm* term, schemaParameter& parameter) {
  const eLiteral* literal = literalOf(term);
  if (literal && is<eLiteral::string>(literal)) {
    std::u16string_view text = as<eLiteral::string>(literal).value;
    std::size_t units = text.find(u'\0');
    if (units == std::u16string_view::npos) units = text.size();
    return code_Size(static_cast<std::uint32_t>((units + 1) * 2));
  }
  code_SizeOf_StringOrString8(2, rtf::rtf_stringlength, position, term, parameter);
}

void code_SizeOf_Binary(const eTerm* term, schemaParameter& parameter) {
  const eLiteral* literal = literalOf(term);
  if (literal && is<eLiteral::binary>(literal))
    return code_Size(static_cast<std::uint32_t>(as<eLiteral::binary>(literal).bytes.size()) + 4);
  basicCodeSchemas::_code_Term(term, parameter);
  cgen::VI_Code_IndexContent(genTools::_getBasisType_DWord(), -4);
}

// The functor of a term known at compile time.
const eFunctorInfo* knownFunctorOf(const eTerm* term) {
  const eTerm* applied = is<eTerm::termapplication>(term) ? as<eTerm::termapplication>(term).applied : term;
  if (!is<eTerm::namedterm>(applied)) return nullptr;
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTerm(applied);
  return member && is<eMemberDeclaration::functor>(member) ? eTools::_getFunctorInfo(member) : nullptr;
}

const eFunctorInfo* fixedFunctorOf(const eTypeExpression* type, const eTerm* term) {
  std::optional<eList<eMemberDeclaration>> functors = eTypeTools::_tryGetCompoundTypeFunctors(type);
  if (functors && functors->size() == 1 && is<eMemberDeclaration::functor>((*functors)[0]))
    return eTools::_getFunctorInfo((*functors)[0]);
  return knownFunctorOf(term);
}

void code_SizeOf_1(const basicTypes::cursor& position, const eTerm* term, const eTypeExpression* type,
                   schemaParameter& parameter) {
  if (eTypeTools::is_StringType(type) || eTypeTools::is_SymbolType(type))
    return code_SizeOf_String(position, term, parameter);
  if (eTypeTools::is_BinaryType(type)) return code_SizeOf_Binary(term, parameter);
  if (eTypeTools::is_String8Type(type))
    return code_SizeOf_StringOrString8(1, rtf::rtf_string8length, position, term, parameter);
  if (eTypeTools::is_EnumericType(type)) return code_Size(compilerState::target().functorSizeInBytes());
  if (auto inlined = eTypeTools::tryGetInlinedTypeInfo(type))
    return code_Size(eTypeTools::_getTypeSize_InMemory_inlinedType(inlined->elementType, inlined->count));
  if (eTypeTools::is_CompoundType(type)) {
    if (const eFunctorInfo* functor = fixedFunctorOf(type, term)) return code_Size(functor->sizeInBytes());
    messageMgr::internalErrorf(position, u"%s: Illegal term '%s'", u"code_SizeOf_Compound",
                               eTools::_term2Message(term));
  }
  code_Size(eTypeTools::_getTypeSize_InMemory(type));
}

bool is_InlineSizeOf(const eTypeExpression* type, const eTerm* term) {
  if (is<eTypeExpression::typevariable>(type)) return false;
  if (eTypeTools::is_EnumericType(type)) return true;
  if (eTypeTools::_tryGetCompoundTypeFunctors(type)) return fixedFunctorOf(type, term) != nullptr;
  return true;
}

void code_SizeOf_2(const basicTypes::cursor& position, const eTerm* typeTerm, const eTerm* term,
                   schemaParameter& parameter) {
  const eTypeExpression* type =
      is<eTerm::typeexpressionterm>(typeTerm) ? as<eTerm::typeexpressionterm>(typeTerm).type : nullptr;
  if (type && is_InlineSizeOf(type, term)) return code_SizeOf_1(position, term, type, parameter);
  const csTools::routineArgument arguments[] = {
      [&] { basicCodeSchemas::_code_Term(typeTerm, parameter); },
      [&] { basicCodeSchemas::_code_Term(term, parameter); },
  };
  csTools::code_CallRoutine_cursor(rtf::rtf_sizeofterm, arguments, position);
  cgen::VI_Code_GetReturnVal(genTools::_getBasisType_DWord());
}

} // namespace

void code_SizeOf_Operation(const eBaseInfo* info, operands arguments, schemaParameter& parameter) {
  if (arguments.size() == 1)
    return code_SizeOf_1(info->_getCursor(), arguments[0], eTools::_getType(arguments[0]), parameter);
  if (arguments.size() == 2) return code_SizeOf_2(info->_getCursor(), arguments[0], arguments[1], parameter);
  illegalOperationArity2(info, u"sizeof");
}

} // namespace cvx::compiler::Generation::operationCodeSchemas
