// The exported binary and text forms of terms in the running process: known bytes and texts,
// the errors with their messages, the try forms failing, and outside words that the process's
// validator refuses (unknown type libraries, texts posing as libraries, addresses that are no
// objects, data posing as code). The zoo's descriptors are registered as a unit's type
// dictionary, as a loaded program's would be.
#include "../runtimeCore/termZoo.h"
#include "cvxkern/kernel.h"
#include "runtimeCore/builtinLinkNames.h"
#include "runtimeCore/fastStringTarget.h"
#include "runtimeCore/inputStream.h"
#include "runtimeCore/numberText.h"
#include "runtimeTestSupport.h"
#include "unitFixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace cvx::runtime::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ToBinary = const void* CVX_STDCALL(const void*, std::uint32_t);
using FromBinary = std::uint32_t CVX_STDCALL(const void*, const void*);

// The zoo, built once for the process; each test registers it as a unit and unloads it again,
// so that other tests that walk the module list never meet it.
struct RegisteredZoo {
  // The arena must be declared before the zoo, which keeps building its types in it.
  TermArena arena = TermArena::atMachineAddresses(16u << 20);
  TermZoo zoo{arena};
  TermAddress t = 0; // main::t, an integer domain
  TermAddress dictionaries = 0;

  // Lays out the type dictionary by hand: descriptors from word 1 on, then the end mark
  // 0xFFFFFFFE, hence two words more than there are descriptors. With three descriptors the block
  // has five words and the mark is at index 4.
  RegisteredZoo() {
    t = zoo.types.library(zoo.types.signedDomain(u"t", 4, INT32_MIN, INT32_MAX));
    zoo.types.setScope(arena.memory().word(t), u"main");
    UnitFixture units{arena};
    const TermAddress scope = units.scope(1, u"main");
    std::vector<TermAddress> descriptors{arena.memory().word(t)};
    // A library's first word is the address of its descriptor, and the dictionary lists
    // descriptors, not libraries.
    for (TermAddress library : zoo.readerDomains) descriptors.push_back(arena.memory().word(library));
    const TermAddress dictionary = arena.allocate(4 * static_cast<std::uint32_t>(descriptors.size() + 2));
    for (std::size_t i = 0; i < descriptors.size(); ++i)
      arena.set(dictionary, static_cast<std::uint32_t>(i + 1), descriptors[i]);
    arena.set(dictionary, static_cast<std::uint32_t>(descriptors.size() + 1), 0xFFFFFFFE);
    // Kind 1 carries the scopes and kind 3 the type descriptors.
    dictionaries = units.dictionaryOfDictionaries({{1, units.dictionary({scope})}, {3, dictionary}});
  }
  // The handle is only the address of a fresh arena block, not a loaded image, so each load counts
  // as a new unit. The three calls must stay in this order: InitializationDictionaries receives no
  // handle and relies on the calls before it to say which unit the dictionaries belong to. The
  // unit is loaded as dynamic, and the caller must pass the returned handle to unload.
  kernel::ModuleHandle load() {
    const auto handle = reinterpret_cast<kernel::ModuleHandle>(arena.allocate(64));
    kernel::KernelUnitInitialization2(handle, true);
    exported<std::uint32_t CVX_STDCALL(kernel::ModuleHandle)>("?RunUnitInitialization@RunTime@CVX@@YGIPAX@Z")(
        handle);
    exported<std::uint32_t CVX_STDCALL(const void*)>("?InitializationDictionaries@RunTime@CVX@@YGIPAX@Z")(
        reinterpret_cast<const void*>(dictionaries));
    return handle;
  }
  static void unload(kernel::ModuleHandle handle) {
    exported<void CVX_STDCALL(kernel::ModuleHandle)>("?RunUnitTermination@RunTime@CVX@@YGXPAX@Z")(handle);
  }
};

RegisteredZoo& registeredZoo() {
  // Built on first use and never destroyed, so the descriptor addresses stay valid until the
  // process ends.
  static auto* zoo = new RegisteredZoo;
  return *zoo;
}

const void* at(TermAddress address) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address));
}

class TermFormsApiFixture : public ::testing::Test {
protected:
  // The initialisers run in declaration order: the zoo exists before load() registers it, and both
  // are done before the test body starts. The destructor unloads the same handle, so a test sees
  // the zoo's types registered only while it runs.
  RegisteredZoo& registered = registeredZoo();
  kernel::ModuleHandle unit = registered.load();
  ~TermFormsApiFixture() override { RegisteredZoo::unload(unit); }
  TermZoo& zoo = registered.zoo;
  TermArena& arena = registered.arena;
  // The exports are found by their decorated names, in which YG stands for __stdcall. The type
  // argument alone decides how the call is made, so it has to match the decoration in parameters
  // and convention; with __stdcall the callee removes the arguments, and a wrong count would
  // unbalance the stack.
  ToBinary* toBinary = exported<ToBinary>("?toBinary@RunTime@CVX@@YGPBVTBinary@@QBVrTypeLibrary@12@PBX@Z");
  FromBinary* binary2Term =
      exported<FromBinary>("?binary2Term@RunTime@CVX@@YGPBXQBVrTypeLibrary@12@QBVTBinary@@@Z");
  FromBinary* tryBinary2Term =
      exported<FromBinary>("?tryBinary2Term@RunTime@CVX@@YGPBXQBVrTypeLibrary@12@QBVTBinary@@@Z");

  const void* binary(const Bytes& bytes) {
    return at(arena.binary(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
  }
  // Takes the payload back out of a binary. The word just before the data holds the size and
  // counts itself, so a size of 16 means 12 bytes of payload.
  static Bytes bytesOf(const void* binary) {
    const auto* data = static_cast<const std::uint8_t*>(binary);
    std::uint32_t size;
    std::memcpy(&size, data - 4, 4);
    return Bytes(data, data + size - 4);
  }
  // Spells a word in little-endian order, as it lies in memory: 0x12345678 becomes 78 56 34 12.
  static Bytes word(std::uint32_t w) {
    return {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
            static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(w >> 24)};
  }
  // Used for values whose binary form is two words in a row, such as an any value: first the
  // library's address, then the value.
  static Bytes join(const Bytes& a, const Bytes& b) {
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
  }
};

TEST_F(TermFormsApiFixture, BinaryFormKnownBytesAndBack) {
  // Alternative g is 1 and f is 2. The term {2, 1, address of "a"} therefore becomes the word 2,
  // the word 1 and then the text itself with its terminator, 4 + 4 + 4 = 12 bytes; the address
  // does not appear in the binary.
  const TermAddress f =
      zoo.types.library(zoo.types.compound(u"f", {{u"g", {}, 0}, {u"f", {zoo.integer, zoo.string}, 0xFFFF}}));
  const Bytes expected{2, 0, 0, 0, 1, 0, 0, 0, 0x61, 0, 0, 0};
  EXPECT_EQ(bytesOf(toBinary(at(f), arena.words({2, 1, arena.text(u"a")}))), expected);
  EXPECT_EQ(bytesOf(toBinary(at(zoo.string), arena.text(u""))), (Bytes{0, 0}));
  // The empty list is written as four zero bytes, not as its cell word 2.
  EXPECT_EQ(bytesOf(toBinary(at(zoo.integerList), arena.words({2}))), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(bytesOf(toBinary(at(zoo.integer), 1)), (Bytes{1, 0, 0, 0}));
  // Reading gives a block in memory layout again, with the text behind a pointer in word 2.
  const auto* block = reinterpret_cast<const std::uint32_t*>(binary2Term(at(f), binary(expected)));
  EXPECT_EQ(block[0], 2u);
  EXPECT_EQ(block[1], 1u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(block[2])), u"a");
  const auto* list =
      reinterpret_cast<const std::uint32_t*>(binary2Term(at(zoo.integerList), binary({0, 0, 0, 0})));
  EXPECT_EQ(list, kernel::MEM_alloc_nil()) << "the shared empty list";
}

TEST_F(TermFormsApiFixture, BadBinaryRaises304AndTheTryFormFails) {
  // An integer takes four bytes, so the fifth is left over. That alone makes the binary invalid,
  // although the value 1 before it is in range.
  const void* extra = binary({1, 0, 0, 0, 0});
  const TrappedError error = trapped([&] { binary2Term(at(registered.t), extra); });
  EXPECT_EQ(error.code, 304u);
  EXPECT_EQ(error.description, u"Invalid binary for the domain 'main::t' in ::toTerm( $[01,00,00,00,00] )");
  EXPECT_TRUE(fails([&] { tryBinary2Term(at(registered.t), extra); }));
  // The domain needs a scope for the message to name it main::b. It is not in the unit's
  // dictionary, which does no harm here: it is the caller's argument and not a word read from the
  // data.
  const TermAddress b = zoo.types.library(zoo.types.unsignedDomain(u"b", 4, 0, 255));
  zoo.types.setScope(arena.memory().word(b), u"main");
  // 0x2C + 1 * 256 = 300, a complete integer that only the range 0 to 255 rules out.
  const void* big = binary({0x2C, 1, 0, 0});
  EXPECT_EQ(trapped([&] { binary2Term(at(b), big); }).description,
            u"The value '300' is not in range [0 .. 255] of the domain 'main::b'");
  EXPECT_TRUE(fails([&] { tryBinary2Term(at(b), big); }));
}

TEST_F(TermFormsApiFixture, OutsideWordsInBinaryFormAreValidatedBeforeUse) {
  // The accepted case comes first: an any value made of a known library and 7. Without it, a
  // reader that refused everything would pass the cases below.
  EXPECT_EQ(binary2Term(at(zoo.any), binary(join(word(zoo.integer), word(7)))) != 0, true);
  const TermAddress text = arena.text(u"posing as a library");
  // Well formed and mapped like the zoo's libraries, but made after the dictionary was filled, so
  // only a lookup among the registered descriptors can tell it apart.
  const TermAddress unregistered = zoo.types.library(zoo.types.signedDomain(u"u", 4, 0, 9));
  const TermAddress interfaceType = zoo.types.library(zoo.types.simple(TypeKind::interfaceType, u"i"));
  const TermAddress predicate = zoo.types.library(zoo.types.simple(TypeKind::ravaveArrowType, u"p"));
  const TermAddress database = zoo.types.library(zoo.types.simple(TypeKind::factDbType, u"d"));
  struct Case {
    const char* what;
    TermAddress library;
    Bytes bytes;
  };
  // In each case the library is the domain the caller asks for, and the bytes are what the data
  // claims. The addresses range from unmapped, through readable memory holding something else, to
  // a genuine library of the wrong kind (an integer domain given as a fact database), so a check
  // for readable memory would not be enough.
  const Case cases[] = {
      {"any of an unmapped library", zoo.any, join(word(0xDEADBEEF), word(1))},
      {"any of a string's address", zoo.any, join(word(text), word(1))},
      {"any of an unregistered descriptor", zoo.any, join(word(unregistered), word(1))},
      {"interface 12345678", interfaceType, word(0x12345678)},
      {"interface of a heap text", interfaceType, word(text)},
      {"predicate code in data", predicate, join(word(text), word(0))},
      {"fact database of a string", database, join(word(text), word(0))},
      {"fact database of an integer domain", database, join(word(zoo.integer), word(0))},
  };
  for (const Case& c : cases) {
    const void* data = binary(c.bytes);
    EXPECT_EQ(trapped([&] { binary2Term(at(c.library), data); }).code, 304u) << c.what;
    EXPECT_TRUE(fails([&] { tryBinary2Term(at(c.library), data); })) << c.what;
  }
  // Zero is the one address that needs no object behind it and is read back as zero. interfaceType
  // is not registered either, which shows that the check concerns words in the data and not the
  // domain argument.
  EXPECT_EQ(binary2Term(at(interfaceType), binary(word(0))), 0u) << "the null object";
}

using FromText = std::uint32_t CVX_STDCALL(const void*, const char16_t*);
using FromStream = std::uint32_t CVX_STDCALL(const void*, InputStream*, std::uint32_t);

// Gives an address as the eight hex digits used in the text forms. Widening char by char is
// enough, since hex digits are ASCII.
std::u16string hexOf(TermAddress address) {
  const std::string text = hex8Text(address);
  return std::u16string(text.begin(), text.end());
}

TEST_F(TermFormsApiFixture, TextReadingRaisesItsErrorsAndRefusesOutsideAddresses) {
  auto* string2Term = exported<FromText>(linkNames::string2Term);
  auto* tryString2Term = exported<FromText>(linkNames::tryString2Term);
  const TermAddress iList = zoo.types.library(zoo.types.list(u"t*", registered.t));
  // Blanks around the list and after the comma are skipped. The first cell holds the tag 1 and
  // then the element, which is also 1.
  const auto* list = reinterpret_cast<const std::uint32_t*>(string2Term(at(iList), u" [1, 2] "));
  EXPECT_EQ(list[0], 1u);
  EXPECT_EQ(list[1], 1u);
  const TrappedError error = trapped([&] { string2Term(at(iList), u"[1;2]"); });
  EXPECT_EQ(error.code, 327u);
  EXPECT_EQ(error.description,
            u"Expected symbol ']', got ';' for domain 'main::t*'. The nearest context is: '[1;2]'");
  EXPECT_TRUE(fails([&] { tryString2Term(at(iList), u"[1;2]"); }));
  // The kernel's text shows a character found in place of another whole, whatever its length.
  for (const std::u16string found : {u"\u00e9", u"\u20ac", u"\U0001D11E"}) {
    // The three characters take one, one and two UTF-16 units, so quoting just one unit would cut
    // the last one in half.
    const std::u16string text = u"[1" + found + u"2]";
    EXPECT_EQ(trapped([&] { string2Term(at(iList), text.c_str()); }).description,
              u"Expected symbol ']', got '" + found + u"' for domain 'main::t*'. The nearest context is: '" +
                  text + u"'");
  }
  // The decimal number lies above INT32_MAX and is refused, while the hex form with the same 32
  // bits is taken as a bit pattern and gives -1.
  EXPECT_EQ(trapped([&] { string2Term(at(registered.t), u"4294967295"); }).code, 316u);
  EXPECT_EQ(string2Term(at(registered.t), u"0xFFFFFFFF"), 0xFFFFFFFFu);

  const TermAddress interfaceType = zoo.types.library(zoo.types.simple(TypeKind::interfaceType, u"i"));
  const TermAddress predicate = zoo.types.library(zoo.types.simple(TypeKind::ravaveArrowType, u"p"));
  const TermAddress text = arena.text(u"data");
  // The first string of each pair selects the domain in the loop, the second is the input. Apart
  // from DEADBEEF and 12345678 the addresses are those of readable text, so nothing would fault if
  // they were used.
  const std::u16string hostile[][2] = {
      {u"any", u"@any(DEADBEEF,1)"},
      {u"any", u"@any(" + hexOf(text) + u",1)"},
      {u"interface", u"12345678"},
      {u"predicate", u"@obj_proc(" + hexOf(text) + u",0)"},
  };
  for (const auto& [kind, input] : hostile) {
    const TermAddress library = kind == u"any" ? zoo.any : kind == u"interface" ? interfaceType : predicate;
    const TrappedError refused = trapped([&] { string2Term(at(library), input.c_str()); });
    // The bare address of an interface is refused with another code than the @any and @obj_proc
    // forms.
    EXPECT_EQ(refused.code, kind == u"interface" ? 306u : 322u) << std::string(input.begin(), input.end());
    EXPECT_TRUE(fails([&] { tryString2Term(at(library), input.c_str()); }));
  }
  // The same @any syntax is accepted once the address belongs to a known library; the result is a
  // two-word block of library and value.
  const std::u16string any = u"@any(" + hexOf(zoo.integer) + u",7)";
  const auto* value = reinterpret_cast<const std::uint32_t*>(string2Term(at(zoo.any), any.c_str()));
  EXPECT_EQ(value[0], zoo.integer);
  EXPECT_EQ(value[1], 7u);
}

// A union's word is never taken from outside data: the text names an alternative or is refused
// with 339, and binary data for a union is refused with 304, whatever word it holds.
TEST_F(TermFormsApiFixture, UnionValuesComeOnlyThroughTheirAlternatives) {
  auto* string2Term = exported<FromText>(linkNames::string2Term);
  const std::uint32_t square = string2Term(at(zoo.shapes), u"square(2,3)");
  // Both numbers share the first word of the block, 2 in the low 16 bits and 3 in the high 16: 2 +
  // 3 * 65536 = 0x00030002.
  EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(square)), 0x00030002u);
  const TermAddress block = arena.allocate(8);
  // Null, the address of an ordinary block and the address of the square just read. Even the last,
  // a genuine value of this union, must not be accepted as a number.
  for (const TermAddress address : {TermAddress{0}, block, TermAddress{square}}) {
    EXPECT_EQ(trapped([&] { string2Term(at(zoo.shapes), hexOf(address).c_str()); }).code, 339u);
    EXPECT_EQ(trapped([&] { binary2Term(at(zoo.shapes), binary(word(address))); }).code, 304u);
  }
  // Writing is refused as well, even for a term that the reader has just produced.
  EXPECT_EQ(trapped([&] { toBinary(at(zoo.shapes), square); }).code, 339u);
}

// Each export that reads or writes a term form keeps its memory-profile context open while it
// works: the binary that toBinary returns is recorded inside "ToBinary" (7) around its own
// "Binary" (11), toString's text inside "ToString" (5) around "String" (10); a refused input
// leaves no context open.
TEST_F(TermFormsApiFixture, AProfiledRunNamesTheExportThatAllocated) {
  using ToText = const char16_t* CVX_STDCALL(const void*, std::uint32_t);
  auto* toString = exported<ToText>(linkNames::toString);
  auto* string2Term = exported<FromText>(linkNames::string2Term);
  const std::filesystem::path file = uniqueTemporaryPath("cvxrun_export_profile");
  kernel::memProf_Open(file.u16string().c_str());
  // Taken after opening and compared before closing, so that only the calls in between can change
  // the depth. Two of them fail on purpose, one in the text reader and one in the binary reader: a
  // context left open by an error would show as a greater depth.
  const std::uint32_t before = kernel::memProf_ContextDepth();
  const void* bytes = toBinary(at(zoo.integer), 7);
  const char16_t* text = toString(at(zoo.integer), 7);
  EXPECT_NE(trapped([&] { string2Term(at(zoo.integer), u"[x"); }).code, 0u);
  EXPECT_EQ(trapped([&] { binary2Term(at(zoo.integer), binary({1})); }).code, 304u);
  EXPECT_EQ(kernel::memProf_ContextDepth(), before);
  kernel::memProf_Close();
  std::ifstream in(file, std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  // The profile is read as whole 32-bit words; an incomplete word at the end is dropped.
  std::vector<std::uint32_t> words(raw.size() / 4);
  std::memcpy(words.data(), raw.data(), 4 * words.size());
  // The contexts of the allocation record of each block, outermost first.
  const auto contextsOf = [&](const void* block) {
    const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block));
    std::vector<std::uint32_t> contexts;
    // Records start after two leading words. A record's first word holds its type in the high half
    // and the number of words that follow in the low half, so the next record is 1 + count words
    // further on.
    for (std::size_t at = 2; at < words.size(); at += 1 + (words[at] & 0xFFFF)) {
      const std::uint32_t type = words[at] >> 16, count = words[at] & 0xFFFF;
      // Type 1 is an allocation, with the block's address first and the contexts from the third
      // following word to the end. For a count of 6 that is at + 3 to at + 6, four words such as
      // 7, 0, 11, 0. The bound keeps a cut-off record from being read past the end. Later matches
      // overwrite earlier ones, so if an address was used again its last allocation counts.
      if (type == 1 && at + count < words.size() && words[at + 1] == address)
        contexts.assign(words.begin() + static_cast<std::ptrdiff_t>(at + 3),
                        words.begin() + static_cast<std::ptrdiff_t>(at + 1 + count));
    }
    return contexts;
  };
  // A binary's block begins at its size word, four bytes before the pointer toBinary returns; a
  // text's block begins at the text itself.
  const auto blockOf = [](const void* data) { return static_cast<const std::uint8_t*>(data) - 4; };
  EXPECT_EQ(contextsOf(blockOf(bytes)), (std::vector<std::uint32_t>{7, 0, 11, 0}));
  EXPECT_EQ(contextsOf(text), (std::vector<std::uint32_t>{5, 0, 10, 0}));
}

TEST_F(TermFormsApiFixture, ParseFromStreamReadsTextAndBinaryForms) {
  auto* parse = exported<FromStream>(
      "?ParseFromStream@RunTime@CVX@@YGPBXPBVrTypeLibrary@12@PAVRInputStreamImpl@12@I@Z");
  // Both values come from one stream: the first call must stop after 12 and leave the list for the
  // second. The last argument selects the form, 1 for text and 0 for binary.
  StringSource textSource(u"12 [3,4]");
  InputStream text(textSource);
  EXPECT_EQ(parse(at(zoo.integer), &text, 1), 12u);
  const auto* list = reinterpret_cast<const std::uint32_t*>(parse(at(zoo.integerList), &text, 1));
  EXPECT_EQ(list[1], 3u);
  // The integer uses up the first two units. The second read then finds two bytes where it needs
  // four, and raises 319 instead of returning a partial value.
  const char16_t units[] = {0x0005, 0x0000, 0x0002}; // bytes 05 00 00 00 02 00
  StringSource binarySource(std::u16string_view(units, 3));
  InputStream binary(binarySource);
  EXPECT_EQ(parse(at(zoo.integer), &binary, 0), 5u);
  EXPECT_EQ(trapped([&] { parse(at(zoo.integer), &binary, 0); }).code, 319u);
}

TEST_F(TermFormsApiFixture, FormattedOutputAndArgumentBlocks) {
  using Format = const char16_t* CVX_STDCALL(const char16_t*, const void*);
  using FormatToStream = void CVX_STDCALL(OutputStream*, const char16_t*, const void*);
  using Write = void CVX_STDCALL(OutputStream*, std::uint32_t, std::uint32_t, const void*);
  using FromEllipsis = const std::uint32_t* CVX_STDCALL(const void*);
  using ToEllipsis = const std::uint32_t* CVX_STDCALL(const void*);
  auto* format2String = exported<Format>("?format2String@RunTime@CVX@@YGPBGPBGPBVrEllipsisArguments@12@@Z");
  auto* format2Stream = exported<FormatToStream>(
      "?format2Stream@RunTime@CVX@@YGXPAVROutputStreamImpl@12@PBGPBVrEllipsisArguments@12@@Z");
  auto* write2Stream =
      exported<Write>("?write2Stream@RunTime@CVX@@YGXPAVROutputStreamImpl@12@IIPBVrEllipsisArguments@12@@Z");
  auto* fromEllipsis = exported<FromEllipsis>("?fromEllipsis@RunTime@CVX@@YGPBU?$__list_struct@"
                                              "PBVanyTermValue@RunTime@CVX@@@@PBVrEllipsisArguments@12@@Z");
  auto* toEllipsis = exported<ToEllipsis>("?toEllipsis@RunTime@CVX@@YGPBVrEllipsisArguments@12@PBU?$__list_"
                                          "struct@PBVanyTermValue@RunTime@CVX@@@@@Z");

  // An argument block starts with the address of its type block, followed by one word per
  // argument. The type block has the argument count in its second word and the libraries after it,
  // in the order of the values.
  const TermAddress three = arena.words({arena.words({8, 3, zoo.integer, zoo.string, zoo.character}),
                                         static_cast<TermWord>(-5), arena.text(u"ab"), u'c'});
  // The width of 5 includes the sign, so -5 becomes -0005; the minus flag pads "ab" on the right
  // to four characters.
  EXPECT_EQ(std::u16string(format2String(u"%05d|%-4s|%c", at(three))), u"-0005|ab  |c");

  FastStringTarget target;
  OutputStream out(target);
  // The format uses two of the three arguments, and the one left over raises 314.
  EXPECT_EQ(trapped([&] { format2Stream(&out, u"[%d %s]", at(three)); }).code, 314u);
  EXPECT_EQ(target.text(out), u"[-5 ab]") << "the text is written before the error";
  // The last argument chooses the notation: 1 writes terms as literals with quotes, 0 writes the
  // bare text. The target keeps collecting, so the comparison below includes the formatted output
  // from above.
  write2Stream(&out, 1, 1, at(three));
  write2Stream(&out, 1, 0, at(three));
  EXPECT_EQ(target.text(out), u"[-5 ab]-5\"ab\"'c'-5abc");

  const TermAddress none = arena.words({arena.words({2, 0})});
  EXPECT_EQ(fromEllipsis(at(none)), kernel::MEM_alloc_nil());
  EXPECT_EQ(toEllipsis(kernel::MEM_alloc_nil())[0] != 0, true);
  // Even without arguments the block has a type block, whose count is 0.
  const std::uint32_t* empty = toEllipsis(kernel::MEM_alloc_nil());
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(empty[0])[1], 0u);
  // There and back again: the list of any values carries a library with each value, which is what
  // lets toEllipsis rebuild the type block. The text is compared by content and not by address.
  const std::uint32_t* list = fromEllipsis(at(three));
  const std::uint32_t* back = toEllipsis(list);
  const auto* types = reinterpret_cast<const std::uint32_t*>(back[0]);
  EXPECT_EQ(types[0], 8u);
  EXPECT_EQ(types[1], 3u);
  EXPECT_EQ(types[2], zoo.integer);
  EXPECT_EQ(types[4], zoo.character);
  EXPECT_EQ(back[1], static_cast<TermWord>(-5));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(back[2])), u"ab");
  EXPECT_EQ(back[3], static_cast<TermWord>(u'c'));
}

TEST_F(TermFormsApiFixture, OlderLayoutImagesAndTheirRefusals) {
  auto* toBinary6x = exported<ToBinary>("?toBinary6x@RunTime@CVX@@YGPBVTBinary@@QBVrTypeLibrary@12@PBX@Z");
  auto* binary6x2Term =
      exported<FromBinary>("?binary6x2Term@RunTime@CVX@@YGPBXQBVrTypeLibrary@12@QBVTBinary@@@Z");
  const TermAddress f = zoo.types.library(zoo.types.compound(u"f", {{u"f", {zoo.string}, 0xFFFF}}));
  // In this layout the string field holds an offset into the image: the word at offset 4 is 8,
  // where "ab" and its terminator begin. The words 4 and 1 follow the text, which makes 22 bytes
  // in all.
  const Bytes fab{1, 0, 0, 0, 8, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(bytesOf(toBinary6x(at(f), arena.words({1, arena.text(u"ab")}))), fab);
  EXPECT_EQ(bytesOf(toBinary6x(at(zoo.integer), 1)), (Bytes{1, 0, 0, 0}));
  const auto* block = reinterpret_cast<const std::uint32_t*>(binary6x2Term(at(f), binary(fab)));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(block[1])), u"ab");
  // 40 lies beyond the 22 bytes. 4 and 0 lie inside the image but point at the offset word itself
  // and at the start of the term, not at data behind it, so a check against the size alone would
  // let them through.
  for (std::uint32_t offset : {40u, 4u, 0u}) {
    Bytes bad = fab;
    std::memcpy(bad.data() + 4, &offset, 4);
    const void* data = binary(bad);
    EXPECT_EQ(trapped([&] { binary6x2Term(at(f), data); }).code, 304u) << offset;
  }
}

} // namespace
} // namespace cvx::runtime::test
