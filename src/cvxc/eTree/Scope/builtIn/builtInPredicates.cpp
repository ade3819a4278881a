// The built-in predicates of `_builtIn`, from one table in their fixed order: fail, succeed,
// errorExit, the two unifications and compare (specially handled), the fact-database operations
// (reserved terms), the operators, the term conversions (specially handled), the monitor support
// and the ellipsis conversions (ordinary external predicates). Each row carries its name, arity,
// types, mode, calling convention, link name and special value; the link names are the ones the
// kernel's and run time's export tables use.
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/builtIn/builtInGroups.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTreeMake.h"
#include "runtimeCore/builtinLinkNames.h"

#include <vector>

namespace cvx::compiler::eTree::builtIn::groups {
namespace {

using namespace construction;
using M = basicTypes::predicateMode;
using S = speciallyHandledPredicates;
using C = eCallingConvention;
using D = builtInDeclarations;
namespace L = runtime::linkNames;

// One argument or result type of a row: the declaration's type variable "A", a list of `any`, a
// built-in type name, or nothing.
struct typeEntry {
  // The key selects the type in rowTypes::of, and an empty key means no type at all; the display
  // form only matters when the key is looked up as a built-in type name.
  std::u16string_view key, display;
};
constexpr typeEntry noType{};
constexpr typeEntry variableA{u"A", u"A"};
// This key is a marker, not a type name: rowTypes::of must recognise it before it falls back to
// the look-up by name.
constexpr typeEntry listOfAny{u"*any", u"*any"};
// For types whose key and display form are spelled alike. A type with capitals in its display
// form, such as compareResult, is written out with both forms in its row.
constexpr typeEntry named(std::u16string_view name) {
  return {name, name};
}

enum class way : std::uint8_t { special, external, factOperations, operators, fromEllipsis, toEllipsis };

struct predicateRow {
  way how;
  std::u16string_view key, display;
  // Passed on as written and not computed from the arguments: the row of unify$ carries 3 beside
  // two argument types. A change to one of the two does not adjust the other.
  std::uint32_t arity;
  std::vector<typeEntry> arguments;
  typeEntry result;
  M mode;
  C convention;
  const char* linkName;
  // Must be set in a row of way::special, because addBuiltInPredicates dereferences it there
  // without a test. The other rows leave it empty.
  std::optional<S> special;
  // Names the member of builtInDeclarations that keeps the declaration, and typeFact the one that
  // keeps its type; null means that nothing is kept. Pointers to members let the table stay
  // constant while each build writes to the facts of the current state.
  const eMemberDeclaration* D::*fact = nullptr;
  const eTypeExpression* D::*typeFact = nullptr;
};

const std::vector<predicateRow>& predicateRows() {
  // The table is made once and holds no declarations, so each build can walk it again. The order
  // of the rows is the order of declaration. The rows of way::factOperations and way::operators
  // only mark the places where those groups are inserted; apart from the first field nothing in
  // them is read. A name may occur twice, as toTerm does for string and for binary, with a link
  // name for each overload.
  static const std::vector<predicateRow> rows = {
      {way::special,
       u"fail",
       u"fail",
       0,
       {},
       noType,
       M::pm_failure,
       C::cc_ravave,
       L::runFail,
       S::failpredicate},
      {way::special,
       u"succeed",
       u"succeed",
       0,
       {},
       noType,
       M::pm_procedure,
       C::cc_ravave,
       L::succeedRavave,
       S::succeedpredicate},
      {way::special,
       u"errorexit",
       u"errorExit",
       1,
       {named(u"unsigned")},
       noType,
       M::pm_erroneous,
       C::cc_ravave,
       L::errorExitRavave,
       S::errorexitpredicate},
      {way::special,
       u"unify$",
       u"unify$",
       3,
       {variableA, variableA},
       noType,
       M::pm_determ,
       C::cc_stdcall,
       L::unify,
       S::eqpredicate,
       &D::unifyDeclaration,
       &D::unifyType},
      {way::special,
       u"must_unify$",
       u"must_unify$",
       3,
       {variableA, variableA},
       noType,
       M::pm_procedure,
       C::cc_stdcall,
       L::mustUnify,
       S::mustunifypredicate,
       &D::mustUnifyDeclaration,
       &D::mustUnifyType},
      {way::special,
       u"compare",
       u"compare",
       2,
       {variableA, variableA},
       {u"compareresult", u"compareResult"},
       M::pm_procedure,
       C::cc_ravave,
       L::compareTermsRavave,
       S::comparepredicate,
       &D::comparePredicateDeclaration},
      {way::factOperations, {}, {}, 0, {}, noType, M::pm_procedure, C::cc_nocall, "", std::nullopt},
      {way::operators, {}, {}, 0, {}, noType, M::pm_procedure, C::cc_nocall, "", std::nullopt},
      {way::special,
       u"tostring",
       u"toString",
       1,
       {variableA},
       named(u"string"),
       M::pm_procedure,
       C::cc_stdcall,
       L::toString,
       S::tostringpredicate},
      {way::special,
       u"tobinary",
       u"toBinary",
       1,
       {variableA},
       named(u"binary"),
       M::pm_procedure,
       C::cc_stdcall,
       L::toBinary,
       S::tobinarypredicate},
      {way::special,
       u"toterm",
       u"toTerm",
       1,
       {named(u"string")},
       variableA,
       M::pm_procedure,
       C::cc_stdcall,
       L::string2Term,
       S::totermpredicate},
      {way::special,
       u"toterm",
       u"toTerm",
       1,
       {named(u"binary")},
       variableA,
       M::pm_procedure,
       C::cc_stdcall,
       L::binary2Term,
       S::totermpredicate},
      {way::special,
       u"trytoterm",
       u"tryToTerm",
       1,
       {named(u"string")},
       variableA,
       M::pm_determ,
       C::cc_stdcall,
       L::tryString2Term,
       S::trytotermpredicate},
      {way::special,
       u"trytoterm",
       u"tryToTerm",
       1,
       {named(u"binary")},
       variableA,
       M::pm_determ,
       C::cc_stdcall,
       L::tryBinary2Term,
       S::trytotermpredicate},
      {way::special,
       u"toany",
       u"toAny",
       1,
       {variableA},
       named(u"any"),
       M::pm_procedure,
       C::cc_stdcall,
       L::toAny,
       S::toanypredicate,
       &D::toAnyPredicateDeclaration},
      {way::external,
       u"_create_monitor",
       u"_create_monitor",
       0,
       {},
       named(u"handle"),
       M::pm_procedure,
       C::cc_stdcall,
       L::createMonitor,
       std::nullopt,
       &D::createMonitorPredicateDeclaration},
      {way::external,
       u"_create_entry_guard",
       u"_create_entry_guard",
       1,
       {named(u"boolean")},
       named(u"handle"),
       M::pm_procedure,
       C::cc_stdcall,
       L::createEntryGuard,
       std::nullopt,
       &D::createEntryGuardPredicateDeclaration},
      {way::external,
       u"_enter_monitor",
       u"_enter_monitor",
       1,
       {named(u"handle")},
       noType,
       M::pm_procedure,
       C::cc_stdcall,
       L::enterMonitor,
       std::nullopt,
       &D::enterMonitorPredicateDeclaration},
      {way::external,
       u"_enter_guarded_monitor",
       u"_enter_guarded_monitor",
       2,
       {named(u"handle"), named(u"handle")},
       noType,
       M::pm_procedure,
       C::cc_stdcall,
       L::enterGuardedMonitor,
       std::nullopt,
       &D::enterGuardedMonitorPredicateDeclaration},
      {way::external,
       u"_leave_monitor",
       u"_leave_monitor",
       1,
       {named(u"handle")},
       noType,
       M::pm_procedure,
       C::cc_stdcall,
       L::leaveMonitor,
       std::nullopt,
       &D::leaveMonitorPredicateDeclaration},
      {way::external,
       u"_close_monitor_or_guard",
       u"_close_monitor_or_guard",
       1,
       {named(u"handle")},
       named(u"integer"),
       M::pm_procedure,
       C::cc_stdcall,
       L::closeHandle,
       std::nullopt,
       &D::closeMonitorOrGuardPredicateDeclaration},
      {way::external,
       u"_set_signaled",
       u"_set_signaled",
       2,
       {named(u"handle"), named(u"boolean")},
       noType,
       M::pm_procedure,
       C::cc_stdcall,
       L::setSignaled,
       std::nullopt,
       &D::setSignaledPredicateDeclaration},
      {way::fromEllipsis,
       u"fromellipsis",
       u"fromEllipsis",
       0,
       {},
       listOfAny,
       M::pm_procedure,
       C::cc_stdcall,
       L::fromEllipsis,
       std::nullopt},
      {way::toEllipsis,
       u"toellipsis",
       u"toEllipsis",
       1,
       {listOfAny},
       named(u"..."),
       M::pm_procedure,
       C::cc_stdcall,
       L::toEllipsis,
       std::nullopt},
  };
  return rows;
}

// The types of one row; the type variable "A" is one expression shared by all its uses.
class rowTypes {
public:
  const eTypeExpression* of(const typeEntry& entry) {
    // This test comes first, so noType yields the expression for a missing type, for instance as
    // the result of a test.
    if (entry.key.empty()) return mkTypeExpression::notypeexpression();
    if (entry.key == variableA.key) {
      // Made on the first use, so a row without a type variable creates none. Returning the same
      // expression later ties the uses together: in unify$ both arguments are the one variable A
      // and therefore have the same type.
      if (!variable_) variable_ = localTypeVariable_expr(u"A");
      return variable_;
    }
    if (entry.key == listOfAny.key) return listOf(builtInTypeName(u"any"));
    return builtInTypeName(entry.key, entry.display);
  }

private:
  const eTypeExpression* variable_ = nullptr;
};

const eTypeExpression* plainType(const predicateRow& row) {
  // A fresh object for each row keeps the variable A of one predicate apart from that of the next.
  rowTypes types;
  std::vector<const eTypeExpression*> arguments;
  for (const typeEntry& entry : row.arguments) arguments.push_back(types.of(entry));
  // The result goes through the same object as the arguments, so an A in the result would be the A
  // of the arguments.
  return arrowType(std::span<const eTypeExpression* const>(arguments), types.of(row.result), row.mode,
                   row.convention);
}

// fromEllipsis: no fixed argument, an ellipsis, a list of `any` as result.
const eTypeExpression* fromEllipsisType(const predicateRow& row) {
  const cursor& at = embeddedScopesBuilder::thecursor();
  // Only the mode and the calling convention come from the row. The argument and result types are
  // built below, so a change to the types in the table row has no effect without a change here.
  eArrowTypeInfo* info = eArrowTypeInfo::_new(at, row.mode, row.convention);
  info->originalArity(0);
  // The fixed list and the fixed part of the flow pattern are both empty and have to agree with
  // the original arity of 0; the ellipsis stands in its own place, outside the fixed list.
  return mkTypeExpression::arrowtype(
      info, eTypeExpressionList::_fixed({}), mkEllipsisType::ellipsis(eBaseInfo::_new(at)),
      listOf(builtInTypeName(u"any")), mkFlowPattern::flowpatternwithellipsis({}));
}

// toEllipsis: one input argument of a list of `any`, the ellipsis type as result.
const eTypeExpression* toEllipsisType(const predicateRow& row) {
  const cursor& at = embeddedScopesBuilder::thecursor();
  eArrowTypeInfo* info = eArrowTypeInfo::_new(at, row.mode, row.convention);
  // The count has to match the one fixed argument and the one input flow given below.
  info->originalArity(1);
  // Here the ellipsis is the result and not an argument, so the arrow itself is marked as having
  // none and the flow pattern is an ordinary one.
  return mkTypeExpression::arrowtype(
      info, eTypeExpressionList::_fixed(mkList<eTypeExpression>({listOf(builtInTypeName(u"any"))})),
      mkEllipsisType::noellipsis(), builtInTypeName(u"..."),
      mkFlowPattern::flowpattern(mkList<eFlow>({mkFlow::input(eBaseInfo::_new(at))})));
}

const eMemberDeclaration* externalPredicate(eClassDeclarationScope* scope, const predicateRow& row,
                                            const eTypeExpression* type) {
  // The information object is made first because the link name is set on it and the declaration is
  // then built around it. It receives the display form as its name, while the member name carries
  // key and display form.
  ePredicateInfo* info = ePredicateInfo::_new(
      embeddedScopesBuilder::thecursor(), static_cast<std::int32_t>(row.arity), row.display, scope, type, {});
  const eTerm* link = linkNameIfAny_andSet(*info, row.linkName);
  const eMemberDeclaration* declaration =
      mkMemberDeclaration::predicate(info, memberName(row.key, row.display), eMemberKind::classmember, link);
  // The finished declaration is entered in the scope here, so the caller only has to keep it in
  // the facts.
  addMember(scope, declaration);
  return declaration;
}

struct factOperationRow {
  std::u16string_view name;
  bool onFactDB; // the argument is a `factdb` value, not a fact
  M mode;
  std::optional<S> special;
};
// All but retractfactdb take a fact. The special value is independent of that choice: iserroneous
// has one although its argument is a fact.
constexpr factOperationRow factOperations[] = {
    {u"assert", false, M::pm_procedure, std::nullopt},
    {u"asserta", false, M::pm_procedure, std::nullopt},
    {u"assertz", false, M::pm_procedure, std::nullopt},
    {u"retract", false, M::pm_nondeterm, std::nullopt},
    {u"retractall", false, M::pm_procedure, std::nullopt},
    {u"retractfactdb", true, M::pm_procedure, S::retractfactdbpredicate},
    {u"iserroneous", false, M::pm_determ, S::iserroneouspredicate},
};

void addFactOperations(eClassDeclarationScope* scope) {
  // One expression of the type variable FactDB serves as the argument of the internal functor and
  // of each reserved term that works on a fact.
  const eTypeExpression* fact = typeVariableExpr(mkTypeVariable::name(
      eTypeVariableInfo::_new(embeddedScopesBuilder::thecursor()), keyName(u"factdb", u"FactDB"), false));
  // Names the domain that addInternalFactDBDomain declares two lines below. It differs from the
  // built-in type factdb, which is the argument type of retractfactdb.
  const eTypeName* carrier = typeNameRecord(u"factdb$", u"factDB$");
  const eTypeExpression* factDB = builtInTypeName(u"factdb");
  // The carrier domain is declared once and before the reserved terms, outside the loop over the
  // operations.
  addInternalFactDBDomain(fact, carrier, scope);
  for (const factOperationRow& row : factOperations) {
    const eMemberDeclaration* declaration =
        reservedTerm(scope, row.name, row.mode, row.onFactDB ? factDB : fact);
    // The cast is unchecked: it relies on reservedTerm giving its declaration an information
    // object of type eReservedTermInfo. Operations without a special value keep what reservedTerm
    // has set.
    if (row.special)
      static_cast<eReservedTermInfo*>(declaration->info)->setSpeciallyHandledPredicates(*row.special);
  }
}

} // namespace

void addBuiltInPredicates(eClassDeclarationScope* scope) {
  builtInDeclarations& facts = state().facts;
  // Each row is turned into a type, then into a declaration, and last into facts. For unify$ this
  // means plainType, speciallyHandledPredicate, and then the entries unifyDeclaration and
  // unifyType.
  for (const predicateRow& row : predicateRows()) {
    const eMemberDeclaration* declaration = nullptr;
    const eTypeExpression* type = nullptr;
    switch (row.how) {
    case way::factOperations:
      addFactOperations(scope);
      // A group yields no single declaration, so the steps after the switch, which store one, are
      // skipped.
      continue;
    case way::operators:
      addOperationsAll(scope);
      continue;
    case way::special:
      type = plainType(row);
      // The key and display form are handed over separately, as for errorexit and errorExit, and
      // the dereference needs a row with a special value.
      declaration =
          speciallyHandledPredicate(scope, row.key, row.display, row.arity, type, row.linkName, *row.special);
      break;
    case way::external:
      type = plainType(row);
      declaration = externalPredicate(scope, row, type);
      break;
    case way::fromEllipsis:
      type = fromEllipsisType(row);
      declaration = externalPredicate(scope, row, type);
      break;
    case way::toEllipsis:
      type = toEllipsisType(row);
      declaration = externalPredicate(scope, row, type);
      break;
    }
    // Stored only after the declaration is made, and the type kept is the very object that was
    // given to the declaration.
    if (row.fact) facts.*row.fact = declaration;
    if (row.typeFact) facts.*row.typeFact = type;
    // Reported for each row that made a declaration, also when the row keeps no fact.
    factsChanged();
  }
}

} // namespace cvx::compiler::eTree::builtIn::groups
