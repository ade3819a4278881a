// The link to the development environment: the stop event that it signals to end a run after
// the current file, the communication name dropped when its window is not found, and the bytes of
// the file announcements.
#include "cvxc/compiler/ideAnnouncement.h"
#include "cvxc/compiler/mainEntry.h"
#include "cvxc/compiler/phaseTable.h"
#include "cvxcgen/parser/inputSourceFile_interface.h"
#include "platform/namedEvent.h"
#include "platform/process.h"
#include "scratchRun.h"
#include "scriptedPasses.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace cvx::compiler {
namespace {

constexpr std::u16string_view ideName = u"cvxcTestIde";

// Phase 1 of a.cvx plays the development environment: it signals the stop event and waits until
// the communication thread has recorded the request.
struct stoppingParse {
  bool signalDuringFirstFile = false;
  bool eventFound = false;
  std::vector<std::u16string> parsed;

  SyntaxTree* parse(const cgen::inputSourceFile_interface& source) {
    parsed.push_back(source._getFileName());
    if (signalDuringFirstFile && parsed.size() == 1) {
      auto event =
          platform::namedEvent::tryOpen(main::stopEventName(ideName, platform::getCurrentProcessId()));
      eventFound = event != nullptr;
      if (event) event->set();
      auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!main::isStopRequested() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
  }
  compilerPasses passes() {
    compilerPasses passes = scriptedPasses();
    passes.services.parse = [this](const cgen::inputSourceFile_interface& source, std::u16string) {
      return parse(source);
    };
    return passes;
  }
};

struct ideRun : stoppingParse, scratchRun {
  ideRun() : scratchRun(stoppingParse::passes()) {}
};

TEST(IdeLink, TheStopEventNameIsTheCommunicationNameAndTheProcessInHex) {
  EXPECT_EQ(main::stopEventName(u"ide", 0x1A2b), u"ide_00001A2B");
  EXPECT_EQ(main::stopEventName(u"", 0xFFFFFFFF), u"_FFFFFFFF");
}

TEST(IdeLink, SignallingTheStopEventEndsTheRunAfterTheCurrentFile) {
  ideRun r;
  r.signalDuringFirstFile = true;
  EXPECT_EQ(r.run(u"/KOYLISTING:out.koy;cvxcTestIde a.cvx b.cvx c.cvx"), 2u);
  EXPECT_TRUE(r.eventFound);
  EXPECT_EQ(r.parsed, std::vector<std::u16string>{u"a.cvx"});
  // The event's name is gone with the run.
  EXPECT_EQ(platform::namedEvent::tryOpen(main::stopEventName(ideName, platform::getCurrentProcessId())),
            nullptr);
}

TEST(IdeLink, ARunThatIsNotStoppedEndsItsCommunicationThreadAndKeepsItsExitCode) {
  ideRun r;
  EXPECT_EQ(r.run(u"/KOYLISTING:out.koy;cvxcTestIde a.cvx b.cvx c.cvx"), 0u);
  EXPECT_EQ(r.parsed.size(), 3u);
  EXPECT_EQ(platform::namedEvent::tryOpen(main::stopEventName(ideName, platform::getCurrentProcessId())),
            nullptr);
  // No window answers here: the name is dropped for the rest of the run.
  EXPECT_EQ(compilerState::options().ideCommunication(), u"");
}

TEST(IdeLink, AnnouncementRecordsCarryTheCodeTheSizeAndTheName) {
  struct Case {
    bool isStart;
    std::u16string_view name;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {true, u"a.cvx", {42, 0, 0, 0, 12, 0, 0, 0, 12, 0, 0, 0, 'a', 0, '.', 0, 'c', 0, 'v', 0, 'x', 0, 0, 0}},
      {false, u"\u00e9\u4e2d", {41, 0, 0, 0, 6, 0, 0, 0, 12, 0, 0, 0, 0xE9, 0, 0x2D, 0x4E, 0, 0}},
      {false, u"", {41, 0, 0, 0, 2, 0, 0, 0, 12, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(announcementRecord(c.isStart, c.name), c.bytes);
}

// Names of any length name one event: long ones (a communication name of hundreds of characters)
// as well as short ones, and two long names that differ only at their end stay two events.
TEST(PlatformNamedEvent, ASetEventStaysSignalledForEveryWaiter) {
  const std::u16string stem = u"cvxcTestEvent_" + main::stopEventName(u"", platform::getCurrentProcessId());
  const std::u16string longName = stem + std::u16string(300, u'x');
  for (const std::u16string& name : {stem, longName, longName + u"\u00e9/y"}) {
    SCOPED_TRACE(name.size());
    auto created = platform::namedEvent::createOrOpen(name);
    auto opened = platform::namedEvent::tryOpen(name);
    ASSERT_NE(opened, nullptr);
    EXPECT_FALSE(created->wait(std::chrono::milliseconds(10)));
    opened->set();
    opened->set();
    EXPECT_TRUE(created->wait(std::chrono::milliseconds(10)));
    EXPECT_TRUE(opened->wait(std::chrono::milliseconds(10)));
    EXPECT_TRUE(created->wait());
    if (name != stem) {
      const std::u16string sibling = name + u"z";
      auto other = platform::namedEvent::createOrOpen(sibling);
      EXPECT_FALSE(other->wait(std::chrono::milliseconds(10))) << "a different long name is another event";
      other->removeName();
    }
    created->removeName();
    EXPECT_EQ(platform::namedEvent::tryOpen(name), nullptr);
  }
}

} // namespace
} // namespace cvx::compiler
