// The printer variant with internal annotations: call modes, flow comments, meta-variable
// numbers and the table of each clause's variables.
#include "cvxc/PrettyPrint/eTreePPInternal.h"

#include "cvxc/Support/decimalText.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eFlowTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "runtimeCore/packedCursor.h"

#include <algorithm>
#include <string>

namespace cvx::compiler::PrettyPrint {

using namespace eTree;

namespace {

// The flow pattern of an arrow type, or none for any other type.
const eFlowPattern* flowPatternOfArrow(const eTypeExpression* type) {
  // A null type and a type that is not an arrow both give none, so callers can hand over the
  // result of a lookup that may have failed without testing it first.
  if (!type || !is<eTypeExpression::arrowtype>(type)) return nullptr;
  return as<eTypeExpression::arrowtype>(type).flowPattern;
}

// Goes from the called name to its member declaration and reads the flow from the member's
// normalized type. An unresolved name, or a member that is neither a predicate nor a constructor
// (a functor, say), gives none, so such an application prints without a flow comment.
const eFlowPattern* flowPatternOfCalled(eNamedTermInfo* info) {
  const eMemberDeclaration* member = info ? info->_tryGetMemberDeclaration() : nullptr;
  if (!member) return nullptr;
  if (!is<eMemberDeclaration::predicate>(member) && !is<eMemberDeclaration::constructor>(member))
    return nullptr;
  return flowPatternOfArrow(member->info->_tryGetNormalizedType());
}

} // namespace

// One list for all printers of this class, created at the first call. The static save functions
// and the table printer reach it only through here.
std::vector<eTreePP_internal::variableName>& eTreePP_internal::variableTypeInfo() {
  static std::vector<variableName> names;
  return names;
}

// The table depends on a side effect of printing: the base printer sends the clause's terms
// through pp_eTerm_cb, which records the variable names. The table must therefore come after the
// base call and before the list is cleared.
void eTreePP_internal::pp_eClause(const eClause* clause) {
  variableTypeInfo().clear();
  // A destructor does the clearing so that the list is also emptied when printing throws; its
  // entries point to variables of this clause and must not reach the next one.
  struct clearAtEnd {
    ~clearAtEnd() { variableTypeInfo().clear(); }
  } clear;
  eTreePP::pp_eClause(clause);
  lpp_TableOfVariables(clause);
}

// Names are saved and the optimisation mark is written before the base hook runs, so both also
// happen for a node that the depth limit prints as "...". The flow comment needs the printed call
// in front of it and comes last.
void eTreePP_internal::pp_eTerm_cb(termCallback callback, const eTerm* term) {
  if (is<eTerm::bind>(term)) {
    saveVarInfo_eLocation(as<eTerm::bind>(term).where);
  } else if (is<eTerm::location>(term)) {
    saveVarInfo_eLocation(as<eTerm::location>(term).where);
  } else if (is<eTerm::termapplication>(term)) {
    eApplicationInfo* info = as<eTerm::termapplication>(term).info;
    // An application without information or without a mode gets no mark; a mode other than
    // finalcall prints as a tail call.
    if (auto mode = info ? info->_tryGetLastCallOptimizationMode() : std::nullopt)
      write(*mode == eApplicationInfo::lastCallOptimizationMode::finalcall ? u"[FinalCall] "
                                                                           : u"[TailCall] ");
  }
  eTreePP::pp_eTerm_cb(callback, term);
  if (const eFlowPattern* flow = _tryGetFlowPattern_eTerm(term))
    write(u" /* ", eTools::_flowPattern2Message(flow), u" */");
}

// The called member is found through the selector, either of a plain name or of a name selected
// from an object. Other applied terms have no selector to look up and give none.
const eFlowPattern* eTreePP_internal::_tryGetFlowPattern_eTerm(const eTerm* term) {
  if (!is<eTerm::termapplication>(term)) return nullptr;
  const eTerm* applied = as<eTerm::termapplication>(term).applied;
  if (is<eTerm::namedterm>(applied)) return flowPatternOfCalled(as<eTerm::namedterm>(applied).selector->info);
  if (is<eTerm::objectselectorapplication>(applied))
    return flowPatternOfCalled(as<eTerm::objectselectorapplication>(applied).selector->info);
  return nullptr;
}

// The number is printed as it was passed, also when it is 1: name T with number 1 gives "T$1",
// where the base printer leaves a 1 out.
void eTreePP_internal::pp_eTypeMetaVariable(eTypeMetaVariableInfo* info, eText name, std::uint32_t number) {
  if (const eTypeExpression* bound = info->_tryGetType()) {
    pp_eTypeExpression(bound);
    return;
  }
  write(name, u"$", number);
}

// The name a location gives its variable; a variable met under several names keeps them all.
void eTreePP_internal::saveVarInfo_eLocation(const eLocation* location) {
  eVariableInfo* occurrence = eTools::_getEVariableInfo(location);
  // Anonymous and ellipsis variables have no name of their own, so their position tells them
  // apart. The low 12 bits of the packed cursor are the column and the rest is the line: 20487 is
  // 5 * 4096 + 7 and gives "5,7".
  auto lineAndColumn = [&] {
    basicTypes::packedCursor start = occurrence->_getCursor().start;
    return decimalText(start >> 12) + u"," + decimalText(start & 0xFFF);
  };
  switch (static_cast<eLocation::Kind>(location->kind)) {
  case eLocation::Kind::anonymous:
    saveVarInfo(occurrence, u"_(" + lineAndColumn() + u")");
    return;
  case eLocation::Kind::ellipsis:
    saveVarInfo(occurrence, u"...(" + lineAndColumn() + u")");
    return;
  case eLocation::Kind::variablename:
    saveVarInfo(occurrence, std::u16string(as<eLocation::variablename>(location).name.text));
    return;
  // A component is named after its functor and its index, for example "pair # 2".
  case eLocation::Kind::functorcomponent: {
    const auto& c = as<eLocation::functorcomponent>(location);
    saveVarInfo(occurrence, std::u16string(c.functor->name.text) + u" # " + decimalText(c.index));
    return;
  }
  case eLocation::Kind::argument: {
    // Arguments in front of the first declared one (THIS, type libraries) have numbers below 1.
    saveVarInfo(occurrence, u"@" + decimalText(as<eLocation::argument>(location).index));
    return;
  }
  case eLocation::Kind::resultlocation:
    saveVarInfo(occurrence, u"@@");
    return;
  }
}

// Occurrences not yet tied to a variable are skipped. A repeated pair of variable and name is
// removed and added again at the end, so the list has no duplicates but its order changes: "X",
// "@1", "X" for one variable leaves "@1", "X".
void eTreePP_internal::saveVarInfo(eVariableInfo* occurrence, std::u16string name) {
  if (!occurrence || !occurrence->isVariableInfoSet()) return;
  variableInfo* variable = occurrence->_getVariableInfo();
  std::vector<variableName>& names = variableTypeInfo();
  std::erase_if(names, [&](const variableName& n) { return n.variable == variable && n.name == name; });
  names.push_back({variable, std::move(name)});
}

// The first entry for the variable wins; a variable that was never met in a printed location falls
// back to its own name, or to an empty text if it has none.
std::u16string eTreePP_internal::_lpp_varInfo(variableInfo* variable) {
  for (const variableName& n : variableTypeInfo())
    if (n.variable == variable) return n.name;
  return std::u16string(variable->name() ? std::u16string_view(variable->name()) : std::u16string_view());
}

void eTreePP_internal::lpp_TableOfVariables(const eClause* clause) {
  // The variables are collected before anything is written, so that a clause without variables
  // gets no heading either. Returning true keeps the enumeration going.
  std::vector<variableInfo*> variables;
  clause->info->_getVariableInfo_nd([&](variableInfo* v) {
    variables.push_back(v);
    return true;
  });
  if (variables.empty()) return;
  write(u"\n>>>>>>>>>>> Table of variables for clause: ", clause->name->name.text);
  lpp_FlowClause(clause->info);
  write(u"\n");
  for (variableInfo* variable : variables) {
    const eTypeExpression* type = variable->_getType();
    std::u16string name = _lpp_varInfo(variable);
    // Names are padded to 20 characters to line up the types; a longer name is kept whole and
    // pushes its type to the right.
    if (name.size() < 20) name.append(20 - name.size(), u' ');
    write(name, u": ");
    pp_eTypeExpression(type);
    write(u"\n");
  }
  write(u"<<<<<<<<<<< end of table of variables\n");
}

// Completes the heading line of the table. Only clauses of predicates with a known flow add text
// here; for a constructor's clause the line ends after the name.
void eTreePP_internal::lpp_FlowClause(eClauseInfo* info) {
  const eMemberDeclaration* member = info->_tryGetMemberDeclaration();
  if (!member || !is<eMemberDeclaration::predicate>(member)) return;
  if (const eFlowPattern* flow = flowPatternOfArrow(member->info->_tryGetNormalizedType()))
    write(u" - ", eTools::_flowPattern2Message(flow));
}

} // namespace cvx::compiler::PrettyPrint
