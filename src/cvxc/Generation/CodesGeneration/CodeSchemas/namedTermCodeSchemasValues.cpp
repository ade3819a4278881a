// Predicate values built at run time. An object predicate value is a heap block {code, object};
// a closure is one block {code, block + 8, captured record}, the anonymous predicate receiving
// the record's address as its object. An anonymous predicate that captures nothing is a read-only
// class predicate value.
//
// Closure block, with A the address size (4) and F the closure functor (the structure functor of
// the anonymous predicate's first argument type):
//   0            code address of the anonymous predicate
//   A            address of this block + 2A (the captured-value record)
//   2A + off(n)  captured value n (from 1) at F's argument offset, in its own basis type; a
//                captured ellipsis as the address of a heap copy of the ellipsis block
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/callCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/namedTermCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/ObjectClassStructures/objectClassData.h"
#include "cvxc/Generation/generationError.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/indexedMethodStore.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace cvx::compiler::Generation::namedTermCodeSchemas {

namespace {

using namespace eTree;

constexpr std::uint32_t addressSize = 4;
constexpr std::uint32_t closureHeaderSize = 2 * addressSize;

const genTools::basisType* valueAddressBasis() {
  return genTools::_getBasisType_Address();
}

std::string narrowMemberText(std::u16string_view text) {
  std::string result;
  for (char16_t unit : text) result += unit < 0x80 ? static_cast<char>(unit) : '?';
  return result;
}

// The object word of a value is This of the clause.
void code_ThisObject(const eTerm* term, schemaParameter& parameter) {
  variableInfo* self = parameter.clauseInfo()->thisVariableInfoOpt();
  if (!self)
    messageMgr::internalError(eTools::_getCursor_eTerm(term), u"code_ObjectExpression", u": This expected");
  virType::code_Variable_ByInfo(valueAddressBasis(), *self, nullptr);
}

// The slot of the predicate in the class's own table, when This reaches it through the table: the
// predicate has an owner interface that the class supports publicly.
std::optional<indexedMethodStore::vTableIndex> thisTableIndex(const eMemberDeclaration* member,
                                                              bool unqualified, schemaParameter& parameter) {
  if (!unqualified || !is<eMemberDeclaration::predicate>(member)) return std::nullopt;
  ePredicateInfo* predicate = eTools::_getPredicateInfo(member);
  eInterfaceDefinition* owner = predicate->_tryGetPredicateOwnerInterface();
  auto* own = dynamic_cast<eClassImplementationScope*>(parameter.implementation());
  if (!owner || !own || !own->objectClassDataOpt()) return std::nullopt;
  objectClassData* data = own->objectClassDataOpt();
  if (!data->is_PubliclySupportedInterface(owner) || !data->constructionInterfaceIndexedMethod())
    return std::nullopt;
  return data->constructionInterfaceIndexedMethod()->_tryGetIndexByMethod(predicate);
}

} // namespace

void check_CallingConventionForObjectPredicateValue(const eMemberDeclaration* member) {
  if (eTools::_getCallingConvention_eMemberDeclaration(member) == eCallingConvention::cc_ravave) return;
  throw std::runtime_error(
      "namedTermCodeSchemas::check_CallingConventionForObjectPredicateValue: Not Ravave calling convention "
      "for object predicate value '" +
      narrowMemberText(eTools::_member2Message(member)) + "'");
}

namespace {

// The value {code, object} on the heap, its address on the stack top. The code address is kept in
// a temporary first: the allocation is a run-time call.
void code_ObjectPredicateValueBlock(const std::function<void()>& codeAddress,
                                    const std::function<void()>& codeObject) {
  const eLocation* code = variables()._createAddressTempVariable();
  codeAddress();
  virType::code_AssignVar_withoutCursor(valueAddressBasis(), code);
  const eLocation* value = termCodeSchemas::_code_AllocateMemory(
      nullptr, 2 * addressSize, termCodeSchemas::termContextKind, cgen::VI_MkCVal_DWord(0));
  virType::code_Variable(valueAddressBasis(), code);
  virType::code_Variable(valueAddressBasis(), value);
  cgen::VI_Code_IndexAssign(valueAddressBasis(), 0);
  codeObject();
  virType::code_Variable(valueAddressBasis(), value);
  cgen::VI_Code_IndexAssign(valueAddressBasis(), callCodeSchemas::predicateValueObjectFieldOffset);
  variables().releaseTempVariable(code);
  virType::code_Variable(valueAddressBasis(), value);
  variables().releaseTempVariable(value);
}

// Replaces the object on the stack top by the code address in its table at the slot.
void code_TableEntry(std::int32_t tableOffset, std::uint64_t slot) {
  cgen::VI_Code_IndexContent(valueAddressBasis(), tableOffset);
  std::uint64_t offset = slot * addressSize;
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    throw generationOverflow("virtual-table slot offset");
  cgen::VI_Code_IndexContent(valueAddressBasis(), static_cast<std::int32_t>(offset));
}

} // namespace

void code_ObjectPredicateValue_This(const eTerm* term, const eMemberDeclaration* member, bool unqualified,
                                    schemaParameter& parameter) {
  check_CallingConventionForObjectPredicateValue(member);
  std::optional<indexedMethodStore::vTableIndex> slot = thisTableIndex(member, unqualified, parameter);
  code_ObjectPredicateValueBlock(
      [&] {
        if (!slot)
          return code_DirectPredicateAddress(eTools::_getPredicateInfo(member)->gen_GetReferedEntity());
        code_ThisObject(term, parameter);
        code_TableEntry(0, *slot);
      },
      [&] { code_ThisObject(term, parameter); });
}

void code_ObjectPredicateValue_OnObject(const eTermInfo* info, const eMemberDeclaration* member,
                                        const eTerm* object, schemaParameter& parameter) {
  check_CallingConventionForObjectPredicateValue(member);
  std::optional<genTools::virtCall_Attributes> entry =
      genTools::_tryGetVirtCallAttributes_OnObject(member, info, object, parameter.implementation());
  code_ObjectPredicateValueBlock(
      [&] {
        if (!entry)
          return code_DirectPredicateAddress(eTools::_getPredicateInfo(member)->gen_GetReferedEntity());
        basicCodeSchemas::_code_Term(entry->object, parameter);
        code_TableEntry(entry->tableOffset, entry->slot);
      },
      [&] { basicCodeSchemas::_code_Term(object, parameter); });
}

eFunctorInfo* _getClosureFunctor(const eAnonymousPredicateTermInfo* info) {
  const eMemberDeclaration* declaration = info->predicateDeclaration();
  eList<eTypeExpression> arguments =
      eTools::_getArguments_arrowType(eTools::_getMemberNormalizedType(declaration));
  if (arguments.size() == 0)
    throw std::runtime_error("error r333: The term '[]' cannot be matched with the term '[ClosureType|_]'");
  return eTypeTools::_getTypeBaseDomainInfo(arguments[0])->_getStructureFunctorInfo();
}

void code_CapturedArgument(const eLocation* closure, std::uint32_t recordOffset, const eTerm* term,
                           basicTypes::argumentNumber number, const eFunctorInfo* functor,
                           schemaParameter& parameter) {
  std::int32_t argumentOffset = functor->_gen_GetArgumentOffset(number);
  if (argumentOffset < 0) throw generationOverflow("closure argument offset");
  auto offset = static_cast<std::int32_t>(
      checkedAdd(recordOffset, static_cast<std::uint32_t>(argumentOffset), "closure argument offset"));
  if (offset < 0) throw generationOverflow("closure argument offset");
  if (is<eTerm::location>(term) && is<eLocation::ellipsis>(as<eTerm::location>(term).where)) {
    const eLocation* copy = termCodeSchemas::_code_CopyEllipsisBlock(as<eTerm::location>(term).where);
    virType::code_Variable(valueAddressBasis(), copy);
    virType::code_Variable(valueAddressBasis(), closure);
    cgen::VI_Code_IndexAssign(valueAddressBasis(), offset);
    variables().releaseTempVariable(copy);
    return;
  }
  basicCodeSchemas::_code_Term(term, parameter);
  virType::code_Variable(valueAddressBasis(), closure);
  cgen::VI_Code_IndexAssign(genTools::_getBasisType_eTerm(term), offset);
}

void code_closure(const eAnonymousPredicateTermInfo* info, schemaParameter& parameter) {
  const eFunctorInfo* functor = _getClosureFunctor(info);
  std::uint32_t size = checkedAdd(closureHeaderSize, functor->sizeInBytes(), "closure size");
  const eLocation* closure = termCodeSchemas::_code_AllocateMemory(
      nullptr, size, termCodeSchemas::termContextKind, cgen::VI_MkCVal_DWord(0));
  code_DirectPredicateAddress(
      eTools::_getPredicateInfo(info->predicateDeclaration())->gen_GetReferedEntity());
  virType::code_Variable(valueAddressBasis(), closure);
  cgen::VI_Code_IndexAssign(valueAddressBasis(), 0);
  virType::code_Variable(valueAddressBasis(), closure);
  cgen::VI_Code_EffAddr(static_cast<std::int32_t>(closureHeaderSize));
  virType::code_Variable(valueAddressBasis(), closure);
  cgen::VI_Code_IndexAssign(valueAddressBasis(), callCodeSchemas::predicateValueObjectFieldOffset);
  {
    // The stores of the captured values carry no source positions.
    schemaParameter::cursorGuard noCursors(parameter, false);
    basicTypes::argumentNumber number = 1;
    for (const eTerm* captured : info->capturedTerms()) {
      code_CapturedArgument(closure, closureHeaderSize, captured, number, functor, parameter);
      if (number == std::numeric_limits<basicTypes::argumentNumber>::max())
        throw generationOverflow("closure argument number");
      ++number;
    }
  }
  virType::code_Variable(valueAddressBasis(), closure);
  variables().releaseTempVariable(closure);
}

void code_anonymousPredicate(const eTerm* term, schemaParameter& parameter) {
  const eAnonymousPredicateTermInfo* info = as<eTerm::anonymouspredicateterm>(term).info;
  if (info->capturedTerms().size() == 0)
    return code_RavaveClassPredicateValue(
        eTools::_getPredicateInfo(info->predicateDeclaration())->gen_GetReferedEntity());
  code_closure(info, parameter);
}

} // namespace cvx::compiler::Generation::namedTermCodeSchemas
