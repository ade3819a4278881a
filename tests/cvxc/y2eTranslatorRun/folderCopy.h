// A scratch copy of a test folder that one test process keeps for all the compiles it runs there:
// before each compile the copy is brought back to the folder as it stands (files new or changed on
// either side copied again, files the last compile wrote removed), so every compile sees exactly
// the folder's files, while a folder of many fixtures is copied once instead of once per compile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <unistd.h>

namespace cvx::compiler::testing {

class folderCopy {
public:
  folderCopy(std::filesystem::path original, std::filesystem::path copy)
      : original_(std::move(original)), copy_(std::move(copy)), maker_(getpid()) {
    std::filesystem::remove_all(copy_);
    std::filesystem::create_directories(copy_);
  }
  folderCopy(const folderCopy&) = delete;
  folderCopy& operator=(const folderCopy&) = delete;
  // Only the process that made the copy removes it: a fork that ends through exit() leaves it.
  ~folderCopy() {
    if (getpid() != maker_) return;
    std::error_code ignored;
    std::filesystem::remove_all(copy_, ignored);
  }

  const std::filesystem::path& path() const { return copy_; }

  // Makes the copy hold the original's files and nothing else.
  void update() {
    namespace fs = std::filesystem;
    std::set<fs::path> present;
    for (auto at = fs::recursive_directory_iterator(original_); at != fs::recursive_directory_iterator();
         ++at) {
      const fs::path relative = at->path().lexically_relative(original_);
      present.insert(relative);
      const fs::path target = copy_ / relative;
      if (at->is_directory()) {
        if (!fs::is_directory(target)) {
          fs::remove(target);
          fs::create_directory(target);
        }
        continue;
      }
      const stamp now = stampOf(at->path());
      auto known = files_.find(relative);
      if (known != files_.end() && known->second == now && stampOf(target) == now) continue;
      if (fs::is_directory(target)) fs::remove_all(target);
      fs::copy_file(at->path(), target, fs::copy_options::overwrite_existing);
      fs::last_write_time(target, now.written);
      files_[relative] = now;
    }
    // Deepest first, so that a folder's contents go before the folder.
    std::set<fs::path, std::greater<>> extra;
    for (auto at = fs::recursive_directory_iterator(copy_); at != fs::recursive_directory_iterator(); ++at) {
      const fs::path relative = at->path().lexically_relative(copy_);
      if (!present.contains(relative)) {
        extra.insert(relative);
        if (at->is_directory()) at.disable_recursion_pending();
      }
    }
    for (const fs::path& relative : extra) {
      fs::remove_all(copy_ / relative);
      files_.erase(relative);
    }
  }

private:
  // What tells a changed file from an unchanged one without reading it. A copy takes its
  // original's last-write time, so a later write to either side shows as a newer time (the file
  // system's clock ticks within milliseconds, and a compile runs far longer).
  struct stamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    bool operator==(const stamp&) const = default;
  };

  static stamp stampOf(const std::filesystem::path& file) {
    std::error_code missing;
    stamp s;
    s.size = std::filesystem::file_size(file, missing);
    if (missing) return {};
    s.written = std::filesystem::last_write_time(file, missing);
    return s;
  }

  std::filesystem::path original_;
  std::filesystem::path copy_;
  pid_t maker_;
  std::map<std::filesystem::path, stamp> files_;
};

// The folder that holds the copies of one test process. It is made when the program starts, so
// that in a case server it belongs to the server: each case runs in a copy of the server that ends
// without running destructors, and leaves its folder copies there; the server removes the folder,
// with what its cases left, when it ends. Only the process that made it removes it (a fork that
// ends through exit() leaves it to the others that still work there).
class copiesFolder {
public:
  explicit copiesFolder(const std::string& prefix = "cvxc-golden-")
      : maker_(getpid()), path_(std::filesystem::temp_directory_path() / (prefix + std::to_string(maker_))) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    std::filesystem::create_directories(path_);
  }
  ~copiesFolder() {
    if (getpid() != maker_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  copiesFolder(const copiesFolder&) = delete;
  copiesFolder& operator=(const copiesFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

private:
  pid_t maker_;
  std::filesystem::path path_;
};

// Made when the test program starts, before a case server forks its first case.
inline copiesFolder theCopiesFolder;

// The process's copy of <folder>, brought up to date (see folderCopy).
inline const std::filesystem::path& updatedCopyOf(const std::filesystem::path& folder) {
  static std::map<std::filesystem::path, folderCopy> copies;
  const std::filesystem::path original = std::filesystem::absolute(folder).lexically_normal();
  auto found = copies.find(original);
  if (found == copies.end()) {
    const std::filesystem::path copy =
        theCopiesFolder.path() / (std::to_string(getpid()) + "-" + std::to_string(copies.size() + 1));
    found = copies.try_emplace(original, original, copy).first;
  }
  found->second.update();
  return found->second.path();
}

} // namespace cvx::compiler::testing
