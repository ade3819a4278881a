// The semantic-tree printer's terms: disjunctions one operand per indented block with "or"
// between them, conjunctions one conjunct per line, everything else at the basic level, where
// list cells print in list notation and the translator's internal constructs (matches, binds,
// fact operations, conversions, term references, anonymous predicates) get readable forms.
// Every node passes the hook pp_eTerm_cb. Deep terms continue on fresh stack segments.
#include "cvxc/PrettyPrint/eTreePP.h"
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "runtimeCore/format2String.h"

#include <algorithm>
#include <span>

namespace cvx::compiler::PrettyPrint {

using namespace eTree;

namespace {

std::u16string_view symbolText(eSymbol symbol) {
  // A null symbol becomes an empty text, so that no view is built from a null pointer.
  return symbol ? std::u16string_view(symbol) : std::u16string_view();
}

} // namespace

void eTreePP::pp_eTerm(const eTerm* term) {
  // Printing starts at the weakest level, where disjunctions and conjunctions are laid out without
  // parentheses. Entering at the basic level instead would put parentheses around them.
  lpp_eTermOr1(term);
}

void eTreePP::pp_eTerm_cb(termCallback callback, const eTerm* term) {
  // Without a limit the callback runs at once and termDepth_ is left untouched.
  if (!termDepthLimit_) {
    (this->*callback)(term);
    return;
  }
  // The test comes before the count is raised, so a limit of n lets n nested levels through. With
  // a limit of 2, unify(X, f(Y)) enters at depth 0 and its two sides at depth 1; f and Y are then
  // at depth 2 and become dots: "unify X with ...(...)".
  if (termDepth_ >= *termDepthLimit_) {
    write(u"...");
    return;
  }
  // The destructor lowers the count again, also when the callback leaves by an exception, so that
  // neighbouring terms start from the same depth.
  struct level {
    std::uint32_t& depth;
    explicit level(std::uint32_t& d) : depth(d) { ++depth; }
    ~level() { --depth; }
  } one(termDepth_);
  (this->*callback)(term);
}

void eTreePP::lpp_eTermOr1(const eTerm* term) {
  deepStack::call([&] {
    // Just a real disjunction passes the hook here. Any other term falls through to the level that
    // prints it and passes the hook there, so the step down through the levels does not use up the
    // depth limit.
    if (is<eTerm::orterm>(term))
      pp_eTerm_cb(&eTreePP::lpp_eTermOr2, term);
    else
      lpp_eTermOr2(term);
  });
}

void eTreePP::lpp_eTermOr2(const eTerm* term) {
  // A term that is not a disjunction binds more strongly and goes on to the conjunction level
  // unchanged.
  if (!is<eTerm::orterm>(term)) {
    lpp_eTermAnd1(term);
    return;
  }
  const auto& t = as<eTerm::orterm>(term);
  // Each operand gets a level of its own, while "or" stands on a line at the outer level. An
  // operand that is itself a disjunction comes back through lpp_eTermOr1 and is indented once
  // more, so the nesting stays visible.
  incIndent();
  lpp_eTermOr1(t.left);
  decIndent_nl();
  write(u"or");
  nl();
  incIndent();
  lpp_eTermOr1(t.right);
  decIndent();
}

void eTreePP::lpp_eTermAnd1(const eTerm* term) {
  deepStack::call([&] {
    if (is<eTerm::andterm>(term))
      pp_eTerm_cb(&eTreePP::lpp_eTermAnd2, term);
    else
      lpp_eTermAnd2(term);
  });
}

void eTreePP::lpp_eTermAnd2(const eTerm* term) {
  // Neither a disjunction nor a conjunction is laid out openly below this point. A disjunction
  // inside a conjunction therefore reaches the basic level and gets its parentheses there.
  if (!is<eTerm::andterm>(term)) {
    lpp_eTermBasic1(term);
    return;
  }
  const auto& t = as<eTerm::andterm>(term);
  // Both sides return to the conjunction level without a change of indentation, so nesting is
  // flattened: (a, b), c and a, (b, c) both print as three lines, "a,", "b," and "c".
  lpp_eTermAnd1(t.left);
  write(u",");
  nl();
  lpp_eTermAnd1(t.right);
}

void eTreePP::lpp_eTermBasic1(const eTerm* term) {
  // This is the hook for the terms that are neither split at "or" nor at ",". Callers use this
  // method rather than lpp_eTermBasic2 when the subterm is to count as one level and may need a
  // fresh stack segment.
  deepStack::call([&] { pp_eTerm_cb(&eTreePP::lpp_eTermBasic2, term); });
}

void eTreePP::lpp_paranthesized(const eTerm* term) {
  write(u"(");
  incIndent_nl();
  // A disjunction arriving here has already passed the hook at the basic level. Going on with
  // lpp_eTermOr2 avoids counting it a second time, which lpp_eTermOr1 would do.
  lpp_eTermOr2(term);
  decIndent_nl();
  write(u")");
}

// "[", the elements separated by ",", "|" and the tail unless it is the empty list, "]". The
// cells of the spine are followed in a loop.
void eTreePP::lpp_List(const eTerm* head, const eTerm* tail) {
  write(u"[");
  for (;;) {
    // For a cell 1 whose tail is a cell 2 with tail T, the first round writes "1" and ",", the
    // second writes "2", then "|" and T, giving "[1,2|T]". The spine cells do not pass the hook,
    // so a long list uses no more depth than a short one.
    pp_eTerm(head);
    if (eTools::isNilCell(tail)) break;
    if (auto cell = eTools::isConsCell(tail)) {
      write(u",");
      head = cell->first;
      tail = cell->second;
      continue;
    }
    write(u"|");
    pp_eTerm(tail);
    break;
  }
  write(u"]");
}

void eTreePP::lpp_eTermBasic2(const eTerm* term) {
  // The test for a list cell must come before the switch, which goes by kind alone and would print
  // the cell in the notation of its kind.
  if (auto cell = eTools::isConsCell(term)) {
    lpp_List(cell->first, cell->second);
    return;
  }
  using K = eTerm::Kind;
  switch (static_cast<K>(term->kind)) {
  // An absent term writes nothing. Callers that put a prefix before an optional term test for this
  // kind first, as lpp_eTermOpt does.
  case K::noterm:
    break;
  case K::failterm:
    write(u"fail");
    break;
  case K::succeedterm:
    write(u"succeed");
    break;
  case K::cutterm:
    write(u"!");
    break;
  case K::erroneousvalue:
    write(u"erroneous");
    break;
  case K::typeexpressionterm:
    pp_eTypeExpression(as<eTerm::typeexpressionterm>(term).type);
    break;
  case K::literalmatch: {
    const auto& t = as<eTerm::literalmatch>(term);
    lpp_matchKind(t.info);
    lpp_eLocation(t.matched);
    write(u" to ");
    pp_eLiteral(t.literal);
    break;
  }
  case K::commoncase: {
    const auto& t = as<eTerm::commoncase>(term);
    write(u"case ");
    lpp_eLocation(t.value);
    write(u" of");
    // The cases and the "_" branch share one level inside "case" and "end case". Each case starts
    // its own line, and the "_" text is left out when there is no otherwise part.
    incIndent();
    lpp_eCaseMatch_list(t.cases);
    nl();
    lpp_eTermOpt(u"_ -->>", true, t.otherwise);
    decIndent_nl();
    write(u"end case");
    break;
  }
  case K::functormatch: {
    const auto& t = as<eTerm::functormatch>(term);
    lpp_matchKind(t.info);
    lpp_eLocation(t.matched);
    write(u" to ");
    lpp_eFunctor(t.functor);
    break;
  }
  case K::bind: {
    const auto& t = as<eTerm::bind>(term);
    // This writes at most the word "location " in front, so a binding can read "location bind X to
    // Y".
    lpp_locationBinding(t.where, t.value);
    write(u"bind ");
    lpp_eLocation(t.where);
    write(u" to ");
    lpp_eTermBasic1(t.value);
    break;
  }
  case K::unify: {
    const auto& t = as<eTerm::unify>(term);
    // A term without unification info prints as a plain "unify".
    if (t.info && t.info->isMustUnify()) write(u"must_");
    write(u"unify ");
    lpp_eTermBasic1(t.left);
    write(u" with ");
    lpp_eTermBasic1(t.right);
    break;
  }
  case K::cutscope:
    write(u"cutScope$(");
    lpp_eTermBasic1(as<eTerm::cutscope>(term).goal);
    write(u")");
    break;
  case K::andterm:
  case K::orterm:
    // A conjunction or disjunction gets here when it stands where a basic term is expected, such
    // as an or-term as one side of a conjunction. Without the parentheses its operands would read
    // as part of the surrounding term.
    lpp_paranthesized(term);
    break;
  case K::notterm:
    write(u"not(");
    lpp_eTermBasic2(as<eTerm::notterm>(term).goal);
    write(u")");
    break;
  case K::ifthenelseterm: {
    const auto& t = as<eTerm::ifthenelseterm>(term);
    write(u"if ");
    lpp_eTermBasic1(t.condition);
    nl();
    write(u"then");
    incIndent_nl();
    lpp_eTermBasic1(t.thenPart);
    decIndent_nl();
    write(u"else");
    incIndent_nl();
    lpp_eTermBasic1(t.elsePart);
    decIndent_nl();
    write(u"end if");
    break;
  }
  case K::foreachterm: {
    const auto& t = as<eTerm::foreachterm>(term);
    write(u"foreachTerm(");
    lpp_eTermBasic1(t.generator);
    write(u") {");
    lpp_eTermBasic1(t.body);
    write(u"}");
    break;
  }
  case K::hasdomainterm: {
    const auto& t = as<eTerm::hasdomainterm>(term);
    write(u"hasDomain(");
    pp_eTypeExpression(t.type);
    write(u",");
    lpp_eTermBasic1(t.term);
    write(u")");
    break;
  }
  case K::trapterm: {
    const auto& t = as<eTerm::trapterm>(term);
    write(u"trap(");
    lpp_eTermBasic1(t.goal);
    write(u",");
    lpp_eLocation(t.error);
    write(u",");
    lpp_eTermBasic1(t.handler);
    write(u")");
    break;
  }
  case K::finallyterm: {
    const auto& t = as<eTerm::finallyterm>(term);
    write(u"finally(");
    lpp_eTermBasic1(t.goal);
    write(u",");
    lpp_eTermBasic1(t.always);
    write(u")");
    break;
  }
  case K::location:
    lpp_eLocation(as<eTerm::location>(term).where);
    break;
  case K::namedterm: {
    const auto& t = as<eTerm::namedterm>(term);
    // The qualifier is printed if the term carries a scope, as in "scope::name"; otherwise the
    // name stands alone.
    if (is<eScopeExprOpt::scope>(t.scope)) {
      lpp_eScopeExpr(as<eScopeExprOpt::scope>(t.scope).expr);
      write(u"::", t.selector->name.text);
    } else {
      write(t.selector->name.text);
    }
    break;
  }
  case K::objectselectorapplication: {
    const auto& t = as<eTerm::objectselectorapplication>(term);
    lpp_eTermBasic1(t.object);
    write(u":", t.selector->name.text);
    break;
  }
  case K::termapplication: {
    const auto& t = as<eTerm::termapplication>(term);
    lpp_eTermBasic1(t.applied);
    write(u"(");
    lpp_Arguments(t.arguments);
    write(u")");
    break;
  }
  case K::box:
    write(u"box$(");
    lpp_eTermBasic1(as<eTerm::box>(term).value);
    write(u")");
    break;
  case K::unbox:
    write(u"unbox$(");
    lpp_eTermBasic1(as<eTerm::unbox>(term).value);
    write(u")");
    break;
  case K::typelib: {
    const auto& t = as<eTerm::typelib>(term);
    write(u"typeLib<");
    eTreePP::pp_eTypeName(t.name);
    write(u"{");
    lpp_Arguments(t.parameterLibraries);
    write(u"}>");
    break;
  }
  case K::factoperation: {
    // The texts stand in the order of the operation's numbers, which count from 1: operation 1
    // takes "assertionA" at index 0, operation 6 takes "isErroneous" at index 5. A new operation
    // needs its text at the matching place.
    static constexpr std::u16string_view kinds[] = {u"assertionA", u"assertionZ",    u"factCall",
                                                    u"retraction", u"retractionAll", u"isErroneous"};
    const auto& t = as<eTerm::factoperation>(term);
    lpp_eFactLocation(t.result);
    write(u" = ", kinds[static_cast<std::size_t>(t.operation) - 1], u"(");
    lpp_eTermBasic1(t.fact);
    write(u",  ");
    lpp_eTermBasic1(t.second);
    write(u")");
    break;
  }
  case K::childthis:
    write(u"child$This(");
    lpp_eLocation(as<eTerm::childthis>(term).where);
    write(u")");
    break;
  case K::findalloperation: {
    const auto& t = as<eTerm::findalloperation>(term);
    write(u"findall(");
    lpp_eTermBasic1(t.collected);
    write(u",");
    lpp_eTermBasic1(t.goal);
    write(u")");
    break;
  }
  case K::tobooleanoperation:
    write(u"toBoolean(");
    lpp_eTermBasic1(as<eTerm::tobooleanoperation>(term).goal);
    write(u")");
    break;
  case K::constant:
    eTreePP::pp_eLiteral(as<eTerm::constant>(term).literal);
    break;
  case K::boundnessoperation: {
    const auto& t = as<eTerm::boundnessoperation>(term);
    // Missing info counts as a test for "bound".
    write(t.info && t.info->isFree() ? u"free" : u"bound", u"(", t.name.text, u")");
    break;
  }
  case K::conversionoperation: {
    // Conversion kinds also count from 1, so kind 3 takes "tryConvert" at index 2.
    static constexpr std::u16string_view kinds[] = {u"convert", u"uncheckedConvert", u"tryConvert"};
    const auto& t = as<eTerm::conversionoperation>(term);
    write(kinds[static_cast<std::size_t>(t.info->getConversionKind()) - 1], u"(");
    pp_eTypeExpression(t.type);
    write(u", ");
    lpp_eTermBasic1(t.term);
    write(u")");
    break;
  }
  case K::termreference:
    lpp_termReference(as<eTerm::termreference>(term).info);
    break;
  case K::anonymouspredicateterm:
    lpp_anonymousPredicate(term);
    break;
  }
}

void eTreePP::lpp_termReference(eTermReferenceInfo* info) {
  std::uint32_t id;
  // A reference is identified by the address of its info. It is looked for first among the pending
  // records, then among the printed ones, and a number is given out when both searches fail.
  auto pending = std::find_if(termReferences_.begin(), termReferences_.end(),
                              [&](const termReferenceRecord& r) { return r.info == info; });
  if (pending != termReferences_.end()) {
    // A repeated use moves the record to the end with its count raised and its number kept. After
    // uses of A, B and A the queue is B, A, so B is taken first. The record is copied beforehand
    // because erase invalidates the iterator.
    termReferenceRecord again = *pending;
    ++again.useCount;
    id = again.id;
    termReferences_.erase(pending);
    termReferences_.push_back(again);
  } else if (auto printed = printedReferences_.find(info); printed != printedReferences_.end()) {
    // Already printed in this clause (also a reference inside its own term): its number only.
    id = printed->second;
  } else {
    id = nextId_++;
    // The first use queues the referenced term, which is not printed here; the number written
    // below links the two places.
    termReferences_.push_back({id, info, 1});
  }
  write(u"termReference( >>> ", id, u" <<< )");
}

eTreePP::termReferenceRecord eTreePP::takePendingTermReference() {
  // The queue must not be empty, as front has no defined result then. The caller has to test this
  // before the call.
  termReferenceRecord first = termReferences_.front();
  termReferences_.erase(termReferences_.begin());
  // Recording the number at the moment of taking keeps the info known between the two collections.
  // Without it, a further use would get a new number and queue the term again.
  printedReferences_.emplace(first.info, first.id);
  return first;
}

void eTreePP::lpp_anonymousPredicate(const eTerm* term) {
  const auto& t = as<eTerm::anonymouspredicateterm>(term);
  // A closure is shown by its predicate name and the terms it captures. Its arguments, result and
  // body are not printed.
  if (t.info->isClosure()) {
    write(u"closure<", symbolText(t.info->predicateName()));
    for (const eTerm* captured : t.info->capturedTerms()) {
      write(u", ");
      pp_eTerm(captured);
    }
    write(u">");
    return;
  }
  write(u"{");
  // Absent arguments and an empty argument list differ: the first writes no parentheses, the
  // second writes "()".
  if (t.arguments) {
    write(u"(");
    lpp_Arguments(*t.arguments);
    write(u")");
  }
  lpp_eTermOpt(u" = ", false, t.result);
  // The name is set behind "% " as a remark, so the body has to begin on a new line. With one
  // argument and a result the first line reads "{(X) = Y :- % name".
  write(u" :- % ", symbolText(t.info->predicateName()));
  incIndent_nl();
  pp_eTerm(t.body);
  decIndent_nl();
  write(u"}");
}

void eTreePP::lpp_eLocation(const eLocation* location) {
  // A functor component names its parent location first: the chain is followed in a loop.
  std::vector<const eLocation::functorcomponent*> components;
  // From here on location is the innermost one, and the components stripped from it wait in the
  // vector.
  location = eTools::_baseOfComponents(location, components);
  using K = eLocation::Kind;
  switch (static_cast<K>(location->kind)) {
  case K::anonymous:
    write(u"_");
    break;
  case K::ellipsis:
    write(u"...");
    break;
  case K::variablename:
    write(as<eLocation::variablename>(location).name.text);
    break;
  case K::argument:
    write(u"@", as<eLocation::argument>(location).index);
    break;
  case K::resultlocation:
    write(u"@@");
    break;
  // The loop after the switch writes the components, so nothing is left to do for this kind.
  case K::functorcomponent:
    break;
  }
  // The vector is read backwards, which puts the component nearest to the base first. For variable
  // X with component 1 of functor f of arity 2, the text is "X.f/2#1".
  for (auto it = components.rbegin(); it != components.rend(); ++it) {
    write(u".");
    lpp_eFunctor((*it)->functor);
    write(u"#", (*it)->index);
  }
}

void eTreePP::lpp_eFactLocation(const eFactLocation* location) {
  if (is<eFactLocation::location>(location))
    lpp_eLocation(as<eFactLocation::location>(location).where);
  else
    write(u"_");
}

void eTreePP::lpp_eFunctor(const eFunctor* functor) {
  // The arity comes from the declaration, which may be unknown. A functor with a known declaration
  // prints as "f/2"; one without info, or whose declaration is of another kind, prints as "'f/?'"
  // in quotes.
  const eMemberDeclaration* declaration = functor->info ? functor->info->_tryGetMemberDeclaration() : nullptr;
  if (declaration && is<eMemberDeclaration::functor>(declaration)) {
    write(functor->name.text, u"/", declaration->info->getArity());
    return;
  }
  write(u"'", functor->name.text, u"/?'");
}

void eTreePP::lpp_matchKind(eUnifyTermInfo* info) {
  // Both texts end in a blank, because the caller writes the matched location directly after them.
  // Missing info gives "match ".
  write(info && info->isMustUnify() ? u"must_match " : u"match ");
}

void eTreePP::lpp_eCaseMatch_list(eList<eCaseMatch> cases) {
  for (const eCaseMatch* c : cases) {
    nl();
    // A pattern that is not a literal is taken to be a functor, so a third kind of match would
    // need its own branch here.
    if (is<eMatch::matchliteral>(c->match))
      pp_eLiteral(as<eMatch::matchliteral>(c->match).literal);
    else
      lpp_eFunctor(as<eMatch::matchfunctor>(c->match).functor);
    write(u" -->>");
    incIndent_nl();
    eTreePP::pp_eTerm(c->branch);
    // The level is lowered without a line break, since the next case and the caller both begin
    // with their own. A break here would leave an empty line between the cases.
    decIndent();
  }
}

// "location " when the bound term is the location that the variable names as its same-as
// location.
void eTreePP::lpp_locationBinding(const eLocation* location, const eTerm* value) {
  if (!is<eTerm::location>(value)) return;
  eVariableInfo* variable = eTools::_getEVariableInfo(location);
  // Whether the variable info is set has to be asked before it is fetched on the next line.
  if (!variable || !variable->isVariableInfoSet()) return;
  const eLocation* sameAs = variable->_getVariableInfo()->_tryGetSameAsLocation();
  if (sameAs && eTools::isEqual_eLocation(sameAs, as<eTerm::location>(value).where)) write(u"location ");
}

void eTreePP::pp_eLiteral(const eLiteral* literal) {
  using K = eLiteral::Kind;
  switch (static_cast<K>(literal->kind)) {
  case K::predicate: {
    const auto& l = as<eLiteral::predicate>(literal);
    // A predicate of an object prints as "object:name", and one without an object as its name
    // alone.
    if (!is<eTerm::noterm>(l.object)) {
      pp_eTerm(l.object);
      write(u":");
    }
    write(l.selector->name.text);
    break;
  }
  case K::integral:
    write(compileTimeIntSupport::_compilerInt2String_ex(as<eLiteral::integral>(literal).value));
    break;
  case K::float_:
    write(as<eLiteral::float_>(literal).value);
    break;
  case K::character:
    write(u"'", as<eLiteral::character>(literal).value, u"'");
    break;
  case K::string: {
    // Only the first line feed becomes "\n"; later ones are written as they are.
    std::u16string text(as<eLiteral::string>(literal).value);
    if (auto lineFeed = text.find(u'\n'); lineFeed != std::u16string::npos) text.replace(lineFeed, 1, u"\\n");
    write(u"\"", text, u"\"");
    break;
  }
  case K::binary:
    write(u"$[");
    lpp_Arguments(as<eLiteral::binary>(literal).bytes);
    write(u"]");
    break;
  case K::nativebinary: {
    const eBinary& b = as<eLiteral::nativebinary>(literal).value;
    // The span views the stored bytes in place, with length taken from the size field, so zero
    // bytes inside the data do not end it.
    write(runtime::textForm(runtime::formatArgument::binary(std::span<const std::uint8_t>(b.bytes, b.size))));
    break;
  }
  }
}

void eTreePP::lpp_Arguments(eList<eTerm> terms) {
  // The separator comes before every term but the first, giving "X, Y"; an empty list writes
  // nothing.
  for (std::uint32_t i = 0; i < terms.size(); ++i) {
    if (i) write(u", ");
    pp_eTerm(terms[i]);
  }
}

void eTreePP::lpp_eTermOpt(std::u16string_view prefix, bool newLine, const eTerm* term) {
  // The prefix belongs to the term, so an absent term suppresses both and the caller needs no test
  // of its own.
  if (is<eTerm::noterm>(term)) return;
  write(prefix);
  if (!newLine) {
    pp_eTerm(term);
    return;
  }
  // The term goes into a block of its own below the prefix. The line is left open at its end, so
  // the caller has to write the next break.
  incIndent_nl();
  pp_eTerm(term);
  decIndent();
}

void eTreePP::lpp_eScopeExpr(const eScopeExpr* scope) {
  write(eTools::_scopeExpr2Message(scope));
}

void eTreePP::lpp_eScope(eScope* scope) {
  write(scope->originalName());
}

} // namespace cvx::compiler::PrettyPrint
