// The command line: usage, refused options and targets with their exact messages, inputs that
// cannot be read, option values read back from the image header with objdump, -q, -e and -V,
// the rule that a failed link deletes only the outputs it created, and an interrupt noticed
// between inputs.
#include "linkerTestSupport.h"

#include <fstream>

namespace cvx::link::test {
namespace {

// Compared after maskBanner, hence the fixed word STAMP in the build field. The match is exact,
// down to the tabs and the space before the line end in the -q entry.
const char* const usageText = "Corvex Linker Version 7.1 for Windows 32; Build STAMP\n"
                              "\n"
                              "Usage: cvxlink [<argument>] [<argument>] ...\n"
                              "\n"
                              "Options:\n"
                              "   -TP[E]\t\tWindows 32 executable file (PE)\n"
                              "   -TPD\t\t\tWindows 32 DLL (PE)\n"
                              "   -SGUI\t\tuses windowing API\n"
                              "   -SCUI\t\tcompatible with windowing API\n"
                              "   -SNOVIO\t\tincompatible with windowing API\n"
                              "   -O|o[<file>]\t\toutput file name (default: 'out.exe' or 'out.dll')\n"
                              "   -L|l[<file>]\t\tgenerate import library (default name: 'out.lib')\n"
                              "   -M|m[<file>]\t\tgenerate map (default name: 'out.map')\n"
                              "   -b<xxx>\t\tset <xxx> as image base address\n"
                              "   -C\t\t\tcase insensitive symbols\n"
                              "   -d\t\t\tinclude debugger information into output file\n"
                              "   -E[<symbol>]\t\tset entry point to symbol\n"
                              "   -s<size>\t\tstack size\n"
                              "   -q\t\t\tdo not write the header to the output \n"
                              "   -F|f<file>\t\tfile with command line arguments\n";

// Equals the first line of usageText. Runs without -q print it ahead of their first message, so
// expected texts are built as banner plus message.
const char* const banner = "Corvex Linker Version 7.1 for Windows 32; Build STAMP\n";

// Links cleanly by itself: _start is global, so -E_start can find it, and its reference to _data
// gives the linker an address to fill in across sections.
const char* const startSource = "  .text\n  .globl _start\n_start:\n  movl $_data, %eax\n  ret\n"
                                "  .data\n  .globl _data\n_data: .long 7\n";

class CommandLineTest : public LinkerTest {};

TEST_F(CommandLineTest, NoArgumentsPrintsBannerAndUsage) {
  LinkRun r = link({});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(maskBanner(r.out), usageText);
  // The program prints the same text.
  int status = 0;
  EXPECT_EQ(maskBanner(run(CVX_LINKER_PROGRAM, &status)), usageText);
  EXPECT_EQ(status, 0);
}

struct RefusalCase {
  std::vector<std::string> arguments;
  // The complete output after the banner, line end included, since it is compared for equality.
  std::string message;
};

class RefusalTest : public LinkerTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, PrintsBannerAndMessageAndFails) {
  // The bytes 4C 01 are the i386 COFF machine number 0x014C, low byte first; with 40 zero bytes
  // the file has 42. The explicit length and the fill constructor avoid any dependence on
  // terminating zeros.
  writeFile("a.obj", std::string("\x4c\x01", 2) + std::string(40, '\0'));
  // Five bytes cannot hold the 20-byte COFF file header, which gives an IO error; text.obj below
  // is 20 bytes long and gets as far as the unknown file type message.
  writeFile("five.obj", "12345");
  writeFile("text.obj", "hello, this is text\n");
  LinkRun r = link(GetParam().arguments);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(maskBanner(r.out), std::string(banner) + GetParam().message);
  EXPECT_FALSE(std::filesystem::exists("out.exe"));
}

// The cases also fix which error wins. Arguments are judged in order, so -x is reported before
// -TX. A bad -S value is refused once a target is given, but without one the missing target is
// reported instead: compare -SGUIX with and without -TP. -TMC is recognised yet unsupported,
// unlike the invalid targets, and -TE passes the option check and fails later.
INSTANTIATE_TEST_SUITE_P(
    Messages, RefusalTest,
    ::testing::Values(
        RefusalCase{{"a.obj"}, "Fatal error 2509: Undefined target\n"},
        RefusalCase{{"-TNW", "a.obj"}, "Fatal error 2510: Invalid target specification '-TNW'\n"},
        RefusalCase{{"-TDD"}, "Fatal error 2510: Invalid target specification '-TDD'\n"},
        RefusalCase{{"-TMD"}, "Fatal error 2510: Invalid target specification '-TMD'\n"},
        RefusalCase{{"-TPC"}, "Fatal error 2510: Invalid target specification '-TPC'\n"},
        RefusalCase{{"-TX"}, "Fatal error 2510: Invalid target specification '-TX'\n"},
        RefusalCase{{"-TMC"}, "Fatal error 2511: Unsupported target specification '-TMC'\n"},
        RefusalCase{{"-s12k"}, "Fatal error 2512: Invalid command-line argument '-s12k'\n"},
        RefusalCase{{"-WX"}, "Fatal error 2512: Invalid command-line argument '-WX'\n"},
        RefusalCase{{"-Cx"}, "Fatal error 2512: Invalid command-line argument '-Cx'\n"},
        RefusalCase{{"-dd"}, "Fatal error 2512: Invalid command-line argument '-dd'\n"},
        RefusalCase{{"-B1"}, "Fatal error 2512: Invalid command-line argument '-B1'\n"},
        RefusalCase{{"-I"}, "Fatal error 2512: Invalid command-line argument '-I'\n"},
        RefusalCase{{"-x", "-TX"}, "Fatal error 2512: Invalid command-line argument '-x'\n"},
        RefusalCase{{"-TP", "-SGUIX"}, "Fatal error 2512: Invalid command-line argument '-SGUIX'\n"},
        RefusalCase{{"-TP", "-S4.x"}, "Fatal error 2512: Invalid command-line argument '-S4.x'\n"},
        RefusalCase{{"-TP", "-U1.2.3"}, "Fatal error 2512: Invalid command-line argument '-U1.2.3'\n"},
        RefusalCase{{"-SGUIX"}, "Fatal error 2509: Undefined target\n"},
        RefusalCase{{"-TP", "nope.obj"},
                    "Fatal error 2506: Cannot open file 'nope.obj', errno=2 No such file or directory\n"},
        RefusalCase{{"-TP", "five.obj"}, "Fatal error 2507: 'five.obj' - IO error\n"},
        RefusalCase{{"-TP", "text.obj"}, "Fatal error 2515: 'text.obj' - unknown file type\n"},
        RefusalCase{{"-TE", "a.obj"}, "Interior fatal error: Unsupported LE image format\n"}));

// Options read back from the image header.
struct HeaderCase {
  // Appended after the input file, so these cases also show that options are honoured behind an
  // object name.
  std::vector<std::string> options;
  std::vector<std::string> lines; // lines objdump -p must print
};

class HeaderOptionTest : public LinkerTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderOptionTest, ObjdumpReadsTheValues) {
  assemble("a.obj", startSource);
  std::vector<std::string> arguments = {"-TP", "-E_start", "a.obj"};
  for (const std::string& o : GetParam().options) arguments.push_back(o);
  LinkRun r = link(arguments);
  // Stops here on failure, because without a linked out.exe the objdump text below would mean
  // nothing.
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::string dump = run(std::string(CVX_MINGW_OBJDUMP) + " -p out.exe");
  // A substring search: an expected value also matches a longer one that begins with it, so the
  // fixed-width hexadecimal fields are checked more tightly than the version numbers.
  for (const std::string& line : GetParam().lines)
    EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
}

// Number bases differ by option: -s4096 is decimal, while -b10000000 is read as hexadecimal, the
// same as with 0x. A stack of 4096 (0x1000) is raised to 0x10000, and 0x200000 is kept. A later -S
// replaces an earlier one entirely: -S6 after -SCUI sets version 6 and returns the subsystem to 2.
// -t1, -5x and -W are accepted without an error.
INSTANTIATE_TEST_SUITE_P(
    Values, HeaderOptionTest,
    ::testing::Values(
        HeaderCase{{},
                   {"SizeOfStackReserve\t00100000", "ImageBase\t\t00400000", "Subsystem\t\t00000002",
                    "MajorSubsystemVersion\t4", "FileAlignment\t\t00000200"}},
        HeaderCase{{"-s4096"}, {"SizeOfStackReserve\t00010000"}},
        HeaderCase{{"-s0x200000"}, {"SizeOfStackReserve\t00200000"}},
        HeaderCase{{"-b10000000"}, {"ImageBase\t\t10000000"}},
        HeaderCase{{"-b0x10000000"}, {"ImageBase\t\t10000000"}},
        HeaderCase{{"-SCUI:5.1"},
                   {"Subsystem\t\t00000003", "MajorSubsystemVersion\t5", "MinorSubsystemVersion\t1"}},
        HeaderCase{{"-Scon"}, {"Subsystem\t\t00000003"}},
        HeaderCase{{"-SCUI", "-S6"}, {"Subsystem\t\t00000002", "MajorSubsystemVersion\t6"}},
        HeaderCase{{"-U3.7"}, {"MajorImageVersion\t3", "MinorImageVersion\t7"}},
        HeaderCase{{"-t1", "-5x", "-W"}, {"Characteristics 0x30e"}}));

TEST_F(CommandLineTest, DllHasNoStackAndNoEntryWarning) {
  assemble("a.obj", startSource);
  // The stack size is given on purpose: a DLL must still show a reserve of 0. No entry is named
  // either, and the address stays 0 without a warning.
  LinkRun r = link({"-TPD", "-s0x200000", "a.obj"});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, "");
  std::string dump = run(std::string(CVX_MINGW_OBJDUMP) + " -p out.exe");
  EXPECT_NE(dump.find("SizeOfStackReserve\t00000000"), std::string::npos) << dump;
  EXPECT_NE(dump.find("AddressOfEntryPoint\t00000000"), std::string::npos) << dump;
  // This is the 0x30e expected of an executable plus 0x2000, the PE flag for a DLL.
  EXPECT_NE(dump.find("Characteristics 0x230e"), std::string::npos) << dump;
}

TEST_F(CommandLineTest, CleanLinkPrintsNothingAndMissingEntryWarns) {
  assemble("a.obj", startSource);
  LinkRun clean = link({"-TP", "-E_start", "-Ofirst.exe", "a.obj"});
  EXPECT_EQ(clean.exitCode, 0);
  EXPECT_EQ(clean.out + clean.err, "");
  // The same object without -E: the link still succeeds, and the entry address becomes 0x1000
  // instead of the 0 a DLL gets.
  LinkRun warned = link({"-TP", "-Osecond.exe", "a.obj"});
  EXPECT_EQ(warned.exitCode, 0);
  EXPECT_EQ(maskBanner(warned.out), std::string(banner) + "Warning 2545: No entry point.\n");
  std::string dump = run(std::string(CVX_MINGW_OBJDUMP) + " -p second.exe");
  EXPECT_NE(dump.find("AddressOfEntryPoint\t00001000"), std::string::npos) << dump;
}

TEST_F(CommandLineTest, QuietDropsTheBannerOnly) {
  // This test writes no a.obj; the missing target is reported before the linker tries to open it.
  LinkRun r = link({"-q", "a.obj"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "Fatal error 2509: Undefined target\n");
}

TEST_F(CommandLineTest, MessageDestinations) {
  LinkRun toError = link({"-e", "a.obj"});
  EXPECT_EQ(maskBanner(toError.out), banner);
  EXPECT_EQ(toError.err, "Fatal error 2509: Undefined target\n");
  writeFile("messages.txt", "old content");
  // The later -e with a file name overrides the bare one, so standard error stays empty. The old
  // content is replaced, and the file gets CR LF where the console gets a plain LF.
  LinkRun toFile = link({"-e", "-emessages.txt", "a.obj"});
  EXPECT_EQ(maskBanner(toFile.out), banner);
  EXPECT_EQ(toFile.err, "");
  auto bytes = readFile("messages.txt");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Fatal error 2509: Undefined target\r\n");
  // A clean run with the same option leaves no message file.
  assemble("a.obj", startSource);
  // messages.txt still exists from the run above, so its absence afterwards shows that a clean run
  // removes it.
  LinkRun clean = link({"-emessages.txt", "-TP", "-E_start", "a.obj"});
  EXPECT_EQ(clean.exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists("messages.txt"));
}

TEST_F(CommandLineTest, Utf16Console) {
  LinkRun r = link({"-V", "-q", "a.obj"});
  std::string expected;
  // UTF-16 with the low byte first: an ASCII character becomes itself and a zero byte, so F is 46
  // 00. No byte order mark is expected, and the line end stays a single LF unit.
  for (char c : std::string("Fatal error 2509: Undefined target\n")) {
    expected += c;
    expected += '\0';
  }
  EXPECT_EQ(r.out, expected);
  // When both are given, the message goes to the -V file, and the -e file is not created.
  LinkRun toFile = link({"-Vconsole.txt", "-emessages.txt", "-q", "a.obj"});
  EXPECT_EQ(toFile.out, "");
  auto bytes = readFile("console.txt");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  EXPECT_FALSE(std::filesystem::exists("messages.txt"));
}

TEST_F(CommandLineTest, FailedLinkKeepsAnImageItDidNotWrite) {
  writeFile("out.exe", "an earlier image");
  LinkRun r = link({"-TP", "-Z", "a.obj"});
  EXPECT_EQ(r.exitCode, 1);
  // Asserted, not just expected, because the file is read next.
  ASSERT_TRUE(std::filesystem::exists("out.exe"));
  auto bytes = readFile("out.exe");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "an earlier image");
}

TEST_F(CommandLineTest, FailedLinkDeletesWhatItWrote) {
  // An undefined entry point fails after the inputs were read; nothing is left.
  assemble("a.obj", "  .text\n  .globl _start\n_start:\n  call _missing\n  ret\n");
  // _start is defined here; the undefined name is _missing, the target of its call.
  LinkRun r = link({"-TP", "-E_start", "-Mout.map", "a.obj"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(maskBanner(r.out), std::string(banner) + "Error 2525: 'a.obj' - undefined name '_missing'\n");
  EXPECT_FALSE(std::filesystem::exists("out.exe"));
  EXPECT_FALSE(std::filesystem::exists("out.map"));

  // An export of an absolute symbol fails after the map file was written: the map goes, the
  // image this run never wrote stays.
  assemble("b.obj", "  .text\n  .globl _f\n_f: ret\n  .globl _fixed\n  .set _fixed, 5\n");
  // .set gives _fixed the plain value 5, which belongs to no section, so there is no place in the
  // image an export could refer to.
  writeFile("x.def", "EXPORTS\n  fixed=_fixed\n");
  writeFile("out.exe", "earlier image");
  LinkRun late = link({"-TPD", "-Mout.map", "x.def", "b.obj"});
  EXPECT_EQ(late.exitCode, 1);
  // Searched for, not compared whole, so other output before or after the message does not matter.
  EXPECT_NE(late.out.find("Fatal error 2550: Non-relocatable export symbol '_fixed'.\n"), std::string::npos)
      << late.out;
  EXPECT_FALSE(std::filesystem::exists("out.map"));
  auto image = readFile("out.exe");
  EXPECT_EQ(std::string(image.begin(), image.end()), "earlier image");
}

TEST_F(CommandLineTest, InterruptStopsTheLinkBetweenInputs) {
  // The interrupt arrives while the link prints the warning for an input named twice (which has
  // no line end of its own); the link notices it before the next input and stops with a failure,
  // leaving the image that was there.
  assemble("a.obj", startSource);
  // b.obj is the input that follows the repeated a.obj, which gives the link a point at which to
  // notice the interrupt.
  assemble("b.obj", "  .data\n  .long 1\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string trigger;
    std::string output;
  };
  const Case cases[] = {
      {{"-TP", "-E_start", "a.obj", "a.obj", "b.obj"},
       "Warning 2564",
       std::string(banner) + "Warning 2564: File 'a.obj' Include twiceProcess interrupted\n"},
      // -q: no banner and no interrupt notice.
      {{"-q", "-TP", "-E_start", "a.obj", "a.obj", "b.obj"},
       "Warning 2564",
       "Warning 2564: File 'a.obj' Include twice"},
  };
  for (const Case& c : cases) {
    writeFile("out.exe", "an earlier image");
    std::string out;
    // Both sinks append to one string, so the order of the texts is kept. noteInterrupt is called
    // from inside the print callback, while the linker is still writing; the warning is
    // nevertheless complete in the expected output. The trigger has to arrive within a single
    // piece of text to be found.
    LinkConsole console{[&](std::string_view text) {
                          out += text;
                          if (text.find(c.trigger) != std::string_view::npos) noteInterrupt();
                        },
                        [&](std::string_view text) { out += text; }};
    // Calls runLinker directly because the test needs its own console callbacks. An interrupted
    // link returns 1 even with -q, where no notice tells of it.
    EXPECT_EQ(runLinker(c.arguments, console), 1) << c.trigger;
    EXPECT_EQ(maskBanner(out), c.output);
    auto bytes = readFile("out.exe");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "an earlier image");
  }
  // The next link starts without the interrupt.
  LinkRun next = link({"-q", "-TP", "-E_start", "a.obj", "b.obj"});
  EXPECT_EQ(next.exitCode, 0) << next.out;
}

} // namespace
} // namespace cvx::link::test
