// Plays a script against headlessUi. The task window and dialogs get window procedures that
// translate each message with the library's event translation and record the events; no program
// handler runs, so every event counts as not handled and default processing follows. As in the
// library, the task window's destruction posts the quit message, which ends a pump.
#include "scriptRunner.h"

#include "cvxgui/core/dialogTemplate.h"
#include "cvxgui/core/eventTranslation.h"
#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/styleFlags.h"
#include "cvxgui/core/taskWindowPlacement.h"
#include "dataCommands.h"
#include "platform/textEncoding.h"
#include "platform/windowing/headlessUi.h"
#include "probeCommands.h"
#include "runtimeCore/coreError.h"
#include "windefTextForms.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace cvx::gui::probe {
namespace {

using platform::windowHandle;

std::string hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// Splits a line into words; '...' and "..." keep spaces; false for an unclosed quote.
bool splitWords(const std::string& line, std::vector<std::string>& words) {
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ' || line[at] == '\t') {
      ++at;
      continue;
    }
    if (line[at] == '#') break;
    if (line[at] == '\'' || line[at] == '"') {
      const std::size_t close = line.find(line[at], at + 1);
      if (close == std::string::npos) return false;
      words.push_back(line.substr(at + 1, close - at - 1));
      at = close + 1;
      continue;
    }
    std::size_t end = line.find_first_of(" \t", at);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return true;
}

class scriptSession {
public:
  scriptSession() {
    ui_.registerClass(u"ZBLFrame32", 8,
                      [this](windowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
                        return frameProcedure(w, m, wp, lp);
                      });
  }

  // One script line; an empty text when it went well, else what was wrong.
  std::string run(const std::vector<std::string>& w) {
    const std::string& verb = w[0];
    if (dataCommands::handles(verb)) return data_.run(w);
    if (verb == "task" && (w.size() == 2 || w.size() == 3))
      return createTaskWindow(w[1], w.size() == 3 ? w[2] : "[]");
    if (verb == "dialog" && w.size() == 2) return createDialog(w[1]);
    std::uint32_t n[3];
    if (verb == "settext" && w.size() == 3 && parseNumber(w[1], n[0])) {
      windowHandle control = ui_.childWithId(dialog_, n[0]);
      if (!control) return "no control " + w[1];
      ui_.setWindowText(control, platform::utf8ToUtf16(w[2]));
      return "";
    }
    if (verb == "click" && w.size() == 2 && parseNumber(w[1], n[0])) {
      windowHandle control = ui_.childWithId(dialog_, n[0]);
      if (!control) return "no control " + w[1];
      ui_.send(control, native::bmClick, 0, 0);
      return "";
    }
    if (verb == "close" && w.size() == 1) {
      if (!ui_.isWindow(dialog_)) return "no dialog";
      ui_.send(dialog_, native::wmClose, 0, 0);
      return "";
    }
    if (verb == "post" && w.size() == 4 && parseNumber(w[1], n[0]) && parseNumber(w[2], n[1]) &&
        parseNumber(w[3], n[2])) {
      return ui_.post(task_, n[0], n[1], n[2]) ? "" : "no task window";
    }
    if (verb == "advance" && w.size() == 2 && parseNumber(w[1], n[0])) {
      ui_.advanceClock(n[0]);
      return "";
    }
    if (verb == "pump" && w.size() == 1) {
      // A bound on the messages of one pump: a window that keeps posting to itself cannot hang it.
      platform::nativeMessage m;
      for (int i = 0; i < 100000 && ui_.nextMessage(m); ++i) {
        if (m.message == platform::quitMessage) {
          ui_.note("quit " + std::to_string(m.wParam));
          break;
        }
        ui_.dispatch(m);
      }
      return "";
    }
    return "unknown command or wrong arguments";
  }

  const std::vector<std::string>& log() const { return ui_.log(); }

private:
  // The task window as the library makes it: placed and styled from its window flags.
  std::string createTaskWindow(const std::string& title, const std::string& flagsText) {
    std::vector<std::uint32_t> flags;
    try {
      flags = windefTextForms().readFlags(platform::utf8ToUtf16(flagsText));
    } catch (const runtime::CoreError& e) {
      return "error " + std::to_string(static_cast<std::uint32_t>(e.code()));
    }
    const taskWindowPlacement place = placeTaskWindow(flags);
    platform::windowCreation c;
    c.className = u"ZBLFrame32";
    c.title = platform::utf8ToUtf16(title);
    c.style = place.creationStyle;
    c.extendedStyle = place.extendedStyle;
    c.placedBySystem = place.placedBySystem;
    c.rect = {place.x, place.y, place.x + place.width, place.y + place.height};
    task_ = ui_.createWindow(c);
    return task_ ? "" : "cannot create the task window";
  }

  std::string createDialog(const std::string& listText) {
    windefTextForms forms;
    guiError error;
    windowDefinitionList list;
    try {
      list = forms.readList(platform::utf8ToUtf16(listText), error);
    } catch (const runtime::CoreError& e) {
      return "error " + std::to_string(static_cast<std::uint32_t>(e.code()));
    }
    if (error) return "error " + std::to_string(error.code);
    templateOptions options;
    const std::uint32_t units = ui_.dialogBaseUnits();
    options.units = {static_cast<std::int32_t>(units & 0xFFFF), static_cast<std::int32_t>(units >> 16)};
    writtenTemplate written = writeDialogTemplate(list, options);
    if (written.error) return "error " + std::to_string(written.error.code);
    dialogBeingCreated_ = true;
    dialog_ = ui_.createDialog(
        written.bytes, task_,
        [this](windowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
          return dialogProcedure(w, m, wp, lp);
        },
        0);
    dialogBeingCreated_ = false;
    return dialog_ ? "" : "error 6305 win_CreateDynDialog: Cannot create dialog";
  }

  translationContext contextFor(windowHandle window) {
    translationContext c;
    c.window = window;
    c.dialogBeingCreated = dialogBeingCreated_;
    c.controlWintype = [this](std::uint32_t control) {
      return ui_.isWindow(control) ? classToWintype(ui_.className(control), ui_.style(control), false) : 0;
    };
    c.controlId = [this](std::uint32_t control) { return static_cast<std::int32_t>(ui_.controlId(control)); };
    return c;
  }

  void record(windowHandle window, const std::vector<event>& events) {
    for (const event& e : events) ui_.note("event " + hex(window) + " " + eventText(e));
  }

  std::int32_t frameProcedure(windowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
    record(w, eventsForMessage(m, wp, lp, contextFor(w)));
    if (m == native::wmDestroy && w == task_) ui_.postQuit(0); // ends the main loop
    return ui_.defaultProcedure(w, m, wp, lp);
  }

  std::int32_t dialogProcedure(windowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
    if (m == native::wmInitDialog) {
      dialogBeingCreated_ = false;
      record(w, {event{eventKind::create, {static_cast<std::int32_t>(lp)}}});
      return 1;
    }
    record(w, eventsForMessage(m, wp, lp, contextFor(w)));
    if (m == native::wmClose) ui_.destroyWindow(w); // not handled: the dialog goes
    return 0;
  }

  platform::headlessUi ui_;
  dataCommands data_{[this](std::string line) { ui_.note(std::move(line)); }};
  windowHandle task_ = 0, dialog_ = 0;
  bool dialogBeingCreated_ = false;
};

} // namespace

int runScript(const std::string& script, std::ostream& out) {
  scriptSession session;
  std::istringstream lines(script);
  std::string line;
  int number = 0, status = 0;
  while (std::getline(lines, line)) {
    ++number;
    std::vector<std::string> words;
    if (!splitWords(line, words)) {
      out << "line " << number << ": unclosed quote\n";
      status = 1;
      break;
    }
    if (words.empty()) continue;
    if (std::string problem = session.run(words); !problem.empty()) {
      out << "line " << number << ": " << problem << '\n';
      status = 1;
      break;
    }
  }
  for (const std::string& entry : session.log()) out << entry << '\n';
  return status;
}

} // namespace cvx::gui::probe
