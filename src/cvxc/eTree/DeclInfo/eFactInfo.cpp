// Fact information: representation by mode, data layout and argument places.
#include "cvxc/eTree/DeclInfo/eFactInfo.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/objectFileSymbols.h"
#include "cvxcgen/backend/generation.h"

namespace cvx::compiler::eTree {

namespace {
// Maps a fact's mode to its storage form: a procedure fact is plain data, determ and nondeterm
// facts get their own forms. The result later decides the size given by _calculate_Fact and
// whether argument places can exist at all.
basicTypes::factRepresentationKind representationOf(const cursor& position, basicTypes::predicateMode mode) {
  using M = basicTypes::predicateMode;
  using R = basicTypes::factRepresentationKind;
  switch (mode) {
  case M::pm_procedure:
    return R::representfactas_data;
  case M::pm_determ:
    return R::representfactas_determ;
  case M::pm_nondeterm:
    return R::representfactas_nondeterm;
  default:
    break;
  }
  // Any other mode ends here. No return follows this call, so the function relies on it not coming
  // back.
  messageMgr::internalErrorf(position, u"%s: Illegal fact mode: %s", u"mode_2_representationKind",
                             basicTypes::_predicateMode2String(mode));
}
} // namespace

// Builds a fact declared with a mode. The representation is derived once here, so an illegal mode
// is reported while the object is being constructed.
eFactInfo::eFactInfo(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                     const eTypeExpression* type, basicTypes::predicateMode mode, eMemberKind kind)
    : ePredicateInfo(position, arity, name, scope, type, {}),
      representation_(representationOf(position, mode)), mode_(mode), isFactVariable_(false), kind_(kind) {}

// The tag argument selects this overload for fact variables. Mode and representation are fixed to
// procedure and data, so a fact variable passes every later test for those two, including
// isSingleUserObjectFact.
eFactInfo::eFactInfo(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                     const eTypeExpression* type, const eTerm* initValue, eMemberKind kind, variableTag)
    : ePredicateInfo(position, arity, name, scope, type, {}),
      representation_(basicTypes::factRepresentationKind::representfactas_data),
      mode_(basicTypes::predicateMode::pm_procedure), isFactVariable_(true), kind_(kind) {
  initValue_.set(*this, initValue, "initValue");
}

eFactInfo* eFactInfo::_new(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                           const eTypeExpression* type, basicTypes::predicateMode mode, eMemberKind kind) {
  return currentRegion().make<eFactInfo>(position, arity, name, scope, type, mode, kind);
}

eFactInfo* eFactInfo::_new_FactVariable(const cursor& position, std::int32_t arity, eText name, eScope* scope,
                                        const eTypeExpression* type, const eTerm* initValue,
                                        eMemberKind kind) {
  return currentRegion().make<eFactInfo>(position, arity, name, scope, type, initValue, kind, variableTag{});
}

// The functor supplies the arity, the argument types and the offsets, so it must be set before
// _calculate_Fact or actualArity is called.
void eFactInfo::factFunctor(eFunctorInfo* functor) {
  functor_.set(*this, functor, "factFunctor");
}

// The unnamed data symbol is created on first request and then shared by the argument places.
// finish_compile1Source forgets it, so a later request creates a new one.
referedEntity* eFactInfo::factDataReferedEntity() {
  return dataEntity_.get([] { return cgen::GEN_CreateUmNamedReferedEntity(); });
}

// Arguments have fixed places only when the fact is stored as data and its functor belongs to a
// class fact database domain. Object facts therefore give false, as does a functor without a
// domain.
bool eFactInfo::isPlacesUsedForArguments() const {
  if (representation_ != basicTypes::factRepresentationKind::representfactas_data) return false;
  const eMemberDeclaration* domain = factFunctor()->_tryGetDomain();
  return domain && is<eMemberDeclaration::domain>(domain) &&
         static_cast<const eDomainInfo*>(domain->info)->isClassFactDB();
}

// Records the fact's offset, prepares the argument tables and returns the bytes the fact takes: 4
// per argument for data, 8 for nondeterm, 4 for determ. A data fact with three arguments gives 12,
// and one with none gives 0.
std::uint32_t eFactInfo::_calculate_Fact(std::int32_t offset) {
  dataOffset_ = offset;
  using R = basicTypes::factRepresentationKind;
  eFunctorInfo* functor = factFunctor();
  std::uint32_t size = 4;
  if (representation_ == R::representfactas_data) size = 4 * static_cast<std::uint32_t>(functor->getArity());
  if (representation_ == R::representfactas_nondeterm) size = 8;
  if (isPlacesUsedForArguments()) makeArgumentPlaces();
  const eList<eTypeExpression> types = functor->_getArgumentTypes();
  if (compilerState::isCheckFacts() && isSingleUserObjectFact()) storePointerChecks(types);
  if (!isInternal()) storeArgumentTypeLibraries(types);
  return size;
}

// Rebuilds the places from scratch and notes the object file they belong to, which
// _gen_GetFactArgumentPlaceKeeper compares before using them.
void eFactInfo::makeArgumentPlaces() {
  places_.clear();
  placesFile_ = currentObjectFileNumber();
  referedEntity* data = factDataReferedEntity();
  eFunctorInfo* functor = factFunctor();
  // A fact variable, or a fact without arguments, gets exactly one place, at the start of the data
  // symbol.
  if (isFactVariable_ || functor->getArity() == 0) {
    places_.add(*this,
                holderRegion().make<placeKeeper>(placeKeeper::_new_place(cgen::placeKeeper::memory{data, 0})),
                "factargumentplaces_fv");
    return;
  }
  // Functor offsets are shifted down by 4: an argument at functor offset 4 lies at 0 in the data
  // symbol, one at 8 lies at 4. Places are added in argument order because lookup is by position.
  for (const std::int32_t* o : functor->argumentOffsets())
    places_.add(
        *this,
        holderRegion().make<placeKeeper>(placeKeeper::_new_place(cgen::placeKeeper::memory{data, *o - 4})),
        "factargumentplaces_fv");
}

// Collects the 1-based numbers of the arguments that the functor holds as pointers, given its
// boxing. gen_IsFactArgumentNeedRunTimePointerCheck answers from this list.
void eFactInfo::storePointerChecks(eList<eTypeExpression> types) {
  pointerChecks_.clear();
  basicTypes::argumentNumber number = 1;
  for (const eTypeExpression* t : types) {
    if (eTypeTools::isFunctorArgumentTreatedAsPointer(t, factFunctor()->isBoxingRequired()))
      pointerChecks_.add(*this, number, "argument2pointercheck");
    ++number;
  }
}

void eFactInfo::storeArgumentTypeLibraries(eList<eTypeExpression> types) {
  typeLibraries_.clear();
  basicTypes::argumentNumber number = 0;
  for (const eTypeExpression* t : types) {
    // Counted before the early continue below, so arguments that are skipped still use up their
    // number.
    ++number;
    const eTypeExpression* inner = t;
    // Formal names and boxes can be nested in any order, so they are peeled off until another kind
    // of type remains. Only a bare type variable underneath needs a type library.
    while (is<eTypeExpression::formallynamedtype>(inner) || is<eTypeExpression::boxtype>(inner))
      inner = is<eTypeExpression::boxtype>(inner) ? as<eTypeExpression::boxtype>(inner).type
                                                  : as<eTypeExpression::formallynamedtype>(inner).type;
    if (!is<eTypeExpression::typevariable>(inner)) continue;
    const eTypeVariable* variable = as<eTypeExpression::typevariable>(inner).variable;
    const eTerm* library = nullptr;
    if (getOwnScope())
      if (eClassImplementation* implementation = getOwnScope()->_mustGetClassImplementation())
        library = implementation->_tryGetTypeLibraryTerm(variable);
    // A type variable must have a library term from the implementation of the fact's own scope. A
    // fact without a scope, or a scope without an implementation, ends here too.
    if (!library)
      messageMgr::internalErrorf(eTools::_getCursor_eTypeExpression(t),
                                 u"%s: No type library for fact '%s' argument '%s'",
                                 u"eFactInfo::maybeStoreArgumentTL", std::u16string(originalName()),
                                 eTools::_typeExpression2Message(t));
    typeLibraries_.add(*this, argumentTypeLibrary{number, library}, "argumenttypelibrary_nd");
  }
}

// Taken from the functor, not from the arity passed to the constructor.
std::int32_t eFactInfo::actualArity() const {
  return factFunctor()->getArity();
}

void eFactInfo::setPropertyImplementation_withClauseOpt(ePredicateInfo* property,
                                                        typeSubstitution* substitution, eClauseInfo* clause) {
  // Recorded before the retirement test, so the implementation stays registered even when an error
  // is reported below.
  properties_.add(*this, propertyImplementation{property, substitution, clause}, "propertyimplementation_nd");
  // Only a property that is both retired and local is an error.
  if (!property->isRetired() || !property->isLocal()) return;
  std::u16string text;
  if (property->getOwnScope()) text = property->getOwnScope()->_message() + u"::";
  text += property->originalName();
  messageMgr::errorAndContinue(property->_getCursor(), message::implementationforretiredentity(text));
  messageMgr::seeAlso(_getCursor());
}

bool eFactInfo::isPropertyImplementation(const ePredicateInfo* property) const {
  for (const propertyImplementation& p : properties_)
    if (p.property == property) return true;
  return false;
}

// Hands out the implementations in the order they were registered and stops as soon as the
// consumer returns false.
void eFactInfo::tryGetImplementedProperty_nd(
    eYield<ePredicateInfo*, typeSubstitution*, eClauseInfo*> yield) const {
  for (const propertyImplementation& p : properties_)
    if (!yield(p.property, p.substitution, p.clause)) return;
}

// Notes where initialization of the fact must be checked. Once all clauses are requested the flag
// wins, and later calls return at once. Otherwise each clause is kept only once.
void eFactInfo::registerFactInitializationCheck(bool allClauses, eClauseInfo* clause) {
  if (!compilerState::isCheckFacts() || !isSingleUserObjectFact() || checkInAllClauses_) return;
  if (allClauses) {
    checkInAllClauses_ = true;
    return;
  }
  for (const eClauseInfo* c : checkClauses_)
    if (c == clause) return;
  checkClauses_.add(*this, clause, "factcheckinfo");
}

// Repeats the conditions used at registration, then answers from the flag or the clause list, so
// it reflects only what has been registered so far.
bool eFactInfo::needFactInitializationCheckInClause(const eClauseInfo* clause) const {
  if (!compilerState::isCheckFacts() || !isSingleUserObjectFact()) return false;
  if (checkInAllClauses_) return true;
  for (const eClauseInfo* c : checkClauses_)
    if (c == clause) return true;
  return false;
}

bool eFactInfo::gen_IsFactArgumentNeedRunTimePointerCheck(basicTypes::argumentNumber argument) const {
  for (basicTypes::argumentNumber n : pointerChecks_)
    if (n == argument) return true;
  return false;
}

// A null result means that no library was stored for the argument, as when its type is not a type
// variable.
const eTerm* eFactInfo::_gen_TryGetArgumentTypeLibrary(basicTypes::argumentNumber argument) const {
  for (const argumentTypeLibrary& a : typeLibraries_)
    if (a.argument == argument) return a.term;
  return nullptr;
}

const placeKeeper* eFactInfo::_gen_GetFactArgumentPlaceKeeper(basicTypes::argumentNumber argument) const {
  // Places made for an object file that was dropped name its data symbol: this file gets its own.
  if (placesFile_ != currentObjectFileNumber() && places_.size() != 0)
    const_cast<eFactInfo*>(this)->makeArgumentPlaces();
  // Argument numbers start at 1 and places at 0, so argument 2 uses place 1. With arity 0 the
  // number is ignored and the single place is used.
  const std::size_t index = factFunctor()->getArity() == 0 ? 0 : static_cast<std::size_t>(argument - 1);
  std::size_t i = 0;
  for (const placeKeeper* p : places_)
    if (i++ == index) return p;
  messageMgr::internalErrorf(_getCursor(), u"%s: No place for argument %",
                             u"eFactInfo::gen_GetFactArgumentPlaceKeeper", argument);
}

// Gives null for facts without fixed places, where the direct lookup would end in an internal
// error.
const placeKeeper* eFactInfo::_gen_TryGetFactArgumentPlaceKeeper(basicTypes::argumentNumber argument) const {
  return isPlacesUsedForArguments() ? _gen_GetFactArgumentPlaceKeeper(argument) : nullptr;
}

bool eFactInfo::isSingleUserObjectFact() const {
  return mode_ == basicTypes::predicateMode::pm_procedure && kind_ == eMemberKind::objectmember &&
         !isInternal();
}

void eFactInfo::finish_compile1Source() {
  ePredicateInfo::finish_compile1Source();
  // The symbol belongs to the object file just finished and must not be reused in the next one.
  dataEntity_.forget();
  places_.clear(); // the places name this file's data symbol
}

} // namespace cvx::compiler::eTree
