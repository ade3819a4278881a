// Source files: the decoding of byte inputs (byte-order mark, UTF-16 without it, odd lengths as
// ANSI, CR LF, NUL), the two names of a file, redirection, and read errors naming the file.
#include "cvxc/Support/inputSourceFile/inputSourceFile.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/textFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using cvx::compiler::inputSourceFile;

// Gives each test an empty directory of its own. The process id and the test name are both in the
// path, so tests running at the same time in different processes don't touch each other's files.
class InputSourceFile : public testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("cvx-inputSourceFile-" + std::to_string(cvx::platform::getCurrentProcessId()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a run that ended without TearDown may have left files under this
    // very name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The compiler state is shared by the whole process: without the reset, the redirection that
    // one test installs would still be there for the next.
    cvx::compiler::compilerState::reset();
    fs::remove_all(dir_);
  }
  // Writes the bytes and returns the file's compiler-form name.
  std::u16string write(const std::string& name, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the name is returned. Binary mode keeps CR LF and NUL as given.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return cvx::platform::compilerPath((dir_ / name).string());
  }
  fs::path dir_;
};

struct decodingCase {
  const char* what;
  std::string bytes;
  std::u16string text;
};

TEST_F(InputSourceFile, DecodesByteInputs) {
  using namespace std::string_literals;
  // The s suffix keeps embedded NULs, where a plain literal would end at the first one. Marks are
  // split from a following "a" because a hex escape would swallow that letter as another digit.
  // Length decides much here: "c\0l\0a\0s\0s\0" has ten bytes and gives five UTF-16 units, while
  // "a\0b" has three and stays three ANSI characters, NUL included.
  const decodingCase cases[] = {
      {"empty", "", u""},
      {"byte-order mark only", "\xFF\xFE", u""},
      {"UTF-16 with mark, CR LF",
       "\xFF\xFE"
       "a\0\r\0\n\0b\0"s,
       u"a\nb"},
      {"UTF-16 without mark", "c\0l\0a\0s\0s\0"s, u"class"},
      {"UTF-16 beyond Latin-1", "\xFF\xFE\x3B\x04\x0A\0"s, u"\u043B\n"},
      {"odd length is not UTF-16 even if it looks like it", "a\0b"s, u"a\0b"s},
      {"odd length with a mark is ANSI",
       "\xFF\xFE"
       "a",
       u"\u00FF\u00FEa"},
      {"ANSI code page", "\x80 x\xE9", u"\u20AC x\u00E9"},
      {"ANSI CR LF, lone CR stays", "x\r\ny\rz\r\n", u"x\ny\rz\n"},
      {"NUL before text stays", "ab\0cd"s, u"ab\0cd"s},
      {"NULs at the end dropped", "ab\0\0"s, u"ab"},
      {"UTF-16 NUL before text stays",
       "\xFF\xFE"
       "a\0\0\0b\0"s,
       u"a\0b"s},
      {"CR at the end stays", "a\r", u"a\r"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new file for each case (f0.cvx, f1.cvx and so on), so no case reads the bytes of an
    // earlier one.
    const auto name = write("f" + std::to_string(n++) + ".cvx", c.bytes);
    EXPECT_EQ(inputSourceFile(name, u"f.cvx")._read(), c.text);
  }
}

TEST_F(InputSourceFile, NamesAndRedirection) {
  const auto real = write("real.cvx", "real text");
  const auto other = write("other.cvx", "redirected text");
  auto options = cvx::compiler::compilerOptions::_newDefault();
  // The pair is the name asked for, then the file read in its place. It is added before the
  // options are moved into the compiler state.
  options->mutableState().values.redirects.push_back({real, other});
  cvx::compiler::compilerState::initiate(std::move(options));

  const auto source = inputSourceFile::_new(real, u"sub/real.cvx");
  // Redirection changes only where the text comes from; both names remain those given at
  // construction, so messages still point to the file the user named.
  EXPECT_EQ(source->_getFileName(), real);
  EXPECT_EQ(source->_getFileNameForErrorMessage(), u"sub/real.cvx");
  EXPECT_EQ(source->_read(), u"redirected text");
  // Reading by the name itself does not redirect.
  EXPECT_EQ(cvx::compiler::readSourceText(real), u"real text");
}

TEST_F(InputSourceFile, ReadErrorsNameTheFile) {
  const auto missing = cvx::platform::compilerPath((dir_ / "missing.cvx").string());
  try {
    inputSourceFile(missing, u"missing.cvx")._read();
    // Reached only if the read did not throw.
    FAIL();
  } catch (const cvx::platform::fileError& e) {
    EXPECT_EQ(e.fileName(), missing);
    EXPECT_EQ(e.operation(), u"Open");
    EXPECT_FALSE(e.systemMessage().empty());
  }
  const auto directory = cvx::platform::compilerPath(dir_.string());
  EXPECT_THROW(inputSourceFile(directory, u"dir")._read(), cvx::platform::fileError);
  EXPECT_THROW(inputSourceFile(u"C:\\elsewhere\\a.cvx", u"a.cvx")._read(), cvx::platform::fileError);
  // A file above 2147483647 bytes is refused before anything is read (the file is sparse).
  const auto huge = write("huge.cvx", "");
  // 2147483648 is one byte above the limit. Resizing extends the empty file without writing its
  // content.
  fs::resize_file(dir_ / "huge.cvx", 2147483648ull);
  EXPECT_THROW(inputSourceFile(huge, u"huge.cvx")._read(), cvx::platform::fileError);
  // A device would never end: it is refused, not read.
  EXPECT_THROW(inputSourceFile(u"Z:\\dev\\zero", u"zero")._read(), cvx::platform::fileError);
}

} // namespace
