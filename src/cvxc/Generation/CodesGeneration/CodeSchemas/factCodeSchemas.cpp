// What the fact schemas share: the dispatch of a fact operation, the fact address, the fact's
// allocation context, its functor and database type library as routine parameters, and the term
// without functor; isErroneous.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/factCodeSchemas.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsInline.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::factCodeSchemas {

namespace {

using namespace eTree;
using rtf = runTimeFunctionKind;
constexpr std::u16string_view className = u"Generation/CodesGeneration/CodeSchemas/factCodeSchemas";

const genTools::basisType* address() {
  return genTools::_getBasisType_Address();
}

// Puts the address of the entity on the stack top as a constant; the caller codes the push.
void load(cgen::TReferedEntity* entity) {
  cgen::VI_Code_Constant(cgen::VI_MkCVal_ReferedEntityWithBasisType(entity, address()));
}

// The term without functor's block, in the fact's allocation context, by the functor's allocation
// descriptor without the functor word.
const eLocation* _code_AllocateFactTermWithoutFunctor(eFactInfo* fact) {
  // Each argument takes one 4-byte slot and no functor word is counted, so a fact with three
  // arguments gets a 12-byte block.
  auto size = static_cast<std::uint32_t>(4 * fact->actualArity());
  // This number and the functor's entity form the allocation context; code_PushFactContext must
  // use the same 1 and 2 for the same facts.
  std::uint32_t kind = fact->factKind() == eMemberKind::classmember ? 1 : 2;
  const cgen::virType::virCVal* context =
      cgen::VI_MkCVal_ReferedEntity(fact->factFunctor()->gen_GetReferedEntity());
  std::uint16_t descriptor = fact->factFunctor()->_gen_GetAllocationDescriptor(false);
  // The values 0 and 0xFFFF select a kind of allocation and are not passed on: 0 takes the atomic
  // memory and 0xFFFF the general memory. Any other value is handed to the allocation call as the
  // descriptor.
  if (descriptor == 0) return termCodeSchemas::_code_AllocateAtomicMemory(nullptr, size, kind, context);
  if (descriptor == 0xFFFF) return termCodeSchemas::_code_AllocateMemory(nullptr, size, kind, context);
  return termCodeSchemas::_code_AllocateMemoryWCTS(descriptor, nullptr, size, kind, context);
}

} // namespace

void code_PushDbTypeLibrary(const eFactInfo* fact) {
  load(_getDbDomainInfo(fact)->_gen_GetTypeLibraryReferedEntity());
  cgen::VI_Code_PusParm(address());
}

// The functor is pushed as its number, in the functor basis type, and not as an address like the
// type library.
void code_PushFactFunctor(const eFactInfo* fact) {
  cgen::VI_Code_Constant(
      cgen::VI_MkCVal_DWord(static_cast<std::uint32_t>(fact->factFunctor()->functorValue())));
  cgen::VI_Code_PusParm(genTools::_getBasisType_Functor());
}

// Gives null whenever the term does not name its fact directly, so callers can use the result to
// choose between code for one known fact and code for a full term.
eFactInfo* _tryGetKnownDbFact_eTerm(const eTerm* fact) {
  if (is<eTerm::location>(fact)) return nullptr;
  // For an application the applied name is examined, so p(1, 2) and a bare p lead to the same
  // fact.
  const eTerm* named = is<eTerm::termapplication>(fact) ? as<eTerm::termapplication>(fact).applied : fact;
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTerm(named);
  // Calls name the fact itself, assertions and retractions its functor.
  if (!member || !(is<eMemberDeclaration::functor>(member) || is<eMemberDeclaration::fact>(member)))
    return nullptr;
  return eTools::_tryGetFactInfoFromFactOrFunctor(member);
}

// Starts at the domain of the fact's functor and moves to its base domain, so the type library and
// the offsets are taken from the base domain's info.
eDomainInfo* _getDbDomainInfo(const eFactInfo* fact) {
  return eTools::_getDomainInfo(fact->factFunctor()->_getDomain())->_getInfoOfBaseDomain();
}

// Leaves the address of the fact's data on the stack top. For a class database it is a constant
// known to the linker; for an object's database it is computed from This at run time. The position
// may be null, and only the constant load makes use of it.
void code_FactAddress_cursor(const basicTypes::cursor* position, eFactInfo* fact,
                             schemaParameter& parameter) {
  eDomainInfo* database = _getDbDomainInfo(fact);
  if (database->isClassFactDB()) {
    const cgen::virType::virCVal* storage =
        cgen::VI_MkCVal_ReferedEntityWithBasisType(fact->factDataReferedEntity(), address());
    if (position) return cgen::VI_Code_Constant_cursor(storage, virType::viCursorOf(*position));
    return cgen::VI_Code_Constant(storage);
  }
  variableInfo* self = parameter.clauseInfo()->thisVariableInfoOpt();
  // An object's fact can be reached only through This, so a clause without it cannot be coded and
  // ends in an internal error.
  if (!self)
    messageMgr::internalError(fact->_getCursor(), u"code_FactAddress_internal", u": This expected for '",
                              std::u16string(fact->originalName()), u"'");
  virType::code_Variable_ByInfo(address(), *self, nullptr);
  // Two offsets are added: that of the database within the object and that of the fact within the
  // database. With 16 and 8 the fact lies at This + 24.
  cgen::VI_Code_EffAddr(database->offsetOfFactDatabase() + fact->factDataOffset());
}

bool is_DetermOrErroneousFactOfArity1_ByValue(const eFactInfo* fact) {
  eList<eTypeExpression> types = fact->factFunctor()->_getArgumentTypes();
  // Callers must have checked the arity already: any count of arguments other than one is an
  // internal error, not a false result.
  if (types.size() != 1)
    messageMgr::internalErrorf(fact->_getCursor(), u"%s: [ArgumentType] expected for '%s'",
                               u"getTypeOfFactSingleArgument", std::u16string(fact->originalName()));
  const eTypeExpression* type = types[0];
  // For a determ fact it is enough that the type is represented by value. For other
  // representations the last return also rules out types with a scope and pointer types.
  if (fact->factRepresentationKind() == basicTypes::factRepresentationKind::representfactas_determ)
    return eTypeTools::is_TypeRepresentedByValue(type);
  return !eTypeTools::_tryGetScope_eTypeExpression(type) && !eTypeTools::is_PointerType(type) &&
         eTypeTools::is_TypeRepresentedByValue(type);
}

// Pushes the functor's entity first and the kind second, so a routine that takes the context finds
// the kind on top. The values are those used to allocate the fact's term.
void code_PushFactContext(eFactInfo* fact) {
  cgen::VI_Code_Constant(cgen::VI_MkCVal_ReferedEntity(fact->factFunctor()->gen_GetReferedEntity()));
  cgen::VI_Code_PusParm(genTools::_getBasisType_DWord());
  cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(fact->factKind() == eMemberKind::classmember ? 1 : 2));
  cgen::VI_Code_PusParm(genTools::_getBasisType_DWord());
}

// The functor is pushed before the type library, and the error routine relies on that order. The
// call carries the given position, and no stack clean-up is coded after it.
void code_Error_withFactFunctorAndDbTypeLibrary(const basicTypes::cursor& position, eFactInfo* fact,
                                                runTimeFunctionKind routine) {
  code_PushFactFunctor(fact);
  code_PushDbTypeLibrary(fact);
  cgen::VI_Code_CallRunTimeExtended_cursor(runTimeData()._getRunTimeFunctionRE(routine),
                                           cgen::virType::saveRegistersMode::srm_none,
                                           virType::viCursorOf(position));
}

void code_FactTermWithoutFunctor(eFactInfo* fact, const eTerm* factTerm, schemaParameter& parameter) {
  // Only an application has arguments to store; a bare name without arguments ends here as an
  // internal error.
  if (!is<eTerm::termapplication>(factTerm))
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(factTerm), u"%s: Illegal fact to assert '%s'",
                               u"code_FillFactTerm", eTools::_term2Message(factTerm));
  // The block is allocated before the arguments are coded, and its address waits in a temporary
  // because coding each argument uses the stack top.
  const eLocation* block = _code_AllocateFactTermWithoutFunctor(fact);
  std::int32_t offset = 0;
  for (const eTerm* argument : as<eTerm::termapplication>(factTerm).arguments) {
    basicCodeSchemas::_code_Term(argument, parameter);
    // The argument's value is already there when the block's address is loaded on top of it; the
    // indexed assignment then stores that value at the offset. Swapping the two steps would
    // exchange value and address.
    virType::code_Variable(address(), block);
    cgen::VI_Code_IndexAssign(genTools::_getBasisType_eTerm(argument), offset);
    // The step of 4 matches the size computed for the block: three arguments go to offsets 0, 4
    // and 8, which fills its 12 bytes.
    offset += 4;
  }
  // The block's address is the result and is loaded before its temporary is released.
  virType::code_Variable(address(), block);
  variables().releaseTempVariable(block);
}

// Works from the term's type and not from a fact name, so it also serves a fact held in a
// variable. The type must lead to a domain declaration; anything else is an internal error.
eDomainInfo* _getDbDomainInfo_eTerm(const basicTypes::cursor& position, const eTerm* factTerm) {
  const eTypeExpression* type = eTools::_getType(factTerm);
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTypeExpression(type);
  if (!member || !is<eMemberDeclaration::domain>(member))
    messageMgr::internalErrorf(position, u"%s: Unexpected fact term '%s'", u"getDbDomainInfo_eTerm",
                               eTools::_term2Message(factTerm));
  return eTools::_getDomainInfo(member)->_getInfoOfBaseDomain();
}

void code_OptionalObjectParameter(const basicTypes::cursor& position, eDomainInfo* database,
                                  schemaParameter& parameter) {
  // Facts of a class need no object, so nothing is pushed for them, and the routine called must be
  // one that takes no This parameter.
  if (database->isClassFactDB()) return;
  variableInfo* self = parameter.clauseInfo()->thisVariableInfoOpt();
  if (!self) messageMgr::internalError(position, u"code_OptionalObjectParameter", u": This expected");
  virType::code_Variable_ByInfo(address(), *self, nullptr);
  cgen::VI_Code_PusParm(address());
}

void code_CallRunTimeRoutine_FullTerm(const basicTypes::cursor& position, eDomainInfo* database,
                                      runTimeFunctionKind routine, const eTerm* factTerm,
                                      schemaParameter& parameter) {
  // The pushes follow a fixed order: This if the database belongs to an object, then the term's
  // address, then the type library. A routine passed in has to expect its parameters in that
  // order.
  code_OptionalObjectParameter(position, database, parameter);
  basicCodeSchemas::_code_Term(factTerm, parameter);
  cgen::VI_Code_PusParm(address());
  load(database->_gen_GetTypeLibraryReferedEntity());
  cgen::VI_Code_PusParm(address());
  cgen::VI_Code_CallRunTime_cursor(runTimeData()._getRunTimeFunctionRE(routine),
                                   virType::viCursorOf(position));
}

void code_IsErroneousCheck(const basicTypes::cursor& position, const eTerm* factTerm,
                           schemaParameter& parameter) {
  // The check reads the storage of one particular fact, so the term must name it; a fact held in a
  // variable ends in the internal error below.
  eFactInfo* fact = _tryGetKnownDbFact_eTerm(factTerm);
  if (!fact)
    messageMgr::internalErrorf(position, u"%s: isErroneous/1 is applied to not semi-single fact '%s'",
                               u"factCodeSchemas::code_IsErroneousCheck", eTools::_term2Message(factTerm));
  basicTypes::cursor termPosition = eTools::_getCursor_eTerm(factTerm);
  code_FactAddress_cursor(&termPosition, fact, parameter);
  // The first word of the fact's data is compared with the erroneous value, so an equal word means
  // that the check succeeds.
  cgen::VI_Code_IndexContent(address(), 0);
  const eBaseInfo* info = eTools::_tryGetTermInfo(factTerm);
  // With a known fail label one test is enough: it jumps there when the word differs from the
  // erroneous value, and success falls through to the following code.
  if (cgen::LocalLabel* failLabel = info ? csTools::_getFailCallKind(info, parameter) : nullptr)
    return cgen::VI_Code_TestThen(cgen::VI_MkCVal_ErroneousValue(), failLabel,
                                  cgen::virType::virCompKind::necomp);
  cgen::LocalLabel* erroneous = cgen::GEN_CreateLocalLabel();
  // Without a label the test is turned round: an equal word jumps over the fail call, so that call
  // is reached only when the fact has a value.
  cgen::VI_Code_TestThen(cgen::VI_MkCVal_ErroneousValue(), erroneous, cgen::virType::virCompKind::eqcomp);
  virType::code_Fail_cursor(position);
  cgen::VI_Code_LabelDef(erroneous);
}

// Which parameters matter depends on the kind. Assertions and the erroneous check ignore location
// and test, and a fact call ignores info. For the erroneous check info must not be null, since its
// cursor gives the position.
void code_FactOperation(eFactOperationKind kind, eTermInfo* info, const eTerm* fact,
                        const eFactLocation* location, const eTerm* test, schemaParameter& parameter) {
  switch (kind) {
  case eFactOperationKind::assertiona:
  // Both assertions share one schema, and the kind is passed along so that it can tell them apart.
  case eFactOperationKind::assertionz:
    return code_Assert(info, kind, fact, parameter);
  case eFactOperationKind::factcall:
    return code_FactCall(fact, location, test, parameter);
  case eFactOperationKind::checkerroneous:
    return code_IsErroneousCheck(info->_getCursor(), fact, parameter);
  case eFactOperationKind::retraction:
    return code_Retract(info, fact, location, test, parameter);
  case eFactOperationKind::retractionall:
    return code_RetractAll(info, fact, location, test, parameter);
  }
}

} // namespace cvx::compiler::Generation::factCodeSchemas
