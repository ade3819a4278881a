// Text inputs: response-file tokens and their errors, duplicate inputs, and module-definition
// files (statements, settings read back from the image, exports and imports, and every syntax
// error with its token and line).
#include "linkerTestSupport.h"

namespace cvx::link::test {
namespace {

// Tests compare this line with output that has passed through maskBanner, so the comparison does
// not depend on the build stamp.
const char* const banner = "Corvex Linker Version 7.1 for Windows 32; Build STAMP\n";
const char* const startSource = "  .text\n  .globl _start\n_start:\n  ret\n";

class TextInputTest : public LinkerTest {};

struct ResponseCase {
  std::string content;
  // The list leaves out the arguments around the response file; the test adds those itself.
  std::vector<std::string> arguments; // expected argument list
};

class ResponseTokenTest : public LinkerTest, public ::testing::WithParamInterface<ResponseCase> {};

TEST_P(ResponseTokenTest, ExpandsToTheArguments) {
  writeFile("r.txt", GetParam().content);
  // Both console callbacks discard their text because the test looks at nothing but cx.arguments.
  LinkContext cx(LinkConsole{[](std::string_view) {}, [](std::string_view) {}});
  // The option stands between two others, so the comparison shows that the tokens land exactly
  // where the option stood, that the option itself disappears, and that expansion goes on with
  // what follows.
  expandArguments(cx, {"-TP", "-fr.txt", "-last"});
  std::vector<std::string> expected = {"-TP"};
  expected.insert(expected.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  expected.push_back("-last");
  EXPECT_EQ(cx.arguments, expected);
}

// A # starts a comment in the first column, while "  #x y" yields the tokens #x and y. Quotes may
// open inside a token, so ab'c d'ef becomes one argument, and '' yields an empty argument rather
// than none. The -q token is consumed and does not reach the list. The last line needs no newline,
// as the b after a CR LF comment line shows.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ResponseTokenTest,
    ::testing::Values(ResponseCase{"-TP\n# a comment line\na.obj \"b c.obj\"\n", {"-TP", "a.obj", "b c.obj"}},
                      ResponseCase{"  #x y\n", {"#x", "y"}}, ResponseCase{"ab'c d'ef\n", {"abc def"}},
                      ResponseCase{"'' x\n", {"", "x"}}, ResponseCase{"# only a comment", {}},
                      ResponseCase{"a\r\n#c\r\nb", {"a", "b"}}, ResponseCase{"-q x\n", {"x"}},
                      ResponseCase{"\"it's\"\n", {"it's"}}, ResponseCase{"", {}}));

struct ResponseErrorCase {
  std::string content;
  // The text that follows the banner, including its final newline.
  std::string message;
};

class ResponseErrorTest : public LinkerTest, public ::testing::WithParamInterface<ResponseErrorCase> {};

TEST_P(ResponseErrorTest, StopsTheLink) {
  writeFile("r.txt", GetParam().content);
  LinkRun r = link({"-fr.txt"});
  EXPECT_EQ(r.exitCode, 1);
  // The whole output is compared, so a second message after the fatal one would fail the test.
  EXPECT_EQ(maskBanner(r.out), std::string(banner) + GetParam().message);
}

// The length limit applies to a token's content: 511 characters pass and the run then stops for
// want of a target, while 512 are refused. Quotes do not count, since a quoted 511, which is 513
// characters on the line, still passes. A literal must close on its own line, and a response file
// cannot name another one.
INSTANTIATE_TEST_SUITE_P(
    Errors, ResponseErrorTest,
    ::testing::Values(
        ResponseErrorCase{
            "'open\nstill open'\n",
            "Fatal error 2554: Syntax error in response file 'r.txt' - literal string is not terminated\n"},
        ResponseErrorCase{"\"open",
                          "Fatal error 2554: Syntax error in response file 'r.txt' - literal string is "
                          "not terminated\n"},
        ResponseErrorCase{std::string(511, 'x') + "\n", "Fatal error 2509: Undefined target\n"},
        ResponseErrorCase{std::string(512, 'x') + "\n",
                          "Fatal error 2508: Response file 'r.txt' contains too long line\n"},
        ResponseErrorCase{"'" + std::string(511, 'x') + "'\n", "Fatal error 2509: Undefined target\n"},
        ResponseErrorCase{"'" + std::string(512, 'x') + "'\n",
                          "Fatal error 2508: Response file 'r.txt' contains too long line\n"},
        ResponseErrorCase{"-Fother.txt\n",
                          "Fatal error 2512: Invalid command-line argument '-Fother.txt'\n"}));

TEST_F(TextInputTest, MissingResponseFile) {
  // The upper-case -F is accepted like -f, and the message names the file without the option
  // letters.
  LinkRun r = link({"-Fnone.txt"});
  EXPECT_EQ(maskBanner(r.out),
            std::string(banner) +
                "Fatal error 2506: Cannot open file 'none.txt', errno=2 No such file or directory\n");
}

TEST_F(TextInputTest, QuietInsideAResponseFile) {
  writeFile("r.txt", "-qanything\n");
  LinkRun r = link({"-fr.txt", "a.obj"});
  // The raw output is compared without a banner, because -q suppresses it even from inside a
  // response file and with further letters attached. The missing target is the sole complaint
  // although the test writes no a.obj.
  EXPECT_EQ(r.out, "Fatal error 2509: Undefined target\n");
}

TEST_F(TextInputTest, AnInputNamedTwiceIsReadOnce) {
  assemble("a.obj", startSource);
  std::filesystem::create_directory("sub");
  // This file shares its base name with the first input but defines another symbol, so both can be
  // linked together and it must not count as a duplicate.
  assemble("sub/a.obj", "  .text\n  .globl _other\n_other: ret\n");
  std::string here = std::filesystem::current_path().string();
  // A.OBJ differs from a.obj in case alone, and the absolute path leads to the same file, so each
  // is skipped with a warning. The file in sub is a different one and draws none.
  LinkRun r = link({"-TP", "-E_start", "a.obj", "A.OBJ", here + "/a.obj", "sub/a.obj"});
  EXPECT_EQ(r.exitCode, 0);
  // The warning text has no newline of its own, so the two run together in the expected output.
  EXPECT_EQ(maskBanner(r.out), std::string(banner) +
                                   "Warning 2564: File 'A.OBJ' Include twiceWarning 2564: File '" + here +
                                   "/a.obj' Include twice");
}

// Module-definition files.
struct DefErrorCase {
  std::string content;
  // The token as the message quotes it, which can be a single character or a token with its
  // opening quote.
  std::string token;
  // Counted from 1, with blank and comment lines included.
  int line;
};

class DefErrorTest : public LinkerTest, public ::testing::WithParamInterface<DefErrorCase> {};

TEST_P(DefErrorTest, NamesTheTokenAndLine) {
  writeFile("m.def", GetParam().content);
  LinkRun r = link({"-TP", "m.def"});
  EXPECT_EQ(r.exitCode, 1);
  // Exact equality also shows that the link adds no further message after the syntax error.
  EXPECT_EQ(maskBanner(r.out), std::string(banner) +
                                   "Error 2537: 'm.def' - Incorrect definition file syntax of token '" +
                                   GetParam().token + "' at line " + std::to_string(GetParam().line) + ".\n");
}

// Ordinals 0 and 65536 lie just outside the accepted range. Keywords are case-sensitive, so
// exports is refused. DISCARDABLE is wrong for DATA and SHARED for CODE, though the settings test
// below accepts each with the other statement. An import by number needs a local name, so
// kernel.12 fails where _Other=kernel.17 works. When a statement ends too early, as NAME alone
// does, the last token read is reported.
INSTANTIATE_TEST_SUITE_P(
    Syntax, DefErrorTest,
    ::testing::Values(DefErrorCase{"STACKSIZE 0\n", "0", 1}, DefErrorCase{"NAME prog.exe\n", ".", 1},
                      DefErrorCase{"DESCRIPTION word\n", "word", 1}, DefErrorCase{"exports\n", "exports", 1},
                      DefErrorCase{"\n\nHEAPSIZE 08\n", "08", 3}, DefErrorCase{"EXPORTS\n  f @0\n", "0", 2},
                      DefErrorCase{"EXPORTS\n  f @65536\n", "65536", 2},
                      DefErrorCase{"DATA DISCARDABLE\n", "DISCARDABLE", 1},
                      DefErrorCase{"CODE SHARED\n", "SHARED", 1},
                      DefErrorCase{"DESCRIPTION 'open\n", "'open", 1}, DefErrorCase{"NAME a#b\n", "a#", 1},
                      DefErrorCase{"SEGMENTS\n  one\n\n  two\n", "two", 4},
                      DefErrorCase{"IMPORTS\n  kernel.12\n", "12", 2},
                      DefErrorCase{"; " + std::string(250, 'c') + "\nNAME x y\n", "y", 2},
                      DefErrorCase{"NAME\n", "NAME", 1}));

TEST_F(TextInputTest, ModuleDefinitionSettings) {
  // _Beep is left undefined here so that the import statement has to supply it, and _g gives the
  // exports a target.
  assemble("a.obj", "  .text\n  .globl _start\n_start:\n  call _Beep\n  ret\n  .globl _g\n_g: ret\n");
  // This text packs many statements into one parse. Two exports share a line without a separator,
  // and the final STUB has no newline after it.
  writeFile("m.def",
            "NAME prog WINDOWCOMPAT ; a comment\nNAME prog2\nDESCRIPTION 'the program'\n"
            "HEAPSIZE 0x100\nSTACKSIZE 0x300000\nCODE PRELOAD MOVEABLE DISCARDABLE\nDATA PRELOAD SHARED\n"
            "SEGMENTS\n  seg CLASS 'CODE' 3 FIXED\nEXPORTS\n  f=_g @4 RESIDENTNAME 7 h=_g\n"
            "IMPORTS\n  _Beep=kernel.Beep\n  _Beep=other.Beep\n\nSTUB 'x'");
  LinkRun r = link({"-TP", "-E_start", "-M", "m.def", "a.obj", "-s0x200000"});
  EXPECT_EQ(r.exitCode, 1) << r.out; // _Beep is defined twice: the second import line is refused
  // A second NAME gives just a warning; the repeated import is what makes the exit code 1.
  EXPECT_NE(r.out.find("Warning 2541: Module name redefinition.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Error 2528: 'm.def' - symbol '_Beep' redefinition (see 'm.def')\n"),
            std::string::npos)
      << r.out;
  // The same file is rewritten without the repeated statements, so this link succeeds and leaves
  // an image whose headers can be read.
  writeFile(
      "m.def",
      "NAME prog WINDOWCOMPAT\nSTACKSIZE 0x300000\nEXPORTS\n  f=_g @4 h=_g\nIMPORTS\n  _Beep=kernel.Beep\n"
      "  _Other=kernel.17\n");
  // The -s option asks for 0x200000 and comes after m.def, yet the dump must show the 0x300000 of
  // STACKSIZE: the definition file wins.
  LinkRun ok = link({"-TP", "-E_start", "m.def", "a.obj", "-s0x200000"});
  ASSERT_EQ(ok.exitCode, 0) << ok.out;
  std::string p = run(std::string(CVX_MINGW_OBJDUMP) + " -p out.exe");
  // Subsystem 3 is the console subsystem, chosen by WINDOWCOMPAT. The names kernel and prog gain
  // the extensions .dll and .exe, and prog.exe is recorded inside the image while the file on disk
  // is out.exe.
  for (const char* line : {"SizeOfStackReserve\t00300000", "Subsystem\t\t00000003", "DLL Name: kernel.dll",
                           "    0  Beep", " prog.exe\n"})
    EXPECT_NE(p.find(line), std::string::npos) << line << "\n" << p;
}

TEST_F(TextInputTest, DuplicateExportsAreReported) {
  assemble("a.obj", "  .text\n  .globl _g\n_g: ret\n");
  // The second entry repeats the name f, and the third has a new name but reuses ordinal 1. Both
  // must be reported in one run, so the first error may not end the check.
  writeFile("m.def", "EXPORTS\n  f=_g @1\n  f=_g\n  k=_g @1\n");
  LinkRun r = link({"-TPD", "m.def", "a.obj"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("Error 2534: 'm.def' - 'f' export redefinition.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Error 2534: 'm.def' - 'Ord=1' export redefinition.\n"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists("out.exe"));
}

} // namespace
} // namespace cvx::link::test
