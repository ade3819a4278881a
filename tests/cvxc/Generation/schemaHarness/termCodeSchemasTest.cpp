// The term-building schemas: heap allocation (golden instructions), compound terms with and without
// a functor word, list cells, nullary functors (shared records up to 255, allocated from 256,
// enumeration values) and the list functor's contract. The runs show the built terms through the
// runner's PrintWords probe; the i386 tree runs them under the emulator (schemaRun_terms).
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "schemaHarness.h"

#include <algorithm>
#include <cstring>

namespace cvx::compiler::Generation::testing {
namespace {

using cc = eCallingConvention;
using pm = basicTypes::predicateMode;
using cm = basicTypes::continuedMode;
using R = runtime::TypeKind;

constexpr char16_t printWordsName[] = u"?PrintWords@Probe@CVX@@YGXPBXI@Z";
constexpr char16_t printListName[] = u"?PrintList@Probe@CVX@@YGXPBI@Z";

class termSchemas : public schemaHarness {
protected:
  const eTypeExpression* word() { return f.integral(u"int32", 32, true); }
  const eTypeExpression* count() { return f.integral(u"uint32", 32, false); }
  const eTerm* number(std::int64_t value) { return f.constant(value, word()); }

  eFunctorInfo* functorOf(std::u16string_view name, const std::vector<const eTypeExpression*>& types) {
    return testing::functorOf(f, name, types);
  }
  const eTypeExpression* domainOf(std::u16string_view name, std::vector<eFunctorInfo*> functors,
                                  std::uint32_t first = 1) {
    compoundDomain domain = testing::domainOf(f, name, std::move(functors), first);
    functorDeclarations = domain.functors;
    return domain.type;
  }
  const eTerm* apply(const eMemberDeclaration* functor, const eTypeExpression* type,
                     std::initializer_list<const eTerm*> arguments) {
    return applyFunctor(f, functor, type, arguments);
  }
  // show(A) :- printWords(<term of A>, words): the term built and printed.
  const eClause* showClause(std::u16string_view name, const eTypeExpression* termType,
                            const std::function<const eTerm*(const eTerm*)>& term, std::uint32_t words) {
    const eMemberDeclaration* printWords =
        f.predicateOf(u"printWords", f.arrow({{termType}, {count()}}, cc::cc_stdcall), printWordsName);
    f.beginClauseOf(f.predicateOf(name, f.arrow({{word()}}, cc::cc_ravave), name), 20);
    const eTerm* a = f.argument(0);
    return f.clauseOf({a}, f.callOf(printWords, {term(a), f.constant(words, count())}));
  }

  // show(A) :- printList(<list of A>): each cell's functor and head words, then the word that
  // ends the list.
  const eClause* showListClause(std::u16string_view name, const eTypeExpression* listType,
                                const std::function<const eTerm*(const eTerm*)>& list) {
    const eMemberDeclaration* printList =
        f.predicateOf(u"printList", f.arrow({{listType}}, cc::cc_stdcall), printListName);
    f.beginClauseOf(f.predicateOf(name, f.arrow({{word()}}, cc::cc_ravave), name), 20);
    const eTerm* a = f.argument(0);
    return f.clauseOf({a}, f.callOf(printList, {list(a)}));
  }
  // A list of words laid out as the built-in list domain: the cell "|" (functor 1) holds a word
  // and the list itself, the empty list is functor 2.
  const eTypeExpression* listDomain() {
    regionGuard guard(eTree::fileRegion());
    eTypeNameInfo* self = eTypeNameInfo::_new(f.at(2));
    const eTypeExpression* tail =
        mkTypeExpression::typename_(mk_eTypeName(self, mkScopeExprOpt::noscope(), mkName(u"intList")));
    eFunctorInfo* functors[] = {functorOf(u"|", {word(), tail}), functorOf(u"[]", {})};
    functorDeclarations.clear();
    for (eFunctorInfo* functor : functors)
      functorDeclarations.push_back(
          mkMemberDeclaration::functor(functor, mk_eMemberName(mkName(functor->originalName()))));
    const eTypeExpression* type = mkTypeExpression::compoundtype(
        mkList<eMemberDeclaration>(std::span<const eMemberDeclaration* const>(functorDeclarations)),
        mkTerm::noterm());
    eDomainInfo* domain = eDomainInfo::_new_compound(f.at(2), 0, u"intList", &f.scope(), type, 2, {});
    const eMemberDeclaration* declaration = f.declareDomain(domain, u"intList");
    self->setDeclaration(declaration); // before the functors' layouts, which size the tail
    for (std::uint32_t i = 0; i < 2; ++i) {
      functors[i]->setDomain(declaration);
      functors[i]->calculateFunctor(*domain, static_cast<basicTypes::functorValue>(i + 1));
    }
    return f.typeName(u"intList");
  }

  std::vector<const eMemberDeclaration*> functorDeclarations; // of the last domain made
};

// A family stand-in that codes every term of its kinds with the given instructions.
class scriptedFamily final : public schemaFamily {
public:
  std::function<void()> emit;
  cm code_Term(const eTerm*, schemaParameter&) override {
    emit();
    return cm::cm_continued;
  }
};

TEST_F(termSchemas, anAllocationPushesContextValueKindAndSizeThenKeepsTheAddress) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  scriptedFamily operations;
  operations.emit = [] {
    termCodeSchemas::_code_AllocateMemory(nullptr, 12, termCodeSchemas::termContextKind,
                                          cgen::VI_MkCVal_DWord(0));
  };
  installSchemaFamily(schemaFamilyKind::operations, &operations);
  f.beginClauseOf(f.predicateOf(u"allocate", f.arrow({}, cc::cc_ravave)), 20);
  bool written = writeCase("allocate", {f.clauseOf({}, f.unify(number(1), number(1)))});
  installSchemaFamily(schemaFamilyKind::operations, nullptr);
  ASSERT_TRUE(written) << recordedMessageTexts();
  EXPECT_EQ(instructions(),
            (std::vector<std::string>{"predentry", "constant", "pushparm", "constant", "pushparm", "constant",
                                      "pushparm", "callruntime", "getreturnval", "assignvar", "return"}))
      << narrow(listing);
  std::string text = narrow(listing);
  std::size_t zero = text.find("constant(intg(0))"), three = text.find("constant(intg(3))"),
              twelve = text.find("constant(intg(12))");
  EXPECT_TRUE(zero < three && three < twelve && twelve != std::string::npos) << text;
  EXPECT_NE(text.find("AllocHeapWithContext"), std::string::npos) << text;
}

// The same blocks whether or not read-only terms are refused: an argument known only at run time
// makes the term a heap block either way.
TEST_F(termSchemas, compoundTermsAndListCellsAreBuiltOnTheHeap) {
  for (bool readOnlyRefused : {false, true}) {
    SCOPED_TRACE(readOnlyRefused ? "READONLYTERM" : "read-only terms");
    generationFixture::startRun(readOnlyRefused ? u"/DEBUG:OFF /READONLYTERM t.cvx" : u"/DEBUG:OFF t.cvx");
    const std::string suffix = readOnlyRefused ? "OnHeap" : "";
    // g(A, 5) of a two-alternative domain: the functor word, then the arguments.
    const eTypeExpression* twoWay =
        domainOf(u"twoWay", {functorOf(u"g", {word(), word()}), functorOf(u"k", {word()})});
    const eMemberDeclaration* g = functorDeclarations[0];
    const std::string compound = "compound" + suffix;
    ASSERT_TRUE(writeCase(compound,
                          {showClause(
                              widen(compound), twoWay,
                              [&](const eTerm* a) {
                                return apply(g, twoWay, {a, number(5)});
                              },
                              3)},
                          {{compound + ":ravave 7", {"00000001 00000007 00000005", "", "fail"}}}))
        << recordedMessageTexts();
    // A single-alternative domain stores no functor word.
    const eTypeExpression* oneWay = domainOf(u"oneWay", {functorOf(u"h", {word(), word()})});
    const eMemberDeclaration* h = functorDeclarations[0];
    const std::string single = "single" + suffix;
    ASSERT_TRUE(writeCase(single,
                          {showClause(
                              widen(single), oneWay,
                              [&](const eTerm* a) {
                                return apply(h, oneWay, {a, number(5)});
                              },
                              2)},
                          {{single + ":ravave 7", {"00000007 00000005", "", "fail"}}}))
        << recordedMessageTexts();
  }
}

// [A, 2]: each cell's functor word and head, then the empty list's word. The tail [2] is all
// constant: a read-only constant, unless read-only terms are refused, when it is a cell built on
// the heap around the kernel's shared empty list.
TEST_F(termSchemas, listCellsHoldHeadAndTailAfterTheFunctorWord) {
  for (bool readOnlyRefused : {true, false}) {
    SCOPED_TRACE(readOnlyRefused ? "READONLYTERM" : "read-only terms");
    generationFixture::startRun(readOnlyRefused ? u"/DEBUG:OFF /READONLYTERM t.cvx" : u"/DEBUG:OFF t.cvx");
    const eTypeExpression* list = listDomain();
    const eMemberDeclaration* cons = functorDeclarations[0];
    const eMemberDeclaration* nil = functorDeclarations[1];
    std::string name = readOnlyRefused ? "listCellOnHeap" : "listCell";
    ASSERT_TRUE(writeCase(
        name,
        {showListClause(widen(name), list,
                        [&](const eTerm* a) {
                          return apply(cons, list, {a, apply(cons, list, {number(2), apply(nil, list, {})})});
                        })},
        {{name + ":ravave 7", {"00000001 00000007", "00000001 00000002", "00000002", "", "fail"}}}))
        << recordedMessageTexts();
    std::string text = narrow(listing);
    EXPECT_EQ(text.find("MEM_alloc_nil") != std::string::npos, readOnlyRefused) << text;
    // Run-time calls: a cell each (one read-only), the shared empty list, the print.
    EXPECT_EQ(countOf("callruntime"), readOnlyRefused ? 4u : 2u) << text;
    EXPECT_NE(text.find("MEM_alloc_listElementWCA"), std::string::npos) << text;
    // The head at offset 4, the tail at offset 8.
    EXPECT_NE(text.find("indexassign(int32,4)"), std::string::npos) << text;
    EXPECT_NE(text.find("indexassign(uint32,8)"), std::string::npos) << text;
  }
}

// The empty list is the address of a word holding the nil functor's value (2, after the cell's 1)
// laid in read-only data; when read-only terms are refused, the kernel's shared empty list. Both
// print 2.
TEST_F(termSchemas, theEmptyListIsAReadOnlyWordUnlessReadOnlyTermsAreRefused) {
  const struct {
    const char* name;
    const char16_t* options;
    bool sharedByTheKernel;
  } rows[] = {{"emptyList", u"/DEBUG:OFF t.cvx", false},
              {"emptyListShared", u"/DEBUG:OFF /READONLYTERM t.cvx", true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    generationFixture::startRun(r.options);
    const eTypeExpression* list = listDomain();
    const eMemberDeclaration* cons = functorDeclarations[0];
    const eMemberDeclaration* nil = functorDeclarations[1];
    std::string name = r.name;
    // [] alone, and [A]: a cell built on the heap whose tail is the empty list.
    ASSERT_TRUE(writeCase(name,
                          {showClause(
                               widen(name), list, [&](const eTerm*) { return apply(nil, list, {}); }, 1),
                           showListClause(widen(name + "Tail"), list,
                                          [&](const eTerm* a) {
                                            return apply(cons, list, {a, apply(nil, list, {})});
                                          })},
                          {{name + ":ravave 7", {"00000002", "", "fail"}},
                           {name + "Tail:ravave 7", {"00000001 00000007", "00000002", "", "fail"}}}))
        << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    EXPECT_EQ(text.find("MEM_alloc_nil") != std::string::npos, r.sharedByTheKernel) << text;
    // Run-time calls: the two prints, the cell, and the kernel's empty list twice when it is used.
    EXPECT_EQ(countOf("callruntime"), r.sharedByTheKernel ? 5u : 3u) << text;
    std::string data = objdump(name, "-s -j .rdata");
    std::string relocations = objdump(name, "-r");
    if (r.sharedByTheKernel) {
      EXPECT_EQ(relocations.find(".rdata"), std::string::npos) << relocations;
      continue;
    }
    // Read-only data holds the word 2 once for the unit's empty lists; the first clause pushes its
    // address (push imm32, 68, after the count's push 1, 6a 01), relocated to .rdata at the
    // immediate.
    EXPECT_NE(data.find(" 0000 02000000 "), std::string::npos) << data;
    EXPECT_EQ(data.find("02000000", data.find(" 0000 02000000 ") + 7), std::string::npos) << data;
    std::string code = objdump(name, "-s -j .text");
    EXPECT_NE(code.find("6a016800 000000e8"), std::string::npos) << code;
    EXPECT_NE(relocations.find("00000007 dir32             .rdata"), std::string::npos) << relocations;
  }
}

TEST_F(termSchemas, anAnonymousArgumentOfAnAtomicBlockIsStoredAsZero) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* twoWay =
      domainOf(u"plain", {functorOf(u"g", {word(), word()}), functorOf(u"k", {word()})});
  const eMemberDeclaration* g = functorDeclarations[0];
  ASSERT_TRUE(writeCase("anonymous",
                        {showClause(
                            u"anonymous", twoWay,
                            [&](const eTerm*) {
                              const eTypeExpression* type = word();
                              variableInfo* shared = f.variable(u"_", type);
                              regionGuard guard(eTree::fileRegion());
                              eVariableInfo* occurrence = eVariableInfo::_new(f.at(19));
                              occurrence->setVariableInfo(shared);
                              const eTerm* anonymous = mkTerm::location(eTermInfo::_new(f.at(19), type, type),
                                                                        mkLocation::anonymous(occurrence));
                              return apply(g, twoWay, {anonymous, number(5)});
                            },
                            3)},
                        {{"anonymous:ravave 7", {"00000001 00000000 00000005", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  std::string text = narrow(listing);
  EXPECT_NE(text.find("AllocAtomicHeapWithContext"), std::string::npos) << text;
  // Three stores: the functor word, the anonymous argument's zero, the 5.
  std::vector<std::string> names = instructions();
  EXPECT_EQ(std::count(names.begin(), names.end(), "indexassign"), 3) << text;
}

// When read-only terms are refused, a nullary functor up to 255 is the kernel's shared record
// (MEM_alloc_nullfunctor with 255 × 4), one of 256 a block of its own; otherwise both are read-only
// constants. The record holds the functor's value either way.
TEST_F(termSchemas, nullaryFunctorsUseTheSharedRecordUpTo255) {
  for (bool readOnlyRefused : {true, false}) {
    SCOPED_TRACE(readOnlyRefused ? "READONLYTERM" : "read-only terms");
    generationFixture::startRun(readOnlyRefused ? u"/DEBUG:OFF /READONLYTERM t.cvx" : u"/DEBUG:OFF t.cvx");
    const eTypeExpression* wide = domainOf(
        u"wide", {functorOf(u"n255", {}), functorOf(u"n256", {}), functorOf(u"pairOf", {word(), word()})},
        255);
    const eMemberDeclaration* n255 = functorDeclarations[0];
    const eMemberDeclaration* n256 = functorDeclarations[1];
    std::string suffix = readOnlyRefused ? "" : "ReadOnly";
    ASSERT_TRUE(writeCase(
        "shared255" + suffix,
        {showClause(
            widen("shared255" + suffix), wide, [&](const eTerm*) { return apply(n255, wide, {}); }, 1)},
        {{"shared255" + suffix + ":ravave 0", {"000000ff", "", "fail"}}}))
        << recordedMessageTexts();
    std::string text = narrow(listing);
    EXPECT_EQ(text.find("constant(intg(1020))") != std::string::npos, readOnlyRefused) << text;
    EXPECT_EQ(text.find("MEM_alloc_nullfunctor") != std::string::npos, readOnlyRefused) << text;
    ASSERT_TRUE(writeCase(
        "allocated256" + suffix,
        {showClause(
            widen("allocated256" + suffix), wide, [&](const eTerm*) { return apply(n256, wide, {}); }, 1)},
        {{"allocated256" + suffix + ":ravave 0", {"00000100", "", "fail"}}}))
        << recordedMessageTexts();
    text = narrow(listing);
    EXPECT_EQ(text.find("MEM_alloc_nullfunctor"), std::string::npos) << text;
    EXPECT_EQ(text.find("AllocHeap") != std::string::npos ||
                  text.find("AllocAtomicHeap") != std::string::npos,
              readOnlyRefused)
        << text;
  }
}

// A binary with a computed element is built on the heap: a block whose word 0 holds the size
// (bytes + 4), the binary's pointer 4 bytes into it, one byte per element. Shown from the block.
TEST_F(termSchemas, aComputedBinaryFollowsItsSizeWord) {
  for (const char* options : {"/DEBUG:OFF t.cvx", "/DEBUG:OFF /READONLYTERM t.cvx"}) {
    generationFixture::startRun(std::u16string(options, options + std::strlen(options)));
    f.builtinDomain(u"binary", 4, R::binaryType);
    const eTypeExpression* binary = f.typeName(u"binary");
    std::string name = std::strstr(options, "READONLY") ? "binaryReadOnlyTerm" : "binary";
    const eTerm* literal = nullptr;
    scriptFamily family;
    family.script = [&](schemaParameter& parameter) {
      basicCodeSchemas::_code_Term(literal, parameter);
      cgen::VI_Code_EffAddr(-4);
    };
    installSchemaFamily(schemaFamilyKind::operations, &family);
    bool written =
        writeCase(name,
                  {showClause(
                      std::u16string(name.begin(), name.end()), count(),
                      [&](const eTerm* a) {
                        regionGuard guard(eTree::fileRegion());
                        literal = mkTerm::constant(
                            eTermInfo::_new(f.at(18), binary, binary),
                            mkLiteral::binary(mkList<eTerm>({a, number(2), number(3), number(4)})));
                        const eTerm* one = number(1);
                        return f.unify(one, one);
                      },
                      2)},
                  {{name + ":ravave 7", {"00000008 04030207", "", "fail"}}});
    installSchemaFamily(schemaFamilyKind::operations, nullptr);
    ASSERT_TRUE(written) << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    EXPECT_NE(text.find("AllocAtomicHeapWithContext"), std::string::npos) << text;
    EXPECT_NE(text.find("constant(intg(11))"), std::string::npos) << "the binary context kind\n" << text;
    // Four byte stores at 0..3 through the binary's pointer.
    for (int offset = 0; offset < 4; ++offset)
      EXPECT_NE(text.find("indexassign(uint8," + std::to_string(offset) + ")"), std::string::npos) << text;
  }
}

// A native binary is a read-only constant: its size word (bytes + 4), then the bytes; copied to the
// heap only under READONLYTERM. Shown from the size word.
TEST_F(termSchemas, aNativeBinaryIsReadOnlyAfterItsSizeWord) {
  static const std::uint8_t bytes[] = {7, 2, 3, 4};
  for (const char* options : {"/DEBUG:OFF t.cvx", "/DEBUG:OFF /READONLYTERM t.cvx"}) {
    generationFixture::startRun(std::u16string(options, options + std::strlen(options)));
    f.builtinDomain(u"binary", 4, R::binaryType);
    const eTypeExpression* binary = f.typeName(u"binary");
    bool copied = std::strstr(options, "READONLY") != nullptr;
    std::string name = copied ? "nativeBinaryReadOnlyTerm" : "nativeBinary";
    const eTerm* literal = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      literal = mkTerm::constant(eTermInfo::_new(f.at(18), binary, binary),
                                 mkLiteral::nativebinary(eBinary{bytes, sizeof bytes}));
    }
    scriptFamily family;
    family.script = [&](schemaParameter& parameter) {
      basicCodeSchemas::_code_Term(literal, parameter);
      cgen::VI_Code_EffAddr(-4);
    };
    installSchemaFamily(schemaFamilyKind::operations, &family);
    bool written = writeCase(name,
                             {showClause(
                                 std::u16string(name.begin(), name.end()), count(),
                                 [&](const eTerm*) {
                                   const eTerm* one = number(1);
                                   return f.unify(one, one);
                                 },
                                 2)},
                             {{name + ":ravave 0", {"00000008 04030207", "", "fail"}}});
    installSchemaFamily(schemaFamilyKind::operations, nullptr);
    ASSERT_TRUE(written) << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    EXPECT_EQ(text.find("AllocAtomicHeap"), std::string::npos) << text;
    EXPECT_EQ(text.find("CopyBinaryToHeap") != std::string::npos, copied) << text;
  }
}

// A predicate literal of a class predicate of the compiled convention is its read-only value: a
// clause binds it to a variable and calls it. One of a foreign convention is its entry address.
TEST_F(termSchemas, aClassPredicateLiteralIsItsValue) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eMemberDeclaration* print =
      f.predicateOf(u"print", f.arrow({{word()}}, cc::cc_stdcall), u"?PrintInteger@Probe@CVX@@YGXH@Z");
  struct row {
    const char* name;
    cc convention;
  } rows[] = {{"literalRavave", cc::cc_ravave}, {"literalStdcall", cc::cc_stdcall}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const eTypeExpression* valueType = f.arrow({}, r.convention, false, nullptr, pm::pm_procedure);
    std::u16string calleeName = widen(r.name) + u"Callee";
    const eMemberDeclaration* callee = f.predicateOf(calleeName, valueType, calleeName);
    f.beginClauseOf(callee, 10);
    const eClause* calleeClause = f.clauseOf({}, f.callOf(print, {number(5)}));
    f.beginClauseOf(f.predicateOf(widen(r.name), f.arrow({}, cc::cc_ravave), widen(r.name)), 20);
    variableInfo* v = f.variable(u"V", valueType);
    const eTerm* literal = nullptr;
    const eTerm* call = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(21));
      selector->setMemberDeclaration(callee);
      literal = mkTerm::constant(
          eTermInfo::_new(f.at(21), valueType, valueType),
          mkLiteral::predicate(mkTerm::noterm(), mk_eSelector(selector, mkName(calleeName))));
      call = mkTerm::termapplication(eApplicationInfo::_new(f.at(22)), f.use(v), mkList<eTerm>({}));
    }
    std::vector<expectedRun> runs;
    if (r.convention == cc::cc_ravave) runs.push_back({std::string(r.name) + ":ravave", {"5", "", "fail"}});
    ASSERT_TRUE(
        writeCase(r.name, {calleeClause, f.clauseOf({}, f.conj(bind(f.use(v), literal), call))}, runs))
        << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    // The compiled convention's value is a read-only record called with its object word; the foreign
    // value is the bare entry.
    EXPECT_EQ(countOf("startcall"), r.convention == cc::cc_ravave ? 1u : 0u) << text;
  }
}

TEST_F(termSchemas, stringsAndSymbolsAreReadOnlyUnlessTermsAreNot) {
  struct row {
    const char* options;
    bool symbol;
    const char* routine; // called at each evaluation; null: none
  } rows[] = {
      {"/DEBUG:OFF t.cvx", false, nullptr},
      {"/DEBUG:OFF t.cvx", true, nullptr},
      {"/DEBUG:OFF /READONLYTERM t.cvx", false, "CopyStringToHeap"},
      {"/DEBUG:OFF /READONLYTERM t.cvx", true, "InsertSymbol"},
  };
  int number = 0;
  for (const row& r : rows) {
    generationFixture::startRun(std::u16string(r.options, r.options + std::strlen(r.options)));
    f.builtinDomain(u"string", 4, R::stringType);
    f.builtinDomain(u"symbol", 4, R::symbolType);
    const eTypeExpression* type = f.typeName(r.symbol ? u"symbol" : u"string");
    std::string name = "text" + std::to_string(number++);
    const eTerm* literal = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      literal = mkTerm::constant(eTermInfo::_new(f.at(18), type, type), mkLiteral::string(u"hello"));
    }
    const eMemberDeclaration* printText =
        f.predicateOf(u"printText", f.arrow({{type}}, cc::cc_stdcall), u"?PrintText@Probe@CVX@@YGXPBG@Z");
    f.beginClauseOf(f.predicateOf(widen(name), f.arrow({}, cc::cc_ravave), widen(name)), 20);
    ASSERT_TRUE(writeCase(name, {f.clauseOf({}, f.callOf(printText, {literal}))},
                          {{name + ":ravave", {"hello", "", "fail"}}}))
        << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    for (const char* routine : {"CopyStringToHeap", "InsertSymbol"})
      EXPECT_EQ(text.find(routine) != std::string::npos, r.routine && std::strcmp(routine, r.routine) == 0)
          << r.options << " " << routine << "\n"
          << text;
  }
}

// A universal-type value holds its type library in word 0 and its value in word 1. A number wider
// than a word is held as the run time reads it: word 1 points to a block of its 8 bytes (read-only
// for a constant, unless read-only terms are refused); the run shows the words word 1 points to.
TEST_F(termSchemas, aUniversalValueHoldsAWideNumberThroughABlockOfItsOwn) {
  struct row {
    const char* name;
    const char16_t* options;
    std::uint32_t bits;
    bool throughWord1; // print the words word 1 points to instead of the value's block
    std::string words; // type library 5, value 7
    std::vector<const char*> listed;
    std::vector<const char*> notListed;
  } rows[] = {
      {"any32",
       u"/DEBUG:OFF t.cvx",
       32,
       false,
       "00000005 00000007",
       {"constant(intg(8))", "indexassign(int32,4)"},
       {"AllocAtomicHeapWithContext"}},
      {"any64",
       u"/DEBUG:OFF t.cvx",
       64,
       true,
       "00000007 00000000",
       {"constant(intg(8))", "AllocHeapWithContext"},
       {"AllocAtomicHeapWithContext", "AllocHeapWCTS", "int64,4"}},
      {"any64OnHeap",
       u"/DEBUG:OFF /READONLYTERM t.cvx",
       64,
       true,
       "00000007 00000000",
       {"constant(intg(8))", "AllocAtomicHeapWithContext", "indexassign(int64,0)"},
       {"AllocHeapWCTS", "int64,4"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    generationFixture::startRun(r.options);
    const eTypeExpression* valueType = f.integral(widen(r.name), r.bits, true);
    const eTerm* value = f.constant(7, valueType);
    const eTerm* library = nullptr;
    scriptFamily family;
    family.script = [&](schemaParameter& parameter) {
      termCodeSchemas::code_UniversalTypeValue(nullptr, library, value, parameter);
      if (r.throughWord1) cgen::VI_Code_IndexContent(genTools::_getBasisType_Address(), 4);
    };
    installSchemaFamily(schemaFamilyKind::operations, &family);
    bool written = writeCase(r.name,
                             {showClause(
                                 widen(r.name), count(),
                                 [&](const eTerm* a) {
                                   library = a;
                                   const eTerm* one = number(1);
                                   return f.unify(one, one);
                                 },
                                 2)},
                             {{std::string(r.name) + ":ravave 5", {r.words, "", "fail"}}});
    installSchemaFamily(schemaFamilyKind::operations, nullptr);
    ASSERT_TRUE(written) << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    for (const char* listed : r.listed)
      EXPECT_NE(text.find(listed), std::string::npos) << listed << "\n" << text;
    for (const char* absent : r.notListed)
      EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
  }
}

// A boxed value lies at offset 0 of an atomic block of its size; the boxed term is the block. A
// value known at compile time is boxed once in read-only data, unless read-only terms are refused.
TEST_F(termSchemas, aBoxHoldsItsValueInABlockOfItsOwn) {
  struct row {
    const char* name;
    const char16_t* options;
    bool constant; // box 9 instead of the argument 7
    bool heap;
  } rows[] = {{"boxed", u"/DEBUG:OFF t.cvx", false, true},
              {"boxedConstant", u"/DEBUG:OFF t.cvx", true, false},
              {"boxedConstantOnHeap", u"/DEBUG:OFF /READONLYTERM t.cvx", true, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    generationFixture::startRun(r.options);
    ASSERT_TRUE(
        writeCase(r.name,
                  {showClause(
                      widen(r.name), count(),
                      [&](const eTerm* a) {
                        const eTerm* value = r.constant ? f.constant(9, count()) : a;
                        regionGuard guard(eTree::fileRegion());
                        return mkTerm::box(eTermInfo::_new(f.at(18), count(), count()), value);
                      },
                      1)},
                  {{std::string(r.name) + ":ravave 7", {r.constant ? "00000009" : "00000007", "", "fail"}}}))
        << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    EXPECT_EQ(text.find("AllocAtomicHeapWithContext") != std::string::npos, r.heap) << text;
    EXPECT_EQ(text.find(r.constant ? "indexassign(uint32,0)" : "indexassign(int32,0)") != std::string::npos,
              r.heap)
        << text;
    if (!r.heap) {
      EXPECT_NE(objdump(r.name, "-s -j .rdata").find("09000000"), std::string::npos);
    }
  }
}

// A constant compound term with arguments of a box type is laid read-only: a value that fits the
// word lies in place (held(7, 5): 1, 7, 5), a box term's value is a block of its own that the
// argument refers to (wide(box(9), 5): the 8 bytes of 9 in a block, relocated into word 1).
TEST_F(termSchemas, boxedArgumentsOfAConstantTermLieInPlaceOrInABlockOfTheirOwn) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* wide = f.integral(u"int64", 64, true);
  const eTypeExpression* pair =
      domainOf(u"boxedPair", {functorOf(u"held", {mkTypeExpression::boxtype(word()), word()}),
                              functorOf(u"wide", {mkTypeExpression::boxtype(wide), word()})});
  const eMemberDeclaration* held = functorDeclarations[0];
  const eMemberDeclaration* wideHeld = functorDeclarations[1];
  ASSERT_TRUE(writeCase("boxedInPlace",
                        {showClause(
                            u"boxedInPlace", pair,
                            [&](const eTerm*) {
                              return apply(held, pair, {number(7), number(5)});
                            },
                            3)},
                        {{"boxedInPlace:ravave 1", {"00000001 00000007 00000005", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(narrow(listing).find("AllocHeap"), std::string::npos) << narrow(listing);
  std::string inPlace = objdump("boxedInPlace", "-s -j .rdata");
  EXPECT_NE(inPlace.find("01000000 07000000 05000000"), std::string::npos) << inPlace;
  ASSERT_TRUE(writeCase("boxedBlock",
                        {showClause(
                            u"boxedBlock", pair,
                            [&](const eTerm*) {
                              const eTerm* nine = f.constant(9, wide);
                              const eTerm* boxed = nullptr;
                              {
                                regionGuard guard(eTree::fileRegion());
                                boxed = mkTerm::box(eTermInfo::_new(f.at(18), mkTypeExpression::boxtype(wide),
                                                                    mkTypeExpression::boxtype(wide)),
                                                    nine);
                              }
                              return apply(wideHeld, pair, {boxed, number(5)});
                            },
                            1)},
                        {{"boxedBlock:ravave 1", {"00000002", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(narrow(listing).find("Alloc"), std::string::npos) << narrow(listing);
  std::string data = objdump("boxedBlock", "-s -j .rdata");
  // The block of 9 first, then the term {2, reference, 5}.
  EXPECT_NE(data.find("09000000 00000000 02000000 00000000"), std::string::npos) << data;
  std::string relocations = objdump("boxedBlock", "-r -j .rdata");
  EXPECT_NE(relocations.find("0000000c dir32"), std::string::npos) << relocations;
}

TEST_F(termSchemas, aTypeUsedAsAValueIsItsDomainsTypeLibrary) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* type = word();
  ASSERT_TRUE(writeCase("typeValue", {showClause(
                                         u"typeValue", count(),
                                         [&](const eTerm*) {
                                           regionGuard guard(eTree::fileRegion());
                                           return mkTerm::typeexpressionterm(eBaseInfo::_new(f.at(18)), type);
                                         },
                                         1)}))
      << recordedMessageTexts() << lastException;
  EXPECT_NE(narrow(listing).find("$type_library$"), std::string::npos) << narrow(listing);
}

// A fact database as a value is {its type library, its object or 0}: a read-only constant for a
// class database; a new heap block around This (here the clause's argument) for an object's. Shown
// from the object word.
TEST_F(termSchemas, aFactDatabaseValueNamesItsObject) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  struct row {
    const char* name;
    eMemberKind kind;
    const char* shown;
  } rows[] = {{"classDb", eMemberKind::classmember, "00000000"},
              {"objectDb", eMemberKind::objectmember, "00000007"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::u16string name = widen(r.name);
    {
      regionGuard guard(eTree::fileRegion());
      eDomainInfo* database = eDomainInfo::_new_FactDB(
          f.at(2), 0, eTree::fileRegion().copyText(name + u"Facts"), &f.scope(),
          mkTypeExpression::compoundtype(mkList<eMemberDeclaration>({}), mkTerm::noterm()), r.kind);
      database->sem_initialUpdate(f.declareDomain(database, name + u"Facts"));
    }
    const eTypeExpression* type = f.typeName(name + u"Facts");
    const eTerm* value = nullptr;
    scriptFamily family;
    family.script = [&](schemaParameter& parameter) {
      basicCodeSchemas::_code_Term(value, parameter);
      cgen::VI_Code_EffAddr(4);
    };
    installSchemaFamily(schemaFamilyKind::operations, &family);
    bool written = writeCase(r.name,
                             {showClause(
                                 name, count(),
                                 [&](const eTerm* a) {
                                   f.clauseInfo()->thisVariableInfoOpt(
                                       eTools::_getVariableInfo(as<eTerm::location>(a).where));
                                   regionGuard guard(eTree::fileRegion());
                                   value = mkTerm::typeexpressionterm(eBaseInfo::_new(f.at(18)), type);
                                   const eTerm* one = number(1);
                                   return f.unify(one, one);
                                 },
                                 1)},
                             {{std::string(r.name) + ":ravave 7", {r.shown, "", "fail"}}});
    installSchemaFamily(schemaFamilyKind::operations, nullptr);
    ASSERT_TRUE(written) << recordedMessageTexts() << lastException;
    EXPECT_EQ(narrow(listing).find("AllocHeap") != std::string::npos, r.kind == eMemberKind::objectmember)
        << narrow(listing);
  }
}

// The type library of a type variable is the term the clause holds for it (here its first
// argument): tv(A) :- printInteger(<library of T>). A variable the clause holds none for is an
// internal error.
TEST_F(termSchemas, aTypeVariablesLibraryIsTheTermTheClauseHoldsForIt) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eMemberDeclaration* printInteger = f.predicateOf(
      u"printInteger", f.arrow({{count()}}, cc::cc_stdcall), u"?PrintInteger@Probe@CVX@@YGXH@Z");
  for (bool held : {true, false}) {
    std::u16string name = held ? u"typeVariable" : u"typeVariableMissing";
    eClauseInfo* clause = f.beginClauseOf(f.predicateOf(name, f.arrow({{count()}}, cc::cc_ravave), name), 20);
    const eTerm* a = f.argument(0);
    const eTypeExpression* variable = f.typeVariable(u"T");
    if (held) clause->addTypeVar2term(as<eTypeExpression::typevariable>(variable).variable, a);
    const eTerm* library = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      library =
          mkTerm::typeexpressionterm(eBaseInfo::_new(f.at(18)), mkTypeExpression::typelibtype(variable));
    }
    std::vector<expectedRun> runs;
    if (held) runs.push_back({narrow(name) + ":ravave 5", {"5", "", "fail"}});
    bool written = writeCase(narrow(name), {f.clauseOf({a}, f.callOf(printInteger, {library}))}, runs);
    EXPECT_EQ(written, held) << recordedMessageTexts() << lastException;
    EXPECT_EQ(
        recordedMessageTexts().find("basicCodeSchemas::code_TermTE_typeVariable: Don't know how to code "
                                    "term for type variable") != std::string::npos,
        !held)
        << recordedMessageTexts();
  }
}

// A library of a generic instance is the domain's descriptor, then the parameters' libraries. When
// every parameter is known at compile time it is one read-only block (the element's own static
// library referred to); a parameter held in a variable (here the clause's argument, 5) makes it a
// heap block filled at run time, shown from word 1.
TEST_F(termSchemas, aGenericInstancesLibraryIsReadOnlyUnlessAParameterIsKnownOnlyAtRunTime) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* element = word();
  const eTypeExpression* list =
      domainOf(u"genericList", {functorOf(u"[]", {}), functorOf(u"|", {element, element})});
  for (bool known : {true, false}) {
    std::string name = known ? "genericLibraryKnown" : "genericLibraryAtRunTime";
    SCOPED_TRACE(name);
    const eTerm* library = nullptr;
    scriptFamily family;
    family.script = [&](schemaParameter& parameter) {
      basicCodeSchemas::_code_Term(library, parameter);
      cgen::VI_Code_EffAddr(4);
    };
    installSchemaFamily(schemaFamilyKind::operations, &family);
    std::vector<expectedRun> runs;
    if (!known) runs.push_back({name + ":ravave 5", {"00000005", "", "fail"}});
    bool written = writeCase(name,
                             {showClause(
                                 widen(name), count(),
                                 [&](const eTerm* a) {
                                   regionGuard guard(eTree::fileRegion());
                                   const eTerm* parameterLibrary =
                                       known
                                           ? mkTerm::typelib(eTermInfo::_new(f.at(18)),
                                                             as<eTypeExpression::typename_>(element).name, {})
                                           : a;
                                   library = mkTerm::typelib(eTermInfo::_new(f.at(18)),
                                                             as<eTypeExpression::typename_>(list).name,
                                                             mkList<eTerm>({parameterLibrary}));
                                   const eTerm* one = number(1);
                                   return f.unify(one, one);
                                 },
                                 1)},
                             runs);
    installSchemaFamily(schemaFamilyKind::operations, nullptr);
    ASSERT_TRUE(written) << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    EXPECT_EQ(text.find("AllocHeap") != std::string::npos, !known) << text;
    EXPECT_EQ(text.find("indexassign(uint32,4)") != std::string::npos, !known) << text;
    // The read-only block: a reference to the domain's descriptor at 0, to int32's library at 4.
    std::string relocations = objdump(name, "-r -j .rdata");
    std::size_t descriptor = relocations.find("00000000 dir32");
    std::size_t parameter = relocations.find("00000004 dir32");
    EXPECT_EQ(descriptor != std::string::npos && parameter != std::string::npos, known) << relocations;
    if (known) {
      EXPECT_NE(relocations.find("genericList", descriptor), std::string::npos) << relocations;
      EXPECT_NE(relocations.find("$type_library$", parameter), std::string::npos) << relocations;
    }
  }
}

TEST_F(termSchemas, aListFunctorWithThreeArgumentsIsAnInternalError) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* list =
      domainOf(u"intList", {functorOf(u"[]", {}), functorOf(u"|", {word(), word()})});
  const eMemberDeclaration* cons = functorDeclarations[1];
  EXPECT_FALSE(writeCase("badList", {showClause(
                                        u"badList", list,
                                        [&](const eTerm* a) {
                                          return apply(cons, list, {a, a, a});
                                        },
                                        1)}));
  EXPECT_NE(recordedMessageTexts().find("termCodeSchemas::code_ListTerm: Illegal list functor arguments"),
            std::string::npos)
      << recordedMessageTexts() << lastException;
}

} // namespace
} // namespace cvx::compiler::Generation::testing
