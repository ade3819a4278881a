// Compiles one source of a test folder with the built compiler in a scratch copy of that folder
// (so the companion files its directives name are there; see folderCopy.h), and compares what the run gave
// with golden files beside the source. CVX_UPDATE_GOLDEN=1 rewrites the goldens after a deliberate change;
// review the difference before committing it.
#pragma once

#include "folderCopy.h"
#include "platform/textEncoding.h"
#include "programCases.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cvx::compiler::testing {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The log as UTF-8 text with LF line ends (it is UTF-16LE with a byte-order mark and CR LF).
inline std::string logText(const fs::path& path) {
  const std::string bytes = readFile(path);
  std::u16string units;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                   static_cast<unsigned char>(bytes[i + 1]) << 8);
  std::string text = platform::utf16ToUtf8(units);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// The text between the log's start and end lines of the phase, for every time the phase ran.
inline std::vector<std::string> sections(const std::string& log, const std::string& phase) {
  const std::string started = "==========   Started: " + phase + "\n";
  const std::string ended = "==========   Ended:   " + phase + "\n";
  std::vector<std::string> found;
  for (std::size_t at = log.find(started); at != std::string::npos; at = log.find(started, at)) {
    at += started.size();
    const std::size_t end = log.find(ended, at);
    if (end == std::string::npos) break;
    found.push_back(log.substr(at, end - at));
  }
  return found;
}

inline std::string joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += text;
  return all;
}

struct compilerRun {
  int exitCode = -1;
  std::string listing;
  std::string log;
};

inline compilerRun compileInCopy(const fs::path& source, const std::string& options) {
  const fs::path& directory = updatedCopyOf(source.parent_path());
  const std::string name = source.filename().string();
  const std::string command = "cd '" + directory.string() + "' && '" CVXC_PROGRAM "' " + options + " '" +
                              name + "' > listing.out 2>&1 < /dev/null";
  const int status = std::system(command.c_str());
  compilerRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.listing = readFile(directory / "listing.out");
  run.log = logText(directory / fs::path(name).replace_extension(".diaglog"));
  return run;
}

// The exit code that the listing's closing line states, or -1.
inline int statedExitCode(const std::string& listing) {
  const std::string closing = "Compilation terminated with code ";
  const std::size_t at = listing.rfind(closing);
  return at == std::string::npos ? -1 : std::atoi(listing.c_str() + at + closing.size());
}

class goldenFiles {
public:
  explicit goldenFiles(fs::path source) : source_(std::move(source)) {}
  // Compares `actual` with the golden file of the extension (or rewrites it in update mode).
  void check(const std::string& extension, const std::string& actual) const {
    const fs::path golden = fs::path(source_).replace_extension(extension);
    if (update_) {
      std::ofstream(golden, std::ios::binary) << actual;
      return;
    }
    ASSERT_TRUE(fs::exists(golden)) << golden << " is missing";
    EXPECT_EQ(actual, readFile(golden)) << golden.filename();
  }
  bool has(const std::string& extension) const {
    return fs::exists(fs::path(source_).replace_extension(extension));
  }
  void remove(const std::string& extension) const {
    if (update_) fs::remove(fs::path(source_).replace_extension(extension));
  }
  bool updating() const { return update_; }

private:
  fs::path source_;
  bool update_ = std::getenv("CVX_UPDATE_GOLDEN") != nullptr;
};

// The golden file of a phase's log section is named after the phase's number: NAME.p08 holds the
// text of the last P08 section (the implementations run, after the interfaces). These are the
// phases after P05 whose section holds the tree; the others print nothing there.
struct phaseGolden {
  const char* extension;
  const char* phase;
};
inline constexpr phaseGolden phaseGoldens[] = {
    {".p07", "P07: Type Analysis"},
    {".p08", "P08: Normalize"},
    {".p11", "P11: Normalize2"},
    {".p15", "P15: Pre-Generation Check"},
};

// The last time the phase ran, or nothing.
inline std::string lastSection(const std::string& log, const std::string& phase) {
  const std::vector<std::string> found = sections(log, phase);
  return found.empty() ? std::string() : found.back();
}

// Compares the last section of every phase whose golden lies beside the source.
inline void checkPhaseSections(const goldenFiles& golden, const std::string& log) {
  for (const phaseGolden& section : phaseGoldens)
    if (golden.has(section.extension)) golden.check(section.extension, lastSection(log, section.phase));
}

// A valid program passes silently with exit code 0. Where code generation does not do all of it
// yet, its golden NAME.generation holds the listing, whose diagnostics may only be c998 errors
// ("Not implemented"), so that no diagnostic of the phases before generation can hide there.
inline void expectValidProgramListing(const fs::path& source, const std::string& listing, int exitCode) {
  const goldenFiles goldens(source);
  if (!goldens.has(".generation")) {
    EXPECT_EQ(listing,
              "Compiling file '" + source.filename().string() + "'\nCompilation terminated with code 0\n");
    EXPECT_EQ(exitCode, 0);
    return;
  }
  goldens.check(".generation", listing);
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" : ") == std::string::npos) continue;
    EXPECT_NE(line.find(" : error c998: Not implemented: "), std::string::npos) << line;
  }
  EXPECT_EQ(exitCode, 1);
}

} // namespace cvx::compiler::testing
