// Writing the object file to disk: only a complete file carries the object file's name; failures
// remove what was written, and are reported (error 25, or 750 through the limit callback).
#include "cvxcgen/backend/objectFileWriter.h"

#include "backendTestSupport.h"
#include "coffSampleObject.h"
#include "cvxcgen/backend/lineNumberRecord.h"
#include "cvxcgen/backend/unitSettings.h"
#include "cvxcgen/backend/x86Encoder.h"
#include "fakeOutputFile.h"
#include "platform/process.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::cgen {
namespace {

struct recordedMessages final : messageSink_interface {
  struct fileErrorMessage {
    std::u16string fileName, operation, systemMessage;
  };
  std::vector<fileErrorMessage> fileErrors;
  std::vector<std::tuple<std::u16string, uint32_t, uint32_t>> limits;
  void fileError(std::u16string_view fileName, std::u16string_view operation,
                 std::u16string_view systemMessage) override {
    fileErrors.push_back(
        {std::u16string(fileName), std::u16string(operation), std::u16string(systemMessage)});
  }
  void numberOfEntitiesExceedsTheLimit(std::u16string_view what, uint32_t count, uint32_t limit) override {
    limits.emplace_back(what, count, limit);
  }
};

struct ObjectFileWriter : ::testing::Test {
  testing::scratchDirectory scratch;
  std::filesystem::path objectPath = scratch / "unit.obj";
  std::u16string objectName = testing::utf16(objectPath.string());
  recordedMessages messages;

  void TearDown() override { currentUnitSettings().outOfLimitReport = nullptr; }
  // The names in the scratch directory, which holds nothing but what the test and the writer made.
  std::vector<std::string> filesLeft() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  bool leftoversGone() const { return filesLeft().empty(); }
};

TEST_F(ObjectFileWriter, ACompleteFileAppearsUnderItsNameOnly) {
  testing::buildCoffSample(true);
  ASSERT_TRUE(writeObjectFile(objectName, messages));
  EXPECT_TRUE(messages.fileErrors.empty());
  EXPECT_FALSE(hasCurrentObjectFile());
  EXPECT_EQ(filesLeft(), std::vector<std::string>{"unit.obj"}) << "no temporary file stays";
  testing::commandResult result =
      testing::runCommand("i686-w64-mingw32-objdump -x -r -t -l " + objectPath.string());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_NE(result.output.find("_external_routine"), std::string::npos);
}

// The file of an earlier compilation gives way to the new one, which must not be lost with it.
TEST_F(ObjectFileWriter, ANewFileReplacesTheOlderOne) {
  testing::buildCoffSample(true);
  ASSERT_TRUE(writeObjectFile(objectName, messages));
  std::vector<uint8_t> older = testing::readBinaryFile(objectPath);
  testing::buildCoffSample(false);
  ASSERT_TRUE(writeObjectFile(objectName, messages));
  EXPECT_TRUE(messages.fileErrors.empty());
  EXPECT_EQ(filesLeft(), std::vector<std::string>{"unit.obj"}) << "no temporary file stays";
  EXPECT_NE(testing::readBinaryFile(objectPath), older);
  testing::commandResult result = testing::runCommand("i686-w64-mingw32-objdump -t " + objectPath.string());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output.find("_external_routine"), std::string::npos);
}

// A file of the user's that happens to have the "<name>.tmp" form is neither written nor removed.
TEST_F(ObjectFileWriter, AUsersOwnTmpFileIsLeftAlone) {
  testing::writeBinaryFile(scratch / "unit.obj.tmp", {7, 7, 7});
  for (bool succeeds : {true, false}) {
    testing::buildCoffSample(true);
    auto failing = [](std::u16string_view) {
      auto state = std::make_shared<testing::fakeFileState>();
      state->failWrites = true;
      return std::make_unique<testing::fakeOutputFile>(state);
    };
    recordedMessages sink;
    EXPECT_EQ(succeeds ? writeObjectFile(objectName, sink) : writeObjectFile(objectName, sink, failing),
              succeeds);
    EXPECT_EQ(testing::readBinaryFile(scratch / "unit.obj.tmp"), (std::vector<uint8_t>{7, 7, 7})) << succeeds;
  }
}

// A name of 255 bytes, the longest a folder entry may have, still takes the complete object file:
// the temporary file's name does not grow with it.
TEST_F(ObjectFileWriter, ANameAtTheLengthLimitIsWritten) {
  const std::string longName = std::string(251, 'n') + ".obj";
  testing::buildCoffSample(true);
  ASSERT_TRUE(writeObjectFile(testing::utf16((scratch / longName).string()), messages));
  EXPECT_TRUE(messages.fileErrors.empty());
  EXPECT_EQ(filesLeft(), std::vector<std::string>{longName}) << "no temporary file stays";
}

// The temporary file is created exclusively: a file that already has the name the writer tries
// first is neither written nor removed.
TEST_F(ObjectFileWriter, AnExistingFileUnderTheTemporaryNameIsLeftAlone) {
  const std::string taken = "cvx" + std::to_string(platform::getCurrentProcessId()) + "-0.tmp";
  testing::writeBinaryFile(scratch / taken, {7, 7, 7});
  testing::buildCoffSample(true);
  ASSERT_TRUE(writeObjectFile(objectName, messages));
  EXPECT_EQ(testing::readBinaryFile(scratch / taken), (std::vector<uint8_t>{7, 7, 7}));
  EXPECT_EQ(filesLeft(), (std::vector<std::string>{taken, "unit.obj"}));
  EXPECT_EQ(testing::runCommand("i686-w64-mingw32-objdump -t " + objectPath.string()).exitCode, 0);
}

TEST_F(ObjectFileWriter, AFailedWriteLeavesNoObjectFileAndIsReported) {
  struct row {
    const char* title;
    void (*breakFile)(testing::fakeFileState&);
    const char16_t* expectedInMessage;
  };
  const row rows[] = {
      {"short write", [](testing::fakeFileState& f) { f.shortWriteAfter = 0; }, u"WriteFile: only"},
      {"write error", [](testing::fakeFileState& f) { f.failWrites = true; }, u"WriteFile: No space left"},
  };
  for (const row& r : rows) {
    testing::writeBinaryFile(objectPath, {1, 2, 3}); // from an earlier compilation
    testing::buildCoffSample(true);
    recordedMessages sink;
    auto open = [&](std::u16string_view) {
      auto state = std::make_shared<testing::fakeFileState>();
      r.breakFile(*state);
      return std::make_unique<testing::fakeOutputFile>(state);
    };
    EXPECT_FALSE(writeObjectFile(objectName, sink, open)) << r.title;
    EXPECT_FALSE(hasCurrentObjectFile());
    EXPECT_TRUE(leftoversGone()) << r.title;
    ASSERT_EQ(sink.fileErrors.size(), 1u) << r.title;
    EXPECT_EQ(sink.fileErrors[0].fileName, objectName);
    EXPECT_EQ(sink.fileErrors[0].operation, u"writeObjFile");
    EXPECT_EQ(sink.fileErrors[0].systemMessage.find(r.expectedInMessage), 0u) << r.title;
  }
}

// Only an older object file is replaced or removed: a directory under the name stays (and the
// write is reported), a character device (a null device made for the test) is written directly
// and stays a device.
TEST_F(ObjectFileWriter, WhatStandsUnderTheNameIsKeptUnlessItIsAFile) {
  struct row {
    const char* title;
    const char* make; // command that makes it, with the path appended
    bool written;
    std::filesystem::file_type after;
    bool needsPrivilege; // the row is left out where it cannot be made
  };
  const row rows[] = {
      {"empty directory", "mkdir", false, std::filesystem::file_type::directory, false},
      {"null device", "mknod -m 666 %s c 1 3", true, std::filesystem::file_type::character, true},
  };
  for (const row& r : rows) {
    std::string command = r.make;
    size_t at = command.find("%s");
    if (at == std::string::npos)
      command += " " + objectPath.string();
    else
      command.replace(at, 2, objectPath.string());
    if (testing::runCommand(command).exitCode != 0) {
      if (!r.needsPrivilege) ADD_FAILURE() << r.title << ": cannot be made here";
      continue;
    }
    testing::buildCoffSample(true);
    recordedMessages sink;
    EXPECT_EQ(writeObjectFile(objectName, sink), r.written) << r.title;
    EXPECT_EQ(sink.fileErrors.size(), r.written ? 0u : 1u) << r.title;
    EXPECT_EQ(std::filesystem::symlink_status(objectPath).type(), r.after) << r.title;
    EXPECT_EQ(filesLeft(), std::vector<std::string>{"unit.obj"}) << r.title << ": no temporary file stays";
    std::filesystem::remove(objectPath);
  }
}

TEST_F(ObjectFileWriter, AFileThatCannotBeCreatedIsReported) {
  testing::buildCoffSample(true);
  std::u16string unreachable = testing::utf16((scratch / "no-such-dir" / "unit.obj").string());
  EXPECT_FALSE(writeObjectFile(unreachable, messages));
  ASSERT_EQ(messages.fileErrors.size(), 1u);
  EXPECT_EQ(messages.fileErrors[0].systemMessage.find(u"CreateFile: "), 0u);
  EXPECT_FALSE(hasCurrentObjectFile());
}

// With the unit's callback the limit is reported there (once); without one, through the sink.
TEST_F(ObjectFileWriter, AnExceededLimitLeavesNoObjectFileAndIsReportedOnce) {
  for (bool unitCallback : {true, false}) {
    recordedMessages viaCallback;
    recordedMessages sink;
    currentUnitSettings().outOfLimitReport = nullptr;
    if (unitCallback)
      currentUnitSettings().outOfLimitReport = [&](std::u16string_view what, uint32_t count, uint32_t limit) {
        viaCallback.numberOfEntitiesExceedsTheLimit(what, count, limit);
      };
    testing::buildFunctionWithLineNumbers(70000);
    EXPECT_FALSE(writeObjectFile(objectName, sink));
    EXPECT_TRUE(leftoversGone());
    const recordedMessages& reported = unitCallback ? viaCallback : sink;
    ASSERT_EQ(reported.limits.size(), 1u);
    EXPECT_EQ(reported.limits[0], std::make_tuple(std::u16string(u"line numbers"), 70000u, 65535u));
    EXPECT_EQ(viaCallback.limits.size() + sink.limits.size(), 1u);
    EXPECT_TRUE(sink.fileErrors.empty());
    EXPECT_EQ(static_cast<bool>(currentUnitSettings().outOfLimitReport), unitCallback); // restored
  }
}

} // namespace
} // namespace cvx::cgen
