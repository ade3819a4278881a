// The cost of delivering events to the program: 10,000 messages sent to a library window whose
// procedure translates each into its events and calls a trivial handler through the kernel (trap
// and backtrack point around every call), against the headless window model's own send of the
// same messages to a procedure that does nothing (goal: at most 3 times). Processor time; i386
// only, run under qemu-i386-static.
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "platform/windowing/headlessUi.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

extern "C" void bench_handler_trivial();

namespace {

double processorSeconds(const std::function<void()>& work) {
  const std::clock_t start = std::clock();
  work();
  return double(std::clock() - start) / CLOCKS_PER_SEC;
}

} // namespace

int main() {
  using namespace cvx;
  platform::headlessUi ui;
  ui.keepLog(false);
  gui::useWindowService(&ui);
  CVX_XGI::xgi_InitNoTaskWindow();
  ui.registerClass(u"plain", 0,
                   [](platform::windowHandle, std::uint32_t, std::uint32_t, std::uint32_t) { return 0; });
  const platform::windowHandle plain = ui.createWindow({u"plain", u"", 0, 0, {}, 0, 0, 0});
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler{reinterpret_cast<const void*>(&bench_handler_trivial),
                                                nullptr};
  const CVX_XGI::rect_struct rect{0, 0, 100, 100};
  const CVX_XGI::menu_struct noMenu{3, 0};
  const auto library = static_cast<platform::windowHandle>(
      CVX_XGI::win_Create(1, &rect, u"", &noMenu, 0, nullptr, &handler, 0));
  // Key, character, mouse, size, timer, user and scroll messages: each becomes one event or two.
  const std::uint32_t messages[] = {256, 258, 512, 513, 5, 275, 0xC00F, 277};
  auto sendAll = [&](platform::windowHandle w) {
    for (int i = 0; i < 10000; ++i) ui.send(w, messages[i % 8], 37, 0x00100020);
  };
  double model = 1e9, delivery = 1e9;
  for (int run = 0; run < 3; ++run) {
    model = std::min(model, processorSeconds([&] { sendAll(plain); }));
    delivery = std::min(delivery, processorSeconds([&] { sendAll(library); }));
  }
  std::printf("10,000 messages: model %.3f ms, delivered to a handler %.3f ms, ratio %.2f (goal <= 3)\n",
              model * 1e3, delivery * 1e3, model > 0 ? delivery / model : 0.0);
  gui::useWindowService(nullptr);
  return 0;
}
