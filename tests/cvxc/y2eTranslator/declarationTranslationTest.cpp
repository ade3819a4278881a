// Declaration sections over parsed scope bodies: the members each section makes, in the order
// they are made, with their kinds, arities, modes, calling conventions, flow patterns and
// cursors, and the diagnostics of the declarations.
#include "Scope/scopeFixture.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/Scope/eScope/memberTableAccess.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/y2eTranslator/y2eDeclarations.h"
#include "termText.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace cvx::compiler::y2eTranslator::testing {
namespace {

using Lines = std::vector<std::string>;
using yTree::testing::parsedText;
using yTree::testing::recordedLines;

// Only the start of the cursor is shown, as "line,column". The end is dropped, so the expected
// texts pin where a member begins and say nothing of its extent.
std::string where(const cursor& c) {
  const auto p = runtime::unpackCursor(c.start);
  return std::to_string(p.line) + "," + std::to_string(p.column);
}

// A type that is not an arrow yields an empty text. That is why a fact variable, or a predicate
// declared by a named domain such as "predicate h/-1 @12,3", ends right after its cursor.
std::string typeText(const eTypeExpression* type) {
  if (!eTree::is<eTypeExpression::arrowtype>(type)) return "";
  const auto& arrow = eTree::as<eTypeExpression::arrowtype>(type);
  // Indexed by the numeric value of the calling convention, so the order must follow that
  // enumeration. A convention added there needs an entry here, or the lookup below reads past the
  // array.
  static const char* const conventions[] = {"", "ravave", "c", "stdcall", "apicall", "nocall"};
  // The mode can be missing from the arrow information; it is then printed as "-" instead of being
  // dereferenced.
  const auto mode = arrow.info->_tryGetMode();
  std::string text = " " + (mode ? narrow(basicTypes::_predicateMode2String(*mode)) : std::string("-")) +
                     " " + conventions[static_cast<int>(arrow.info->_getCallingConvention())];
  text += " [" + narrow(_flowPattern2Message(arrow.flowPattern)) + "]";
  if (eTree::is<eEllipsisType::ellipsis>(arrow.ellipsis)) text += "...";
  return text;
}

// Gives one line per member: kind, name/arity, "@" and cursor, then what its kind adds. For
// example "domain packed/0 @8,3 {bytes} align int(1)" is a compound domain with one functor and a
// kept alignment.
std::string memberText(const eMemberDeclaration* d) {
  // Indexed by the raw kind of the declaration, so the entries must stay in the order of its Kind
  // enumeration.
  static const char* const kinds[] = {"",        "constant", "predicate", "constructor", "fact",
                                      "factvar", "functor",  "domain",    "reserved",    "property"};
  const eMemberInfo* info = eTools::_getMemberInfo(d);
  std::string text = std::string(kinds[d->kind]) + " " + narrow(info->originalName()) + "/" +
                     std::to_string(info->getArity()) + " @" + where(info->_getCursor());
  // Domains do not go through typeText. A predicate domain therefore prints no mode or flow, as in
  // "domain handler/0 @10,3", and an alias prints nothing after its cursor either; only compound
  // domains list their functors.
  if (d->kind != static_cast<std::uint8_t>(eMemberDeclaration::Kind::domain)) {
    text += typeText(info->_getType());
  } else if (eTree::is<eTypeExpression::compoundtype>(info->_getType())) {
    const auto& compound = eTree::as<eTypeExpression::compoundtype>(info->_getType());
    std::string functors;
    for (const eMemberDeclaration* f : compound.functors)
      functors += (functors.empty() ? "" : ",") + narrow(eTools::_getMemberInfo(f)->originalName());
    text += " {" + functors + "}";
    // Printed only when the compound kept an alignment, so one that the translation dropped shows
    // as a missing " align" in the text.
    if (!eTree::is<eTerm::noterm>(compound.alignment)) text += " align " + termText(compound.alignment);
  }
  // The kind test comes first because the cast to ePropertyInfo is unchecked. It tells apart the
  // two members one property can make, which share name, arity and cursor.
  if (eTree::is<eMemberDeclaration::property>(d))
    text += static_cast<const ePropertyInfo*>(info)->isReadOnly() ? " get" : " set";
  if (eTree::is<eMemberDeclaration::predicate>(d)) {
    const auto& p = eTree::as<eMemberDeclaration::predicate>(d);
    // Only object predicates are marked, so a predicate line without the suffix stands for a class
    // member.
    if (p.memberKind == eMemberKind::objectmember) text += " object";
    if (!eTree::is<eTerm::noterm>(p.linkName)) text += " as " + termText(p.linkName);
  }
  return text;
}

// Parses a text, translates the declaration sections of its first scope and turns the members into
// lines that the tests compare. The scope comes from the test, so one scope can receive several
// texts in turn.
class DeclarationTranslation : public eTree::testing::scopeTest {
protected:
  // The base fixture has to be set up before the translator's state is reset; the member count
  // test repeats the reset between its rows.
  void SetUp() override {
    scopeTest::SetUp();
    resetState();
  }
  // The members the first scope of the text makes in `scope`, in the order they were made.
  // The texts translated before stay alive: the members made from them name their text.
  Lines translate(std::string_view text, eScope* scope) {
    // Stored before anything is translated, so the tree outlives this call. Holding it through a
    // pointer keeps its address fixed when the vector grows on a later call.
    sources_.push_back(std::make_unique<parsedText>(text));
    // Runs after the parse and before the translation, so recordedLines() afterwards holds just
    // the messages of the declarations.
    messageMgr::reset();
    // A text that does not parse gives a marker line, so the comparison in the test fails with a
    // readable difference instead of a null tree being read below.
    if (!sources_.back()->tree) return {"<no parse>"};
    const auto body = yTree::as<yTree::yUnit::scope>(sources_.back()->tree->units.front()).body;
    translateScopeDeclarations(body, scope);
    // Must follow the translation, since the default databases collect the facts of all unnamed
    // sections. Without it the "$objectDB" and "$classDB" domains would be absent from the
    // expected lines.
    createUnnamedFactDomains(scope);
    Lines out;
    // Lists everything the scope now holds, not just what this call added: a second call on the
    // same scope returns the earlier members too.
    for (const eMemberDeclaration* d : membersInOrder(scope)) out.push_back(memberText(d));
    return out;
  }
  // Collects the members through the enumeration of the scope and sorts them by creation number,
  // so the result does not depend on the order in which the member tables hand them out.
  static std::vector<const eMemberDeclaration*> membersInOrder(eScope* scope) {
    std::vector<const eMemberDeclaration*> members;
    supportOf(scope)._getMemberDeclaration_nd([&](const eMemberDeclaration* d) {
      members.push_back(d);
      // Returning true asks for the next member; false would end the enumeration early.
      return true;
    });
    // std::sort is not stable, so the order of the result rests on the creation numbers being
    // distinct within a scope.
    std::sort(members.begin(), members.end(), [](auto* a, auto* b) {
      return eTools::_getMemberInfo(a)->creationNumber() < eTools::_getMemberInfo(b)->creationNumber();
    });
    return members;
  }
  std::vector<std::unique_ptr<parsedText>> sources_;
};

// Without a written flow pattern the arguments are input, and an ellipsis does not count in the
// arity: q is "/1" with "(i, ...)" and r is "/0" with "(...)". The arity of h is -1 because its
// type is only a name here. For s the patterns stand at columns 24 and 28, and for u the modes at
// 17 and 31, which become the cursors of the members.
TEST_F(DeclarationTranslation, Predicates) {
  EXPECT_EQ(
      translate("class c\n"
                "predicates\n"
                "  p : (integer X).\n"
                "  q : (integer, ...) determ.\n"
                "  r : (...).\n"
                "  s : (integer) determ (i) (o).\n"
                "  t : (integer) nondeterm (o).\n"
                "  u : (integer) procedure (i) determ (o).\n"
                "  v : (integer) language stdcall as \"vLink\".\n"
                "  w : (integer) language fastest.\n"
                "  f : (integer) -> integer.\n"
                "  h : handler.\n"
                "end class c\n",
                classDecl(u"c")),
      (Lines{"predicate p/1 @3,3 procedure ravave [(i)]", "predicate q/1 @4,3 determ ravave [(i, ...)]...",
             "predicate r/0 @5,3 procedure ravave [(...)]...",
             // Several flow patterns: each member at its pattern.
             "predicate s/1 @6,24 determ ravave [(i)]", "predicate s/1 @6,28 determ ravave [(o)]",
             // One flow pattern: at the name.
             "predicate t/1 @7,3 nondeterm ravave [(o)]",
             // Several properties: each member at its mode.
             "predicate u/1 @8,17 procedure ravave [(i)]", "predicate u/1 @8,31 determ ravave [(o)]",
             "predicate v/1 @9,3 procedure stdcall [(i)] as str(vLink)",
             "predicate w/1 @10,3 procedure ravave [(i)]", "predicate f/1 @11,3 procedure ravave [(i)]",
             "predicate h/-1 @12,3"}));
  // The message stands at the language keyword in column 17, not at the name after it. The
  // declaration is still translated, and w falls back to the ravave convention.
  EXPECT_EQ(recordedLines(), (Lines{"10,17 c162 Unknown calling convention: 'fastest'"}));
}

// A constructor makes one member for each flow pattern, as a predicate does, but all of them keep
// the cursor of the name: both variants of make stand at 4,3. The function-like bad makes no
// member at all, so it is missing from the list.
TEST_F(DeclarationTranslation, Constructors) {
  EXPECT_EQ(translate("class c : i\n"
                      "constructors\n"
                      "  new : (integer A, string B).\n"
                      "  make : (integer) (i) (o).\n"
                      "  twice : (integer) procedure (i) procedure (o).\n"
                      "  bad : (integer) -> integer.\n"
                      "end class c\n",
                      classDecl(u"c")),
            (Lines{"constructor new/2 @3,3 procedure ravave [(i,i)]",
                   "constructor make/1 @4,3 procedure ravave [(i)]",
                   "constructor make/1 @4,3 procedure ravave [(o)]",
                   "constructor twice/1 @5,3 procedure ravave [(i)]",
                   "constructor twice/1 @5,3 procedure ravave [(o)]"}));
  EXPECT_EQ(recordedLines(),
            (Lines{"6,3 c239 The constructor 'c::bad/1' cannot be declared as a function, since it "
                   "already returns an object"}));
}

// Each fact makes two members, the fact and a functor of the same name and cursor. A fact variable
// has arity 0 while its functor takes the value, hence counter/0 beside counter/1. A fact without
// a mode is nondeterm and a single one shows as procedure. The second unnamed section adds more to
// the same object database, which keeps the cursor of the first section, 2,1.
TEST_F(DeclarationTranslation, FactsAndTheirDatabases) {
  EXPECT_EQ(
      translate("implement c\n"
                "facts\n"
                "  counter : integer := 0.\n"
                "  table : (string, integer).\n"
                "  none : () single.\n"
                "  zero : () determ.\n"
                "class facts\n"
                "  k : (integer, ...).\n"
                "facts - cache\n"
                "  cached : (integer).\n"
                "facts\n"
                "  more : (integer).\n"
                "end implement c\n",
                implementation(u"c")),
      (Lines{
          "factvar counter/0 @3,3", "functor counter/1 @3,3 procedure ravave [anyflow]",
          "fact table/2 @4,3 nondeterm ravave [anyflow]", "functor table/2 @4,3 procedure ravave [anyflow]",
          "fact none/0 @5,3 procedure ravave [anyflow]", "functor none/0 @5,3 procedure ravave [anyflow]",
          "fact zero/0 @6,3 determ ravave [anyflow]", "functor zero/0 @6,3 procedure ravave [anyflow]",
          // The ellipsis of a fact is dropped.
          "fact k/1 @8,3 nondeterm ravave [anyflow]", "functor k/1 @8,3 procedure ravave [anyflow]",
          "fact cached/1 @10,3 nondeterm ravave [anyflow]",
          "functor cached/1 @10,3 procedure ravave [anyflow]",
          // A named database at once, with its constant.
          "domain cache/0 @9,9 {cached}", "constant cache/0 @9,9",
          "fact more/1 @12,3 nondeterm ravave [anyflow]", "functor more/1 @12,3 procedure ravave [anyflow]",
          // The default databases at the end: the object one first, at the first unnamed section.
          "domain c$objectDB/0 @2,1 {counter,table,none,zero,more}", "domain c$classDB/0 @7,1 {k}"}));
  // The message does not stop the declaration: none still has its fact and its functor in the list
  // above. The determ fact zero has no arguments either and gives no message.
  EXPECT_EQ(recordedLines(), (Lines{"5,3 c288 The single fact 'none' does not have arguments"}));
}

// The functors of a compound domain are made before the domain itself, so they come first in
// creation order. The c convention needs both a single functor and a domain without parameters:
// one and bytes have it, while box{A} has a single functor but a parameter and stays ravave. An
// ellipsis does not prevent it, as v shows.
TEST_F(DeclarationTranslation, Domains) {
  EXPECT_EQ(translate("class c\n"
                      "domains\n"
                      "  color = red; green.\n"
                      "  wrapper = one(integer).\n"
                      "  tree{Elem} = leaf; node(tree{Elem} Left, Elem Value).\n"
                      "  box{A} = box(A).\n"
                      "  choice = align 2 left(integer); right(string).\n"
                      "  packed = align 1 bytes(unsigned8, unsigned16).\n"
                      "  alias = integer.\n"
                      "  handler = (string Message) procedure (i).\n"
                      "  varargs = v(integer, ...).\n"
                      "end class c\n",
                      classDecl(u"c")),
            (Lines{"functor red/0 @3,11 procedure ravave [anyflow]",
                   "functor green/0 @3,16 procedure ravave [anyflow]", "domain color/0 @3,3 {red,green}",
                   // One functor and no parameters: the C convention.
                   "functor one/1 @4,13 procedure c [anyflow]", "domain wrapper/0 @4,3 {one}",
                   "functor leaf/0 @5,16 procedure ravave [anyflow]",
                   "functor node/2 @5,22 procedure ravave [anyflow]", "domain tree/1 @5,3 {leaf,node}",
                   "functor box/1 @6,12 procedure ravave [anyflow]", "domain box/1 @6,3 {box}",
                   // Two functors: the alignment is dropped; one functor keeps it.
                   "functor left/1 @7,20 procedure ravave [anyflow]",
                   "functor right/1 @7,35 procedure ravave [anyflow]", "domain choice/0 @7,3 {left,right}",
                   "functor bytes/2 @8,20 procedure c [anyflow]", "domain packed/0 @8,3 {bytes} align int(1)",
                   "domain alias/0 @9,3", "domain handler/0 @10,3",
                   "functor v/1 @11,13 procedure c [anyflow]...", "domain varargs/0 @11,3 {v}"}));
  // The cursor is that of the alignment value, the 2 in column 18, not of the align keyword in
  // column 12.
  EXPECT_EQ(recordedLines(), (Lines{"7,18 c226 Unsupported alignment for not-functorless type is ignored"}));
}

// The counts a body's member tables are made at before its sections are translated are the members
// the translation makes, by the tables they enter (a domain, or a non-domain member and whether it
// is overloadable or a functor): each row has one kind of section, and the last all of them.
TEST_F(DeclarationTranslation, TheMemberCountsOfABodyAreTheMembersItsTranslationMakes) {
  // The flag picks the kind of scope the text is translated into. It has to agree with the text,
  // since fact sections appear here only in implementations.
  struct row {
    const char* text;
    bool implementation;
  };
  // In the domains row color gives three functors, wrapper one and tree two, with four domains: 6
  // non-domains, of which 0 are not functors. In the facts row four facts with their functors and
  // the constant of cache give 9 non-domains, 5 of them not functors, and the domains are cache
  // and the default object database.
  const row rows[] = {
      {"class c\npredicates\n  p : (integer X).\n  q : (integer, ...) determ.\n  h : handler.\n"
       "  f : (integer) -> integer.\nend class c\n",
       false},
      {"class c : i\nconstructors\n  new : (integer A).\n  make : (string).\nend class c\n", false},
      {"class c\ndomains\n  color = red; green; blue.\n  alias = integer.\n  wrapper = one(integer).\n"
       "  tree{E} = leaf; node(tree{E}, E).\nend class c\n",
       false},
      {"class c\nproperties\n  size : integer.\n  mode : string (o).\n  both : string (i) (o).\n"
       "constants\n  one = 1.\n  two : integer = one + 1.\nend class c\n",
       false},
      {"implement c\nfacts\n  counter : integer := 0.\n  table : (string, integer).\n"
       "facts - cache\n  cached : (integer).\n  kept : (string) determ.\nend implement c\n",
       true},
      {"implement c\nclass facts\n  k : (integer).\nconstants\n  z = 0.\ndomains\n  d = a; b.\n"
       "predicates\n  p : ().\nproperties\n  size : integer.\nclauses\n  p().\nend implement c\n",
       true},
  };
  for (const row& r : rows) {
    sources_.push_back(std::make_unique<parsedText>(r.text));
    // The text is streamed into this and the later checks because the rows share one loop; without
    // it a failure would not tell which row it belongs to.
    ASSERT_TRUE(sources_.back()->tree) << r.text;
    const auto body = yTree::as<yTree::yUnit::scope>(sources_.back()->tree->units.front()).body;
    // The count sees only the parsed body and not the scope, and is taken before the translation,
    // as the member tables need it.
    const eTree::memberCounts counted = countDeclaredMembers(body);
    // The two calls return different pointer types, so one arm is cast to the common base to give
    // the conditional a single type.
    eScope* scope = r.implementation ? static_cast<eScope*>(implementation(u"c")) : classDecl(u"c");
    translateScopeDeclarations(body, scope);
    // The default databases are domains too and are part of the count. Leaving this call out would
    // make the facts row find one domain fewer than was counted.
    createUnnamedFactDomains(scope);
    eTree::memberCounts made;
    for (const eMemberDeclaration* d : membersInOrder(scope)) {
      if (eTree::is<eMemberDeclaration::domain>(d)) {
        // Domains are tallied alone; the other three counts overlap, since one non-domain can
        // raise all of them.
        ++made.domains;
        continue;
      }
      ++made.nonDomains;
      if (!eTree::memberTableAccess::isOverloadable(d)) ++made.notOverloadable;
      if (!eTree::is<eMemberDeclaration::functor>(d)) ++made.notFunctors;
    }
    EXPECT_EQ(counted.nonDomains, made.nonDomains) << r.text;
    EXPECT_EQ(counted.notOverloadable, made.notOverloadable) << r.text;
    EXPECT_EQ(counted.notFunctors, made.notFunctors) << r.text;
    EXPECT_EQ(counted.domains, made.domains) << r.text;
    // Every row uses a scope named c, so the state is reset before the next row asks for its own.
    resetState();
  }
}

// A property without a flow pattern makes a setter and a getter, in that order; (o) alone makes
// just the getter. A rejected pattern is skipped and the rest of the property still counts, so bad
// keeps the getter from its second pattern.
TEST_F(DeclarationTranslation, PropertiesAndConstants) {
  EXPECT_EQ(translate("class c\n"
                      "properties\n"
                      "  size : integer.\n"
                      "  mode : string (o).\n"
                      "  both : string (i) (o).\n"
                      "  bad : integer (i,o) (o).\n"
                      "constants\n"
                      "  one = 1.\n"
                      "  two : integer = one + 1.\n"
                      "end class c\n",
                      classDecl(u"c")),
            (Lines{"property size/0 @3,3 set", "property size/0 @3,3 get", "property mode/0 @4,3 get",
                   "property both/0 @5,3 set", "property both/0 @5,3 get", "property bad/0 @6,3 get",
                   "constant one/0 @8,3", "constant two/0 @9,3"}));
  // Column 17 is the opening parenthesis of the rejected (i,o); the valid (o) after it gives no
  // message.
  EXPECT_EQ(recordedLines(), (Lines{"6,17 c161 Syntax error: 'only flow pattern (i) or (o)' is expected"}));
}

// The member kind of a predicate, fact or property, and the kind of database a domain is.
std::string kindText(const eMemberDeclaration* d) {
  // Stays empty for kinds that carry no member kind here, such as functors and constants, which
  // keeps them apart from a real class or object kind.
  std::optional<eMemberKind> kind;
  if (eTree::is<eMemberDeclaration::predicate>(d))
    kind = eTree::as<eMemberDeclaration::predicate>(d).memberKind;
  if (eTree::is<eMemberDeclaration::fact>(d)) kind = eTree::as<eMemberDeclaration::fact>(d).memberKind;
  if (eTree::is<eMemberDeclaration::factvariable>(d))
    kind = eTree::as<eMemberDeclaration::factvariable>(d).memberKind;
  if (eTree::is<eMemberDeclaration::property>(d))
    kind = eTree::as<eMemberDeclaration::property>(d).memberKind;
  if (kind) return *kind == eMemberKind::classmember ? "class" : "object";
  // Guards the unchecked cast below: only a domain has an eDomainInfo. A domain that is not a fact
  // database ends with an empty text as well.
  if (!eTree::is<eMemberDeclaration::domain>(d)) return "";
  const auto* info = static_cast<const eDomainInfo*>(eTools::_getMemberInfo(d));
  if (info->isClassFactDB()) return "class database";
  if (info->isObjectFactDB()) return "object database";
  return "";
}

// The same unqualified sections are object members in an interface or an implementation and class
// members in a class declaration. In an implementation the class qualifier on a section turns its
// members into class members, and its database into a class database.
TEST_F(DeclarationTranslation, MemberKindsFollowTheQualifierAndTheScope) {
  const std::string body = "predicates\n  p : ().\nproperties\n  q : integer (o).\n";
  // Members without a kind text are left out. A fact thus appears once although it also made a
  // functor, and a named database shows its domain but not the constant of the same name.
  const auto kinds = [&](std::string_view text, eScope* scope) {
    translate(text, scope);
    Lines out;
    for (const eMemberDeclaration* d : membersInOrder(scope))
      if (const std::string kind = kindText(d); !kind.empty())
        out.push_back(narrow(eTools::_getMemberInfo(d)->originalName()) + " " + kind);
    return out;
  };
  EXPECT_EQ(kinds("interface c\n" + body + "end interface c\n", interface(u"c")),
            (Lines{"p object", "q object"}));
  EXPECT_EQ(kinds("class c\n" + body + "end class c\n", classDecl(u"c")), (Lines{"p class", "q class"}));
  // The scope passed in is d while the text says c. The default databases come out as d$objectDB
  // and d$classDB, so their names are built from the scope and not from the parsed header.
  EXPECT_EQ(kinds("implement c\n" + body +
                      "class predicates\n  cp : ().\nclass properties\n  cq : integer (o).\n"
                      "facts\n  f : (integer).\n  v : integer := 0.\nclass facts\n  cf : (integer).\n"
                      "facts - named\n  n : (integer).\nclass facts - classNamed\n  cn : (integer).\n"
                      "end implement c\n",
                  implementation(u"d")),
            (Lines{"p object", "q object", "cp class", "cq class", "f object", "v object", "cf class",
                   "n object", "named object database", "cn class", "classNamed class database",
                   "d$objectDB object database", "d$classDB class database"}));
}

// Looks at the return type of each fact functor, which names the database it belongs to. The
// cursor checked is that of the type name, not that of the functor or of the database domain.
TEST_F(DeclarationTranslation, DatabaseTypeNamesAndTheirCursors) {
  eScope* scope = implementation(u"c");
  translate("implement c\n"
            "facts\n"
            "  a : (integer).\n"
            "class facts\n"
            "  k : (integer).\n"
            "facts - cache\n"
            "  n : (integer).\n"
            "end implement c\n",
            scope);
  Lines out;
  for (const eMemberDeclaration* d : membersInOrder(scope)) {
    // The facts, the domains and the constant of the named database are passed over; the functors
    // are the members whose arrow type returns the database.
    if (!eTree::is<eMemberDeclaration::functor>(d)) continue;
    const auto& arrow = eTree::as<eTypeExpression::arrowtype>(eTools::_getMemberInfo(d)->_getType());
    const eTypeName* database = eTree::as<eTypeExpression::typename_>(arrow.returnType).name;
    const cursor at = database->info->_getCursor();
    // Shown as the word "scope" when the whole cursor equals that of the scope, which tells that
    // case apart from a position in the text.
    out.push_back(narrow(eTools::_getMemberInfo(d)->originalName()) + " -> " + narrow(database->name.text) +
                  " @" + (at == scope->_getCursor() ? "scope" : where(at)));
  }
  // Unnamed without qualifier: the scope's cursor; with the class qualifier: the qualifier's; a
  // named section: its name's.
  EXPECT_EQ(out, (Lines{"a -> c$objectDB @scope", "k -> c$classDB @4,1", "n -> cache @6,9"}));
}

TEST_F(DeclarationTranslation, LaterRunsOfABodyExtendItsDefaultDatabases) {
  // A conditional section of an implementation is translated in a run of its own, after the
  // body's first run has made the default databases.
  eScope* scope = implementation(u"c");
  // The result is ignored; this run is there to leave a and the database c$objectDB behind in the
  // scope.
  translate("implement c\nfacts\n  a : (integer).\nend implement c\n", scope);
  // The object database keeps its cursor 2,1 and its place in the creation order, before b, and
  // only gains b as a functor. The class database did not exist yet, so it is made at the end of
  // this run. Both a and b stand at 3,3 because they come from different texts.
  EXPECT_EQ(translate("implement c\n"
                      "facts\n"
                      "  b : (integer).\n"
                      "class facts\n"
                      "  k : (integer).\n"
                      "end implement c\n",
                      scope),
            (Lines{"fact a/1 @3,3 nondeterm ravave [anyflow]", "functor a/1 @3,3 procedure ravave [anyflow]",
                   "domain c$objectDB/0 @2,1 {a,b}", "fact b/1 @3,3 nondeterm ravave [anyflow]",
                   "functor b/1 @3,3 procedure ravave [anyflow]", "fact k/1 @5,3 nondeterm ravave [anyflow]",
                   "functor k/1 @5,3 procedure ravave [anyflow]", "domain c$classDB/0 @4,1 {k}"}));
}

// A new mode starts a new property: in m the modes stand at columns 17 and 38, each with its own
// language. Three bare modes give three constructors with equal lines, so repeats are not merged
// here. The link name of h is kept although its type is only a name. The constructor inst,
// declared by a named type, makes no member.
TEST_F(DeclarationTranslation, LinkNamesAndConstructorVariants) {
  eScope* scope = classDecl(u"c");
  EXPECT_EQ(translate("class c : i\n"
                      "predicates\n"
                      "  v : (integer) language c as \"vLink\".\n"
                      "  h : handler as \"hLink\".\n"
                      "  m : (integer) procedure language c determ language stdcall.\n"
                      "constructors\n"
                      "  new : (integer) procedure (i) (o) language c as \"make\".\n"
                      "  three : () procedure procedure procedure.\n"
                      "  inst : handler.\n"
                      "end class c\n",
                      scope),
            (Lines{"predicate v/1 @3,3 procedure c [(i)] as str(vLink)", "predicate h/-1 @4,3 as str(hLink)",
                   // Several properties without flow patterns: each member at its mode.
                   "predicate m/1 @5,17 procedure c [(i)]", "predicate m/1 @5,38 determ stdcall [(i)]",
                   // Every variant of a constructor at its name, each with the property's link name.
                   "constructor new/1 @7,3 procedure c [(i)]", "constructor new/1 @7,3 procedure c [(o)]",
                   "constructor three/0 @8,3 procedure ravave [()]",
                   "constructor three/0 @8,3 procedure ravave [()]",
                   "constructor three/0 @8,3 procedure ravave [()]"}));
  for (const eMemberDeclaration* d : membersInOrder(scope)) {
    // Several members share a name, so a failure inside the loop is reported with the full line of
    // the member.
    SCOPED_TRACE(memberText(d));
    // Whatever is not a predicate is read as a constructor. This holds because the text declares
    // only these two kinds; a further section in it would need its own case here.
    const eTerm* written = eTree::is<eMemberDeclaration::predicate>(d)
                               ? eTree::as<eMemberDeclaration::predicate>(d).linkName
                               : eTree::as<eMemberDeclaration::constructor>(d).linkName;
    // The information keeps a written link name; none stays unset.
    EXPECT_EQ(static_cast<const ePredicateInfo*>(eTools::_getMemberInfo(d))->_tryGetLinkName(),
              eTree::is<eTerm::noterm>(written) ? nullptr : written);
    const bool isNew = narrow(eTools::_getMemberInfo(d)->originalName()) == "new";
    // Both variants of new come from one property, so the single link name written after the two
    // flow patterns must be found on each of them.
    if (eTree::is<eMemberDeclaration::constructor>(d) && isNew) {
      EXPECT_EQ(termText(written), "str(make)");
    }
  }
}

// The domains a, b and q draw from one running count, giving 1, 2 and 3. The predicate domain p
// numbers its own variables from 1 again, and the outer count goes on afterwards as if p had not
// been there.
TEST_F(DeclarationTranslation, PredicateDomainsKnowTheirDeclarationAndNumberAnonymousVariablesAfresh) {
  // The count is shared by the whole process, so it is reset before the translation; otherwise the
  // numbers would depend on which tests ran earlier.
  eAnonymousTypeVariableInfo::resetCount();
  eScope* scope = classDecl(u"c");
  translate("class c\n"
            "domains\n"
            "  a = _.\n"
            "  b = _.\n"
            "  p = (_, _) procedure (i,i).\n"
            "  q = core::tuple{_}.\n"
            "end class c\n",
            scope);
  Lines out;
  for (const eMemberDeclaration* d : membersInOrder(scope)) {
    const eTypeExpression* type = eTools::_getMemberInfo(d)->_getType();
    std::string line = narrow(eTools::_getMemberInfo(d)->originalName());
    // Filled according to the shape of the type: the variable itself for a and b, the type
    // arguments for q and the argument types for p. Another shape leaves it empty and prints only
    // the name.
    eList<eTypeExpression> variables;
    if (eTree::is<eTypeExpression::typevariable>(type)) variables = mkList<eTypeExpression>({type});
    if (eTree::is<eTypeExpression::typeapplication>(type))
      variables = eTree::as<eTypeExpression::typeapplication>(type).parameters;
    if (eTree::is<eTypeExpression::arrowtype>(type)) {
      variables = eTree::as<eTypeExpression::arrowtype>(type).arguments->_getListOrEmpty();
      // Compares addresses: the arrow information must lead back to this very declaration, not to
      // one that merely looks the same.
      if (eTree::as<eTypeExpression::arrowtype>(type).info->originalPredicateDomainOpt() == d)
        line += " knows its declaration";
    }
    for (const eTypeExpression* v : variables) {
      // Both conversions assume that each collected type is an anonymous variable, so the text may
      // use only "_" in these places.
      const auto& anonymous =
          eTree::as<eTypeVariable::anonymous>(eTree::as<eTypeExpression::typevariable>(v).variable);
      line += " _" + std::to_string(anonymous.info->_getSequenceNumber());
    }
    out.push_back(line);
  }
  EXPECT_EQ(out, (Lines{"a _1", "b _2", "p knows its declaration _1 _2", "q _3"}));
}

} // namespace
} // namespace cvx::compiler::y2eTranslator::testing
