// DDE through the headless DDE model: a client's transactions against a fake service and the
// `e_dde` events the task window's handler hears (completions, advise data), the data conversions
// both ways, the service's errors as the library's codes, the string-handle table (one handle per
// name, freed slots reused, refusal when full), and the server side's events and answers.
#include "cvxgui/core/events.h"
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "eventRecorder.h"
#include "headlessLibraryTest.h"
#include "platform/windowing/headlessDde.h"
#include "platform/windowing/headlessUi.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::gui::test {
namespace {

using namespace CVX_XGI;
namespace type = platform::ddeType;

struct raised {
  int code = 0;
  std::u16string text;
};
void throwRaised(int code, const char16_t* text) {
  throw raised{code, text ? text : u""};
}
int raisedCode(const std::function<void()>& call) {
  try {
    call();
  } catch (const raised& e) {
    return e.code;
  }
  return 0;
}

// An e_dde event as the handler saw it: the conversation, the functor and the words after it
// (strings read as text; a data record as "str:TEXT", "bin:N bytes" or "nodata").
struct ddeEventSeen {
  std::uint32_t conversation = 0, functor = 0;
  std::vector<std::u16string> words;
};

std::u16string dataText(const dde_data_struct* data) {
  switch (data->functor) {
  case 1:
    return u"str:" + std::u16string(static_cast<const char16_t*>(data->value));
  case 2:
  case 3: {
    const auto* binary = static_cast<const unsigned char*>(data->value);
    const std::string n = std::to_string(*reinterpret_cast<const std::uint32_t*>(binary - 4) - 4);
    return (data->functor == 2 ? u"bin:" : u"pict:") + std::u16string(n.begin(), n.end());
  }
  default:
    return u"nodata";
  }
}

ddeEventSeen seenOf(const event_struct& e) {
  ddeEventSeen seen{e.payload[0], 0, {}};
  const auto* record = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(e.payload[1]));
  seen.functor = record[0];
  const auto text = [&](int i) { return std::u16string(reinterpret_cast<const char16_t*>(record[i])); };
  const auto data = [&](int i) { return dataText(reinterpret_cast<const dde_data_struct*>(record[i])); };
  switch (seen.functor) {
  case 1:
  case 10:
    seen.words = {text(1), text(2), data(3)};
    break;
  case 13:
    seen.words = {text(1), text(2), std::u16string(1, static_cast<char16_t>(u'0' + record[3] % 10)), data(4)};
    break;
  case 7:
  case 8:
    break;
  default:
    seen.words = {text(1), text(2)};
    break;
  }
  return seen;
}

struct listCells {
  explicit listCells(std::vector<std::uint32_t> values) : cells(values.size() + 1) {
    for (std::size_t i = 0; i < values.size(); ++i) cells[i] = {1, values[i], &cells[i + 1]};
    cells.back() = {2, 0, nullptr};
  }
  std::vector<dde_initflags_struct> cells;
};

class DdeExports : public headlessLibraryTest {
protected:
  void SetUp() override {
    headlessLibraryTest::SetUp();
    useDdeService(&model);
    state().errorHandler = &throwRaised;
    xgi_InitNoTaskWindow();
    const rect_struct rect{0, 0, 100, 100};
    const menu_struct noMenu{3, 0};
    state().taskWindow =
        static_cast<platform::windowHandle>(win_Create(1, &rect, u"task", &noMenu, 0, nullptr, &handler, 0));
    current = &events;
    events.action = [this](long, const event_struct& e) {
      if (e.kind == static_cast<std::uint32_t>(eventKind::dde)) dde.push_back(seenOf(e));
    };
    model.addService("Clock", [this](const platform::ddeTransaction& t) { return clock(t); });
    const listCells flags({0x10, 0x1000});
    dde_Init(flags.cells.data());
  }
  void TearDown() override {
    dde_End();
    current = nullptr;
    useDdeService(nullptr);
    headlessLibraryTest::TearDown();
  }
  std::string text(platform::ddeHandle h) { return model.stringText(h).value_or("?"); }
  std::string bytes(platform::ddeHandle h) {
    const auto b = model.dataBytes(h);
    return b ? std::string(b->begin(), b->end()) : "(none)";
  }
  // The fake service "Clock": topic "time", item "now".
  std::uint32_t clock(const platform::ddeTransaction& t) {
    served.push_back(t.type == type::connect || t.type == type::connectConfirm || t.type == type::disconnect
                         ? std::to_string(t.type)
                         : text(t.string2) + "=" + bytes(t.data));
    switch (t.type) {
    case type::connect:
      return text(t.string1) == "time";
    case type::execute:
    case type::poke:
      return acknowledge ? platform::ddeAcknowledged : 0;
    case type::request: {
      static const std::uint8_t now[] = {'1', '2', '\r', '\n', '0', '0', 0};
      return text(t.string2) == "now" ? model.createData(now, t.string2, t.format) : 0;
    }
    case type::advStart:
      return 1;
    default:
      return 0;
    }
  }
  const RAVAVE_EHANDLER_STRUCT handler{reinterpret_cast<const void*>(&gui_handler_records), nullptr};
  platform::headlessDde model;
  recorder events;
  std::vector<ddeEventSeen> dde;
  std::vector<std::string> served;
  bool acknowledge = true;
};

TEST_F(DdeExports, ClientTransactionsAgainstAFakeService) {
  EXPECT_EQ(model.initFlags, 0x1010u);
  const long conversation = dde_Connect(u"Clock", u"time");
  ASSERT_NE(conversation, 0);
  EXPECT_EQ(dde_Execute(conversation, u"set 12:00", 1000), 0);
  EXPECT_EQ(served.back(), "?=set 12:00" + std::string(1, '\0'));
  // A refused synchronous execute raises nothing; a refused poke raises the service's error.
  acknowledge = false;
  EXPECT_EQ(dde_Execute(conversation, u"bad", 1000), 0);
  const dde_data_struct abc{1, u"abc"};
  EXPECT_EQ(raisedCode([&] { dde_Poke(conversation, u"now", &abc, 1, 1000); }), 0x4009 - 0x2638);
  acknowledge = true;
  // Text is sent only as CF_TEXT.
  dde_Poke(conversation, u"now", &abc, 1, 1000);
  EXPECT_EQ(served.back(), "now=abc" + std::string(1, '\0'));
  dde_Poke(conversation, u"now", &abc, 5, 1000);
  EXPECT_EQ(served.back(), "now=(none)");
  // A request's text comes with LF line ends.
  dde_data_struct* received = nullptr;
  dde_Request(conversation, u"now", 1000, 1, &received);
  EXPECT_EQ(dataText(received), u"str:12\n00");
  EXPECT_EQ(raisedCode([&] { dde_Request(conversation, u"later", 1000, 1, &received); }), 0x4009 - 0x2638);
  xgi_ArgValidation(1);
  dde_Request(conversation, u"later", 1000, 1, &received);
  EXPECT_EQ(dataText(received), u"nodata");
  xgi_ArgValidation(2);
  EXPECT_EQ(model.liveData(), 0u); // every answered data handle was freed

  // An asynchronous execute answers its transaction; the completion carries it.
  const long transaction = dde_Execute(conversation, u"later", 0);
  EXPECT_NE(transaction, 0);
  EXPECT_TRUE(dde.empty());
  model.deliverCompletions();
  ASSERT_EQ(dde.size(), 1u);
  EXPECT_EQ(dde[0].conversation, static_cast<std::uint32_t>(conversation));
  EXPECT_EQ(dde[0].functor, 13u);
  EXPECT_EQ(dde[0].words,
            (std::vector<std::u16string>{
                u"time", u"", std::u16string(1, static_cast<char16_t>(u'0' + transaction % 10)), u"nodata"}));

  // Advise data keeps its CR LF pairs.
  EXPECT_EQ(dde_StartAdv(conversation, u"now", 1, nullptr, 1000), 0);
  const std::uint8_t tick[] = {'1', '2', '\r', '\n', '0', '1', 0};
  ASSERT_TRUE(model.sendAdviseData(static_cast<platform::ddeHandle>(conversation), "now", 1, tick));
  ASSERT_EQ(dde.size(), 2u);
  EXPECT_EQ(dde[1].functor, 1u);
  EXPECT_EQ(dde[1].words, (std::vector<std::u16string>{u"time", u"now", u"str:12\r\n01"}));
  const std::uint8_t raw[] = {1, 2, 3};
  model.sendAdviseData(static_cast<platform::ddeHandle>(conversation), "now", 0xC001, raw);
  EXPECT_EQ(dde.back().words[2], u"bin:3");
  EXPECT_EQ(dde_StopAdv(conversation, u"now", 1000), 0);
  EXPECT_FALSE(model.sendAdviseData(static_cast<platform::ddeHandle>(conversation), "now", 1, tick));
  dde_DisConnect(conversation);
}

TEST_F(DdeExports, ServiceErrorsAndValidation) {
  EXPECT_EQ(raisedCode([] { dde_Connect(u"Nobody", u"time"); }), 6610);
  EXPECT_EQ(raisedCode([] { dde_DisConnect(0x1234); }), 0x4006 - 0x2638);
  xgi_ArgValidation(1);
  EXPECT_EQ(dde_Connect(u"Nobody", u"time"), 0);
  xgi_ArgValidation(2);
  long list = 0;
  const dde_convlist_struct* all = dde_ConnectMult(u"Clock", u"time", &list);
  ASSERT_NE(list, 0);
  ASSERT_EQ(all->tag, 1u);
  EXPECT_EQ(all->next->tag, 2u);
  dde_DisConnectMult(list);
  dde_End();
  model.refuseInitialize = true;
  EXPECT_EQ(raisedCode([] { dde_Init(nullptr); }), 6631);
}

TEST_F(DdeExports, StringHandlesAreSharedReusedAndBounded) {
  dde_RegisterService(u"time", 2);
  dde_RegisterService(u"time", 2);
  dde_RegisterService(u"TIME", 2);
  EXPECT_EQ(model.liveStrings(), 2u); // one handle per name; case counts
  std::vector<std::u16string> names;
  for (int i = 2; i < 12286; ++i) {
    const std::string name = "n" + std::to_string(i);
    names.emplace_back(name.begin(), name.end());
    dde_RegisterService(names.back().c_str(), 2);
  }
  EXPECT_EQ(model.liveStrings(), 12286u);
  // An asynchronous poke frees its item's handle: the slot takes the next new name.
  const long conversation = dde_Connect(u"Clock", u"time"); // "Clock" is the 12,287th name
  const dde_data_struct abc{1, u"abc"};
  dde_Poke(conversation, u"item", &abc, 1, 0);
  EXPECT_EQ(model.liveStrings(), 12287u);
  dde_RegisterService(u"another", 2);
  EXPECT_EQ(raisedCode([] { dde_RegisterService(u"one too many", 2); }), 6630);
  EXPECT_FALSE(model.initialised()); // DDE was ended first
  EXPECT_EQ(model.liveStrings(), 0u);
}

TEST_F(DdeExports, ServerEventsAndAnswers) {
  dde_RegisterService(u"Mine", 2);
  EXPECT_EQ(model.registeredServices.count("Mine"), 1u);
  const auto service = model.createString("Mine"), topic = model.createString("sys"),
             item = model.createString("status");
  events.result = 1;
  EXPECT_EQ(model.callInstance({type::connect, 0, 0, topic, service}), 1u);
  EXPECT_EQ(model.callInstance({type::connectConfirm, 0, 0x42, topic, service}), 0u); // no answer taken
  ASSERT_EQ(dde.size(), 2u);
  EXPECT_EQ(dde[0].functor, 5u);
  EXPECT_EQ(dde[0].words, (std::vector<std::u16string>{u"Mine", u"sys"})); // the service first
  EXPECT_EQ(dde[1].functor, 6u);
  const std::uint8_t command[] = {'r', 'u', 'n'};
  const auto data = model.createData(command, 0, 1);
  model.callInstance({type::execute, 1, 0x42, topic, 0, data});
  EXPECT_EQ(dde.back().words, (std::vector<std::u16string>{u"sys", u"run"}));
  model.callInstance({type::request, 1, 0x42, topic, item});
  EXPECT_EQ(dde.back().functor, 11u);
  // The answer is made for the item and format of that request.
  const dde_data_struct hi{1, u"hi"};
  const auto answer = static_cast<platform::ddeHandle>(dde_MakeDDEReturnData(&hi));
  EXPECT_EQ(bytes(answer), "hi" + std::string(1, '\0'));
  const dde_data_struct none{4, nullptr};
  EXPECT_EQ(dde_MakeDDEReturnData(&none), 0);
  model.callInstance({type::disconnect, 0, 0x42});
  EXPECT_EQ(dde.back().functor, 7u);
  EXPECT_EQ(model.callInstance({0x1234, 0, 0x42}), 0u); // no event for an unknown type
  EXPECT_EQ(dde.back().functor, 7u);
}

} // namespace
} // namespace cvx::gui::test
