// Type texts of the semantic-tree printer over the type world: each sort of type with its exact
// text in messages (box types unmarked) and in dumps (box types marked), meta-variables with
// their print numbers across a reset, argument attributes after the right argument, a refused
// compound alternative, and a type nested a hundred thousand deep on a small stack.
#include "cvxc/PrettyPrint/eTreePP.h"
#include "cvxc/PrettyPrint/stringOutput.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/attribute/argumentAttributes.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eUndoSource.h"
#include "cvxc/eTree/entityException.h"
#include "eTreeTestSupport.h"
#include "smallStack.h"
#include "typeWorld.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

using PrettyPrint::eTreePP;
using PrettyPrint::eTreePP_noBox;
using M = basicTypes::predicateMode;

class eTreePPTypeTest : public entityTest {};

// Gives the dump form, in which a box is marked; the message form comes from
// `eTreePP_noBox::_format_eTypeExpression`. A new printer is made per call, yet the print numbers
// of meta-variables carry over from one call to the next.
std::u16string dumpText(const eTypeExpression* type) {
  PrettyPrint::stringOutput out;
  eTreePP printer(out);
  printer.pp_eTypeExpression(type);
  return out.take();
}

// Anything outside ASCII turns into '?', so texts that should be told apart must differ in their
// ASCII characters.
std::string utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// An arrow type over a fixed (or, with no list, a free) argument list.
struct arrowSpec {
  // No value and an empty vector mean different things: the first gives a free list, printed
  // `(...?...)`, the second a fixed list without arguments, printed `()`.
  std::optional<std::vector<const eTypeExpression*>> arguments;
  // The ellipsis follows a comma even when there is no argument before it, as in `(, ...)`.
  bool ellipsis = false;
  // Null stands for no result type, and the text then has no `->` part.
  const eTypeExpression* result = nullptr;
  // Clearing the mode makes `arrow` create the info through `_new_instance`, which takes no
  // convention, so `convention` has no effect in that case.
  std::optional<M> mode = M::pm_procedure;
  eCallingConvention convention = eCallingConvention::cc_ravave;
  // Null becomes an all-in flow pattern, which prints nothing after the blank that follows the
  // mode.
  const eFlowPattern* flow = nullptr;
};

// Turns the spec into an arrow type, putting the proper "absent" node where a field is null, so
// that the tree built here holds no null for result, flow or ellipsis. The guard lives until the
// return and covers each node made on the way.
const eTypeExpression* arrow(typeWorld& w, const arrowSpec& s) {
  regionGuard guard(w.fx.region());
  eArrowTypeInfo* info = s.mode ? eArrowTypeInfo::_new(w.fx.at(4), *s.mode, s.convention)
                                : eArrowTypeInfo::_new_instance(w.fx.at(4));
  eTypeExpressionList* list =
      s.arguments ? eTypeExpressionList::_fixed(mkList<eTypeExpression>(
                        std::span<const eTypeExpression* const>(s.arguments->data(), s.arguments->size())))
                  : eTypeExpressionList::_free();
  return mkTypeExpression::arrowtype(info, list,
                                     s.ellipsis ? mkEllipsisType::ellipsis(eBaseInfo::_new(w.fx.at(4)))
                                                : mkEllipsisType::noellipsis(),
                                     s.result ? s.result : mkTypeExpression::notypeexpression(),
                                     s.flow ? s.flow : mkFlowPattern::allin(w.fx.at(4)));
}

const eTerm* integerTerm(typeWorld& w, std::int64_t value) {
  return w.fx.integer(value);
}

TEST_F(eTreePPTypeTest, typeTextsInMessagesAndDumps) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  auto& fx = w.fx;
  const eFlow* in = mkFlow::input(eBaseInfo::_new(fx.at(7)));
  const eFlow* out = mkFlow::output(eBaseInfo::_new(fx.at(7)));
  eScopeInfo* scopeInfo = eScopeInfo::_new(fx.at(8));
  // The first namespace name, a lone backslash, leaves no trace in the text: the qualification
  // prints as `a\box{::integer}`, and the type name follows after `::`.
  const eScopeExpr* qualified =
      mk_eScopeExpr(scopeInfo,
                    mkList<eNamespaceName>({mk_eNamespaceName(fx.at(8), mkName(u"\\")),
                                            mk_eNamespaceName(fx.at(8), mkName(u"a"))}),
                    mkName(u"box"), mkList<eTypeExpression>({w.type(u"integer")}));
  const eTypeName* qualifiedName =
      mk_eTypeName(eTypeNameInfo::_new(fx.at(8)), mkScopeExprOpt::scope(qualified), mkName(u"item"));
  // The functor types carry no mode. In a compound type only name and arguments appear,
  // `f(::integer)`, without the trailing blank that a bare arrow type without a mode has.
  eFunctorInfo* f = eFunctorInfo::_new(fx.at(9), 1, u"f", &fx.scope(),
                                       arrow(w, {.arguments = std::vector{w.type(u"integer")}, .mode = {}}));
  // The element type of the vector is written out because empty braces give the compiler nothing
  // to deduce it from.
  eFunctorInfo* g =
      eFunctorInfo::_new(fx.at(9), 0, u"g", &fx.scope(),
                         arrow(w, {.arguments = std::vector<const eTypeExpression*>{}, .mode = {}}));
  const eMemberDeclaration* fDecl = mkMemberDeclaration::functor(f, mk_eMemberName(mkName(u"f")));
  const eMemberDeclaration* gDecl = mkMemberDeclaration::functor(g, mk_eMemberName(mkName(u"g")));
  // These values return in the same order in the text of the built-in type, where the 2 is
  // labelled `sizeInMemory` and the 4 `sizeOnStack`.
  const eTypeAttributes* attributes = mk_eTypeAttributes(minOrMax::max, mkTypeExpression::notypeexpression(),
                                                         basicTypes::unifyOperationKind::unifyas_unsigned, 2,
                                                         4, runtime::TypeKind::characterType);

  // One type with its expected texts; `name` is shown only when a comparison fails, to tell which
  // row it was.
  struct row {
    const char* name;
    const eTypeExpression* type;
    std::u16string message;
    std::u16string dump; // empty: as in messages
  };
  // Many rows come in pairs that mark a border. `*` is written after a single argument but turns
  // into `*{...}` with two. A range lacking its lower bound keeps the brackets, `[..9]`, and one
  // lacking both vanishes. A foreign calling convention is written only together with a mode, and
  // `cc_nocall` not even then. Sizes given as terms appear in generic notation. The box row alone
  // has a separate dump text.
  const row rows[] = {
      {"no type", mkTypeExpression::notypeexpression(), u"<[none]>", {}},
      {"a built-in type: the built-in prefix", w.type(u"integer"), u"::integer", {}},
      {"a program type: its scope", w.type(u"int8"), u"s::int8", {}},
      {"an undeclared name: as written", w.type(u"unknown"), u"unknown", {}},
      {"a qualified name: the qualification",
       mkTypeExpression::typename_(qualifiedName),
       u"a\\box{::integer}::item",
       {}},
      {"a formal name",
       mkTypeExpression::formallynamedtype(w.type(u"integer"), u"Count"),
       u"::integer Count",
       {}},
      {"a list", w.application(u"*", {w.type(u"integer")}), u"::integer*", {}},
      {"the list symbol with two arguments",
       w.application(u"*", {w.type(u"integer"), w.type(u"string")}),
       u"*{::integer, ::string}",
       {}},
      {"a generic application", w.application(u"int8", {w.type(u"string")}), u"s::int8{::string}", {}},
      {"a box", w.box(w.type(u"integer")), u"::integer", u"box$(::integer)"},
      {"a type library", mkTypeExpression::typelibtype(w.type(u"integer")), u"typeLib$(::integer)", {}},
      {"an object type",
       mkTypeExpression::objecttype(&fx.scope(), mkList<eTypeExpression>({w.type(u"string")})),
       u"::s{::string}",
       {}},
      {"an object type without arguments", mkTypeExpression::objecttype(&fx.scope(), {}), u"::s", {}},
      {"a free argument list", arrow(w, {}), u"(...?...) procedure ", {}},
      {"only an ellipsis",
       arrow(w, {.arguments = std::vector<const eTypeExpression*>{}, .ellipsis = true}),
       u"(, ...) procedure ",
       {}},
      {"a function with mode and flow",
       arrow(w, {.arguments = std::vector{w.type(u"integer"), w.type(u"string")},
                 .result = w.type(u"real"),
                 .mode = M::pm_determ,
                 .flow = mkFlowPattern::flowpattern(mkList<eFlow>({in, out}))}),
       u"(::integer, ::string) -> ::real determ (i,o)",
       {}},
      {"no mode, a foreign convention",
       arrow(w, {.arguments = std::vector{w.type(u"integer")},
                 .mode = {},
                 .convention = eCallingConvention::cc_stdcall}),
       u"(::integer) ",
       {}},
      {"a foreign convention with a mode",
       arrow(w, {.arguments = std::vector{w.type(u"integer")}, .convention = eCallingConvention::cc_stdcall}),
       u"(::integer) procedure  language stdcall",
       {}},
      {"the internal convention is not written",
       arrow(w, {.arguments = std::vector<const eTypeExpression*>{},
                 .mode = M::pm_nondeterm,
                 .convention = eCallingConvention::cc_nocall}),
       u"() nondeterm ",
       {}},
      {"an integral type",
       mkTypeExpression::integraltype(eIntegralTypeInfo::_new(fx.at(5)), w.typeName(u"integer"),
                                      mk_eRange(integerTerm(w, 0), integerTerm(w, 255)), mkTerm::noterm()),
       u"::integer[0..255] bitsize noterm",
       {}},
      {"a one-sided range",
       mkTypeExpression::integraltype(eIntegralTypeInfo::_new(fx.at(5)), nullptr,
                                      mk_eRange(mkTerm::noterm(), integerTerm(w, 9)), integerTerm(w, 16)),
       u"[..9] bitsize constant(eTree/eTermInfo,integral(16))",
       {}},
      {"a float type",
       mkTypeExpression::floattype(eFloatTypeInfo::_new(fx.at(5)), nullptr,
                                   mk_eRange(mkTerm::noterm(), mkTerm::noterm()), integerTerm(w, 7)),
       u"constant(eTree/eTermInfo,integral(7))",
       {}},
      {"a compound type",
       mkTypeExpression::compoundtype(mkList<eMemberDeclaration>({fDecl, gDecl}), mkTerm::noterm()),
       u"\n    f(::integer);\n    g() default alignment",
       {}},
      {"an aligned compound type",
       mkTypeExpression::compoundtype(mkList<eMemberDeclaration>({gDecl}), integerTerm(w, 2)),
       u"\n    g() align 2",
       {}},
      {"a built-in type",
       mkTypeExpression::builtintype(attributes),
       u"typeAttributes(max,notypeexpression,unifyas_unsigned, sizeInMemory = 2, sizeOnStack = 4, "
       u"charactertype)",
       {}},
  };
  // Both forms are checked for each row with EXPECT, so a failing row does not hide the ones after
  // it.
  for (const row& r : rows) {
    EXPECT_EQ(utf8(eTreePP_noBox::_format_eTypeExpression(r.type)), utf8(r.message)) << r.name;
    // An empty `dump` falls back to `message`, so a row cannot ask for an empty dump text.
    EXPECT_EQ(utf8(dumpText(r.type)), utf8(r.dump.empty() ? r.message : r.dump)) << r.name;
  }
}

// The info is changed in place after the type is built, so one type is printed three times with a
// different original arity: 2, 0 and 4 against three actual arguments.
TEST_F(eTreePPTypeTest, argumentAttributesFollowTheArgumentTheyAreWrittenOn) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  const eTypeExpression* type =
      arrow(w, {.arguments = std::vector{w.type(u"integer"), w.type(u"string"), w.type(u"real")}});
  eArrowTypeInfo* info = as<eTypeExpression::arrowtype>(type).info;
  // Attribute indexes count the arguments as written, so they are shifted by the difference of the
  // two counts, here 3 - 2 = 1. Index 1 lands on the second argument, the string, and index 2 on
  // the third, the real.
  info->originalArity(2); // the first argument was added by the compiler
  const eTerm* term = w.fx.integer(0);
  // Two attributes share index 2 and print in list order, `formatstring` before `byval`. The term
  // they all refer to does not appear in the text.
  const argumentAttribute* attributes[] = {byValueArgumentAttribute::_new(1, term),
                                           formatStringAttribute::_new(2, term),
                                           byValueArgumentAttribute::_new(2, term)};
  info->argumentAttributeList(mkList<argumentAttribute>(attributes));
  EXPECT_EQ(utf8(eTreePP_noBox::_format_eTypeExpression(type)),
            "(::integer, ::string [byval], ::real [formatstring, byval]) procedure ");
  // Without an original arity the attributes are not placed.
  info->originalArity(0);
  // The attributes are still attached to the info at this point; an original arity of 0 alone
  // keeps them out of the text.
  EXPECT_EQ(utf8(eTreePP_noBox::_format_eTypeExpression(type)), "(::integer, ::string, ::real) procedure ");
  // An argument list shorter than the original arity is refused, not read past its end.
  info->originalArity(4);
  // With 4 written arguments and only 3 in the list the shift would be negative, and the printer
  // must throw instead.
  EXPECT_THROW(eTreePP_noBox::_format_eTypeExpression(type), entityException);
}

TEST_F(eTreePPTypeTest, typeVariablesAndMetaVariables) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  std::vector<const eTypeExpression*> anonymous;
  // Five are created but only the first, second and fifth are printed. That the last still reads
  // `_#5` shows that the number follows creation, not printing.
  for (int i = 0; i < 5; ++i)
    anonymous.push_back(mkTypeExpression::typevariable(
        mkTypeVariable::anonymous(eAnonymousTypeVariableInfo::_new(w.fx.at(3)))));
  EXPECT_EQ(utf8(dumpText(anonymous[0])), "_");
  EXPECT_EQ(utf8(dumpText(anonymous[1])), "_#2");
  EXPECT_EQ(utf8(dumpText(anonymous[4])), "_#5");
  EXPECT_EQ(utf8(dumpText(w.fx.typeVariable(u"T"))), "T");
  EXPECT_EQ(utf8(dumpText(w.fx.typeVariable(u"T", true))), "@T");

  // The numbering outlives a single printer, so without this reset variables printed earlier in
  // the same process could already have used up the first numbers for `T` and `U`.
  eTreePP::resetPrintNumbers();
  const eTypeExpression* t1 = eTools::_mk_eTypeMetaVariable(u"T");
  const eTypeExpression* t2 = eTools::_mk_eTypeMetaVariable(u"T");
  const eTypeExpression* u1 = eTools::_mk_eTypeMetaVariable(u"U");
  const eTypeExpression* bound = eTools::_mk_eTypeMetaVariable(u"T");
  eUndoSource source;
  // An ASSERT, since the next expectation means nothing unless the variable is really bound. Once
  // bound, it prints as the type it is bound to.
  ASSERT_TRUE(as<eTypeExpression::typemetavariable>(bound).info->trySetType(source, w.type(u"string")));
  EXPECT_EQ(utf8(dumpText(bound)), "::string"); // a bound one takes no number
  // An unbound meta-variable gets its number when first printed. The first `T` is `T$` without a
  // number, the next `T$2`, and `U` starts again from its own beginning.
  EXPECT_EQ(utf8(dumpText(t1)), "T$");
  EXPECT_EQ(utf8(dumpText(t2)), "T$2");
  EXPECT_EQ(utf8(dumpText(u1)), "U$"); // counted per name
  EXPECT_EQ(utf8(dumpText(t1)), "T$"); // kept
  eTreePP::resetPrintNumbers();
  // The reset restarts the count but does not touch variables that already have a number. `t3`
  // becomes `T$`, `t2` keeps `T$2` without advancing the count, and the next new `T` is also
  // `T$2`. A printed name is thus unique only among variables numbered between two resets.
  const eTypeExpression* t3 = eTools::_mk_eTypeMetaVariable(u"T");
  EXPECT_EQ(utf8(eTreePP_noBox::_format_eTypeExpression(t3)), "T$");
  EXPECT_EQ(utf8(dumpText(t2)), "T$2"); // a number once given stays
  EXPECT_EQ(utf8(dumpText(eTools::_mk_eTypeMetaVariable(u"T"))), "T$2");
}

// The alternative is the declaration of the domain `int8`. Unlike the short argument list, which
// raises `entityException`, this ends in a fatal internal error.
TEST_F(eTreePPTypeTest, aCompoundAlternativeThatIsNoFunctorIsAnInternalError) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  const eMemberDeclaration* notAFunctor = w.declaration(u"int8");
  const eTypeExpression* type =
      mkTypeExpression::compoundtype(mkList<eMemberDeclaration>({notAFunctor}), mkTerm::noterm());
  // The exception is caught by hand because its text is examined, not just its type; `ADD_FAILURE`
  // is reached only when nothing was thrown.
  try {
    eTreePP_noBox::_format_eTypeExpression(type);
    ADD_FAILURE() << "no internal error";
  } catch (const messageMgr::fatalException& e) {
    // The first 48 characters are the fixed message plus the `d` that begins the dumped
    // declaration. If the wording changes, the length has to change with it.
    EXPECT_EQ(utf8(e.text().substr(0, 48)), "Internal Error. Functor declarations excepted: d");
    // Only a fragment of the dump is searched for, so what follows the member name is left open.
    EXPECT_NE(e.text().find(u"domain(eTree/eDomainInfo,membername(\"int8\")"), std::u16string::npos)
        << utf8(e.text());
  }
}

TEST_F(eTreePPTypeTest, aDeepTypeIsPrintedOnASmallStack) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  // Deep enough that a printer using a native stack frame for each level would need 100000 of them
  // at once.
  constexpr std::uint32_t depth = 100000;
  const eTypeExpression* nested = w.type(u"integer");
  // The nesting is built from the inside out in a loop, so making the type does not itself
  // recurse.
  for (std::uint32_t i = 0; i < depth; ++i) nested = w.application(u"*", {nested});
  std::u16string text;
  // Only the printing runs on the small stack. The result goes to a variable outside the lambda,
  // and the comparison takes place after the return to the normal stack.
  onSmallStack([&] { text = eTreePP_noBox::_format_eTypeExpression(nested); });
  // Each level adds one asterisk behind the innermost type, so the text has 9 + 100000 characters;
  // a lost or doubled level would change the length.
  EXPECT_EQ(text, u"::integer" + std::u16string(depth, u'*'));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
