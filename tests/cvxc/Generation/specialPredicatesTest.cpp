// Predicates written whole, read back with the mingw-w64 objdump: the object predicates of a class
// with one view, a generic class and a class with nested classes; the virtual-table thunk; the
// 16-byte run-time thunk blocks byte for byte with their limits; the loader of a predicate taken
// from a dynamic library; and the linker's export directives.
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Generation/CodesGeneration/specialPredicatesGenerator.h"
#include "cvxc/Generation/generation.h"
#include "cvxc/Generation/runTimeDataSeam.h"
#include "cvxc/Support/messageMgr/backendMessageSink.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/objectFileWriter.h"
#include "eTreeTestSupport.h"
#include "generationFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace cvx::compiler::Generation::testing {
namespace {

using eTree::testing::caughtInternalError;

// Each test generates its predicates first and reads them back afterwards. The first read writes
// the object file and later reads use that same file, so a predicate generated after a read would
// not appear in it.
class specialPredicatesTest : public ::testing::Test {
protected:
  // The tests call the generators directly, so the fixture itself opens the object file and starts
  // the code generator, its tools and the run-time data before any predicate is made.
  void SetUp() override {
    generationFixture::startRun(u"/DEBUG:OFF t.cvx");
    directory = scratchDirectory("cvxSpecial");
    cCodesGenerator::gen_CreateObjectFile();
    runTimeData().clearSegments();
    cCodesGenerator::initiatePhysicalCodesGenerator();
    genTools::initiate();
    runTimeData().initiate();
  }
  void TearDown() override {
    generation::cleanup();
    std::filesystem::remove_all(directory);
  }
  // Makes an entity from its name alone. Where its address is used, the object holds a relocated
  // zero, which is why the expected instructions show operands such as ds:0x0.
  TReferedEntity* named(std::u16string_view name) { return cgen::GEN_CreateNamedReferedEntity(name); }
  // Writes the object file and returns the instructions of the function `symbol`, in Intel
  // syntax with runs of blanks made one.
  std::vector<std::string> instructionsOf(const std::string& symbol) {
    // Gives an empty list when the symbol has no label in the listing. Errors printed by objdump
    // land in the same text through 2>&1.
    write();
    std::string text =
        commandOutput("i686-w64-mingw32-objdump -d -M intel --no-show-raw-insn " + path() + " 2>&1");
    std::vector<std::string> result;
    std::istringstream lines(text);
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
      // The angle brackets and colon match a whole label, so "_t1" would not be taken for "_t127",
      // nor a jump's operand for the start of a function.
      if (line.find("<" + symbol + ">:") != std::string::npos) {
        inside = true;
        continue;
      }
      if (!inside) continue;
      if (line.empty() || line.find(">:") != std::string::npos) break;
      // With the raw bytes left out, the first tab stands between the address and the instruction;
      // lines without one hold no instruction.
      std::size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      std::string instruction = std::regex_replace(line.substr(tab + 1), std::regex("\\s+"), " ");
      while (!instruction.empty() && instruction.back() == ' ') instruction.pop_back();
      // Relative calls and jumps show their own next address until linked: keep the mnemonic.
      instruction = std::regex_replace(instruction, std::regex("^(call|jmp) [0-9a-f]+ <[^>]*>$"), "$1");
      result.push_back(instruction);
    }
    // Fillers up to the next function's 4-byte boundary.
    while (!result.empty() && (result.back() == "nop" || result.back() == "xchg ebx,ebx")) result.pop_back();
    return result;
  }
  // objdump -s prints 16 bytes a line, in groups of four with the characters at the end, so a text
  // to search for must fit within one such line.
  std::string contents(const std::string& section) {
    write();
    return commandOutput("i686-w64-mingw32-objdump -s -j " + section + " " + path() + " 2>&1");
  }
  std::string path() { return (directory / "t.obj").string(); }
  // ASSERT_TRUE returns from the function it stands in and so needs one that returns void; the
  // helpers that return a value call this one instead.
  void write() {
    if (written) return;
    backendMessageSink messages;
    // The path is widened byte by byte, which is right for ASCII paths.
    std::string file = path();
    ASSERT_TRUE(cgen::writeObjectFile(std::u16string(file.begin(), file.end()), messages));
    written = true;
  }
  // The common base that tests alter: one view, hence a header of one 4-byte word, and 12 bytes of
  // own data behind it.
  objectClassLayout oneViewClass() {
    objectClassLayout c;
    c.descriptorInfoFunction = named(u"_getInfo");
    c.descriptorInfoRecord = named(u"_info");
    c.initObject = named(u"_initObject");
    c.createObject = named(u"_create_object");
    c.internalFinalizer = named(u"_InternalFinalizer");
    c.mainVTable = named(u"_vtable");
    c.objectHeaderSize = 4;
    c.objectSize = 16;
    return c;
  }

  std::filesystem::path directory;
  bool written = false;
};

TEST_F(specialPredicatesTest, aClassWithOneViewAndNoChildThis) {
  objectClassLayout c = oneViewClass();
  c.objectSize = 4; // own data is the header: no add
  specialPredicatesGenerator::generate_SpecialClassPredicates(c);
  EXPECT_EQ(instructionsOf("_getInfo"), (std::vector<std::string>{"lea eax,ds:0x0", "ret"}));
  // The single table address is stored with one stos. The second parameter is not used here, yet
  // "ret 0x8" still takes both words off the stack.
  EXPECT_EQ(instructionsOf("_initObject"),
            (std::vector<std::string>{"mov edi,DWORD PTR [esp+0x4]", "mov eax,0x0",
                                      "stos DWORD PTR es:[edi],eax", "mov eax,edi", "ret 0x8"}));
  // The first "push eax" after the allocation keeps the new object for the result. The next two
  // are the arguments that _initObject removes with its "ret 0x8", so "pop eax" finds the object
  // again.
  EXPECT_EQ(instructionsOf("_create_object"),
            (std::vector<std::string>{"push 0x0", "lea eax,ds:0x0", "push eax", "call", "push eax",
                                      "push eax", "push eax", "call", "pop eax", "ret"}))
      << "relative calls show their own next address until linked";
  EXPECT_EQ(instructionsOf("_InternalFinalizer"),
            (std::vector<std::string>{"mov eax,DWORD PTR [esp+0x4]", "lea eax,[eax+0x4]", "ret 0x4"}));
}

TEST_F(specialPredicatesTest, manyViewsOwnDataTypeParametersAndNestedClasses) {
  objectClassLayout c = oneViewClass();
  c.viewCount = 4;
  c.vTableImage = named(u"_image");
  c.objectHeaderSize = 16;
  c.objectSize = 28;
  c.arity = 2;
  c.usesChildThis = true;
  objectClassLayout::nestedClass nested{named(u"_nestedInit"), named(u"_nestedFinal"), {}, {}, nullptr, 0};
  using atl = objectClassLayout::typeLibraryArgument::kind;
  // Asks for the outer class's own type libraries in the order 1, 0. Since each push moves the
  // stack by 4, both come out as [esp+0x10]: first the word at 0x10, then the one that was at 0xc.
  nested.typeLibraries = {{atl::atl_self, nullptr, 1}, {atl::atl_self, nullptr, 0}};
  nested.childThisFrom = objectClassLayout::nestedClass::childThis::ownComponent;
  c.nested.push_back(nested);
  specialPredicatesGenerator::generate_SpecialClassPredicates(c);
  std::vector<std::string> init = instructionsOf("_initObject");
  // Four views are copied from the image as four words, then childThis is stored. The 0xc is own
  // data, 28 - 16. The nested object's address is pushed twice, once as its childThis and once as
  // the object.
  std::vector<std::string> expected{
      "mov edi,DWORD PTR [esp+0x4]", "mov esi,0x0", "mov ecx,0x4",
      "rep movs DWORD PTR es:[edi],DWORD PTR ds:[esi]", "mov eax,DWORD PTR [esp+0x8]",
      "stos DWORD PTR es:[edi],eax", "mov eax,edi", "add eax,0xc",
      // C's type libraries 1 and 0, behind the words already pushed
      "push DWORD PTR [esp+0x10]", "push DWORD PTR [esp+0x10]", "push eax", "push eax"};
  // Guards the iterator range below, and asks for at least two instructions beyond the compared
  // beginning.
  ASSERT_GE(init.size(), expected.size() + 2);
  EXPECT_EQ(std::vector<std::string>(init.begin(), init.begin() + expected.size()), expected);
  // Object and childThis take 8 bytes and two type libraries another 8, hence 0x10. _create_object
  // takes just the libraries and ends with "ret 0x8".
  EXPECT_EQ(init.back(), "ret 0x10");
  std::vector<std::string> create = instructionsOf("_create_object");
  // With the object pushed, [esp+0xc] is the second type library. That push moves the stack by 4,
  // so the same operand then names the first.
  EXPECT_EQ(create[5], "push DWORD PTR [esp+0xc]");
  EXPECT_EQ(create[6], "push DWORD PTR [esp+0xc]");
  EXPECT_EQ(create.back(), "ret 0x8");
  std::vector<std::string> final = instructionsOf("_InternalFinalizer");
  // The finalizer steps over the whole object, 28 bytes or 0x1c, to reach the nested one, and
  // passes that address on.
  EXPECT_EQ(final[1], "lea eax,[eax+0x1c]");
  EXPECT_EQ(final[2], "push eax");
  EXPECT_EQ(final.back(), "ret 0x4");
}

TEST_F(specialPredicatesTest, aVirtualTableThunkAdjustsThisAndJumps) {
  specialPredicatesGenerator::_generate_VTableThunk(named(u"_thunk"), named(u"_method"), 4, -4);
  std::vector<std::string> thunk = instructionsOf("_thunk");
  ASSERT_EQ(thunk.size(), 2u);
  // The -4 is added as its 32-bit two's complement, 0xfffffffc, to the word at [esp+0x4]. A jump
  // and not a call follows, so the method finds the caller's return address and arguments in
  // place.
  EXPECT_EQ(thunk[0], "add DWORD PTR [esp+0x4],0xfffffffc");
  EXPECT_EQ(thunk[1], "jmp");
}

TEST_F(specialPredicatesTest, runTimeThunkBlocksHoldTheOffsetInSixteenBytes) {
  specialPredicatesGenerator::_generate_RunTimeThunk(named(u"_t0"), 0);
  specialPredicatesGenerator::_generate_RunTimeThunk(named(u"_t127"), 127);
  specialPredicatesGenerator::_generate_RunTimeThunk(named(u"_t128"), 128);
  specialPredicatesGenerator::_generate_RunTimeThunk(named(u"_t32766"), 32766);
  specialPredicatesGenerator::generate_RunTimeConstructorThunk(named(u"_c0"), named(u"_constructor"), 0);
  std::string text = contents(".text");
  // Blocks are 16 bytes, so each fills one line of the dump. Offsets up to 127 take one byte after
  // the first, and from 128 two, low byte first: 128 is 80 00 and 32766, or 0x7ffe, is fe 7f.
  EXPECT_NE(text.find(" 0000 f400f4f4 f4f4f4f4 f4f4f4f4 f4f4f4f4"), std::string::npos) << text;
  EXPECT_NE(text.find(" 0010 f47ff4f4 f4f4f4f4 f4f4f4f4 f4f4f4f4"), std::string::npos) << text;
  EXPECT_NE(text.find(" 0020 f48000f4 f4f4f4f4 f4f4f4f4 f4f4f4f4"), std::string::npos) << text;
  EXPECT_NE(text.find(" 0030 f4fe7ff4 f4f4f4f4 f4f4f4f4 f4f4f4f4"), std::string::npos) << text;
  // The constructor's address (a relocated zero word) at byte 4.
  EXPECT_NE(text.find(" 0040 f400f4f4 00000000 f4f4f4f4 f4f4f4f4"), std::string::npos) << text;
  // This reads the file that contents() wrote above. The constructor's block is the fifth and
  // starts at 0x40, so its address word is at 0x44.
  std::string relocations = commandOutput("i686-w64-mingw32-objdump -r " + path());
  EXPECT_NE(relocations.find("00000044 dir32             _constructor"), std::string::npos) << relocations;
}

// The limit seen from the other side: 32766 is accepted in the test above, and the next value is
// refused with its number in the message.
TEST_F(specialPredicatesTest, aThisFrameOffsetOf32767IsAnInternalError) {
  std::u16string text =
      caughtInternalError([&] { specialPredicatesGenerator::_generate_RunTimeThunk(named(u"_t"), 32767); });
  EXPECT_NE(text.find(u"Too large THIS frame offset '32767'"), std::u16string::npos);
}

TEST_F(specialPredicatesTest, aPredicateFromALibraryJumpsThroughACellThatHoldsItsLoader) {
  specialPredicatesGenerator::generate_SupportForPredicateFromComponent(
      named(u"_getPath"), u"GetFinalPathNameByHandleW", u"Kernel32.dll");
  std::vector<std::string> entry = instructionsOf("_getPath");
  // One jump and the loader's eight instructions. The loader has no label of its own in the
  // listing, so instructionsOf returns both together, with any filler between them.
  ASSERT_GE(entry.size(), 9u);
  EXPECT_EQ(entry[0], "jmp DWORD PTR ds:0x0");
  std::vector<std::string> loader(entry.begin() + 1, entry.end());
  while (!loader.empty() && loader.front().rfind("xchg", 0) == 0) loader.erase(loader.begin()); // filler
  ASSERT_EQ(loader.size(), 8u);
  // The cell, the 8-bit name and the wide library name (their addresses are relocated).
  for (int i : {2, 3, 4}) EXPECT_EQ(loader[i].rfind("push 0x", 0), 0u) << loader[i];
  // Takes out the three pushes and the call. What is left shows that the frame is undone before
  // "jmp eax", so the loaded function sees the stack as its caller left it.
  loader.erase(loader.begin() + 2, loader.begin() + 6);
  EXPECT_EQ(loader, (std::vector<std::string>{"push ebp", "mov ebp,esp", "pop ebp", "jmp eax"}));
  std::string relocations = commandOutput("i686-w64-mingw32-objdump -r " + path());
  EXPECT_NE(relocations.find("?LoadProcAddress@RunTime@CVX@@"), std::string::npos) << relocations;
  EXPECT_NE(relocations.find("RELOCATION RECORDS FOR [.data]"), std::string::npos) << relocations;
  // The 16 characters searched for fill exactly one line of the dump; the rest of the name falls
  // on the next. A wide text would show dots between its letters and not match.
  EXPECT_NE(contents(".rdata").find("GetFinalPathName"), std::string::npos);
}

TEST_F(specialPredicatesTest, exportDirectivesMarkTheLoadersNamesPrivate) {
  runTimeData().addLinkerExportDirective("_DllCanUnloadNow@0", u"dllcanunloadnow");
  runTimeData().addLinkerExportDirective("_run@4", u"run");
  // Called by hand, because objcopy below reads the file without going through a helper that
  // writes it.
  write();
  // The raw bytes go to a file of their own, so the whole section can be compared exactly, down to
  // the blank that ends each directive.
  std::string dumped = (directory / "drectve.bin").string();
  commandOutput("i686-w64-mingw32-objcopy --dump-section .drectve=" + dumped + " " + path() + " 2>&1");
  // Without a terminating zero.
  EXPECT_EQ(commandOutput("cat " + dumped), "/EXPORT:_DllCanUnloadNow@0,PRIVATE /EXPORT:_run@4 ");
}

} // namespace
} // namespace cvx::compiler::Generation::testing
