// Fact initialisers. The operations are collected in one list, cut into chunks of 128 and each
// chunk joined into a right-nested conjunction built from its end, so no body nests deeper than
// one chunk and nothing here recurses over the operations.
#include "cvxc/MemberSemantics/factSemantics.h"

#include "cvxc/MemberSemantics/erroneousFactsCollector.h"
#include "cvxc/MemberSemantics/generatedNames.h"
#include "cvxc/MemberSemantics/monitorSemantics.h"
#include "cvxc/MemberSemantics/predicateLookUp.h"
#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <optional>
#include <string>
#include <vector>

namespace cvx::compiler::factSemantics {

using namespace eTree;

namespace {

using operationList = std::vector<const eTerm*>;

eClassImplementationScope* scopeOf(eClassImplementation* implementation) {
  return static_cast<eClassImplementationScope*>(implementation);
}

// The cast is unchecked, so the member must be a fact variable or a fact; the callers test the
// member kind first.
eFactInfo* factInfoOf(const eMemberDeclaration* member) {
  return static_cast<eFactInfo*>(member->info);
}

// --- What the initialisers are made of
// --------------------------------------------------------------------------------------

// The fact variables and the clause families of facts of one member kind (class or object), each
// in enumeration order: what that kind's initialiser is made of. Both kinds are collected in one
// pass over the members and one over the families; making the class initialiser (which drops the
// families of class facts and adds its own) changes neither list of the object kind.
struct factInitSources {
  std::vector<const eMemberDeclaration*> variables;
  std::vector<std::pair<eClauseFamily, const eMemberDeclaration*>> families;
};

struct factInitSourcesOfKinds {
  factInitSources classKind, objectKind;
  // Class members go to one list, and every other kind falls to the object list.
  factInitSources& of(eMemberKind kind) { return kind == eMemberKind::classmember ? classKind : objectKind; }
};

// Marks the fact variables that are semi-single and collects the fact variables and the
// families of facts of both kinds.
factInitSourcesOfKinds setSemiSingleAndCollectSources(eClassImplementation* implementation) {
  factInitSourcesOfKinds sources;
  // The clause bodies are walked once, and only for an implementation with fact variables whose
  // clauses hold the value `erroneous` somewhere.
  std::optional<erroneousFactsCollector> collector;
  const bool clausesHoldErroneous = scopeOf(implementation)->clausesHoldErroneous();
  implementation->_scopeSupport()->_getNonDomain_nd([&](const eMemberDeclaration* member) {
    if (!is<eMemberDeclaration::factvariable>(member)) return true;
    eFactInfo* fact = factInfoOf(member);
    const auto givenErroneous = [&] {
      if (!clausesHoldErroneous) return false;
      if (!collector) collector.emplace(implementation);
      return collector->isMember(member);
    };
    // The declared value is tested first, so a variable declared as erroneous does not cause the
    // clause bodies to be walked. The mark set here is read again when the initial value is
    // chosen, which is why marking has to come before building.
    if (is<eTerm::erroneousvalue>(fact->initValue()) || givenErroneous())
      fact->factRepresentationKind(basicTypes::factRepresentationKind::representfactas_erroneous);
    sources.of(as<eMemberDeclaration::factvariable>(member).memberKind).variables.push_back(member);
    return true;
  });
  const std::vector<eClauseFamily> families = predicateLookUp::clauseFamiliesOf(implementation);
  for (std::size_t k = 0; k < families.size(); ++k) {
    predicateLookUp::readFirstClausesAhead(families, k);
    const eClause* first = eTools::_tryGetFirstClauseFromFamily(families[k]);
    // The first clause speaks for the whole family. A family without a linked declaration is
    // passed over and stays in the implementation, so clause linking must have run before this.
    const eMemberDeclaration* member = first ? first->info->_tryGetMemberDeclaration() : nullptr;
    if (member && is<eMemberDeclaration::fact>(member))
      sources.of(as<eMemberDeclaration::fact>(member).memberKind).families.emplace_back(families[k], member);
  }
  return sources;
}

// --- Operations
// ------------------------------------------------------------------------------------------------

const eTerm* _mkFactOperation(const cursor& operationAt, const cursor& applicationAt,
                              eNamedTermInfo* selectorInfo, eName name, eList<eTerm> arguments) {
  // The two positions may differ: the fact term is placed at applicationAt, while the operation
  // around it and its succeed term are placed at operationAt.
  const eTerm* named = mkTerm::namedterm(eTermInfo::_new(applicationAt), mkScopeExprOpt::noscope(),
                                         mk_eSelector(selectorInfo, name));
  const eTerm* fact = mkTerm::termapplication(eApplicationInfo::_new(applicationAt), named, arguments);
  // Assertion at the end keeps the facts in the order in which the operations run, so clauses
  // p(1). p(2). leave p(1) before p(2).
  return mkTerm::factoperation(eApplicationInfo::_new(operationAt), fact, mkFactLocation::nolocation(),
                               mkTerm::succeedterm(eSucceedTermInfo::_new(operationAt)),
                               eFactOperationKind::assertionz);
}

// The declared value, else `erroneous` for a fact variable marked semi-single, else none.
const eTerm* _tryGetFactVarInitValue(const eMemberDeclaration* member) {
  eFactInfo* fact = factInfoOf(member);
  // A declared value wins over the mark: a variable declared with 5 that some clause sets to
  // erroneous still starts as 5. Without a declared value the mark gives erroneous, and without
  // either the result is null.
  if (!is<eTerm::noterm>(fact->initValue())) return fact->initValue();
  if (fact->factRepresentationKind() == basicTypes::factRepresentationKind::representfactas_erroneous)
    return mkTerm::erroneousvalue(eBaseInfo::_new(fact->_getCursor()));
  return nullptr;
}

// Turns a start value into a fact with one argument: a variable count with value 3 becomes the
// assertion of count(3), placed at the variable's declaration.
const eTerm* _mkFactOperation_factVariableInit(const eMemberDeclaration* member, const eTerm* value) {
  const cursor at = factInfoOf(member)->_getCursor();
  eNamedTermInfo* selector = eNamedTermInfo::_new(at);
  // Tells this operation apart from the assertion of an ordinary fact, since both are built as
  // assertionz on a named term.
  selector->isFactVariableOrPropertyAssign(true);
  // The value is copied so that the initialiser gets its own term and the declaration keeps the
  // one it holds.
  const eTerm* argument = eTools::_getDereferencedTerm(eTools::_copyTerm(value));
  return _mkFactOperation(at, at, selector, member->name->name, mkList<eTerm>({argument}));
}

// These two modes hold at most one fact, so a second clause for such a fact is an error.
bool isModeAssumeSingleClauseForFact(const eMemberDeclaration* fact) {
  const basicTypes::predicateMode mode = factInfoOf(fact)->factMode();
  return mode == basicTypes::predicateMode::pm_procedure || mode == basicTypes::predicateMode::pm_determ;
}

// Reports once per family, at its second clause, however many more follow. It does not stop the
// work: every clause of the family is still turned into an operation.
void check_ClausesQuantityError(eClauseFamily family, const eMemberDeclaration* fact) {
  if (family.size() < 2 || !isModeAssumeSingleClauseForFact(fact)) return;
  family[1]->info->errorAndContinue(family[1]->info->_getCursor(),
                                    message::morethanoneclauseforfact(eTools::_member2Message(fact)));
}

// A fact clause may have no condition, which shows as a plain succeed term in its body. The error
// is reported and the caller goes on with the clause's arguments, ignoring the body.
void checkFactClauseCorrectness(const eClause* clause, const eMemberDeclaration* fact) {
  if (is<eTerm::succeedterm>(clause->body)) return;
  clause->info->errorAndContinue(clause->info->_getCursor(),
                                 message::clauseforfacthasbody(eTools::_member2Message(fact)));
}

// Puts the fact variables first and the fact clauses after them, each in the collected order. This
// is not a pure query: it takes the fact families out of the implementation, so it must run once
// for each kind.
operationList _getInitFact_list(eClassImplementation* implementation, const factInitSources& sources) {
  operationList operations;
  // A variable with neither a declared value nor the mark yields no operation and is left out of
  // the initialiser.
  for (const eMemberDeclaration* member : sources.variables)
    if (const eTerm* value = _tryGetFactVarInitValue(member))
      operations.push_back(_mkFactOperation_factVariableInit(member, value));
  for (const auto& [family, fact] : sources.families) {
    check_ClausesQuantityError(family, fact);
    // The clauses of a fact now live on as assertions, so the family must not stay behind as if it
    // were code of a predicate. The loop below reads it through the handle kept in the sources.
    scopeOf(implementation)->delClauseFamily(family);
    for (const eClause* clause : family) {
      checkFactClauseCorrectness(clause, fact);
      // The operation is placed at the clause name and the fact term at the clause. The arguments
      // are copied, so the clause keeps its own terms.
      operations.push_back(_mkFactOperation(clause->name->info->_getCursor(), clause->info->_getCursor(),
                                            eNamedTermInfo::_new(clause->info->_getCursor()),
                                            clause->name->name, eTools::_copyTerm_list(clause->arguments)));
    }
  }
  return operations;
}

// The terms joined from the right: the first is the left side of the outermost conjunction.
const eTerm* _termList_2_Term(std::span<const eTerm* const> terms) {
  if (terms.empty()) return mkTerm::noterm();
  const eTerm* joined = terms.back();
  // The index is tested before it is lowered, so the first pass uses the term before the last one.
  // With one term the test fails at once and the unsigned index does no harm.
  for (std::size_t i = terms.size() - 1; i-- > 0;)
    joined = mkTerm::andterm(eFormulaInfo::_new(eTools::_getCursor_eTerm(terms[i])), terms[i], joined);
  return joined;
}

std::vector<const eTerm*> _splitToBodyTermList(const operationList& operations) {
  std::vector<const eTerm*> chunks;
  // With 300 operations and chunks of 128, the starts are 0, 128 and 256 and the lengths 128, 128
  // and 44. No operations give no chunks, which the caller uses to tell whether an initialiser is
  // needed.
  for (std::size_t start = 0; start < operations.size(); start += operationsPerChunk) {
    const std::size_t length = std::min(operationsPerChunk, operations.size() - start);
    chunks.push_back(_termList_2_Term(std::span<const eTerm* const>(operations.data() + start, length)));
  }
  return chunks;
}

// --- Generated predicates
// ---------------------------------------------------------------------------------------

const eMemberDeclaration* _createFactInitPredicate_Declaration(eClassImplementation* implementation,
                                                               eMemberKind kind, eName name) {
  // The initialisers and their assistants share this form: no arguments, procedure mode and the
  // stdcall convention. The kind decides whether the predicate belongs to the class or to an
  // object.
  return monitorSemantics::_add_InternalNullaryPredicateDecl(
      implementation->_getCursor(), name, implementation, kind, eCallingConvention::cc_stdcall,
      basicTypes::predicateMode::pm_procedure);
}

void addSingleClause(eClassImplementation* implementation, const eMemberDeclaration* member,
                     const eTerm* body) {
  monitorSemantics::add_InternalNullaryPredicateClause(implementation->_getCursor(), member, body,
                                                       implementation);
}

// Builds a call without arguments whose selector is already linked to the assistant, so the
// generated name does not have to be looked up.
const eTerm* callOf(const eMemberDeclaration* assistant) {
  const cursor at = assistant->info->_getCursor();
  eNamedTermInfo* selector = eNamedTermInfo::_new(at);
  selector->declSubstList(mkList<declSubst>({mk_declSubst(assistant, typeSubstitution::null())}));
  const eTerm* named = mkTerm::namedterm(eTermInfo::_new(at), mkScopeExprOpt::noscope(),
                                         mk_eSelector(selector, assistant->name->name));
  return mkTerm::termapplication(eApplicationInfo::_new(at), named, {});
}

// Declares one assistant per chunk (after the initialiser, so it stands after it in the names
// table; its family comes before the initialiser's own) and returns the calls in order.
const eTerm*
_createFactInitClauseBody_fromCalls2AssistantPredicates(eClassImplementation* implementation,
                                                        eMemberKind kind, eName name,
                                                        const std::vector<const eTerm*>& chunks) {
  std::vector<const eTerm*> calls;
  // Counting starts at 1, so the chunks of the class initialiser go to
  // _class_facts_initializer$_1, _class_facts_initializer$_2 and so on. The index into the chunks
  // is one lower.
  for (std::size_t n = 1; n <= chunks.size(); ++n) {
    const eName assistantName = mkName(std::u16string(name.text) + u"$_" + decimalText(n));
    const eMemberDeclaration* assistant =
        _createFactInitPredicate_Declaration(implementation, kind, assistantName);
    addSingleClause(implementation, assistant, chunks[n - 1]);
    calls.push_back(callOf(assistant));
  }
  // The flags for both kinds are stored as one pair. It is read, changed in one half and written
  // back, so that setting the flag for one kind keeps the flag of the other.
  auto complexity = scopeOf(implementation)->hasComplexFactInitializers();
  (kind == eMemberKind::classmember ? complexity.first : complexity.second) = true;
  scopeOf(implementation)->hasComplexFactInitializers(complexity);
  // The calls are joined in chunk order, so the facts are asserted in the same order as in one
  // long body.
  return _termList_2_Term(calls);
}

// The class initialiser is recorded in every case, the object initialiser just for an
// implementation that provides objects. Otherwise the object predicate exists but is not
// registered here.
void registerFactInitPredicate(eClassImplementation* implementation, eMemberKind kind,
                               const eMemberDeclaration* member) {
  auto* predicate = static_cast<ePredicateInfo*>(member->info);
  if (kind == eMemberKind::classmember)
    scopeOf(implementation)->classInitializationPredicateInfo(predicate);
  else if (scopeOf(implementation)->is_objectProvider())
    scopeOf(implementation)->objectInitializationPredicateInfo(predicate);
}

// Chooses the body from what there is to do. The caller must supply at least one chunk or a
// monitor call; with neither, the last branch would build an empty body.
void createAndRegisterFactInitPredicate(eClassImplementation* implementation, eMemberKind kind, eName name,
                                        const std::vector<const eTerm*>& chunks, const eTerm* monitorCall) {
  const eMemberDeclaration* member = _createFactInitPredicate_Declaration(implementation, kind, name);
  const eTerm* body = nullptr;
  // With no facts to set up, the monitor call alone is the body and no assistant is needed.
  if (chunks.empty() && monitorCall) {
    body = monitorCall;
  } else if (chunks.size() == 1 && !monitorCall) {
    // A single chunk goes straight into the initialiser, which spares one assistant and one call.
    body = chunks.front();
  } else {
    // Reached with several chunks, or with a monitor call beside at least one chunk. Three chunks
    // give a body of three assistant calls, and one chunk with a monitor gives the call of $_1
    // followed by the monitor call.
    body = _createFactInitClauseBody_fromCalls2AssistantPredicates(implementation, kind, name, chunks);
    // The monitor call is the right side of the conjunction, so it runs after the facts have their
    // start values.
    if (monitorCall)
      body = mkTerm::andterm(eFormulaInfo::_new(eTools::_getCursor_eTerm(body)), body, monitorCall);
  }
  addSingleClause(implementation, member, body);
  registerFactInitPredicate(implementation, kind, member);
}

// The operations are collected before it is known whether a predicate is needed, because that step
// also checks the fact clauses and removes their families.
void buildFactInitPredicate(eClassImplementation* implementation, eMemberKind kind, std::u16string_view name,
                            const factInitSources& sources) {
  const std::vector<const eTerm*> chunks = _splitToBodyTermList(_getInitFact_list(implementation, sources));
  // For the kind the monitor belongs to, an initialiser is made even when there are no facts,
  // since the monitor itself has to be initialised.
  if (scopeOf(implementation)->_tryGetMonitorKind() == kind) {
    createAndRegisterFactInitPredicate(
        implementation, kind, mkName(name), chunks,
        monitorSemantics::_mk_Call2MonitorInitialization(implementation->_getCursor()));
    return;
  }
  // Without facts and without a monitor of this kind, no predicate is declared and nothing is
  // registered.
  if (!chunks.empty())
    createAndRegisterFactInitPredicate(implementation, kind, mkName(name), chunks, nullptr);
}

} // namespace

// Builds the same operation as the initialiser, but for one variable. The member must be a fact
// variable with a start value; one without a declared value has to be marked semi-single
// beforehand, or this ends in an internal error.
const eTerm* _mkFactVariableInitializationTerm(const eMemberDeclaration* member) {
  const eTerm* value =
      is<eMemberDeclaration::factvariable>(member) ? _tryGetFactVarInitValue(member) : nullptr;
  if (!value)
    messageMgr::internalErrorf(
        eTools::_getCursor_eMemberDeclaration(member), u"%s: Illegal fact variable initialization '%s'",
        std::u16string(u"factSemantics::mkFactVariableInitializationTerm"), eTools::_member2Message(member));
  return _mkFactOperation_factVariableInit(member, value);
}

void init_Facts_eClassImplementation(eClassImplementation* implementation) {
  // Marking and collecting finish for both kinds before anything is built, because building reads
  // the marks and changes the set of clause families.
  const factInitSourcesOfKinds sources = setSemiSingleAndCollectSources(implementation);
  buildFactInitPredicate(implementation, eMemberKind::classmember, u"_class_facts_initializer",
                         sources.classKind);
  buildFactInitPredicate(implementation, eMemberKind::objectmember, u"_object_facts_initializer",
                         sources.objectKind);
}

// An implementation without a class declaration is passed over, so its fact clauses stay in place
// as families.
void init_Facts(eCompilationUnit& unit) {
  unit._getClassImplementation_nd([](eClassImplementation* implementation) {
    if (scopeOf(implementation)->_tryGetClassDeclaration()) init_Facts_eClassImplementation(implementation);
    return true;
  });
}

} // namespace cvx::compiler::factSemantics
