// Helpers of the chain database tests.
#include "chainTestSupport.h"

#include "platform/paths.h"

#include <fstream>
#include <unistd.h>

namespace cvx::chain::test {

// Gives each test its own directory under the system's temporary one, removed on destruction, and
// converts whole files and literals to the containers the database calls take.
scratchFolder::scratchFolder() {
  static int counter = 0;
  auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id separates parallel runs; the counter separates folders made within one test.
  std::string leaf = std::string("cvxchain-") + std::to_string(::getpid()) + "-" + std::to_string(++counter) +
                     "-" + (info ? info->name() : "x");
  // Parameterized test names contain '/', which would nest directories and leave the outer one
  // behind.
  for (char& c : leaf)
    if (c == '/') c = '_';
  root_ = std::filesystem::temp_directory_path() / leaf;
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_);
}

scratchFolder::~scratchFolder() {
  // The error_code overload reports failure without throwing, which would terminate in a
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::u16string scratchFolder::name(const std::string& file) const {
  return platform::compilerPath(path(file));
}

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

binary bytesOf(const std::string& text) {
  return binary(text.begin(), text.end());
}

unitString units(const char* ascii) {
  unitString out;
  // Without the cast, a signed char 0xE9 would widen to 0xFFE9 instead of 0x00E9.
  for (const char* p = ascii; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
  return out;
}

} // namespace cvx::chain::test
