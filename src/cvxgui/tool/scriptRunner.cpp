// Plays a script through the GUI library over headlessUi. The task window is made as the library
// makes it (class ZBLFrame32 with the frame procedure, a creation record naming the handler) and
// dialogs from the template of a window-definition list; every window has the probe's recording
// handler, which prints each event it is given and fails, so that the library's default
// processing follows as for a program that handles nothing. As in the library, the task window's
// destruction posts the quit message, which ends a pump. Errors the library raises end the line
// with "error CODE TEXT".
#include "scriptRunner.h"

#include "cvxgui/core/dialogTemplate.h"
#include "cvxgui/core/nativeConstants.h"
#include "cvxgui/core/taskWindowPlacement.h"
#include "cvxgui/core/windowTypes.h"
#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "cvxgui/windowProcedures.h"
#include "dataCommands.h"
#include "eventRecordText.h"
#include "libraryDataVerbs.h"
#include "libraryVerbs.h"
#include "platform/textEncoding.h"
#include "platform/windowing/headlessGraphics.h"
#include "platform/windowing/headlessUi.h"
#include "probeCommands.h"
#include "runtimeCore/coreError.h"
#include "windefTextForms.h"

#include <cstdio>
#include <sstream>
#include <vector>

extern "C" void probe_handler_records();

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

// An error the library raised, thrown by the registered error function out of the library call.
struct raisedError {
  std::int32_t code;
  std::u16string text;
};

void throwRaised(int code, const char16_t* text) {
  throw raisedError{code, text ? text : u""};
}

class scriptSession;
scriptSession* recordingSession = nullptr; // the session the recording handler prints into

class scriptSession {
public:
  scriptSession() {
    recordingSession = this;
    useWindowService(&ui_);
    useGraphicsService(&graphics_);
    CVX_XGI::registerExceptionHandler(&throwRaised);
    CVX_XGI::xgi_InitNoTaskWindow();
  }
  ~scriptSession() {
    useWindowService(nullptr);
    useGraphicsService(nullptr);
    recordingSession = nullptr;
  }
  scriptSession(const scriptSession&) = delete;
  scriptSession& operator=(const scriptSession&) = delete;

  // One script line; an empty text when it went well, else what was wrong.
  std::string run(const std::vector<std::string>& w) {
    try {
      return runLine(w);
    } catch (const raisedError& e) {
      return "error " + std::to_string(e.code) + " " + platform::utf16ToUtf8(e.text);
    }
  }

  // The log, with WM_CREATE's creation address (a stack address that varies from run to run) as
  // "CREATION" where it is not 0.
  std::vector<std::string> log() const {
    std::vector<std::string> lines = ui_.log();
    for (std::string& line : lines) {
      const std::size_t at = line.find(" WM_CREATE ");
      if (line.rfind("send ", 0) != 0 || at == std::string::npos) continue;
      const std::size_t last = line.rfind(' ');
      if (line.compare(last + 1, std::string::npos, "0x0") != 0)
        line.replace(last + 1, std::string::npos, "CREATION");
    }
    return lines;
  }

  void recordEvent(long window, const CVX_XGI::event_struct& record) {
    ui_.note("event " + hex(static_cast<std::uint32_t>(window)) + " " + eventRecordText(record));
  }

private:
  std::string runLine(const std::vector<std::string>& w) {
    const std::string& verb = w[0];
    if (dataCommands::handles(verb)) return data_.run(w);
    if (libraryVerbs::handles(verb)) return library_.run(w, task_);
    if (libraryDataVerbs::handles(verb)) return libraryData_.run(w, task_);
    if (verb == "task" && w.size() >= 2 && w.size() <= 4) {
      const bool withMenu = w.size() == 4;
      if (std::string problem = createTaskWindow(w[1], w.size() >= 3 ? w[2] : "[]", withMenu);
          !problem.empty())
        return problem;
      return withMenu ? libraryData_.run({"menu", "set", w[3]}, task_) : "";
    }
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

  // The task window as the library makes it: placed and styled from its window flags, its
  // creation record naming the handler, and saying whether it has a menu bar.
  std::string createTaskWindow(const std::string& title, const std::string& flagsText, bool withMenu) {
    std::vector<std::uint32_t> flags;
    try {
      flags = windefTextForms().readFlags(platform::utf8ToUtf16(flagsText));
    } catch (const runtime::CoreError& e) {
      return "error " + std::to_string(static_cast<std::uint32_t>(e.code()));
    }
    const taskWindowPlacement place = placeTaskWindow(flags);
    if (!ui_.classExists(u"ZBLFrame32")) ui_.registerClass(u"ZBLFrame32", 8, &frameProcedure);
    const CVX_XGI::wincreate_struct creation{
        32, handler_.code, nullptr, 0, wintype::task, 0, withMenu ? 0u : 1u, place.creationStyle};
    platform::windowCreation c;
    c.className = u"ZBLFrame32";
    c.title = platform::utf8ToUtf16(title);
    c.style = place.creationStyle;
    c.extendedStyle = place.extendedStyle;
    c.placedBySystem = place.placedBySystem;
    c.rect = {place.x, place.y, place.x + place.width, place.y + place.height};
    c.createParameter = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&creation));
    task_ = ui_.createWindow(c);
    return task_ ? "" : "cannot create the task window";
  }

  // A modeless dialog of the task window: the list's template, read back into the list the
  // library takes, made by the library.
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
    const CVX_XGI::windef_list_struct* windefs = CVX_XGI::XZBL_GetWindefFromTemplate(written.bytes.data());
    dialog_ = static_cast<windowHandle>(
        CVX_XGI::win_CreateDynDialog(static_cast<long>(task_), windefs, &handler_, 0));
    return "";
  }

  platform::headlessUi ui_;
  platform::headlessGraphics graphics_;
  dataCommands data_{[this](std::string line) { ui_.note(std::move(line)); }};
  libraryVerbs library_{graphics_, [this](std::string line) { ui_.note(std::move(line)); }};
  libraryDataVerbs libraryData_{ui_, graphics_, [this](std::string line) { ui_.note(std::move(line)); }};
  const CVX_XGI::RAVAVE_EHANDLER_STRUCT handler_{reinterpret_cast<const void*>(&probe_handler_records),
                                                 nullptr};
  windowHandle task_ = 0, dialog_ = 0;
};

} // namespace
} // namespace cvx::gui::probe

// The recording handler's C side: prints the event into the session's log and fails, so that the
// event counts as not handled.
extern "C" int probe_eventRecorded(long window, CVX_XGI::event_struct* event, long* result) {
  *result = 0;
  if (cvx::gui::probe::recordingSession) cvx::gui::probe::recordingSession->recordEvent(window, *event);
  return 0;
}

namespace cvx::gui::probe {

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
