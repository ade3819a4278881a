// The GUI library's costs in processor time: 1,000 dialog templates of 50 controls written and
// read back (goal: at most 50 us per control), and 10,000 messages sent through a library window
// procedure that translates each into its events, against the headless window model's own send of
// the same messages to a procedure that does nothing (goal: at most 3 times).
#include "cvxgui/core/dialogTemplate.h"
#include "cvxgui/core/eventTranslation.h"
#include "platform/windowing/headlessUi.h"

#include <cstdio>
#include <ctime>
#include <functional>

using namespace cvx::gui;

namespace {

double processorSeconds(const std::function<void()>& work) {
  const std::clock_t start = std::clock();
  work();
  return double(std::clock() - start) / CLOCKS_PER_SEC;
}

windowDefinitionList fiftyControls() {
  windowDefinitionList list(1);
  list[0].kind = windefKind::dlgfont;
  list[0].shape = {6, {0, 0, 300, 200}, u"Benchmark", 2};
  list[0].faceName = u"Face12Letter";
  list[0].pointSize = 8;
  list[0].flags = {9, 4};
  for (int i = 0; i < 50; ++i) {
    windowDefinition c;
    c.kind = windefKind::ctl;
    c.shape = {8 + i % 11, {i, i, i + 40, i + 12}, u"control", 2};
    c.controlId = 100 + i;
    c.flags = {26, 25, 35};
    list.push_back(c);
  }
  return list;
}

} // namespace

int main() {
  const windowDefinitionList list = fiftyControls();
  std::size_t items = 0;
  const double templates = processorSeconds([&] {
    for (int i = 0; i < 1000; ++i)
      items += readDialogTemplate(writeDialogTemplate(list, {}).bytes).list.size();
  });
  std::printf("template round trip: %.2f us per control (goal <= 50), %zu items read\n",
              templates * 1e6 / (1000.0 * 50), items);

  cvx::platform::headlessUi ui;
  std::size_t events = 0;
  ui.registerClass(u"plain", 0, [](cvx::platform::windowHandle, std::uint32_t, std::uint32_t, std::uint32_t) {
    return 0;
  });
  ui.registerClass(u"library", 0,
                   [&](cvx::platform::windowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
                     translationContext c;
                     c.window = w;
                     events += eventsForMessage(m, wp, lp, c).size();
                     return 0;
                   });
  const auto plain = ui.createWindow({u"plain", u"", 0, 0, {}, 0, 0, 0});
  const auto library = ui.createWindow({u"library", u"", 0, 0, {}, 0, 0, 0});
  const std::uint32_t messages[] = {256, 258, 512, 513, 5, 275, 0xC00F, 277};
  auto sendAll = [&](cvx::platform::windowHandle w) {
    for (int i = 0; i < 10000; ++i) ui.send(w, messages[i % 8], 37, 0x00100020);
  };
  const double model = processorSeconds([&] { sendAll(plain); });
  const double delivery = processorSeconds([&] { sendAll(library); });
  std::printf(
      "10,000 messages: model %.3f ms, through the library procedure %.3f ms, ratio %.2f (goal <= 3), "
      "%zu events\n",
      model * 1e3, delivery * 1e3, model > 0 ? delivery / model : 0.0, events);
  return 0;
}
