// Type descriptors of domains built from functors, read back with the mingw-w64 objdump: a table
// of small domains (an enumeration, functors with arguments, a generic recursive list, a
// functorless structure with a constructed type library, an aligned structure with its offsets
// table, a union, a class fact database) with the exact bytes and relocations of their section,
// worked out by hand; then the run time's own reader over the linked-in-place bytes, and the
// malformed domains that must not be written.
#include "cvxc/Generation/DataGeneration/compoundTypeDescriptors.h"
#include "cvxc/Generation/DataGeneration/descriptorWords.h"
#include "cvxc/Generation/DataGeneration/typeDescriptorGenerator.h"
#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxcgen/backend/termPool.h"
#include "runTimeDataFixture.h"
#include "runtimeCore/factLayout.h"
#include "runtimeCore/typeDescriptorLayout.h"

#include <functional>
#include <map>
#include <optional>
#include <regex>

namespace cvx::compiler::Generation::testing {
namespace {

namespace generator = typeDescriptorGenerator;
using R = runtime::TypeKind;
using U = basicTypes::unifyOperationKind;
namespace lib = mkArgumentLibraryDescriptor;

// Fixture that builds small domains by hand, writes their descriptors into an object file and
// reads the section back. A test calls newUnit for a fresh file and class, makes domains with
// compound, numberUnion or classFacts, passes one to write, then inspects the bytes through hex
// and objdump or places them for the run time's reader. Domains are found by name, so a domain
// must be declared before domainOf asks for it.
class compoundDescriptorTest : public runTimeDataTest {
protected:
  void SetUp() override {
    runTimeDataTest::SetUp();
    // The region stays current for the whole test, since the helpers create tree entities at any
    // point of it. The optional lets TearDown release it before the base class cleans up.
    guard.emplace(eTree::runRegion());
    newUnit();
  }
  // A new object file with a new declaring class "c" and its domains: entities belong to one file.
  void newUnit() {
    generation::cleanup();
    startUnit(u"/DEBUG:OFF t.cvx");
    written = false;
    // Entities made for the previous unit hang on the previous owner, so domains must be built
    // again after each newUnit and not carried over.
    owner = eTree::eClassDeclarationScope::_new(
        mk_eScopeExpr(eScopeInfo::_new(f.at(1)), {}, mkName(u"c"), {}), mkScopeExprOpt::noscope(), f.at(1));
    number(u"integer", 4, U::unifyas_signed, R::signedIntegralType);
    number(u"int16", 2, U::unifyas_signed, R::signedIntegralType);
    number(u"string", 4, U::unifyas_string, R::stringType);
  }
  void TearDown() override {
    guard.reset();
    runTimeDataTest::TearDown();
  }

  // A built-in-like domain of the class "c" that the fixture's type names resolve to.
  eDomainInfo* number(std::u16string_view name, std::uint32_t size, U unify, R kind) {
    // The two sizes passed are the value's own size and that size raised to at least 4: 2 and 4
    // for int16, 4 and 4 for integer. The aligned rows below rely on the first one to pack two
    // int16 fields into one word.
    eDomainInfo* info = eDomainInfo::_new(
        f.at(1), 0, f.region().copyText(name), owner,
        mkTypeExpression::builtintype(mk_eTypeAttributes(minOrMax::min, mkTypeExpression::notypeexpression(),
                                                         unify, size, size < 4 ? 4 : size, kind)));
    info->unifyOperationKind(unify);
    f.declareDomain(info, name);
    return info;
  }
  eDomainInfo* domainOf(std::u16string_view name) { return eTools::_getDomainInfo(f.typeDeclaration(name)); }

  // The references run parallel to the types, one for each argument in a well-formed functor.
  // Nothing here enforces that, which lets the malformed rows leave them out.
  struct functorShape {
    std::u16string_view name;
    std::vector<const eTypeExpression*> types;
    std::vector<const eArgumentLibraryDescriptor*> references;
  };
  // Without a fact this makes a plain functor. With one, the functor belongs to that fact, as
  // classFacts needs it.
  eFunctorInfo* functor(const functorShape& shape, eFactInfo* fact = nullptr) {
    eArrowTypeInfo* arrow =
        eArrowTypeInfo::_new(f.at(1), basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_c);
    const eTypeExpression* type = mkTypeExpression::arrowtype(
        arrow, eTypeExpressionList::_fixed(mkList<eTypeExpression>(shape.types)),
        mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
    // The arity follows the types and not the references, so a shape with one type and no
    // reference yields a functor of arity 1 that lacks its reference.
    const auto arity = static_cast<std::int32_t>(shape.types.size());
    eFunctorInfo* info =
        fact ? eFunctorInfo::_new_FactOrFactVariable(f.at(1), arity, f.region().copyText(shape.name), owner,
                                                     type, fact)
             : eFunctorInfo::_new(f.at(1), arity, f.region().copyText(shape.name), owner, type);
    // Argument numbers start at 1, while the shape's vector starts at 0.
    for (std::uint32_t i = 0; i < shape.references.size(); ++i)
      info->addArgLibDescriptor(i + 1, shape.references[i]);
    return info;
  }
  // A compound domain of the class "c" with the functors, laid out as the semantic tree does.
  eDomainInfo* compound(std::u16string_view name, std::int32_t typeParameters,
                        std::vector<functorShape> shapes) {
    // The functors must exist first, because the domain's type lists them as members. Only
    // afterwards is there a declaration to give back to them, so the links from functor to domain
    // are set in a second pass.
    std::vector<eFunctorInfo*> functors;
    std::vector<const eMemberDeclaration*> members;
    for (const functorShape& shape : shapes) {
      functors.push_back(functor(shape));
      members.push_back(mkMemberDeclaration::functor(functors.back(), mk_eMemberName(mkName(shape.name))));
    }
    eDomainInfo* d = eDomainInfo::_new_compound(
        f.at(2), typeParameters, f.region().copyText(name), owner,
        mkTypeExpression::compoundtype(mkList<eMemberDeclaration>(members), mkTerm::noterm()),
        static_cast<std::int32_t>(shapes.size()));
    const eMemberDeclaration* declaration = f.declareDomain(d, name);
    for (std::size_t i = 0; i < functors.size(); ++i) {
      functors[i]->setDomain(declaration);
      // Functor values count from 1 in declaration order: for "circle" and "rect" they are 1 and
      // 2.
      functors[i]->calculateFunctor(*d, static_cast<basicTypes::functorValue>(i + 1));
    }
    return d;
  }
  // A functorless union "number" of two one-field components.
  eDomainInfo* numberUnion() {
    eDomainInfo* whole =
        eDomainInfo::_new(f.at(2), 0, u"number", owner, mkTypeExpression::compoundtype({}, mkTerm::noterm()));
    whole->isFunctorlessUnion(true);
    // The components are ordinary domains of one functor each, declared under their own names. The
    // union holds only the list of them, and its descriptor refers to them by symbol.
    const eDomainInfo* components[] = {
        compound(u"number_int", 0,
                 {{u"int", {f.typeName(u"integer")}, {lib::typelibrary(domainOf(u"integer"))}}}),
        compound(u"number_text", 0,
                 {{u"text", {f.typeName(u"string")}, {lib::typelibrary(domainOf(u"string"))}}})};
    whole->unionComponents(mkList<eDomainInfo>(components));
    return whole;
  }
  // A class fact database with a nondeterministic fact of one string and a fact variable.
  eDomainInfo* classFacts() {
    std::vector<const eMemberDeclaration*> members;
    // The fact and its functor point at each other: the functor is created with the fact, then set
    // as the fact's functor. The representation is set beforehand and later decides which storage
    // the descriptor refers to.
    auto add = [&](eFactInfo* fact, std::u16string_view name,
                   basicTypes::factRepresentationKind representation, const eTypeExpression* type,
                   const eArgumentLibraryDescriptor* reference) {
      fact->factRepresentationKind(representation);
      eFunctorInfo* info = functor({name, {type}, {reference}}, fact);
      fact->factFunctor(info);
      members.push_back(mkMemberDeclaration::functor(info, mk_eMemberName(mkName(name))));
    };
    add(eFactInfo::_new(f.at(3), 1, u"seen", owner, f.typeName(u"string"),
                        basicTypes::predicateMode::pm_nondeterm, eMemberKind::classmember),
        u"seen", basicTypes::factRepresentationKind::representfactas_nondeterm, f.typeName(u"string"),
        lib::typelibrary(domainOf(u"string")));
    add(eFactInfo::_new_FactVariable(f.at(4), 1, u"count", owner, f.typeName(u"integer"), mkTerm::noterm(),
                                     eMemberKind::classmember),
        u"count", basicTypes::factRepresentationKind::representfactas_data, f.typeName(u"integer"),
        lib::typelibrary(domainOf(u"integer")));
    eDomainInfo* d = eDomainInfo::_new_FactDB(
        f.at(2), 0, u"db", owner,
        mkTypeExpression::compoundtype(mkList<eMemberDeclaration>(members), mkTerm::noterm()),
        eMemberKind::classmember);
    const eMemberDeclaration* declaration = f.declareDomain(d, u"db");
    // The database takes its declaration before the functors are calculated against it.
    d->sem_initialUpdate(declaration);
    std::int32_t i = 0;
    // As in compound, the values start at 1: the counter is raised before it is passed.
    for (const eMemberDeclaration* m : members) eTools::_getFunctorInfo(m)->calculateFunctor(*d, ++i);
    return d;
  }

  // Writes the domain's descriptor (and type library) into a class section with its texts.
  void write(eDomainInfo& d) {
    // One section takes the descriptor, its functor descriptors and the type library, so
    // references among them can be plain offsets. The flush comes last because the texts lie after
    // the blocks.
    cgen::ISegment* section = objectSegment::_mk_ClassDescriptorAndDomainsSegment();
    generator::generate_TypeDescriptorIfNeed(d, generator::segment{section});
    cgen::GEN_FlushSymbolsToSegment(section);
  }

  // The class section as the linker would place it at address 0: references to blocks of the
  // section hold their offsets, references to its named symbols get the symbol's offset added.
  // References to other sections and files stay as they are.
  std::vector<std::uint8_t> placedClassSection() {
    std::vector<std::uint8_t> bytes;
    const std::string digits = hex("CVXClass");
    // Two hex digits make one byte, and the bound i + 1 keeps substr from taking half a pair.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
      bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    std::map<std::string, std::uint32_t> defined;
    const std::string table = objdump("-t");
    // A COFF symbol with section number 0 is undefined and lives in another file. The pattern
    // wants a number from 1 up, so such symbols never enter the map and references to them stay
    // untouched.
    const std::regex symbol(R"(\(sec +[1-9][0-9]*\).* 0x([0-9a-f]{8}) (\S+))");
    for (std::sregex_iterator m(table.begin(), table.end(), symbol), end; m != end; ++m)
      defined[(*m)[2]] = static_cast<std::uint32_t>(std::stoul((*m)[1], nullptr, 16));
    const std::string relocations = objdump("-r -j CVXClass");
    // The name ends at white space or at a minus sign, because objdump appends a distance such as
    // "-0x0000001c" to the symbol. Without that stop the name would not be found in the map.
    const std::regex relocation(R"(([0-9a-f]{8}) dir32 +([^\s-]+))");
    for (std::sregex_iterator m(relocations.begin(), relocations.end(), relocation), end; m != end; ++m) {
      const auto at = static_cast<std::uint32_t>(std::stoul((*m)[1], nullptr, 16));
      const auto target = defined.find((*m)[2]);
      // A reference through the section's own symbol already holds its target's offset, so there
      // is nothing to add.
      if ((*m)[2] == "CVXClass" || target == defined.end()) continue;
      std::uint32_t word;
      // The word is copied out and back since the vector holds plain bytes. In the "shape" section
      // the type library's word holds 0 and the descriptor's symbol lies at 28, so the placed word
      // becomes 28.
      std::memcpy(&word, &bytes.at(at), 4);
      word += target->second;
      std::memcpy(&bytes.at(at), &word, 4);
    }
    return bytes;
  }
  // The symbol names contain characters with a meaning in a regular expression, such as the dollar
  // sign and the bar, so these are escaped first. The line end after the name keeps a longer
  // symbol with the same beginning from matching.
  std::uint32_t symbolOffset(const std::string& name) {
    const std::string table = objdump("-t");
    const std::smatch m = [&] {
      std::smatch found;
      std::regex_search(table, found,
                        std::regex(" 0x([0-9a-f]{8}) " +
                                   std::regex_replace(name, std::regex(R"([$|{}\[\]])"), R"(\$&)") + "\n"));
      // The match keeps iterators into the table text, which therefore is a local of the outer
      // function and outlives the lambda.
      return found;
    }();
    // An ASSERT cannot be used in a function that returns a value, so a missing symbol is reported
    // here and 0 is returned.
    EXPECT_FALSE(m.empty()) << name << "\n" << table;
    return m.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16));
  }

  generationFixture f{eTree::runRegion()};
  std::optional<regionGuard> guard;
  eTree::eClassDeclarationScope* owner = nullptr;
};

// A UTF-16 text with its terminating 0, as hex.
std::string text(std::string_view value) {
  std::string hex;
  char buffer[5];
  for (char c : value) {
    // Each character becomes one little-endian code unit whose high byte is 0, so the helper fits
    // ASCII texts. "red" gives 720065006400 and then 0000. The buffer holds four digits and the
    // closing 0.
    std::snprintf(buffer, sizeof buffer, "%02x00", static_cast<unsigned char>(c));
    hex += buffer;
  }
  return hex + "0000";
}
// In little-endian order the low half comes first in memory. A functor's arity and mask share a
// word this way: half(2, 4) is 0x00040002, arity 2 with mask 4.
std::uint32_t half(std::uint32_t low, std::uint32_t high) {
  return low | high << 16;
}

// Each row is compared with the entire class section, so an extra, missing or moved word fails it.
// Offsets in the expected words are relative to the section's start.
TEST_F(compoundDescriptorTest, eachKindIsLaidWithItsFunctorDescriptorsBeforeIt) {
  struct row {
    const char* what;
    std::function<eDomainInfo*()> make;
    std::string bytes;                    // the whole class section
    std::vector<std::string> relocations; // "offset symbol" as objdump -r shows them
    std::vector<std::pair<std::string, std::string>> otherSections = {}; // name, bytes
  };
  // The section's texts lie after its blocks in code-unit order, each once; a reference to a block
  // of the same section holds the block's offset; objdump shows a symbol of the section itself
  // less its offset.
  const std::vector<row> rows = {
      {"enumeration: 0, the value count, the value names in declaration order",
       [&] {
         return compound(u"color", 0, {{u"red", {}, {}}, {u"green", {}, {}}, {u"blue", {}, {}}});
       },
       // descriptor 0-31, type library 32, texts: blue 36, color 46, green 58, red 70
       words({14, 46, 0, 0, 3, 70, 58, 36, 0}) + text("blue") + text("color") + text("green") + text("red"),
       {"00000004 dir32             CVXClass", "00000008 dir32             class$c",
        "0000001c dir32             CVXClass", "00000020 dir32             $color$c$0$domain$"}},
      {"functors with arguments: unnamed functor descriptors first, then the descriptor",
       [&] {
         return compound(u"shape", 0,
                         {{u"circle", {f.typeName(u"integer")}, {lib::typelibrary(domainOf(u"integer"))}},
                          {u"rect",
                           {f.typeName(u"integer"), f.typeName(u"string")},
                           {lib::typelibrary(domainOf(u"integer")), lib::typelibrary(domainOf(u"string"))}}});
       },
       // circle 0-11 (mask 0), rect 12-27 (the string in word 2: mask 0x4), descriptor 28-55,
       // type library 56, texts: circle 60, rect 74, shape 84
       words({60, half(1, 0), 0, 74, half(2, 4), 0, 0, 11, 84, 0, 0, 2, 0, 12, 0}) + text("circle") +
           text("rect") + text("shape"),
       {"00000000 dir32             CVXClass",
        "00000008 dir32             $integer$c$0$domain$$type_library$",
        "00000014 dir32             $integer$c$0$domain$$type_library$",
        "00000018 dir32             $string$c$0$domain$$type_library$", "00000024 dir32             class$c",
        "00000030 dir32             CVXClass", "00000034 dir32             CVXClass",
        "00000038 dir32             $shape$c$0$domain$-0x0000001c"}},
      {"generic list: references to the type parameter (7) and to the list itself (3)",
       [&] {
         // The list's type is named here before the list is declared. That works for a type name
         // and for lib::self(), while domainOf needs the declaration to exist.
         const eTypeExpression* element = f.typeVariable(u"T");
         return compound(
             u"list", 1,
             {{u"|", {element, f.typeName(u"list")}, {lib::argn(1), lib::self()}}, {u"[]", {}, {}}});
       },
       // "|" 0-15, "[]" 16-23, descriptor 24-51 (no static type library: generic), texts: [] 52,
       // list 58, | 68
       words({68, half(2, 6), 7, 3, 52, half(0, 0), 11, 58, 0, 1, 2, 0, 16}) + text("[]") + text("list") +
           text("|"),
       {"0000002c dir32             CVXClass", "00000030 dir32             CVXClass"}},
      {"functorless, whole words: a constructed library of a one-parameter domain is tagged 1",
       [&] {
         // The list is declared but not written, so the library in this section reaches its
         // descriptor through an external symbol.
         compound(u"list", 1,
                  {{u"|", {f.typeVariable(u"T"), f.typeName(u"list")}, {lib::argn(1), lib::self()}},
                   {u"[]", {}, {}}});
         return compound(
             u"holder", 0,
             {{u"pair",
               {f.typeName(u"list"), f.typeName(u"integer")},
               {lib::constructlib(domainOf(u"list"), mkList<eArgumentLibraryDescriptor>(
                                                         {lib::typelibrary(domainOf(u"integer"))})),
                lib::typelibrary(domainOf(u"integer"))}}});
       },
       // library {list, integer} 0-7, "pair" 8-23 (the list in word 0: mask 1), descriptor
       // 24-47 (kind 12, alignment 4), type library 48, texts: holder 52, pair 66
       words({0, 0, 66, half(2, 1), 1, 0, 12, 52, 0, 0, 4, 8, 0}) + text("holder") + text("pair"),
       {"00000000 dir32             $list$c$1$domain$",
        "00000004 dir32             $integer$c$0$domain$$type_library$",
        "00000010 dir32             CVXClass",
        "00000014 dir32             $integer$c$0$domain$$type_library$",
        "0000002c dir32             CVXClass", "00000030 dir32             $holder$c$0$domain$-0x00000018"}},
      {"nested constructed libraries: the inner one first; a two-parameter domain is tagged 2",
       [&] {
         compound(u"list", 1,
                  {{u"|", {f.typeVariable(u"T"), f.typeName(u"list")}, {lib::argn(1), lib::self()}},
                   {u"[]", {}, {}}});
         compound(u"kv", 2,
                  {{u"kv", {f.typeVariable(u"K"), f.typeVariable(u"V")}, {lib::argn(1), lib::argn(2)}},
                   {u"none", {}, {}}});
         // The inner library is an argument of the outer one, so its block must be laid first for
         // the outer block to hold its offset.
         const eArgumentLibraryDescriptor* integers = lib::constructlib(
             domainOf(u"list"), mkList<eArgumentLibraryDescriptor>({lib::typelibrary(domainOf(u"integer"))}));
         return compound(u"box", 0,
                         {{u"box",
                           {f.typeName(u"kv")},
                           {lib::constructlib(domainOf(u"kv"),
                                              mkList<eArgumentLibraryDescriptor>(
                                                  {integers, lib::typelibrary(domainOf(u"string"))}))}}});
       },
       // {list, integer} 0-7, {kv, -> 0 + 1, string} 8-19, "box" 20-31 (mask 1, -> 8 + 2),
       // descriptor 32-55, type library 56, text at 60
       words({0, 0, 0, 1, 0, 60, half(1, 1), 10, 12, 60, 0, 0, 4, 20, 0}) + text("box"),
       {"00000000 dir32             $list$c$1$domain$",
        "00000004 dir32             $integer$c$0$domain$$type_library$",
        "00000008 dir32             $kv$c$2$domain$", "0000000c dir32             CVXClass",
        "00000010 dir32             $string$c$0$domain$$type_library$",
        "0000001c dir32             CVXClass"}},
      {"aligned functorless: the offsets table, padded to a whole word",
       [&] {
         return compound(u"pt", 0,
                         {{u"point",
                           {f.typeName(u"int16"), f.typeName(u"int16")},
                           {lib::typelibrary(domainOf(u"int16")), lib::typelibrary(domainOf(u"int16"))}}});
       },
       // table {0, 2, size 4, 0} 0-7, "point" 8-27, descriptor 28-51, type library 52, texts:
       // point 56, pt 68
       words({half(0, 2), half(4, 0), 56, half(2, 0), 0, 0, 0, 13, 68, 0, 0, 4, 8, 0}) + text("point") +
           text("pt"),
       {"00000010 dir32             CVXClass", "00000030 dir32             CVXClass"}},
      {"aligned functorless of three fields: no padding",
       [&] {
         return compound(u"rec", 0,
                         {{u"rec",
                           {f.typeName(u"string"), f.typeName(u"int16"), f.typeName(u"int16")},
                           {lib::typelibrary(domainOf(u"string")), lib::typelibrary(domainOf(u"int16")),
                            lib::typelibrary(domainOf(u"int16"))}}});
       },
       // table {0, 4, 6, 8} 0-7, "rec" 8-31 (mask 1), descriptor 32-55, library 56, text at 60
       words({half(0, 4), half(6, 8), 60, half(3, 1), 0, 0, 0, 0, 13, 60, 0, 0, 4, 8, 0}) + text("rec"),
       {"00000010 dir32             CVXClass"}},
      {"functorless union: name length + 1, the components' descriptors",
       [&] { return numberUnion(); },
       // descriptor 0-27, type library 28, text at 32
       words({24, 32, 0, 7, 2, 0, 0, 0}) + text("number"),
       {"00000014 dir32             $number_int$c$0$domain$",
        "00000018 dir32             $number_text$c$0$domain$",
        "0000001c dir32             $number$c$0$domain$"}},
      {"class fact database: representation and storage per fact, before the references",
       [&] { return classFacts(); },
       // "seen" 0-19 (functor word then the string: mask 0x2, nondeterm 4), "count" 20-39
       // (data 1), descriptor 40-67, type library 68, texts: count 72, db 84, seen 90
       words({90, half(1, 2), 4, 0, 0, 72, half(1, 0), 1, 0, 0, 15, 84, 0, 0, 2, 0, 0, 0}) + text("count") +
           text("db") + text("seen"),
       {"0000000c dir32             .gcroot", "00000010 dir32             $string$c$0$domain$$type_library$",
        "00000020 dir32             .data", "00000024 dir32             $integer$c$0$domain$$type_library$",
        "0000003c dir32             $seen$c$functor$",
        "00000040 dir32             $count$c$functor$-0x00000014"},
       // the nondeterministic fact's empty chain may hold pointers; the number variable cannot
       {{".gcroot", words({0, 0})}, {".data", words({0})}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The fresh unit comes before make runs, which is why the rows hold functions and not finished
    // domains: each domain must be created under the new owner.
    newUnit();
    write(*r.make());
    EXPECT_EQ(hex("CVXClass"), r.bytes);
    const std::string relocations = objdump("-r -j CVXClass");
    // The added line end makes the match cover the whole rest of the line, so a row that expects a
    // bare symbol does not pass on the same symbol with a distance after it. Relocations that no
    // row lists are not reported.
    for (const std::string& relocation : r.relocations)
      EXPECT_NE(relocations.find(relocation + "\n"), std::string::npos) << relocation << "\n" << relocations;
    for (const auto& [name, bytes] : r.otherSections) EXPECT_EQ(hex(name), bytes) << name;
  }
}

// The run time's own reader over the placed section: its layout constants must find what the
// generator wrote.
TEST_F(compoundDescriptorTest, theRunTimeReaderFindsKindsFunctorsMasksReferencesAndOffsets) {
  using runtime::TermAddress;
  using runtime::TermMemory;
  using runtime::TypeKind;
  namespace word = runtime::descriptor;
  namespace record = runtime::functorRecord;
  // The bytes and the descriptor's offset in them, kept together because all addresses read here
  // are offsets from the start of the bytes.
  struct placed {
    std::vector<std::uint8_t> bytes;
    TermAddress descriptor;
    // The base is taken from the vector at each call, so it stays right when a placed object is
    // moved. The result must not be used after the object is gone.
    TermMemory memory() const { return TermMemory(reinterpret_cast<std::uintptr_t>(bytes.data())); }
    runtime::TermWord at(std::uint32_t index) const { return memory().word(descriptor, index); }
    std::u16string_view name(TermAddress functor) const {
      return memory().text(memory().word(functor, record::name));
    }
  };
  // The domain is written first, since both the section and the symbol table are read from the
  // resulting object. A braced initializer is evaluated from left to right, so the bytes are read
  // before the symbol.
  auto place = [&](eDomainInfo* d) {
    write(*d);
    return placed{placedClassSection(), symbolOffset(narrow(d->_gen_GetExternalName()))};
  };

  {
    SCOPED_TRACE("compound");
    const placed p =
        place(compound(u"shape", 0,
                       {{u"circle", {f.typeName(u"integer")}, {lib::typelibrary(domainOf(u"integer"))}},
                        {u"rect",
                         {f.typeName(u"integer"), f.typeName(u"string")},
                         {lib::typelibrary(domainOf(u"integer")), lib::typelibrary(domainOf(u"string"))}}}));
    EXPECT_EQ(p.at(word::kind), static_cast<std::uint32_t>(TypeKind::compoundType));
    EXPECT_EQ(p.memory().text(p.at(word::name)), u"shape");
    EXPECT_EQ(p.at(word::functorCount), 2u);
    // The functor references follow the count directly: the first is at functorCount + 1, so
    // "rect" is at + 2.
    const TermAddress rect = p.at(word::functorCount + 2);
    EXPECT_EQ(p.name(rect), u"rect");
    EXPECT_EQ(runtime::functorArity(p.memory(), rect), 2u);
    EXPECT_EQ(runtime::functorMask(p.memory(), rect), 0x4u);
  }
  {
    SCOPED_TRACE("generic list");
    newUnit();
    const placed p = place(compound(
        u"list", 1,
        {{u"|", {f.typeVariable(u"T"), f.typeName(u"list")}, {lib::argn(1), lib::self()}}, {u"[]", {}, {}}}));
    EXPECT_EQ(p.at(word::typeParameters), 1u);
    const TermAddress cons = p.at(word::functorCount + 1), nil = p.at(word::functorCount + 2);
    EXPECT_EQ(p.name(cons), u"|");
    EXPECT_EQ(runtime::functorMask(p.memory(), cons), 0x6u);
    // These words are read as plain numbers and not followed as addresses, as they stand for the
    // type parameter and the list itself.
    EXPECT_EQ(p.memory().word(cons, record::firstArgument), 7u);
    EXPECT_EQ(p.memory().word(cons, record::firstArgument + 1), 3u);
    EXPECT_EQ(p.name(nil), u"[]");
    EXPECT_EQ(runtime::functorArity(p.memory(), nil), 0u);
  }
  {
    SCOPED_TRACE("enumeration");
    newUnit();
    const placed p = place(compound(u"color", 0, {{u"red", {}, {}}, {u"green", {}, {}}}));
    EXPECT_EQ(p.at(word::kind), static_cast<std::uint32_t>(TypeKind::enumericType));
    EXPECT_EQ(p.at(word::valueCount), 2u);
    // The value names are read in declaration order, "red" then "green", although "green" is
    // stored first among the texts.
    EXPECT_EQ(p.memory().text(p.at(word::valueCount + 1)), u"red");
    EXPECT_EQ(p.memory().text(p.at(word::valueCount + 2)), u"green");
  }
  {
    SCOPED_TRACE("aligned functorless");
    newUnit();
    const placed p =
        place(compound(u"rec", 0,
                       {{u"rec",
                         {f.typeName(u"string"), f.typeName(u"int16"), f.typeName(u"int16")},
                         {lib::typelibrary(domainOf(u"string")), lib::typelibrary(domainOf(u"int16")),
                          lib::typelibrary(domainOf(u"int16"))}}}));
    EXPECT_EQ(p.at(word::kind), static_cast<std::uint32_t>(TypeKind::alignedFunctorlessType));
    const TermAddress functor = p.at(word::singleFunctor);
    // Two steps lead to the table: the descriptor names its single functor, and that functor's
    // record holds the table's address.
    const TermAddress offsets = p.memory().word(functor, record::alignedOffsets);
    std::vector<std::uint16_t> table;
    // The table has one entry more than there are fields, so three fields give four half-words,
    // the last being the term's size.
    for (std::uint32_t i = 0; i < 4; ++i) table.push_back(p.memory().half(offsets + 2 * i));
    EXPECT_EQ(table, (std::vector<std::uint16_t>{0, 4, 6, 8}));
  }
  {
    SCOPED_TRACE("class fact database");
    newUnit();
    const placed p = place(classFacts());
    EXPECT_EQ(p.at(runtime::databaseDescriptor::factCount), 2u);
    const TermAddress seen = p.at(runtime::databaseDescriptor::factCount + 1);
    // A fact's descriptor is read with the constants of factDescriptor, yet functorArity accepts
    // it too, so the word with arity and mask must stay at the same place in both layouts.
    EXPECT_EQ(p.memory().text(p.memory().word(seen, runtime::factDescriptor::name)), u"seen");
    EXPECT_EQ(p.memory().word(seen, runtime::factDescriptor::representation),
              static_cast<std::uint32_t>(runtime::FactRepresentation::nondeterm));
    EXPECT_EQ(runtime::functorArity(p.memory(), seen), 1u);
  }
}

// Domains whose descriptor a reader would misread are internal errors, never written.
TEST_F(compoundDescriptorTest, malformedDomainsAreInternalErrors) {
  struct row {
    const char* what;
    std::function<void()> write;
    const char* message;
  };
  auto holder = [&] {
    return compound(u"holder", 0,
                    {{u"pair", {f.typeName(u"integer")}, {lib::typelibrary(domainOf(u"integer"))}}});
  };
  const std::vector<row> rows = {
      {"a functorless domain over two functors",
       [&] {
         eDomainInfo* d = holder();
         // The same functor listed twice is enough, as the refusal depends on the number of
         // functors. The generator is called directly, because the domain itself has only one
         // functor and would pass through write without complaint.
         const eMemberDeclaration* functors[] = {
             as<eTypeExpression::compoundtype>(d->_getType()).functors[0],
             as<eTypeExpression::compoundtype>(d->_getType()).functors[0]};
         compoundTypeDescriptors::_generate_CompoundTypeDescriptor(
             *d, mkList<eMemberDeclaration>(functors), objectSegment::_mk_ClassDescriptorAndDomainsSegment());
       },
       "Illegal kind of type descriptor functorlesstype for compound domain"},
      {"a functor without a type reference per argument",
       [&] {
         // The second functor "dot" matters: with "circle" alone the domain would be functorless
         // and take another path than the compound kind tested here.
         write(*compound(u"shape", 0, {{u"circle", {f.typeName(u"integer")}, {}}, {u"dot", {}, {}}}));
       },
       "functor 'circle' has 0 type references for 1 arguments"},
      {"a constructed library with another number of type arguments than its domain has",
       [&] {
         compound(u"list", 1,
                  {{u"|", {f.typeVariable(u"T"), f.typeName(u"list")}, {lib::argn(1), lib::self()}},
                   {u"[]", {}, {}}});
         // The list has one type parameter and gets two arguments. A library built from them would
         // be tagged for one argument but hold two.
         const eArgumentLibraryDescriptor* arguments[] = {lib::typelibrary(domainOf(u"integer")),
                                                          lib::typelibrary(domainOf(u"string"))};
         write(*compound(
             u"bad", 0,
             {{u"bad",
               {f.typeName(u"list")},
               {lib::constructlib(domainOf(u"list"), mkList<eArgumentLibraryDescriptor>(arguments))}}}));
       },
       "2 type arguments for domain"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    newUnit();
    EXPECT_THROW(r.write(), messageMgr::fatalException);
    EXPECT_NE(recordedMessageTexts().find(r.message), std::string::npos) << recordedMessageTexts();
  }
}

// A field that a writer would put at another word than the layout names is an internal error at
// the domain, and nothing of it is written.
TEST_F(compoundDescriptorTest, aFieldAtAnotherWordThanItsLayoutsIsAnInternalError) {
  // Stands in for a data block and only adds up the bytes a real one would take, so a test can see
  // how much was put before a refusal. A reference counts 4, a wide text two bytes for each code
  // unit and its closing 0. Alignment adds nothing.
  struct countingBlock : cgen::readOnlyDataAllocator_interface {
    std::uint32_t bytes = 0;
    cgen::TReferedEntity* finish() override { return nullptr; }
    void putWord(uint16_t) override { bytes += 2; }
    void putByte(uint8_t) override { bytes += 1; }
    void putDword(uint32_t) override { bytes += 4; }
    void putQword(uint64_t) override { bytes += 8; }
    void putBinary(std::span<const std::byte> data) override { bytes += data.size(); }
    void putData(std::span<const std::byte> data) override { bytes += data.size(); }
    void putWideString(std::u16string_view text) override { bytes += 2 * (text.size() + 1); }
    void putString8(std::string_view text) override { bytes += text.size() + 1; }
    void putReference(cgen::TReferedEntity*) override { bytes += 4; }
    void putReferenceWithOffset(cgen::TReferedEntity*, int32_t) override { bytes += 4; }
    void setAlign(bool) override {}
  };
  namespace word = runtime::descriptor;
  struct row {
    const char* what;
    // Writes fields through the checked writer. Each call names the word the layout expects, and
    // the writer compares that with the word it has reached.
    std::function<void(descriptorWords&)> write;
    bool refused;
    std::uint32_t bytes; // written before the refusal, or in all
  };
  const std::vector<row> rows = {
      {"the fields of a numeric descriptor in their words",
       [](descriptorWords& w) {
         // One word and two double words: 4 + 8 + 8 = 20 bytes. The first call is accepted because
         // the writer below starts at word::typeParameters and numericSize shares that word.
         w.word(word::numericSize, 8);
         w.doubleWord(word::wideLowerBound, 0);
         w.doubleWord(word::wideUpperBound, 0);
       },
       false, 20},
      {"a field one word early", [](descriptorWords& w) { w.word(word::lowerBound, 0); }, true, 0},
      {"a field after a two-word field taken for one",
       [](descriptorWords& w) {
         w.word(word::numericSize, 8);
         w.doubleWord(word::wideLowerBound, 0);
         // The 12 bytes written so far put the writer two words past the lower bound's start, but
         // upperBound is the word right after a one-word lower bound, so the call is refused.
         w.word(word::upperBound, 0);
       },
       true, 12},
      {"a half-word pair where a list's second entry belongs",
       [](descriptorWords& w) {
         w.word(word::typeParameters, 0);
         w.word(word::functorCount, 2);
         w.reference(word::functorCount + 1, nullptr);
         // The reference has already filled functorCount + 1, so naming it again is refused. Three
         // accepted words make 12 bytes.
         w.halfWords(word::functorCount + 1, 0, 0);
       },
       true, 12},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    newUnit();
    countingBlock block;
    // The writer starts at typeParameters, as if the words before it were already written. The
    // domain is given for the error message, which names it.
    descriptorWords words(block, *domainOf(u"integer"), word::typeParameters);
    if (!r.refused) {
      r.write(words);
    } else {
      // The exception must come from the misplaced call itself. That earlier calls of the row were
      // accepted is shown by the byte count below.
      EXPECT_THROW(r.write(words), messageMgr::fatalException);
      EXPECT_NE(recordedMessageTexts().find("of the descriptor of domain"), std::string::npos)
          << recordedMessageTexts();
    }
    // For refused rows this proves that the check runs before the field is put: a check made
    // afterwards would leave 4 bytes more in the count.
    EXPECT_EQ(block.bytes, r.bytes);
  }
}

} // namespace
} // namespace cvx::compiler::Generation::testing
