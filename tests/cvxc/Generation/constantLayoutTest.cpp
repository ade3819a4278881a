// Constant terms laid as the run time holds them, read back with the mingw-w64 objdump: a table of
// literals with their exact bytes (sizes, signs, single-precision rounding, inline strings) and
// the range errors that lay zeros, binaries with the entity at their data, lists as one block per
// cell after the empty list, compounds with functor words, zeroed gaps and union padding, shared
// strings and symbols, and a list deeper than any machine stack would take by recursion.
#include "cvxc/Generation/DataGeneration/constantTermAllocator.h"
#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eBasicDeclarations.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "runTimeDataFixture.h"

#include <sstream>

namespace cvx::compiler::Generation::testing {
namespace {

namespace allocator = constantTermAllocator;
using R = runtime::TypeKind;

// Builds typed terms by hand, lays them with _createTerm and compares the bytes of .rdata, the
// relocations and the recorded messages with what the run time expects. SetUp declares the basic
// domains in f, so the helpers find a type by its name; a test adds the inline, compound or list
// domains it needs before it builds terms of them. Compound terms need a fixed order: functor()
// makes the functors, compoundDomain() ties them to a domain and numbers them, and f.callOf()
// takes the declarations it returns. The basic declarations are static state, filled by SetUp and
// handed back by TearDown.
class constantLayoutTest : public runTimeDataTest {
protected:
  generationFixture f{eTree::runRegion()};

  // Declares a real domain and returns its type name. The size goes both into the native float
  // type and into the numeric properties, so the two agree. Size 4 takes single-precision limits
  // and 7 digits; another size takes the double-precision limits and 15 digits, so 4 and 8 are the
  // sizes that fit.
  const eTypeExpression* realType(std::u16string_view name, std::uint32_t bytes) {
    regionGuard guard(f.region());
    eFloatTypeInfo* typeInfo = eFloatTypeInfo::_new(f.at(1));
    typeInfo->sizeInBytes(bytes);
    const eTypeExpression* native = mkTypeExpression::floattype(
        typeInfo, nullptr, mk_eRange(mkTerm::noterm(), mkTerm::noterm()), mkTerm::noterm());
    eDomainInfo* info = eDomainInfo::_new(f.at(1), 0, f.region().copyText(name), &f.scope(), native);
    eDomainInfo::numericProperties properties{};
    properties.kind = eDomainInfo::numericProperties::Kind::floatproperties;
    properties.floatMin = bytes == 4 ? -3.4e38 : -1.7e308;
    properties.floatMax = bytes == 4 ? 3.4e38 : 1.7e308;
    properties.digits = bytes == 4 ? 7 : 15;
    properties.sizeInBytes = bytes;
    info->setNumericProperties(properties);
    info->unifyOperationKind(basicTypes::unifyOperationKind::unifyas_real);
    f.declareDomain(info, name);
    return f.typeName(name);
  }
  // The same type fills both type places of the term info, and it decides the layout: a string
  // literal given the symbol type becomes a symbol, not a string block.
  const eTerm* literal(const eLiteral* value, const eTypeExpression* type) {
    regionGuard guard(f.region());
    return mkTerm::constant(eTermInfo::_new(f.at(9), type, type), value);
  }
  const eTerm* real(double value, const eTypeExpression* type) {
    regionGuard guard(f.region());
    return literal(mkLiteral::float_(value), type);
  }
  const eTerm* text(std::u16string_view value, const eTypeExpression* type) {
    regionGuard guard(f.region());
    return literal(mkLiteral::string(f.region().copyText(value)), type);
  }
  // The values are 64-bit although the elements are typed as byte, so a value such as 256 can be
  // put into a binary to provoke the range error.
  const eTerm* bytes(std::initializer_list<std::int64_t> values) {
    regionGuard guard(f.region());
    std::vector<const eTerm*> elements;
    for (std::int64_t v : values) elements.push_back(f.constant(v, f.typeName(u"byte")));
    return literal(mkLiteral::binary(mkList<eTerm>(elements)), f.typeName(u"binary"));
  }

  // A functor of the argument types (its domain set when the domain is made).
  eFunctorInfo* functor(std::u16string_view name, const std::vector<const eTypeExpression*>& types) {
    regionGuard guard(f.region());
    eArrowTypeInfo* arrow =
        eArrowTypeInfo::_new(f.at(1), basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_c);
    // The argument types form a fixed list without ellipsis or return type. An empty vector is
    // valid and gives a functor of arity 0, such as "[]".
    const eTypeExpression* type = mkTypeExpression::arrowtype(
        arrow,
        eTypeExpressionList::_fixed(mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types))),
        mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
    return eFunctorInfo::_new(f.at(1), static_cast<std::int32_t>(types.size()), f.region().copyText(name),
                              &f.scope(), type);
  }
  // A compound domain of the functors, numbered from 1 in order; returns their declarations.
  std::vector<const eMemberDeclaration*>
  compoundDomain(std::u16string_view name, std::vector<eFunctorInfo*> functors, bool userAlignment = false) {
    regionGuard guard(f.region());
    std::vector<const eMemberDeclaration*> declarations;
    for (eFunctorInfo* functor : functors)
      declarations.push_back(
          mkMemberDeclaration::functor(functor, mk_eMemberName(mkName(functor->originalName()))));
    const eTypeExpression* type = mkTypeExpression::compoundtype(
        mkList<eMemberDeclaration>(std::span<const eMemberDeclaration* const>(declarations)),
        mkTerm::noterm());
    eDomainInfo* d = eDomainInfo::_new_compound(f.at(2), 0, f.region().copyText(name), &f.scope(), type,
                                                static_cast<std::int32_t>(functors.size()));
    d->isUserDefinedAlignment(userAlignment);
    const eMemberDeclaration* declaration = f.declareDomain(d, name);
    // The functors are made before their domain, so the link back to it can be set only now that
    // declareDomain has returned the declaration.
    for (eFunctorInfo* functor : functors) functor->setDomain(declaration);
    // The number is the position plus one: of {g, h}, g gets 1 and h gets 2. These numbers are the
    // functor words the tests expect in .rdata, so reordering the vector changes the expected
    // bytes.
    for (std::size_t i = 0; i < functors.size(); ++i)
      functors[i]->calculateFunctor(*d, static_cast<basicTypes::functorValue>(i + 1));
    return declarations;
  }
  // A list domain of integers: "|" (1) and "[]" (2).
  void listDomain() {
    // The type of the tail names a domain that is not declared yet, because the list domain refers
    // to itself.
    const eTypeExpression* tail = f.typeName(u"ilist");
    eFunctorInfo* cons = functor(u"|", {f.typeName(u"integer"), tail});
    eFunctorInfo* nil = functor(u"[]", {});
    std::vector<const eMemberDeclaration*> functors = compoundDomain(u"ilist", {cons, nil});
    // Closes the cycle: the name used for the tail gets the declaration that compoundDomain has
    // just made for ilist.
    as<eTypeExpression::typename_>(tail).name->info->setDeclaration(f.typeDeclaration(u"ilist"));
    consMember = functors[0];
    nilMember = functors[1];
  }
  // The empty list is a named term whose selector carries the member declaration, not a call
  // without arguments. It needs listDomain() first, which sets nilMember.
  const eTerm* nil() {
    regionGuard guard(f.region());
    eNamedTermInfo* selector = eNamedTermInfo::_new(f.at(10));
    selector->setMemberDeclaration(nilMember);
    return mkTerm::namedterm(eTermInfo::_new(f.at(10)), mkScopeExprOpt::noscope(),
                             mk_eSelector(selector, mkName(u"[]")));
  }
  // Builds the term from its end: for {1, 2, 3} the cell of 3 is put on the empty list, then 2,
  // then 1. The loop uses no recursion, so 200000 elements are no problem here. Each call makes a
  // new empty list term.
  const eTerm* list(const std::vector<std::int64_t>& values) {
    const eTerm* result = nil();
    for (auto v = values.rbegin(); v != values.rend(); ++v)
      result = f.callOf(consMember, {f.constant(*v, f.typeName(u"integer")), result});
    return result;
  }

  void SetUp() override {
    runTimeDataTest::SetUp();
    f.integral(u"int8", 8, true);
    f.integral(u"byte", 8, false);
    f.integral(u"int16", 16, true);
    f.integral(u"integer", 32, true);
    f.integral(u"int64", 64, true);
    realType(u"real32", 4);
    realType(u"real", 8);
    f.builtinDomain(u"char", 2, R::characterType);
    f.builtinDomain(u"string", 4, R::stringType);
    f.builtinDomain(u"symbol", 4, R::symbolType);
    f.builtinDomain(u"binary", 4, R::binaryType);
    // The range of single-precision reals comes from the built-in real32 domain.
    world() = {};
    // The declarations are static and outlive a test, so they are emptied first and then point at
    // the real32 domain of this test's own fixture.
    world().real32Declaration = f.typeDeclaration(u"real32");
    // The previous source is kept for TearDown. The lambda captures nothing and therefore reads
    // the static world(), not a member of the test.
    previousWorld = eTypeTools::setBasicDeclarationSource(
        []() -> const eTypeTools::basicDeclarations& { return world(); });
  }
  void TearDown() override {
    // The old source is put back before the base class tears down, so later tests do not read
    // declarations that belong to this fixture.
    eTypeTools::setBasicDeclarationSource(previousWorld);
    runTimeDataTest::TearDown();
  }
  static eTypeTools::basicDeclarations& world() {
    static eTypeTools::basicDeclarations declarations;
    return declarations;
  }
  eTypeTools::basicDeclarationSource previousWorld = nullptr;

  const eMemberDeclaration* consMember = nullptr;
  const eMemberDeclaration* nilMember = nullptr;
};

TEST_F(constantLayoutTest, literalsAreLaidInTheSizeOfTheirType) {
  // The term is a function, not a ready term, so it is built inside the loop, after the row's unit
  // has started. This also lets the table name inline4 and inline3 before these domains are
  // declared below it.
  struct row {
    const char* what;
    std::function<const eTerm*()> term;
    const char16_t* type;
    std::string bytes;
    std::string message; // the start of the one error, or empty
  };
  // The bytes are little-endian: -32768 is 0x8000 and reads "0080", 0.1 in single precision is
  // 0x3DCCCCCD and reads "cdcccc3d". A value out of range still takes the full size of its type,
  // as zeros. "ab" with its terminator is 6 bytes: a string block is filled up to 8, while an
  // inline string takes two bytes per character of its capacity, 8 for 4 and 6 for 3.
  const std::vector<row> rows = {
      {"-1 in 1 byte", [&] { return f.constant(-1, f.typeName(u"int8")); }, u"int8", "ff", ""},
      {"255 in 1 byte", [&] { return f.constant(255, f.typeName(u"byte")); }, u"byte", "ff", ""},
      {"256 in 1 byte", [&] { return f.constant(256, f.typeName(u"byte")); }, u"byte", "00",
       "The value 256 is out of the range"},
      {"-129 in 1 byte", [&] { return f.constant(-129, f.typeName(u"int8")); }, u"int8", "00",
       "The value -129 is out of the range"},
      {"-32768 in 2 bytes", [&] { return f.constant(-32768, f.typeName(u"int16")); }, u"int16", "0080", ""},
      {"65536 in 2 bytes", [&] { return f.constant(65536, f.typeName(u"int16")); }, u"int16", "0000",
       "The value 65536 is out of the range"},
      {"-1 in 4 bytes", [&] { return f.constant(-1, f.typeName(u"integer")); }, u"integer", "ffffffff", ""},
      {"-1 in 8 bytes", [&] { return f.constant(-1, f.typeName(u"int64")); }, u"int64", "ffffffffffffffff",
       ""},
      {"0.1 as real32", [&] { return real(0.1, f.typeName(u"real32")); }, u"real32", "cdcccc3d", ""},
      {"1e39 as real32", [&] { return real(1e39, f.typeName(u"real32")); }, u"real32", "00000000",
       "The value 1e+39 is out of the range"},
      {"0.1 as real", [&] { return real(0.1, f.typeName(u"real")); }, u"real", "9a9999999999b93f", ""},
      {"2 as real32", [&] { return f.constant(2, f.typeName(u"real32")); }, u"real32", "00000040", ""},
      {"character", [&] { return literal(mkLiteral::character(u'\u20AC'), f.typeName(u"char")); }, u"char",
       "ac20", ""},
      {"string", [&] { return text(u"ab", f.typeName(u"string")); }, u"string", "6100620000000000", ""},
      {"inline string of 4", [&] { return text(u"ab", f.inlineType(u"inline4", f.typeName(u"char"))); },
       nullptr, "6100620000000000", ""},
      {"inline string of 3", [&] { return text(u"ab", f.inlineType(u"inline3", f.typeName(u"char"))); },
       nullptr, "610062000000", ""},
  };
  f.inlineDomain(u"inline4", 4);
  f.inlineDomain(u"inline3", 3);
  // Each row gets a unit of its own: the last one is cleaned up and a new one started, so .rdata
  // holds the bytes of this row alone and can be compared as a whole.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    written = false;
    generation::cleanup();
    startUnit(u"/DEBUG:OFF t.cvx");
    const eTerm* term = r.term();
    allocator::_createTerm(term, eTree::eTools::_getType(term));
    EXPECT_EQ(hex(".rdata"), r.bytes);
    std::string messages = recordedMessageTexts();
    if (r.message.empty())
      EXPECT_EQ(messages, "");
    else
      EXPECT_EQ(messages.rfind(r.message, 0), 0u) << messages;
  }
}

// The terminator counts towards the capacity: "ab" needs 3 characters and inline2 has room for 2.
// Unlike a number out of range, this is raised as an internal error and not recorded as a message.
TEST_F(constantLayoutTest, anInlineStringLongerThanItsCapacityIsAnInternalError) {
  f.inlineDomain(u"inline2", 2);
  const eTerm* term = text(u"ab", f.inlineType(u"inline2", f.typeName(u"char")));
  std::u16string error = eTree::testing::caughtInternalError(
      [&] { allocator::_createTerm(term, eTree::eTools::_getType(term)); });
  EXPECT_NE(error.find(u"Too large (3) inlined string"), std::u16string::npos) << narrow(error);
}

TEST_F(constantLayoutTest, aBinaryIsItsSizeWordAndDataAndItsValuePointsAtTheData) {
  const eTerm* term = bytes({1, 2, 3});
  cgen::TReferedEntity* value = allocator::_createTerm(term, f.typeName(u"binary"));
  // The size word counts itself: 4 bytes for the word and 3 of data give 7. The entity lies past
  // that word, at offset 4.
  EXPECT_EQ(value->offset, 4u);
  EXPECT_EQ(hex(".rdata"), "07000000010203");
  messageMgr::reset();
  written = false;
  generation::cleanup();
  startUnit(u"/DEBUG:OFF t.cvx");
  // Only the bad element becomes zero: 1 is kept, 256 is laid as 00, and the size word still
  // counts both, 4 + 2 = 6.
  allocator::_createTerm(bytes({1, 256}), f.typeName(u"binary"));
  EXPECT_EQ(hex(".rdata"), "060000000100");
  EXPECT_EQ(recordedMessageTexts().rfind("The value 256 is out of the range", 0), 0u)
      << recordedMessageTexts();
}

TEST_F(constantLayoutTest, aListIsOneBlockPerCellAfterItsOwnEmptyList) {
  listDomain();
  cgen::TReferedEntity* value = allocator::_createTerm(list({1, 2, 3}), f.typeName(u"ilist"));
  // The empty list takes 4 bytes at 0, and the cells of 12 bytes follow from the last element to
  // the first: 3 at 0x04, 2 at 0x10, 1 at 0x1C. The value is therefore the block laid last. The
  // whole list takes 0x28 bytes, which is where the second one starts.
  EXPECT_EQ(value->offset, 0x1Cu);
  // A second request lays a second list with its own empty list.
  EXPECT_EQ(allocator::_createTerm(list({1, 2, 3}), f.typeName(u"ilist"))->offset, 0x28u + 0x1C);
  // {2}, {1, 3, ->{2}}, {1, 2, ->cell of 3}, {1, 1, ->cell of 2}; the value is the last cell.
  const std::string one = "02000000"
                          "01000000030000000000000001000000"
                          "0200000004000000010000000100000010000000";
  // The second list's references hold its blocks' offsets in the section.
  EXPECT_EQ(hex(".rdata"), one + "02000000"
                                 "01000000030000002800000001000000"
                                 "020000002c000000010000000100000038000000");
  // The tail is the third word of a cell, so its relocation lies 8 bytes into it: 0x04 + 8 = 0x0C,
  // then 0x18 and 0x24. For the last cell of the second list it is 0x28 + 0x24 = 0x4C. Without
  // these relocations the stored words would stay plain section offsets.
  std::string relocations = objdump("-r -j .rdata");
  for (const char* at : {"0000000c dir32", "00000018 dir32", "00000024 dir32", "0000004c dir32"})
    EXPECT_NE(relocations.find(at), std::string::npos) << at << "\n" << relocations;
}

// Checks the size alone: 4 bytes for the empty list and 12 for each cell, made of functor word,
// integer and tail. A layout that called itself once per cell could run out of stack here.
TEST_F(constantLayoutTest, aListDeeperThanTheMachineStackWouldAllowIsLaid) {
  listDomain();
  std::vector<std::int64_t> values(200000, 7);
  allocator::_createTerm(list(values), f.typeName(u"ilist"));
  EXPECT_EQ(sectionsNamed(".rdata").at(0).rawSize, 4u + 12u * 200000);
}

TEST_F(constantLayoutTest, compoundsHoldTheirFunctorWordAndZeroedGaps) {
  // s(byte, integer) in a single-functor domain: no functor word, 3 zero bytes after the byte.
  eFunctorInfo* single = functor(u"s", {f.typeName(u"byte"), f.typeName(u"integer")});
  std::vector<const eMemberDeclaration*> s = compoundDomain(u"pair", {single});
  allocator::_createTerm(
      f.callOf(s[0], {f.constant(9, f.typeName(u"byte")), f.constant(-2, f.typeName(u"integer"))}),
      f.typeName(u"pair"));
  // g(string) of two functors: the functor word, then a reference to the string's block.
  eFunctorInfo* g = functor(u"g", {f.typeName(u"string")});
  // h is never laid; it makes the domain one of two functors, so that g needs a functor word. h
  // would take 12 bytes, yet the block of g ends after its own 8.
  eFunctorInfo* h = functor(u"h", {f.typeName(u"integer"), f.typeName(u"integer")});
  std::vector<const eMemberDeclaration*> two = compoundDomain(u"two", {g, h});
  allocator::_createTerm(f.callOf(two[0], {text(u"x", f.typeName(u"string"))}), f.typeName(u"two"));
  // The pair takes 8 bytes, so the string "x" lies at 0x08 and g at 0x0C. The second word of g
  // holds 8, the offset of the string, and its relocation is at 0x0C + 4 = 0x10.
  EXPECT_EQ(hex(".rdata"), "09000000feffffff"
                           "78000000"
                           "0100000008000000");
  EXPECT_NE(objdump("-r -j .rdata").find("00000010 dir32"), std::string::npos);
  EXPECT_EQ(recordedMessageTexts(), "");
}

TEST_F(constantLayoutTest, aStringArgumentSharesTheUnitsSymbolOrString) {
  eFunctorInfo* g = functor(u"g", {f.typeName(u"string")});
  eFunctorInfo* h = functor(u"h", {});
  std::vector<const eMemberDeclaration*> two = compoundDomain(u"two", {g, h});
  // The symbol must exist before the term is laid, since the argument can share only what the unit
  // already has.
  cgen::TReferedEntity* symbol = allocator::_createSymbol(u"shared");
  allocator::_createTerm(f.callOf(two[0], {text(u"shared", f.typeName(u"string"))}), f.typeName(u"two"));
  // A string literal of the symbol type becomes the symbol itself.
  cgen::TReferedEntity* asSymbol =
      allocator::_createTerm(text(u"new", f.typeName(u"symbol")), f.typeName(u"symbol"));
  EXPECT_EQ(asSymbol, allocator::_tryGetSymbol(u"new"));
  // A string of the unit's string table is shared; otherwise a string is laid anew each time.
  cgen::TReferedEntity* string = allocator::_createString(u"kept");
  EXPECT_EQ(allocator::_createTerm(text(u"kept", f.typeName(u"string")), f.typeName(u"string")), string);
  // Two requests for the same text must give two entities, because "other" was never put in the
  // string table by _createString.
  EXPECT_NE(allocator::_createTerm(text(u"other", f.typeName(u"string")), f.typeName(u"string")),
            allocator::_createTerm(text(u"other", f.typeName(u"string")), f.typeName(u"string")));
  // Only the first 8 bytes are compared, as the later strings follow in the same section. They are
  // functor word 1 and a zero word: the address comes from the relocation at 4, which names the
  // symbol and not a place in .rdata.
  EXPECT_EQ(hex(".rdata").substr(0, 16), "0100000000000000");
  std::string relocations = objdump("-r -j .rdata");
  EXPECT_NE(relocations.find("00000004 dir32             $$sym$"), std::string::npos) << relocations;
  EXPECT_NE(symbol, nullptr);
}

} // namespace
} // namespace cvx::compiler::Generation::testing
