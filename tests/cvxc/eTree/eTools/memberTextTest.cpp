// Texts of members, predicates, properties, clauses and profiles, and the term texts built from
// parts (applications, lists, argument lists, functors), the diagnostics of members that an
// object cannot select, and term references met inside their own text.
#include "cvxc/Support/message/message.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "eTreeTestSupport.h"
#include "memberKinds.h"

namespace cvx::compiler::eTree::testing {
namespace {

// Checks the texts that eTools writes for members, predicates, clauses, lists and term references
// against literal strings. Each test sets a region guard, builds a type world, takes declarations
// from memberKinds or from the helper signature, and compares the result of one or more text
// functions. Most expectations sit in tables whose rows differ in one trait, such as flow pattern,
// arity or scope, so a failing row points at the trait. Clause and term tests call beginClause on
// the fixture before they build variables and clauses.
class memberTextTest : public entityTest {};

using basicTypes::predicateMode;

TEST_F(memberTextTest, everyMemberKindLocalQualifiedAndWithFlow) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  memberKinds m(w);
  // The four texts of a row grow from one another: local has no scope, qualified puts s:: in
  // front, and withFlow adds the flow, which among these rows only the two properties have. The
  // name with arity stands apart: it drops the scope and the functor arrow, and gives an arity
  // even where the local text has none, as in c against c/0.
  struct row {
    const char* name;
    const eMemberDeclaration* member;
    std::u16string_view local, qualified, withFlow, nameAndArity;
  };
  const row rows[] = {
      {"constant", m.constant, u"c", u"s::c", u"s::c", u"c/0"},
      {"predicate", m.predicate, u"p/1", u"s::p/1", u"s::p/1", u"p/1"},
      {"constructor", m.constructor, u"new/0", u"s::new/0", u"s::new/0", u"new/0"},
      {"fact", m.fact, u"f/1", u"s::f/1", u"s::f/1", u"f/1"},
      {"fact variable", m.factVariable, u"v/0", u"s::v/0", u"s::v/0", u"v/0"},
      {"fact functor", m.functor, u"f/1->", u"s::f/1->", u"s::f/1->", u"f/1"},
      {"functor", m.plainFunctor, u"pt/2->", u"s::pt/2->", u"s::pt/2->", u"pt/2"},
      {"domain", m.domain, u"small", u"s::small", u"s::small", u"small/0"},
      {"reserved term", m.reservedTerm, u"this", u"s::this", u"s::this", u"this/0"},
      {"property", m.property, u"x/0", u"s::x/0", u"s::x/0 (i)", u"x/0"},
      {"read-only property", m.readOnlyProperty, u"y/0", u"s::y/0", u"s::y/0 (o)", u"y/0"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(eTools::_localMember2Message(r.member), r.local);
    EXPECT_EQ(eTools::_member2Message(r.member), r.qualified);
    EXPECT_EQ(eTools::_memberWithFlow2Message(r.member), r.withFlow);
    EXPECT_EQ(eTools::_member2Message_NameAndArity(r.member), r.nameAndArity);
  }
  // The casts in this block rely on memberKinds: info must point to the class that the constructor
  // there used for the field. A fact variable's information is an eFactInfo too, which is why
  // _fact2Message takes both.
  EXPECT_EQ(eTools::_memberOnlyName2Message(m.predicate), u"p");
  EXPECT_EQ(eTools::_property2Message(static_cast<ePropertyInfo*>(m.readOnlyProperty->info)), u"s::y/0 (o)");
  EXPECT_EQ(eTools::_fact2Message(static_cast<eFactInfo*>(m.fact->info)), u"s::f/1");
  EXPECT_EQ(eTools::_fact2Message(static_cast<eFactInfo*>(m.factVariable->info)), u"s::v/0");
  EXPECT_EQ(eTools::_domain2Message(static_cast<eDomainInfo*>(m.domain->info)), u"s::small");
}

// A predicate declaration of the given name, arguments, result, ellipsis and flow pattern.
struct signatureCase {
  const char* name;
  std::u16string_view predicateName;
  std::uint32_t arguments;
  bool function, ellipsis, anonymous;
  // signature has no case for none or empty, so both take its default branch and give a pattern
  // without flows.
  enum class flows { none, inOut, allIn, empty } pattern;
  // Stored in the predicate's information apart from the number of argument types, so a case may
  // let the two differ: the anonymous profile case has three arguments but stores 0.
  std::int32_t arity; // the stored arity (-1: none given)
  std::u16string_view plain, withFlow;
};

// Turns a case into a declaration in three steps: flow pattern, arrow type, then predicate
// information placed in the given scope. Since the scope is a parameter, one case can be written
// both as a member of s and as a member of another scope.
const eMemberDeclaration* signature(typeWorld& w, const signatureCase& c, eScope* scope) {
  auto& fx = w.fx;
  regionGuard guard(fx.region());
  // The same integer type node is repeated for each argument; a count of 0 gives an empty argument
  // list.
  std::vector<const eTypeExpression*> arguments(c.arguments, w.type(u"integer"));
  const eFlowPattern* pattern = nullptr;
  switch (c.pattern) {
  case signatureCase::flows::inOut:
    // Exactly one input and one output flow are made, whatever c.arguments says. A case whose flow
    // text matters should therefore have two arguments.
    pattern = mkFlowPattern::flowpattern(
        mkList<eFlow>({mkFlow::input(eBaseInfo::_new(fx.at(2))), mkFlow::output(eBaseInfo::_new(fx.at(2)))}));
    break;
  case signatureCase::flows::allIn:
    pattern = mkFlowPattern::allin(fx.at(2));
    break;
  default:
    pattern = mkFlowPattern::flowpattern({});
    break;
  }
  eArrowTypeInfo* info =
      eArrowTypeInfo::_new(fx.at(4), predicateMode::pm_procedure, eCallingConvention::cc_ravave);
  const eTypeExpression* type = mkTypeExpression::arrowtype(
      info, eTypeExpressionList::_fixed(mkList<eTypeExpression>(arguments)),
      c.ellipsis ? mkEllipsisType::ellipsis(eBaseInfo::_new(fx.at(4))) : mkEllipsisType::noellipsis(),
      c.function ? w.type(u"integer") : mkTypeExpression::notypeexpression(), pattern);
  // The case holds only a view of the name, so the characters are copied into the region, where
  // the nodes that use them are built.
  eText name = fx.region().copyText(c.predicateName);
  // Only the factory differs, yet the texts do too: with arity 2 an ordinary function p is written
  // p/2->, while the anonymous one is written anon-> and shows its flow even where no flow was
  // asked for.
  ePredicateInfo* predicate = c.anonymous
                                  ? ePredicateInfo::_new_anonymous(fx.at(5), c.arity, name, scope, type)
                                  : ePredicateInfo::_new(fx.at(5), c.arity, name, scope, type);
  return mkMemberDeclaration::predicate(predicate, mk_eMemberName(mkName(name)), eMemberKind::classmember,
                                        mkTerm::noterm());
}

TEST_F(memberTextTest, predicateSignaturesWithAndWithoutFlow) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  using F = signatureCase::flows;
  // Each row gives the text without scope, first plain and then with flow. An arity of -1 leaves
  // the slash with nothing after it, as in r/. The operators + and mod are functions with two
  // arguments, yet they show neither arity, arrow nor flow. The blank in front of a flow is kept
  // for an all-input pattern, giving p/2 followed by a blank, but not for an empty one.
  const signatureCase cases[] = {
      {"plain predicate", u"p", 2, false, false, false, F::inOut, 2, u"p/2", u"p/2 (i,o)"},
      {"all input: a trailing blank", u"p", 2, false, false, false, F::allIn, 2, u"p/2", u"p/2 "},
      {"no flows: no blank", u"p", 2, false, false, false, F::empty, 2, u"p/2", u"p/2"},
      {"function", u"f", 1, true, false, false, F::empty, 1, u"f/1->", u"f/1->"},
      {"ellipsis", u"q", 1, false, true, false, F::empty, 1, u"q/1...", u"q/1..."},
      {"function with ellipsis", u"writef", 1, true, true, false, F::empty, 1, u"writef/1...->",
       u"writef/1...->"},
      {"no arity given", u"r", 0, false, false, false, F::empty, -1, u"r/", u"r/"},
      {"operator", u"+", 2, true, false, false, F::inOut, 2, u"+", u"+"},
      {"word operator", u"mod", 2, true, false, false, F::inOut, 2, u"mod", u"mod"},
      {"anonymous: no arity, flow always", u"anon", 2, true, false, true, F::inOut, 2, u"anon-> (i,o)",
       u"anon-> (i,o)"},
  };
  fixtureScope global(u"_global", false);
  fixtureScope builtIn(u"_builtin", false);
  for (const signatureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const eMemberDeclaration* member = signature(w, c, &w.fx.scope());
    EXPECT_EQ(eTools::_localMember2Message(member), c.plain);
    EXPECT_EQ(eTools::_member2Message2(member, true), c.withFlow);
    // The qualified text is the row's own text with s:: in front, so the table needs no separate
    // column for it: q/1... becomes s::q/1....
    EXPECT_EQ(eTools::_member2Message(member), u"s::" + std::u16string(c.plain));
    const auto* info = static_cast<const ePredicateInfo*>(member->info);
    EXPECT_EQ(eTools::_predicate2Message(info), u"s::" + std::u16string(c.plain));
    EXPECT_EQ(eTools::_predicateWithFlow2Message(info), u"s::" + std::u16string(c.withFlow));
    // Members of the global and the built-in scope keep their bare names.
    EXPECT_EQ(eTools::_member2Message(signature(w, c, &global)), c.plain);
    EXPECT_EQ(eTools::_memberWithFlow2Message(signature(w, c, &builtIn)), c.withFlow);
  }
}

TEST_F(memberTextTest, profileNamesCountAnAnonymousPredicatesTypeArguments) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  using F = signatureCase::flows;
  // The profile name takes its scope from this argument and not from the predicate: the
  // declarations below are made in s, yet their names start with impl::.
  fixtureScope implementation(u"impl", false);
  const signatureCase plain{"", u"p", 2, false, false, false, F::inOut, 2, u"", u""};
  // Ellipsis and arrow are kept in a profile name, in that order after the arity, which gives
  // get/0...->.
  const signatureCase function{"", u"get", 0, true, true, false, F::empty, 0, u"", u""};
  // The stored arity 0 differs from the three argument types on purpose of the check: the expected
  // anon/3-> can only come from counting the types.
  const signatureCase anonymous{"", u"anon", 3, true, false, true, F::inOut, 0, u"", u""};
  const auto profile = [&](const signatureCase& c) {
    return eTools::_predicate2ProfileName(
        static_cast<const ePredicateInfo*>(signature(w, c, &w.fx.scope())->info), &implementation);
  };
  EXPECT_EQ(profile(plain), u"impl::p/2");
  EXPECT_EQ(profile(function), u"impl::get/0...->");
  EXPECT_EQ(profile(anonymous), u"impl::anon/3->");
}

TEST_F(memberTextTest, clausesAndClauseFamilies) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  auto& fx = w.fx;
  fx.beginClause(3);
  // The third argument is the result term. With one the clause is written as a function, f/1->;
  // with nullptr, as in the next clause, the arrow is left out. The number is that of the clause's
  // arguments.
  const eClause* function = fx.clause(u"f", {fx.var(u"X")}, fx.var(u"X"), mkTerm::noterm());
  const eClause* predicate = fx.clause(u"p", {fx.var(u"X"), fx.var(u"Y")}, nullptr, mkTerm::noterm());
  EXPECT_EQ(eTools::_clause2Message(function), u"f/1->");
  EXPECT_EQ(eTools::_clause2Message(predicate), u"p/2");
  // A family is written as its first clause, so the function in second place leaves no trace. An
  // empty family has no first clause and gives a fixed marker text instead.
  EXPECT_EQ(eTools::_clauseFamily2Message(mkList<eClause>({predicate, function})), u"p/2");
  EXPECT_EQ(eTools::_clauseFamily2Message({}), u"!!! empty clause family");
  // A clause whose information names its declaration is written as the declaration with flow.
  using F = signatureCase::flows;
  const eMemberDeclaration* declared =
      signature(w, {"", u"q", 2, false, false, false, F::inOut, 2, u"", u""}, &fx.scope());
  // beginClause returns the information that the next clause built by the fixture carries. The
  // declaration therefore has to be set on it before the text is asked for; the scope and the
  // flows in the expected text come from that declaration, as the clause's two variables hold
  // neither.
  eClauseInfo* info = fx.beginClause(4);
  info->setMemberDeclaration(declared);
  EXPECT_EQ(eTools::_clause2Message(fx.clause(u"q", {fx.var(u"A"), fx.var(u"B")}, nullptr, mkTerm::noterm())),
            u"s::q/2 (i,o)");
}

TEST_F(memberTextTest, membersAnObjectCannotSelect) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  memberKinds m(w);
  // The name n handed to the function appears in the texts of codes 286 and 200. The texts of code
  // 283 use the property's own qualified name instead, so n does not show there.
  struct row {
    const char* name;
    const eMemberDeclaration* member;
    std::uint32_t code;
    std::u16string_view text;
  };
  // A functor follows what it belongs to: that of a fact is reported like the fact, with 286, and
  // that of a domain like a predicate, with 200. For a property the last word follows its flow:
  // output gives read-only, input gives write-only.
  const row rows[] = {
      {"fact", m.fact, 286, u"Illegal qualification of fact 'n'"},
      {"fact variable", m.factVariable, 286, u"Illegal qualification of fact 'n'"},
      {"functor of a fact", m.functor, 286, u"Illegal qualification of fact 'n'"},
      {"read-only object property", m.readOnlyProperty, 283, u"The property 's::y' is read-only"},
      {"writable object property", m.property, 283, u"The property 's::x' is write-only"},
      {"predicate", m.predicate, 200, u"'n' is not an object predicate or property"},
      {"functor of a domain", m.plainFunctor, 200, u"'n' is not an object predicate or property"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const message::description d =
        message::getMessageDescription(eTools::_getNotObjectSelectableMesssage(r.member, u"n"));
    EXPECT_EQ(d.code, r.code);
    EXPECT_EQ(d.text, r.text);
  }
  EXPECT_TRUE(eTools::isFact(m.functor));
  EXPECT_FALSE(eTools::isFact(m.plainFunctor));
}

TEST_F(memberTextTest, textsOfApplicationsListsAndArgumentLists) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  auto& fx = w.fx;
  fx.beginClause(1);
  const eTerm* one = fx.integer(1);
  const eTerm* two = fx.integer(2);
  const eTerm* x = fx.var(u"X");
  // Lists are plain applications here: nil is a call of [] without arguments and cons a call of |
  // with a head and a tail. So cons(two, x) stands for [2|X].
  const auto nil = [&] { return fx.call(u"[]", {}); };
  const auto cons = [&](const eTerm* head, const eTerm* tail) { return fx.call(u"|", {head, tail}); };
  EXPECT_EQ(eTools::_termList2Message(mkList<eTerm>({one, two})), u"(1, 2)");
  EXPECT_EQ(eTools::_termList2Message({}), u"()");
  EXPECT_EQ(eTools::_termList2Message_inner(mkList<eTerm>({one, two, x})), u"1, 2, X");
  EXPECT_EQ(eTools::_termList2Message_inner(mkList<eTerm>({one})), u"1");
  // Head and tail are given apart, and the tail is walked cell by cell. For 1 and [2|X] this
  // writes 1, then ,2, then |X, as X is not a cell. The surrounding brackets are left to the
  // caller.
  EXPECT_EQ(eTools::_list2Message(one, cons(two, x)), u"1,2|X");
  EXPECT_EQ(eTools::_list2Message(one, cons(two, nil())), u"1,2");
  // A bare name [] is not a call of [], so it does not end the list and is written like any other
  // tail.
  EXPECT_EQ(eTools::_list2Message(one, fx.name(u"[]")), u"1|[]");
  // The tail text brings its own separator: nothing for nil, a comma before a further element, a
  // bar before anything else. It can be put straight after a head.
  EXPECT_EQ(eTools::_listTail2Message(nil()), u"");
  EXPECT_EQ(eTools::_listTail2Message(cons(two, nil())), u",2");
  EXPECT_EQ(eTools::_listTail2Message(x), u"|X");
  EXPECT_EQ(eTools::_termApplication2Message(fx.name(u"|"), mkList<eTerm>({one, x})), u"[1|X]");
  // List notation needs both the name | and two arguments. With one argument the term is written
  // as an ordinary application.
  EXPECT_EQ(eTools::_termApplication2Message(fx.name(u"|"), mkList<eTerm>({one})), u"|(1)");
  EXPECT_EQ(eTools::_termApplication2Message(fx.name(u"[]"), {}), u"[]");
  EXPECT_EQ(eTools::_termApplication2Message(fx.name(u"f"), {}), u"f()");
  // Arguments are parted by a comma and a blank, list elements by a comma alone. The inner list
  // goes through the list notation, so it comes out as [1] and not as a call of |.
  EXPECT_EQ(eTools::_termApplication2Message(fx.name(u"f"), mkList<eTerm>({cons(one, nil()), x})),
            u"f([1], X)");
  const eSelector* selector = mk_eSelector(eNamedTermInfo::_new(fx.at(2)), mkName(u"p"));
  EXPECT_EQ(eTools::_objectSelectorApplication2Message(fx.var(u"O"), selector), u"O:p");
  // A functor resolved to a declaration is written as the member; otherwise by its name.
  memberKinds m(w);
  eNamedTermInfo* resolved = eNamedTermInfo::_new(fx.at(3));
  // The declaration is set on the functor's information, and its text wins over the name given to
  // mk_eFunctor. The same name with fresh information is written as just pt.
  resolved->setMemberDeclaration(m.plainFunctor);
  EXPECT_EQ(eTools::_functor2Message(mk_eFunctor(resolved, mkName(u"pt"))), u"s::pt/2->");
  EXPECT_EQ(eTools::_functor2Message(mk_eFunctor(eNamedTermInfo::_new(fx.at(3)), mkName(u"pt"))), u"pt");
}

TEST_F(memberTextTest, aTermReferenceInsideItsOwnTermIsWrittenOnce) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  auto& fx = w.fx;
  fx.beginClause(1);
  // One reference node is used twice in the conjunction, which is sharing without a cycle.
  const eTerm* shared = eTermReferenceInfo::_mk_termReference(fx.call(u"g", {fx.integer(1)}));
  // Side by side, a reference is written in full each time.
  EXPECT_EQ(eTools::_term2Message(fx.conj(shared, shared)), u"g(1), g(1)");
  // Inside its own term it is cut short instead of followed forever.
  const eTerm* cyclic = eTermReferenceInfo::_mk_termReference(fx.name(u"a"));
  // A cycle needs the reference to exist before the term that contains it. So it is first made
  // around the name a and then pointed at a conjunction that holds the reference itself inside h.
  as<eTerm::termreference>(cyclic).info->term(fx.conj(fx.name(u"a"), fx.call(u"h", {cyclic})));
  // Writing enters the reference, gives a, then h, and meets the same reference while still inside
  // it; there three dots end the descent.
  EXPECT_EQ(eTools::_term2Message(cyclic), u"a, h(...)");
  // The cut applies only while the reference is being written. Once the first occurrence is
  // finished, the second one is written in full again, not as bare dots.
  EXPECT_EQ(eTools::_term2Message(fx.conj(cyclic, cyclic)), u"a, h(...), a, h(...)");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
