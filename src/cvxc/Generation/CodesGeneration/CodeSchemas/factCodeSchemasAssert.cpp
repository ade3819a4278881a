// asserta and assertz. A fact the compiler knows is stored inline by its representation: a data
// fact's arguments into its words or places, a determ or semi-single fact's word (after the
// presence test of a determ fact under fact checks, error 311), a nondeterm fact linked into its
// chain by the run time. A fact term held in a variable goes whole to the run time's full-term
// assert.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsDebug.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/factCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/variablesManagement.h"
#include "cvxc/Generation/CodesGeneration/virType.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::Generation::factCodeSchemas {

namespace {

using namespace eTree;
using rtf = runTimeFunctionKind;
using R = basicTypes::factRepresentationKind;

const genTools::basisType* address() {
  return genTools::_getBasisType_Address();
}

// The argument list of a fact term; anything but a term application stops with an internal error.
// The caller returns for arity 0 before it gets here, so a bare functor need not be handled.
eList<eTerm> argumentsOf(const eTerm* factTerm) {
  if (!is<eTerm::termapplication>(factTerm))
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(factTerm), u"%s: Illegal fact to assert '%s'",
                               u"code_FillFactTerm", eTools::_term2Message(factTerm));
  return as<eTerm::termapplication>(factTerm).arguments;
}

// Stricter than argumentsOf: the term must be an application with exactly one argument, so the
// callers can use the result without a size check.
const eTerm* singleArgumentOf(const eTerm* factTerm) {
  if (!is<eTerm::termapplication>(factTerm) || as<eTerm::termapplication>(factTerm).arguments.size() != 1)
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(factTerm),
                               u"%s: Invalid or unsupported known fact term: '%s'",
                               u"getSingleArgumentOfKnownFact", eTools::_term2Message(factTerm));
  return as<eTerm::termapplication>(factTerm).arguments[0];
}

// Stores the arguments over whatever the fact held, without a presence test, since a data fact
// always holds. There are three layouts: a place for each argument, one word at the fact address,
// or consecutive words from that address.
void code_AssertKnownFact_AsData(eFactInfo* fact, const eTerm* factTerm, schemaParameter& parameter) {
  // No arguments means no storage to write. Leaving here also keeps terms that are not
  // applications away from argumentsOf.
  if (fact->actualArity() == 0) return;
  eList<eTerm> arguments = argumentsOf(factTerm);
  if (fact->isPlacesUsedForArguments()) {
    basicTypes::argumentNumber number = 0;
    for (const eTerm* argument : arguments) {
      basicCodeSchemas::_code_Term(argument, parameter);
      // Argument numbers start at 1, hence the pre-increment: the first argument asks for place 1,
      // the second for place 2. The value coded just before is taken from the value stack.
      virType::code_AssignVar_ByPlaceKeeper(
          eTools::_getCursor_eTerm(argument), genTools::_getBasisType_eTerm(argument),
          const_cast<placeKeeper&>(*fact->_gen_GetFactArgumentPlaceKeeper(++number)));
    }
    return;
  }
  basicTypes::cursor position = eTools::_getCursor_eTerm(factTerm);
  // One argument needs a single store, so the address is coded directly on top of the value and no
  // temporary is taken.
  if (arguments.size() == 1) {
    basicCodeSchemas::_code_Term(arguments[0], parameter);
    code_FactAddress_cursor(&position, fact, parameter);
    return cgen::VI_Code_IndexAssign(genTools::_getBasisType_eTerm(arguments[0]), 0);
  }
  // With several arguments the fact address is computed once and kept in a temporary. It is
  // reloaded after each argument is coded, because the store expects the value first and the
  // address on top of it.
  const eLocation* storage = variables()._createAddressTempVariable();
  code_FactAddress_cursor(&position, fact, parameter);
  virType::code_AssignVar_withoutCursor(address(), storage);
  std::int32_t offset = 0;
  for (const eTerm* argument : arguments) {
    basicCodeSchemas::_code_Term(argument, parameter);
    virType::code_Variable(address(), storage);
    cgen::VI_Code_IndexAssign(genTools::_getBasisType_eTerm(argument), offset);
    // One four-byte word per argument: three arguments go to offsets 0, 4 and 8.
    offset += 4;
  }
  // Released only after the last store, as each round of the loop reads the address from it.
  variables().releaseTempVariable(storage);
}

// A generic argument is stored by the run time, which knows from the type library whether the
// word holds the value or a block with it: (functor descriptor, type library, value, fact address).
void code_AssertDetermOrErroneousKnownFact_Arity1_byTypeLibrary(const basicTypes::cursor& position,
                                                                eFactInfo* fact, const eTerm* argument,
                                                                const eTerm* typeLibrary,
                                                                schemaParameter& parameter) {
  // The parameters are pushed last to first: the fact address, the value, the type library and
  // finally the functor descriptor.
  code_FactAddress_cursor(&position, fact, parameter);
  cgen::VI_Code_PusParm(address());
  basicCodeSchemas::_code_Term(argument, parameter);
  cgen::VI_Code_PusParm(address());
  basicCodeSchemas::_code_Term(typeLibrary, parameter);
  cgen::VI_Code_PusParm(address());
  cgen::VI_Code_Constant(cgen::VI_MkCVal_ReferedEntity(fact->factFunctor()->gen_GetReferedEntity()));
  cgen::VI_Code_PusParm(address());
  cgen::VI_Code_CallRunTime_cursor(runTimeData()._getRunTimeFunctionRE(rtf::rtf_setgenericfactarity1value),
                                   virType::viCursorOf(position));
}

// The word of a determ or semi-single fact: the functor value, the argument (or its box), or a
// term without functor.
void code_AssertDetermOrErroneousKnownFact(const basicTypes::cursor& position, eFactInfo* fact,
                                           const eTerm* factTerm, schemaParameter& parameter) {
  std::int32_t arity = fact->actualArity();
  if (arity == 0) {
    cgen::VI_Code_Constant(
        cgen::VI_MkCVal_DWord(static_cast<std::uint32_t>(fact->factFunctor()->functorValue())));
  } else if (arity == 1) {
    const eTerm* argument = singleArgumentOf(factTerm);
    // Tested before the generic and boxed cases, so that the mark for no value becomes the fact's
    // word itself and is never wrapped in a box. It is stored with its own basis type, hence the
    // separate store and return.
    if (is<eTerm::erroneousvalue>(argument)) {
      basicCodeSchemas::code_ErroneousValue(position, parameter);
      code_FactAddress_cursor(&position, fact, parameter);
      return cgen::VI_Code_IndexAssign(genTools::_getBasisType_ErroneousValue(), 0);
    }
    // Asks for the type library of argument 1; null means the argument is not generic and its
    // storage form is known here. For a generic argument the run time does the store, so the
    // common store below must be skipped.
    if (const eTerm* typeLibrary = fact->_gen_TryGetArgumentTypeLibrary(1))
      return code_AssertDetermOrErroneousKnownFact_Arity1_byTypeLibrary(position, fact, argument, typeLibrary,
                                                                        parameter);
    // Despite the name, true means boxed: a block with the one argument is built and its address
    // becomes the word. Otherwise the argument is the word.
    if (is_DetermOrErroneousFactOfArity1_ByValue(fact))
      code_FactTermWithoutFunctor(fact, factTerm, parameter);
    else
      basicCodeSchemas::_code_Term(argument, parameter);
  } else {
    code_FactTermWithoutFunctor(fact, factTerm, parameter);
  }
  // Each branch that gets here has left exactly one word on the value stack; the address goes on
  // top and the word is stored at offset 0.
  code_FactAddress_cursor(&position, fact, parameter);
  cgen::VI_Code_IndexAssign(address(), 0);
}

// Under fact checks a present determ fact is run-time error 311.
void code_AssertKnownFact_AsDeterm(eTermInfo* info, eFactInfo* fact, const eTerm* factTerm,
                                   schemaParameter& parameter) {
  basicTypes::cursor position = info->_getCursor();
  // The test is left out when fact checks are off or when the term is marked to skip it; the
  // assert then simply overwrites the word.
  if (compilerState::isCheckFacts() &&
      info->getOptimizationKind() != eTermInfo::optimizationKind::opk_skipfactpresencecheck) {
    basicTypes::cursor termPosition = eTools::_getCursor_eTerm(factTerm);
    code_FactAddress_cursor(&termPosition, fact, parameter);
    csTools::code_StartCursor(position);
    cgen::VI_Code_IndexContent(address(), 0);
    cgen::LocalLabel* absent = cgen::GEN_CreateLocalLabel();
    // A word of 0 jumps to the label and on to the store. Any other word falls through to the
    // error routine, which does not return, so a present fact is never overwritten here.
    virType::code_TestThen(cgen::VI_MkCVal_DWord(0), absent);
    code_Error_withFactFunctorAndDbTypeLibrary(position, fact, rtf::rtf_errordetermfactisalreadyasserted);
    cgen::VI_Code_LabelDef(absent);
  }
  // Must follow the test, which reads the very word that this store replaces.
  code_AssertDetermOrErroneousKnownFact(position, fact, factTerm, parameter);
}

// The item's value on the value stack; the result is the item's pointer bitmap (bit 0 the value,
// bit 1 the next item).
std::uint32_t _code_NonDetermKnownFactTerm(const basicTypes::cursor& position, eFactInfo* fact,
                                           const eTerm* factTerm, schemaParameter& parameter) {
  std::int32_t arity = fact->actualArity();
  if (arity == 0) {
    csTools::code_ConstantValue(
        cgen::VI_MkCVal_DWord(static_cast<std::uint32_t>(fact->factFunctor()->functorValue())), position,
        parameter);
    // Binary 10: the functor value is a plain number, so only the next item is a pointer.
    return 2;
  }
  if (arity > 1) {
    code_FactTermWithoutFunctor(fact, factTerm, parameter);
    // Binary 11: the value word is the address of the block just built, so both words are
    // pointers.
    return 3;
  }
  const eTerm* argument = singleArgumentOf(factTerm);
  basicCodeSchemas::_code_Term(argument, parameter);
  const eTypeExpression* type = fact->factFunctor()->_getArgumentTypes()[0];
  // A number too wide for the word is held through an address, so the value counts as a pointer
  // although its type is numeric.
  if (eTypeTools::isNumericType_withSizeGreaterThanDWORD(type)) return 3;
  if (eTypeTools::isFloat4Type(type)) return 2;
  return eTypeTools::isFunctorArgumentTreatedAsPointer(type, true) ? 3 : 2;
}

void code_AssertKnownFact_AsNonDeterm(const basicTypes::cursor& position, eFactInfo* fact,
                                      eFactOperationKind kind, const eTerm* factTerm,
                                      schemaParameter& parameter) {
  // Any kind other than assertiona takes the assertz routine.
  rtf routine = kind == eFactOperationKind::assertiona ? rtf::rtf_assertanondetermfactwcts
                                                       : rtf::rtf_assertznondetermfactwcts;
  code_PushFactContext(fact);
  code_FactAddress_cursor(nullptr, fact, parameter);
  cgen::VI_Code_PusParm(address());
  // Codes the value and returns the bitmap while generating, so it has to run before the bitmap
  // constant below. The pushes give the order context, chain address, value, bitmap.
  std::uint32_t bitmap = _code_NonDetermKnownFactTerm(position, fact, factTerm, parameter);
  cgen::VI_Code_PusParm(address());
  cgen::VI_Code_Constant(cgen::VI_MkCVal_DWord(bitmap));
  cgen::VI_Code_PusParm(genTools::_getBasisType_DWord());
  cgen::VI_Code_CallRunTime_cursor(runTimeData()._getRunTimeFunctionRE(routine),
                                   virType::viCursorOf(position));
}

// The whole term to the run time: (type library, term[, object]).
void code_AssertFullTerm(eTermInfo* info, eFactOperationKind kind, const eTerm* factTerm,
                         schemaParameter& parameter) {
  basicTypes::cursor position = info->_getCursor();
  // The fact is unknown, so the database comes from the term's type. Its class or object form and
  // the kind of assert select one of four routines: assertz on an object database gives
  // rtf_assertzfulltermobjectwcts.
  eDomainInfo* database = _getDbDomainInfo_eTerm(position, factTerm);
  bool isClass = database->isClassFactDB();
  rtf routine = kind == eFactOperationKind::assertiona
                    ? (isClass ? rtf::rtf_assertafulltermclasswcts : rtf::rtf_assertafulltermobjectwcts)
                    : (isClass ? rtf::rtf_assertzfulltermclasswcts : rtf::rtf_assertzfulltermobjectwcts);
  code_CallRunTimeRoutine_FullTerm(position, database, routine, factTerm, parameter);
}

} // namespace

// Chooses the schema by the fact's representation. The kind is passed on only for a nondeterm fact
// and a full term; the other representations hold a single fact, so asserta and assertz come to
// the same there.
void code_Assert(eTermInfo* info, eFactOperationKind kind, const eTerm* factTerm,
                 schemaParameter& parameter) {
  eFactInfo* fact = _tryGetKnownDbFact_eTerm(factTerm);
  // Null means the term does not name its fact, for example a variable holding it, so no inline
  // store can be chosen.
  if (!fact) return code_AssertFullTerm(info, kind, factTerm, parameter);
  switch (fact->factRepresentationKind()) {
  case R::representfactas_data:
    return code_AssertKnownFact_AsData(fact, factTerm, parameter);
  case R::representfactas_erroneous:
    // A semi-single fact goes straight to the store, replacing any earlier value; only the determ
    // case below adds a presence test.
    return code_AssertDetermOrErroneousKnownFact(info->_getCursor(), fact, factTerm, parameter);
  case R::representfactas_determ:
    return code_AssertKnownFact_AsDeterm(info, fact, factTerm, parameter);
  case R::representfactas_nondeterm:
    return code_AssertKnownFact_AsNonDeterm(info->_getCursor(), fact, kind, factTerm, parameter);
  }
}

} // namespace cvx::compiler::Generation::factCodeSchemas
