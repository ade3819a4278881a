// Unit registration through the exports the start-up object binds: canonical interfaces across
// two units (and again after the first is unloaded), object sizes and patched thunks run through
// a call, cyclic embedding (308 and its text), a dictionary of dictionaries that registers
// nothing, symbols entered in place, class initialisation, buildModuleList's fact counts and the
// trace log.
#include "cvxrun/moduleList.h"
#include "runtimeCore/symbolTable.h"
#include "runtimeCore/thisAdjustingThunk.h"
#include "runtimeTestSupport.h"
#include "unitFixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace cvx::runtime::test {
namespace {

using Handle = kernel::ModuleHandle;
using UnitInitialization = std::uint32_t CVX_STDCALL(Handle);
using Dictionaries = std::uint32_t CVX_STDCALL(const void*);
using UnitTermination = void CVX_STDCALL(Handle);
using ModuleList = const std::uint32_t* CVX_STDCALL();

// A method that returns the object argument it receives.
std::uint32_t CVX_STDCALL identityMethod(std::uint32_t object) {
  // Returning the argument unchanged makes a thunk's work visible: the result minus the number
  // passed in is the total adjustment.
  return object;
}

// Registered units stay in the module list for the process, so their data must too.
TermArena& unitArena() {
  static auto* arena = new TermArena(TermArena::atMachineAddresses(4u << 20));
  return *arena;
}

// The tests share one arena and the process's module list, and units loaded as not dynamic are
// never taken out again. Scope names and allocationInfo numbers therefore have to differ from test
// to test: a reused interface name would find its canonical descriptor in an earlier test's unit.
class UnitApiFixture : public ::testing::Test {
protected:
  TermArena& arena = unitArena();
  UnitFixture units{arena};
  UnitInitialization* runUnitInitialization =
      exported<UnitInitialization>("?RunUnitInitialization@RunTime@CVX@@YGIPAX@Z");
  Dictionaries* initializationDictionaries =
      exported<Dictionaries>("?InitializationDictionaries@RunTime@CVX@@YGIPAX@Z");
  UnitTermination* runUnitTermination =
      exported<UnitTermination>("?RunUnitTermination@RunTime@CVX@@YGXPAX@Z");

  // Registers a unit as the start-up object does; a null-free, non-image handle of its own.
  std::uint32_t load(TermAddress dictionaryOfDictionaries, bool dynamic) {
    const Handle handle = reinterpret_cast<Handle>(arena.allocate(64));
    // Kept so that a test can terminate this unit later or find it in the module list; the next
    // load overwrites it, so tests that need an earlier unit copy it first.
    lastHandle = handle;
    EXPECT_EQ(kernel::KernelUnitInitialization2(handle, dynamic), 0u);
    EXPECT_EQ(runUnitInitialization(handle), 0u);
    // The result is handed back unchecked because one test expects an error code here.
    return initializationDictionaries(reinterpret_cast<const void*>(dictionaryOfDictionaries));
  }
  std::uint32_t word(TermAddress block, std::uint32_t i) { return arena.memory().word(block, i); }
  // InsertSymbol returns the address under which the table keeps the text. Comparing that with a
  // unit's own text tells whether the unit's memory was entered or another copy.
  TermAddress addressOfSymbol(const char16_t* text) {
    auto* insert =
        exported<const char16_t * CVX_STDCALL(const char16_t*)>("?InsertSymbol@RunTime@CVX@@YGPBGQBG@Z");
    return static_cast<TermAddress>(reinterpret_cast<std::uintptr_t>(insert(text)));
  }
  Handle lastHandle = nullptr;
};

TEST_F(UnitApiFixture, InterfacesOfOneNameShareTheFirstUnitsDescriptor) {
  const TermAddress first = units.scope(3, u"sharedInterface");
  const TermAddress second = units.scope(3, u"sharedInterface");
  const TermAddress own = units.scope(3, u"ownInterface");
  // Loaded as dynamic because this unit is terminated below, while the second one stays.
  ASSERT_EQ(load(units.dictionaryOfDictionaries({{1, units.dictionary({first})}}), true), 0u);
  const Handle firstUnit = lastHandle;
  // The zero between the two scopes is passed over; the checks below find own linked all the same.
  ASSERT_EQ(load(units.dictionaryOfDictionaries({{1, units.dictionary({second, 0, own})}}), false), 0u);
  // Word 5 of a scope is its canonical descriptor, and word 4 links to the next scope of the same
  // module, with 0xFFFFFFFF at the end.
  EXPECT_EQ(word(first, 5), first);
  EXPECT_EQ(word(second, 5), first);
  EXPECT_EQ(word(own, 5), own);
  EXPECT_EQ(word(second, 4), 0xFFFFFFFFu) << "the last of its module's list";
  EXPECT_EQ(word(own, 4), second) << "linked at the head";
  // Until now second refers to first, which belongs to the unit being removed; the reference has
  // to be moved before that unit's memory can go.
  runUnitTermination(firstUnit);
  EXPECT_EQ(word(second, 5), second) << "canonical again once the first unit is gone";
}

// A scope listed twice is linked once; only interfaces are canonical for interfaces of their
// name; when the canonical unit goes, the first remaining interface of the name is canonical for
// all the others.
TEST_F(UnitApiFixture, ScopeLinkingEdgeCases) {
  const TermAddress twice = units.scope(3, u"listedTwice");
  ASSERT_EQ(load(units.dictionaryOfDictionaries({{1, units.dictionary({twice, twice})}}), false), 0u);
  // Linking at the head a second time would make the scope its own successor, and a walk over the
  // list would never end.
  EXPECT_EQ(word(twice, 4), 0xFFFFFFFFu) << "linked once, still the end of its list";
  // Scope kind 1 is a class and 3 an interface. The class is loaded first, so a lookup by name
  // alone would find it.
  const TermAddress aClass = units.scope(1, u"twinName");
  const TermAddress anInterface = units.scope(3, u"twinName");
  ASSERT_EQ(load(units.dictionaryOfDictionaries({{1, units.dictionary({aClass})}}), false), 0u);
  ASSERT_EQ(load(units.dictionaryOfDictionaries({{1, units.dictionary({anInterface})}}), false), 0u);
  EXPECT_EQ(word(anInterface, 5), anInterface) << "a class of that name is no interface";
  const TermAddress heirs[3] = {units.scope(3, u"inherited"), units.scope(3, u"inherited"),
                                units.scope(3, u"inherited")};
  ASSERT_EQ(load(units.dictionaryOfDictionaries({{1, units.dictionary({heirs[0]})}}), true), 0u);
  const Handle firstUnit = lastHandle;
  for (int i = 1; i < 3; ++i)
    ASSERT_EQ(load(units.dictionaryOfDictionaries({{1, units.dictionary({heirs[i]})}}), false), 0u);
  // Both remaining heirs refer to heirs[0] at this point. It is not enough to make each its own
  // canonical: they must agree on one descriptor again, and that is heirs[1], which was loaded
  // earlier.
  runUnitTermination(firstUnit);
  EXPECT_EQ(word(heirs[1], 5), heirs[1]);
  EXPECT_EQ(word(heirs[2], 5), heirs[1]) << "the first remaining one is canonical for the rest";
}

TEST_F(UnitApiFixture, TypeDescriptorsAreIndexedWhileTheirUnitIsLoaded) {
  const TermAddress scope = units.scope(1, u"indexedClass");
  const TermAddress type = arena.words({11, arena.text(u"indexed"), scope, 0, 0});
  const auto* descriptor = reinterpret_cast<const void*>(type);
  // The descriptor is already complete in memory, so this shows that registration counts and not
  // what the block looks like.
  EXPECT_FALSE(isRegisteredTypeDescriptor(descriptor));
  ASSERT_EQ(
      load(units.dictionaryOfDictionaries({{1, units.dictionary({scope})}, {3, units.dictionary({type})}}),
           true),
      0u);
  EXPECT_TRUE(isRegisteredTypeDescriptor(descriptor));
  runUnitTermination(lastHandle);
  EXPECT_FALSE(isRegisteredTypeDescriptor(descriptor));
}

TEST_F(UnitApiFixture, MemoryProfileDescribesTheUnitsClassesTypesAndFacts) {
  const TermAddress thunks = units.thunkStructure(8, {});
  const TermAddress profiled = units.scope(2, u"profiled_class", allocationInfo<20>, thunks);
  // Word 7 leads to the record of the class's interface, whose second word is the name looked for
  // below.
  arena.set(profiled, 7, arena.words({0, arena.text(u"profiled_interface")}));
  const TermAddress storage = arena.words({0, 0});
  const TermAddress fact = arena.words({arena.text(u"profiled_fact"), 1, 4, storage, 0});
  // A fact database descriptor has kind 15, then its name, the declaring scope, a zero, the number
  // of facts and the facts themselves.
  const TermAddress facts = arena.words({15, arena.text(u"profiled_db"), profiled, 0, 1, fact});
  const TermAddress term = arena.words({11, arena.text(u"profiled_term"), profiled, 0, 0});
  const std::filesystem::path file = uniqueTemporaryPath("cvxrun_unit_profile");
  // The profile must be open before the unit is loaded, since the names are written during
  // loading, and closed before the file is read.
  kernel::memProf_Open(std::filesystem::path(file).u16string().c_str());
  ASSERT_EQ(load(units.dictionaryOfDictionaries(
                     {{1, units.dictionary({profiled})}, {3, units.dictionary({facts, term})}}),
                 false),
            0u);
  kernel::memProf_Close();
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  for (std::u16string_view text :
       {u"profiled_class", u"profiled_interface", u"profiled_fact", u"::profiled_db", u"profiled_term"}) {
    // The names are stored as UTF-16, so the search uses the raw bytes of the text, two per
    // character and without the terminator.
    const std::string wide(reinterpret_cast<const char*>(text.data()), 2 * text.size());
    EXPECT_NE(bytes.find(wide), std::string::npos) << std::string(text.begin(), text.end());
  }
}

TEST_F(UnitApiFixture, ObjectSizesAndSecondBaseThunks) {
  ThunkPage page;
  std::uint8_t* thunk = page.placeholder(4);
  using Method = std::uint32_t CVX_STDCALL(std::uint32_t);
  Method* implementation = &identityMethod;
  // The thunk group gets the address of this word and not of the method, so the code address is
  // read through it when the unit is loaded.
  const TermAddress codeSlot =
      arena.words({static_cast<TermWord>(reinterpret_cast<std::uintptr_t>(implementation))});
  const TermAddress base1 = units.scope(2, u"base1", allocationInfo<1>, units.thunkStructure(8, {}));
  const TermAddress base2 = units.scope(2, u"base2", allocationInfo<2>, units.thunkStructure(12, {}));
  // The class itself takes 16 bytes and its bases 8 and 12, giving 16 + 8 + 12 = 36. The second
  // base starts after the class's own part and the first base, at 16 + 8 = 24, and that is the
  // amount its thunk has to add.
  const TermAddress derived =
      units.scope(2, u"derived", allocationInfo<3>,
                  units.thunkStructure(16, {units.baseEntry(base1, {}),
                                            units.baseEntry(base2, {units.thunkGroup(codeSlot, thunk, 0)})}));
  // Scopes are linked at the head, so derived, listed last, is met first. Its size can only be
  // right if those of its bases are worked out on demand.
  ASSERT_EQ(load(units.dictionaryOfDictionaries({{1, units.dictionary({base1, base2, derived})}}), false),
            0u);
  EXPECT_EQ(allocationInfo<1>()->sizeOrState, 8u);
  EXPECT_EQ(allocationInfo<2>()->sizeOrState, 12u);
  EXPECT_EQ(allocationInfo<3>()->sizeOrState, 36u);
  // add dword [esp+4], 0x18; jmp implementation
  const std::uint32_t relative = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(implementation) -
                                                            reinterpret_cast<std::uintptr_t>(thunk + 10));
  // The add takes five bytes and the jump another five. A relative jump counts from the end of its
  // own instruction, hence thunk + 10 in the distance. At entry [esp] holds the return address, so
  // [esp+4] is the first argument, the object.
  const std::uint8_t expected[10] = {0x83,
                                     0x44,
                                     0x24,
                                     0x04,
                                     0x18,
                                     0xE9,
                                     static_cast<std::uint8_t>(relative),
                                     static_cast<std::uint8_t>(relative >> 8),
                                     static_cast<std::uint8_t>(relative >> 16),
                                     static_cast<std::uint8_t>(relative >> 24)};
  EXPECT_EQ(std::memcmp(thunk, expected, 10), 0);
  EXPECT_EQ(reinterpret_cast<Method*>(thunk)(1000), 1024u) << "the thunk passes the object argument + 24";
}

// A thunk whose code is itself a rewritten thunk adds both adjustments and jumps to the end of
// the chain; a record's subtracted amount is taken off; a base's finaliser makes the class's.
TEST_F(UnitApiFixture, ChainedThunksSubtractedAmountsAndFinalisersOfBases) {
  ThunkPage page;
  using Method = std::uint32_t CVX_STDCALL(std::uint32_t);
  Method* implementation = &identityMethod;
  const auto address = [](const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
  };
  std::uint8_t* inner = page.placeholder(4);
  // The inner thunk is written before the unit is loaded: it adds 100 and jumps to the method. The
  // code slot then names this thunk in place of the method.
  const ThunkBlock innerCode = encodeThisAdjustingThunk(
      address(inner), 4, 100, address(reinterpret_cast<const void*>(implementation)));
  std::memcpy(inner, innerCode.data(), innerCode.size());
  const TermAddress codeSlot = arena.words({address(inner)});
  std::uint8_t* outer = page.placeholder(4);
  // Set before loading, since the class takes the flag over from its base while the unit is
  // registered. The second base has none and must stay without.
  allocationInfo<31>()->hasFinalizer = 1;
  const TermAddress base1 = units.scope(2, u"finalised", allocationInfo<31>, units.thunkStructure(8, {}));
  const TermAddress base2 = units.scope(2, u"plain", allocationInfo<32>, units.thunkStructure(12, {}));
  const TermAddress derived =
      units.scope(2, u"both", allocationInfo<33>,
                  units.thunkStructure(16, {units.baseEntry(base1, {}),
                                            units.baseEntry(base2, {units.thunkGroup(codeSlot, outer, 4)})}));
  ASSERT_EQ(load(units.dictionaryOfDictionaries({{1, units.dictionary({base1, base2, derived})}}), false),
            0u);
  EXPECT_EQ(allocationInfo<33>()->sizeOrState, 36u);
  EXPECT_EQ(allocationInfo<33>()->hasFinalizer, 1u) << "from the first base";
  EXPECT_EQ(allocationInfo<32>()->hasFinalizer, 0u);
  // 100 from the inner thunk, - 4 subtracted, + 24 for the second base.
  EXPECT_EQ(reinterpret_cast<Method*>(outer)(1000), 1120u);
  // The sum alone would be the same if the outer thunk added 20 and jumped into the inner one;
  // decoding it shows where it really goes.
  const auto decoded = decodeThisAdjustingThunk(outer, address(outer));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->target, address(reinterpret_cast<const void*>(implementation)))
      << "straight to the end of the chain";
}

// Kept outside the test because a scope takes its initialiser as a plain function, which cannot
// capture anything.
int initializations = 0;
void initializeCounter() {
  ++initializations;
}

TEST_F(UnitApiFixture, CyclicEmbeddingRaises308) {
  // a embeds b, b embeds a; a is computed first (it heads the module's list).
  const TermAddress a = units.scope(2, u"A", allocationInfo<10>);
  const TermAddress b =
      units.scope(2, u"B", allocationInfo<11>, units.thunkStructure(4, {units.baseEntry(a, {})}));
  // The circle can only be closed afterwards: the entry in b needs the address of a, so a is
  // created without a thunk structure and receives it here in word 8.
  arena.set(a, 8, units.thunkStructure(4, {units.baseEntry(b, {})}));
  // The error is not raised to the caller. The load returns 308, and the text with the class names
  // goes to the standard error output.
  testing::internal::CaptureStderr();
  const std::uint32_t result = load(units.dictionaryOfDictionaries({{1, units.dictionary({b, a})}}), false);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 308u);
  EXPECT_NE(report.find("Cyclic inheritance: the class 'A' inherits itself from the class 'B'"),
            std::string::npos)
      << report;
}

TEST_F(UnitApiFixture, WalkEndsAtTheFirstOtherKind) {
  const TermAddress scope = units.scope(1, u"neverLinked", nullptr, 0, initializeCounter);
  auto* moduleList = exported<ModuleList>(
      "?buildModuleList@RunTime@CVX@@YGPBU?$__list_struct@PBUmodule_t@RunTime@CVX@@@@XZ");
  // Counts the cells up to the empty list, whose first word is not 1. Units of other tests may
  // still be loaded, so the test compares the count with an earlier one and expects no fixed
  // number.
  const auto modules = [&] {
    std::uint32_t n = 0;
    for (const std::uint32_t* cell = moduleList(); cell[0] == 1;
         cell = reinterpret_cast<const std::uint32_t*>(cell[2]))
      ++n;
    return n;
  };
  const std::uint32_t before = modules();
  // The entry of kind 0 comes first and ends the walk, so the scope in the entry behind it is not
  // looked at, although the load still returns 0.
  EXPECT_EQ(load(units.dictionaryOfDictionaries({{0, units.dictionary({})}, {1, units.dictionary({scope})}}),
                 false),
            0u);
  EXPECT_EQ(modules(), before);
  // Still 0, so untouched: a linked scope would have the end mark 0xFFFFFFFF or an address here.
  EXPECT_EQ(word(scope, 4), 0u);
  EXPECT_EQ(initializations, 0);
  // The same class in a dictionary that is walked: linked once, initialised once.
  EXPECT_EQ(load(units.dictionaryOfDictionaries({{1, units.dictionary({scope})}}), false), 0u);
  EXPECT_EQ(modules(), before + 1);
  EXPECT_EQ(initializations, 1);
}

TEST_F(UnitApiFixture, SymbolsOfAUnitAreEnteredInPlace) {
  const TermAddress text = arena.text(u"symbol entered in place");
  const TermAddress copiedText = arena.text(u"symbol of a dynamic unit");
  ASSERT_EQ(load(units.dictionaryOfDictionaries({{2, units.dictionary({text})}}), false), 0u);
  ASSERT_EQ(load(units.dictionaryOfDictionaries({{2, units.dictionary({copiedText})}}), true), 0u);
  // The first unit is not dynamic, and its own text serves as the symbol. For the dynamic unit the
  // table answers with another address, so nothing there refers to text that could go away with
  // the unit.
  EXPECT_EQ(addressOfSymbol(u"symbol entered in place"), text);
  EXPECT_NE(addressOfSymbol(u"symbol of a dynamic unit"), copiedText);
}

TEST_F(UnitApiFixture, ModuleListReportsFactCounts) {
  // Four facts, one of each representation: data (1 value), a single fact never assigned (0),
  // an asserted determ fact (1), a chain of two items (2).
  const TermAddress unassigned = arena.words({0xCCCCCCCC});
  const TermAddress determ = arena.words({0x1234});
  // The chain is built from its end: each item holds a value and the address of the next one, with
  // 0 after the last. The storage itself refers to the first item and the last.
  const TermAddress second = arena.words({7, 0});
  const TermAddress chain = arena.words({arena.words({6, second}), second});
  const auto fact = [&](std::u16string_view name, std::uint32_t kind, TermAddress storage) {
    return arena.words({arena.text(name), 1, kind, storage, 0});
  };
  const TermAddress declaring = units.scope(1, u"facts_class");
  const TermAddress database =
      arena.words({15, arena.text(u"facts_db"), declaring, 0, 4, fact(u"data", 1, arena.words({5})),
                   fact(u"single", 2, unassigned), fact(u"determ", 3, determ), fact(u"nondeterm", 4, chain)});
  ASSERT_EQ(load(units.dictionaryOfDictionaries(
                     {{1, units.dictionary({declaring})}, {3, units.dictionary({database})}}),
                 false),
            0u);
  auto* moduleList = exported<ModuleList>(
      "?buildModuleList@RunTime@CVX@@YGPBU?$__list_struct@PBUmodule_t@RunTime@CVX@@@@XZ");
  const std::uint32_t* found = nullptr;
  for (const std::uint32_t* cell = moduleList(); cell[0] == 1;
       cell = reinterpret_cast<const std::uint32_t*>(cell[2])) {
    const auto* module = reinterpret_cast<const std::uint32_t*>(cell[1]);
    // The first word of a module report is the unit's handle. The search is needed because units
    // of earlier tests stay in the list.
    if (module[0] == reinterpret_cast<std::uintptr_t>(lastHandle)) found = module;
  }
  ASSERT_NE(found, nullptr);
  // The databases form a list as well: a cell with tag 1 and the report of the one database this
  // unit has.
  const auto* databases = reinterpret_cast<const std::uint32_t*>(found[1]);
  ASSERT_EQ(databases[0], 1u);
  const auto* report = reinterpret_cast<const std::uint32_t*>(databases[1]);
  EXPECT_EQ(std::u16string_view(reinterpret_cast<const char16_t*>(report[0])), u"facts_class");
  EXPECT_EQ(std::u16string_view(reinterpret_cast<const char16_t*>(report[1])), u"facts_db");
  // Pairs of fact kind and number of values, in the order in which the facts stand in the
  // descriptor.
  const std::uint32_t expected[][2] = {{1, 1}, {2, 0}, {3, 1}, {4, 2}};
  const auto* cell = reinterpret_cast<const std::uint32_t*>(report[2]);
  for (const auto& [kind, values] : expected) {
    ASSERT_EQ(cell[0], 1u);
    const auto* factReport = reinterpret_cast<const std::uint32_t*>(cell[1]);
    EXPECT_EQ(factReport[1], kind);
    EXPECT_EQ(factReport[2], values) << "kind " << kind;
    cell = reinterpret_cast<const std::uint32_t*>(cell[2]);
  }
  // The tag 2 of the empty list shows that no fact follows the four expected ones.
  EXPECT_EQ(cell[0], 2u);
}

TEST_F(UnitApiFixture, TraceLogLines) {
  const std::filesystem::path previous = std::filesystem::current_path();
  const std::filesystem::path directory = uniqueTemporaryPath("cvxrun_trace");
  std::filesystem::create_directories(directory);
  // The trace file and the log are both found through the current directory, so the test moves
  // into an empty one of its own.
  std::filesystem::current_path(directory);
  // The presence of this file switches the trace on.
  std::ofstream(directory / "__trace_.log").put('\n');
  // Saved and put back after the calls, so that tracing does not leave later tests with a changed
  // log level.
  const std::uint32_t level = kernel::ExceptionLogLevel();
  // This handle was never given to the kernel and has no dictionaries, which is why its
  // termination reports that the module was not found.
  runUnitInitialization(reinterpret_cast<Handle>(0x1234));
  runUnitTermination(reinterpret_cast<Handle>(0x1234));
  kernel::SetExceptionLogLevel(level);
  std::ifstream log(directory / "cvxkernExceptions.log");
  std::stringstream text;
  text << log.rdbuf();
  // Windows does not delete a directory that is a process's current one, so the test leaves it
  // before removing it.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(directory);
  for (const char* line :
       {"cvxrun __trace_log ON", "cvxrun RunUnitInitialization( 00001234 )",
        "cvxrun RunUnitTermination( 00001234 )", "cvxrun unloadScopes: Module 00001234 not found"})
    EXPECT_NE(text.str().find(line), std::string::npos) << line << "\n" << text.str();
}

} // namespace
} // namespace cvx::runtime::test
