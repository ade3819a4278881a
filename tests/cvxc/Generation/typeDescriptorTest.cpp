// Type descriptors of the simple kinds read back with the mingw-w64 objdump: one table of domains
// with the exact bytes of their descriptor and static type library (header, numeric bounds in
// the domain's width, reals as doubles, predicate-type sizes and flags), the domains that get
// none, the interface type's descriptor, and the unit's type-descriptor dictionary.
#include "cvxc/Generation/DataGeneration/typeDescriptorGenerator.h"
#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "runTimeDataFixture.h"

#include <cstring>
#include <functional>
#include <optional>
#include <sstream>

namespace cvx::compiler::Generation::testing {
namespace {

namespace generator = typeDescriptorGenerator;
using R = runtime::TypeKind;
using U = basicTypes::unifyOperationKind;

// The tests make domain nodes by hand, pass them to the generator and read the resulting sections
// back from the written object file. The helpers take owner as the declaring class at the moment
// of the call, so newOwner has to run before a domain is made. SetUp therefore runs the base
// first, puts the guard in place and then makes the first owner.
class typeDescriptorTest : public runTimeDataTest {
protected:
  void SetUp() override {
    runTimeDataTest::SetUp();
    guard.emplace(eTree::runRegion());
    newOwner();
  }
  // A new declaring class "c": its symbol belongs to one object file.
  void newOwner() {
    owner = eTree::eClassDeclarationScope::_new(
        mk_eScopeExpr(eScopeInfo::_new(f.at(1)), {}, mkName(u"c"), {}), mkScopeExprOpt::noscope(), f.at(1));
  }
  void TearDown() override {
    // The guard goes before the base is torn down, the reverse of the order in SetUp.
    guard.reset();
    runTimeDataTest::TearDown();
  }

  // The integral and real32 helpers pass their own unification kind; builtin and predicateType
  // keep the signed default.
  eDomainInfo* domain(std::u16string_view name, const eTypeExpression* type, U unify = U::unifyas_signed) {
    eDomainInfo* info = eDomainInfo::_new(f.at(1), 0, f.region().copyText(name), owner, type);
    info->unifyOperationKind(unify);
    return info;
  }
  // Bounds come as signed 64-bit values even for unsigned types, so the largest unsigned 64-bit
  // bound is passed as -1, whose bits are two words of 0xFFFFFFFF. The type expression carries no
  // range (both ends are noterm); the bounds and the bit size are given through the numeric
  // properties instead.
  eDomainInfo* integral(std::u16string_view name, std::uint32_t bits, bool isSigned, std::int64_t low,
                        std::int64_t high) {
    eDomainInfo* info = domain(name,
                               mkTypeExpression::integraltype(eIntegralTypeInfo::_new(f.at(1)), nullptr,
                                                              mk_eRange(mkTerm::noterm(), mkTerm::noterm()),
                                                              mkTerm::noterm()),
                               isSigned ? U::unifyas_signed : U::unifyas_unsigned);
    eDomainInfo::numericProperties p{};
    p.kind = eDomainInfo::numericProperties::Kind::integralproperties;
    p.integralMin = {low, isSigned};
    p.integralMax = {high, isSigned};
    p.bitSize = bits;
    info->setNumericProperties(p);
    return info;
  }
  eDomainInfo* real32(std::u16string_view name) {
    eFloatTypeInfo* typeInfo = eFloatTypeInfo::_new(f.at(1));
    typeInfo->sizeInBytes(4);
    eDomainInfo* info =
        domain(name,
               mkTypeExpression::floattype(typeInfo, nullptr, mk_eRange(mkTerm::noterm(), mkTerm::noterm()),
                                           mkTerm::noterm()),
               U::unifyas_real);
    eDomainInfo::numericProperties p{};
    p.kind = eDomainInfo::numericProperties::Kind::floatproperties;
    // Both bounds are exact in binary, so their doubles can be compared bit for bit. The table
    // test repeats the two values to compute its expected words and must change together with
    // them.
    p.floatMin = -1.5;
    p.floatMax = 2.0;
    p.digits = 7;
    p.sizeInBytes = 4;
    info->setNumericProperties(p);
    return info;
  }
  eDomainInfo* builtin(std::u16string_view name, R kind) {
    return domain(name,
                  mkTypeExpression::builtintype(mk_eTypeAttributes(
                      minOrMax::min, mkTypeExpression::notypeexpression(), U::unifyas_string, 4, 4, kind)));
  }
  // Without a return value the arrow gets a null result type, which makes it a procedure;
  // otherwise the result is a 32-bit signed integer.
  eDomainInfo* predicateType(std::initializer_list<parameter> parameters, eCallingConvention convention,
                             bool returnsValue) {
    return domain(
        u"p", f.arrow(parameters, convention, false, returnsValue ? f.integral(u"r", 32, true) : nullptr));
  }

  // The contents of the unit's one class section, as hex digits.
  std::string classSectionBytes() { return hex("CVXClass"); }

  generationFixture f{eTree::runRegion()};
  std::optional<regionGuard> guard;
  eTree::eClassDeclarationScope* owner = nullptr;
};

// Each row gets an object file of its own, so its descriptor starts at offset 0 of the class
// section and the expected offsets do not depend on earlier rows.
TEST_F(typeDescriptorTest, simpleKindsAreLaidWithTheirFieldsThenTheirTypeLibrary) {
  struct row {
    const char* what;
    // A function rather than a ready domain, because the domain must be made after the row's unit
    // is started and its owner renewed.
    std::function<eDomainInfo*()> make;
    // For "unsigned", six words are 24 bytes and the library word adds 4, so the second word is
    // 28; real32 has nine words, hence 36 + 4 = 40.
    std::string descriptor; // the name pointer holds the descriptor's and library's length
  };
  const double low = -1.5, high = 2.0;
  std::uint64_t lowBits, highBits;
  // The doubles are copied into integers so that they can be split into 32-bit words, low word
  // first: -1.5 becomes 0, then 0xBFF80000.
  std::memcpy(&lowBits, &low, 8);
  std::memcpy(&highBits, &high, 8);
  // Bounds of up to 32 bits take one word each, sign-extended, so the 16-bit minimum -32768 reads
  // 0xFFFF8000. 64-bit bounds take two words, low word first, so INT64_MIN reads 0, 0x80000000.
  // The third word is 0 in the bytes because a relocation against the class symbol fills it.
  const std::vector<row> rows = {
      {"unsigned", [&] { return integral(u"unsigned", 32, false, 0, 4294967295LL); },
       words({8, 28, 0, 4, 0, 0xFFFFFFFF})},
      {"signed 64", [&] { return integral(u"i64", 64, true, INT64_MIN, INT64_MAX); },
       words({20, 36, 0, 8, 0, 0x80000000, 0xFFFFFFFF, 0x7FFFFFFF})},
      {"unsigned 64", [&] { return integral(u"u64", 64, false, 0, -1); },
       words({21, 36, 0, 8, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF})},
      {"8-bit unsigned", [&] { return integral(u"byte", 8, false, 0, 255); }, words({8, 28, 0, 1, 0, 255})},
      {"16-bit signed", [&] { return integral(u"short", 16, true, -32768, 32767); },
       words({7, 28, 0, 2, 0xFFFF8000, 32767})},
      {"real32", [&] { return real32(u"r32"); },
       words({9, 40, 0, 4, std::uint32_t(lowBits), std::uint32_t(lowBits >> 32), std::uint32_t(highBits),
              std::uint32_t(highBits >> 32), 7})},
      {"string", [&] { return builtin(u"string", R::stringType); }, words({1, 16, 0})},
      {"handle", [&] { return builtin(u"handle", R::handleType); }, words({22, 16, 0})},
      {"any", [&] { return builtin(u"any", R::anyType); }, words({25, 16, 0})},
      {"language predicate (integer, integer) -> integer",
       [&] {
         return predicateType({{f.integral(u"a", 32, true)}, {f.integral(u"b", 32, true)}},
                              eCallingConvention::cc_ravave, true);
       },
       words({17, 20, 0, 0x01090008})},
      {"stdcall procedure (integer)",
       [&] { return predicateType({{f.integral(u"a", 32, true)}}, eCallingConvention::cc_stdcall, false); },
       words({18, 20, 0, 0x00830004})},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    startUnit(u"/DEBUG:OFF t.cvx");
    written = false;
    // This has to precede make(), which ties the domain to the current owner; the previous row's
    // class belongs to that row's object file.
    newOwner();
    eDomainInfo* d = r.make();
    cgen::ISegment* section = objectSegment::_mk_ClassDescriptorAndDomainsSegment();
    generator::generate_TypeDescriptorIfNeed(*d, generator::segment{section});
    cgen::GEN_FlushSymbolsToSegment(section);
    // Only the front of the section is compared, since the name's text follows the library word.
    std::string bytes = classSectionBytes();
    // The descriptor, then its one-word type library (a pointer to the descriptor's symbol).
    EXPECT_EQ(bytes.substr(0, r.descriptor.size() + 8), r.descriptor + "00000000") << bytes;
    std::string name = narrow(d->_gen_GetExternalName());
    std::string symbols = objdump("-t -r");
    EXPECT_NE(symbols.find(" 0x00000000 " + name + "\n"), std::string::npos) << symbols;
    char at[32];
    // Two hex digits stand for one byte, so the library symbol is expected right behind the
    // descriptor: 48 digits for "unsigned" give 0x00000018.
    std::snprintf(at, sizeof at, "0x%08zx ", r.descriptor.size() / 2);
    EXPECT_NE(symbols.find(at + name + "$type_library$\n"), std::string::npos) << symbols;
    // The name pointer at offset 4 is relocated against the section itself, with the offset of the
    // text stored in place.
    EXPECT_NE(symbols.find("00000004 dir32             CVXClass"), std::string::npos) << symbols;
    EXPECT_NE(symbols.find("00000008 dir32             class$c"), std::string::npos) << symbols;
    generation::cleanup();
  }
}

// Three separate reasons for having no descriptor: marked unused, marked compile-time, and defined
// by the name of another type.
TEST_F(typeDescriptorTest, unusedAndCompileTimeDomainsAndObjectTypesGetNone) {
  eDomainInfo* unused = integral(u"u", 32, false, 0, 1);
  unused->setUsed(eMemberInfo::isUsedState::unusedstate);
  eDomainInfo* literal = integral(u"l", 32, false, 0, 1);
  literal->isCompileTimeType(true);
  eDomainInfo* synonym = domain(u"n", f.typeName(u"unsigned"));
  for (eDomainInfo* d : {unused, literal, synonym}) EXPECT_FALSE(generator::needs2ObjectFile_Domain(*d));
  // The counterpart without either mark must need a descriptor, which shows that the marks cause
  // the refusals above.
  EXPECT_TRUE(generator::needs2ObjectFile_Domain(*integral(u"used", 32, false, 0, 1)));
  cgen::ISegment* section = objectSegment::_mk_ClassDescriptorAndDomainsSegment();
  for (eDomainInfo* d : {unused, literal, synonym})
    generator::generate_TypeDescriptorIfNeed(*d, generator::segment{section});
  // The section was made above, so at(0) finds it; a raw size of 0 shows that the three calls laid
  // nothing.
  EXPECT_EQ(sectionsNamed("CVXClass").at(0).rawSize, 0u);
}

TEST_F(typeDescriptorTest, anInterfaceTypeCarriesTheBareNameItsScopeAndItsParameterCount) {
  const eTypeVariable* variables[] = {
      mkTypeVariable::name(eTypeVariableInfo::_new(f.at(1)), mkName(u"Key"), true),
      mkTypeVariable::name(eTypeVariableInfo::_new(f.at(1)), mkName(u"Data"), true)};
  std::vector<const eTypeExpression*> parameters;
  // The scope gets three parameters, Self first, while the domain below is made with arity 2. The
  // descriptor's last word therefore has to be 3, not 2.
  for (std::u16string_view p : {u"Self", u"Key", u"Data"})
    parameters.push_back(mkTypeExpression::typevariable(
        mkTypeVariable::name(eTypeVariableInfo::_new(f.at(1)), mkName(p), true)));
  auto* interface = eTree::eInterfaceDefinitionScope::_new(
      mk_eScopeExpr(eScopeInfo::_new(f.at(1)), {}, mkName(u"mapP"),
                    mkList<eTypeExpression>(std::span<const eTypeExpression* const>(parameters))),
      f.at(1));
  eDomainInfo* info = eDomainInfo::_new_interfaceDomain(f.at(1), 2, u"mapP{Key,Data}", owner, interface,
                                                        mkList<eTypeVariable>(variables));
  // The generator is handed just the scope, so the domain is attached to it before the call.
  interface->setInterfaceDomain(mkMemberDeclaration::domain(info, mk_eMemberName(mkName(u"mapP")), {}));
  generator::generate_InterfaceTypeDescriptor(*interface);
  // Two sections of their own (in the file in either order): the descriptor with its name, and
  // the type library.
  std::vector<coffSection> inter = sectionsNamed("CVXInter");
  ASSERT_EQ(inter.size(), 2u);
  // Five words, then "mapP" as four 16-bit characters with a terminating zero, then the library
  // word: 20 + 10 + 4 = 34 bytes. The sum holds in either section order.
  EXPECT_EQ(inter[0].rawSize + inter[1].rawSize, 20u + 5 * 2 + 4);
  // The name offset is 20 because the text follows the five words directly; the library word is in
  // the other section and does not count here.
  EXPECT_NE(hex("CVXInter").find(words({19, 20, 0, 0, 3}) + "6d006100700050000000"), std::string::npos)
      << hex("CVXInter");
  std::string relocations = objdump("-r -j CVXInter");
  EXPECT_NE(relocations.find("00000008 dir32             class$c"), std::string::npos) << relocations;
  EXPECT_NE(relocations.find("0000000c dir32             interface$mapP{@Self,@Key,@Data}"),
            std::string::npos)
      << relocations;
  // This is the library's single word, pointing at the descriptor's symbol, whose name contains
  // the domain name, the class and the arity.
  EXPECT_NE(relocations.find("00000000 dir32             $mapP{Key,Data}$c$2$domain$"), std::string::npos)
      << relocations;
}

TEST_F(typeDescriptorTest, theDictionaryListsTheDescriptorsOnlyWithFullDebugInformation) {
  for (const bool full : {true, false}) {
    startUnit(full ? u"/DEBUG:FULL t.cvx" : u"/DEBUG:LINENO t.cvx");
    written = false;
    newOwner();
    cgen::ISegment* section = objectSegment::_mk_ClassDescriptorAndDomainsSegment();
    generator::generate_TypeDescriptorIfNeed(*integral(u"first", 32, false, 0, 1),
                                             generator::segment{section});
    generator::generate_TypeDescriptorIfNeed(*builtin(u"second", R::symbolType), generator::segment{section});
    cgen::GEN_FlushSymbolsToSegment(section);
    // The call takes no domains and lists what was generated before it, so it has to follow both
    // descriptors.
    generator::generate_TypeDescriptorsDictionary();
    if (!full) {
      EXPECT_TRUE(sectionsNamed("CVXtpl$C").empty());
    } else {
      ASSERT_EQ(sectionsNamed("CVXtpl$C").size(), 1u);
      // Two pointers of 4 bytes, in the order in which the descriptors were generated.
      EXPECT_EQ(sectionsNamed("CVXtpl$C")[0].rawSize, 8u);
      std::string relocations = objdump("-r -j 'CVXtpl$C'");
      EXPECT_NE(relocations.find("00000000 dir32             $first$c$0$domain$"), std::string::npos)
          << relocations;
      EXPECT_NE(relocations.find("00000004 dir32             $second$c$0$domain$"), std::string::npos)
          << relocations;
    }
    // The generator keeps its descriptors between calls, so they are cleared before the next round
    // starts another object file.
    generator::clear();
    generation::cleanup();
  }
}

} // namespace
} // namespace cvx::compiler::Generation::testing
