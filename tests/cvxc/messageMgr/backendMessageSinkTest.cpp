// The back end's reports as the compiler records them: a failed object-file write is error c025
// with its three texts and the run goes on; an exceeded format limit is fatal error c750, which
// stops the phases.
#include "cvxc/Support/messageMgr/backendMessageSink.h"

#include "fakeSettings.h"

#include <gtest/gtest.h>

namespace cvx::compiler {
namespace {

using namespace messageMgr::testing;

class BackendMessages : public ::testing::Test {
protected:
  void SetUp() override {
    messageMgr::reset();
    messageMgr::setSettings(settings);
  }
  void TearDown() override { messageMgr::reset(); }
  fakeSettings settings;
  backendMessageSink sink;
  cgen::messageSink_interface& backend = sink;
};

TEST_F(BackendMessages, FileErrorIsAnErrorAndTheRunGoesOn) {
  backend.fileError(u"out\\a.obj", u"writeObjFile", u"No space left on device");
  const auto recorded = messageMgr::recordedMessages();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].level, message::severity::error);
  EXPECT_EQ(recorded[0].code, 25u);
  EXPECT_EQ(recorded[0].text, u"Error during the file operation. File name: 'out\\a.obj'. Operation: "
                              u"'writeObjFile'. System message: No space left on device");
  EXPECT_FALSE(messageMgr::toBeContinue());
  EXPECT_TRUE(messageMgr::failIfFatalError()) << "an error, not a fatal error";
}

TEST_F(BackendMessages, ExceededLimitIsFatal) {
  backend.numberOfEntitiesExceedsTheLimit(u"line numbers", 70000, 65535);
  const auto recorded = messageMgr::recordedMessages();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].level, message::severity::fatalerror);
  EXPECT_EQ(recorded[0].code, 750u);
  EXPECT_EQ(recorded[0].text, u"The total number of line numbers (70000) exceeds the limit 65535");
  EXPECT_FALSE(messageMgr::failIfFatalError());
}

} // namespace
} // namespace cvx::compiler
