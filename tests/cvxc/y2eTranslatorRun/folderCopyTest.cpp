// The scratch copy that the golden runs compile in: whatever happened to the copy or the folder
// since the last update, an update leaves the copy holding exactly the folder's files.
#include "folderCopy.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace cvx::compiler::testing {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Every file under <folder>, as "relative path=contents" lines in name order.
std::string contentsOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    files[entry.path().lexically_relative(folder).string()] = text.str();
  }
  std::string all;
  for (const auto& [name, text] : files) all += name + "=" + text + "\n";
  return all;
}

struct change {
  const char* what;
  std::function<void(const fs::path& folder, const fs::path& copy)> make;
};

TEST(FolderCopy, AnUpdateLeavesTheCopyHoldingExactlyTheFolder) {
  const change changes[] = {
      {"nothing", [](const fs::path&, const fs::path&) {}},
      {"an output written beside the source",
       [](const fs::path&, const fs::path& copy) { write(copy / "main.diaglog", "log"); }},
      {"an output folder",
       [](const fs::path&, const fs::path& copy) { write(copy / "out" / "a.obj", "obj"); }},
      {"a companion rewritten in the copy, same size",
       [](const fs::path&, const fs::path& copy) { write(copy / "shared.cvh", "SHARED"); }},
      {"a companion removed from the copy",
       [](const fs::path&, const fs::path& copy) { fs::remove(copy / "lib" / "core.cvh"); }},
      {"a source rewritten in the folder, same size",
       [](const fs::path& folder, const fs::path&) { write(folder / "main.cvx", "MAIN"); }},
      {"a file added to the folder",
       [](const fs::path& folder, const fs::path&) { write(folder / "lib" / "more.cvh", "more"); }},
      {"a file removed from the folder",
       [](const fs::path& folder, const fs::path&) { fs::remove(folder / "shared.cvh"); }},
      {"the folder made anew", [](const fs::path& folder, const fs::path&) {
         fs::remove_all(folder);
         write(folder / "main.cvx", "other");
       }}};
  const fs::path folder = fs::temp_directory_path() / ("cvx-folder-copy-" + std::to_string(getpid()));
  for (const change& c : changes) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    write(folder / "main.cvx", "main");
    write(folder / "shared.cvh", "shared");
    write(folder / "lib" / "core.cvh", "core");
    // Fixtures are older than the run; a change made now shows as a newer time.
    for (const char* name : {"main.cvx", "shared.cvh", "lib/core.cvh"})
      fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
    {
      folderCopy copy(folder, folder.string() + "-copy");
      copy.update();
      ASSERT_EQ(contentsOf(copy.path()), contentsOf(folder));
      c.make(folder, copy.path());
      copy.update();
      EXPECT_EQ(contentsOf(copy.path()), contentsOf(folder));
    }
    EXPECT_FALSE(fs::exists(folder.string() + "-copy"));
  }
  fs::remove_all(folder);
}

// The cases of a case server are forks that end without their destructors (and a fork that ends
// through exit() runs them on what it inherited): the copies they leave in the folder stay while
// its maker runs, and go with the folder when the maker ends.
TEST(CopiesFolder, ItsMakerRemovesItWithWhatItsForksLeft) {
  std::optional<copiesFolder> folder(std::in_place, "cvx-copies-folder-");
  const fs::path path = folder->path();
  const pid_t child = fork();
  if (child == 0) {
    write(path / "1-1" / "main.cvx", "a fork's copy");
    folder.reset();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(fs::exists(path / "1-1" / "main.cvx"));
  folder.reset();
  EXPECT_FALSE(fs::exists(path));
}

} // namespace
} // namespace cvx::compiler::testing
