// The probe's drawing, printing and process verbs over the library's exports.
#include "libraryVerbs.h"

#include "cvxgui/guiExports.h"
#include "cvxgui/libraryState.h"
#include "platform/textEncoding.h"
#include "probeCommands.h"

namespace cvx::gui::probe {
namespace {

// Drives drawing, printing and program runs through the library and reports what the headless
// services recorded. Constructing the object installs its printing service in the library and
// destroying it takes the service out, so print jobs land in printing_ while the object lives.
// Drawing is read from the shared graphics log, which is emptied around each use. Here extra words
// after the numbers are accepted, so callers check the line's length themselves.
bool numbers(const std::vector<std::string>& w, std::size_t first, std::size_t count, std::int32_t* out) {
  if (w.size() < first + count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t n = 0;
    if (!parseNumber(w[first + i], n)) return false;
    out[i] = static_cast<std::int32_t>(n);
  }
  return true;
}

} // namespace

libraryVerbs::libraryVerbs(platform::headlessGraphics& graphics, noteFunction note)
    : graphics_(graphics), printing_(&graphics), note_(std::move(note)) {
  printing_.printer = platform::fakePrinter{};
  // The library is given the address of a member, so this object must stay in place; that is why
  // copying is deleted.
  usePrintingService(&printing_);
}

libraryVerbs::~libraryVerbs() {
  // The library must let go of printing_ before the member is destroyed.
  usePrintingService(nullptr);
}

bool libraryVerbs::handles(const std::string& verb) {
  return verb == "draw" || verb == "print" || verb == "process";
}

void libraryVerbs::noteDrawing(const std::string& prefix) {
  for (const std::string& line : graphics_.log()) note_(prefix + line);
  graphics_.clearLog();
}

std::string libraryVerbs::run(const std::vector<std::string>& w, std::uint32_t taskWindow) {
  if (w[0] == "draw") return draw(w, taskWindow);
  if (w[0] == "print") return print(w);
  if (w.size() == 4 && w[1] == "run") {
    const std::u16string program = platform::utf8ToUtf16(w[2]), arguments = platform::utf8ToUtf16(w[3]);
    note_("process exit " + std::to_string(CVX_XGI::xgi_RunProcess(program.c_str(), arguments.c_str())));
    return "";
  }
  return "unknown command or wrong arguments";
}

std::string libraryVerbs::draw(const std::vector<std::string>& w, std::uint32_t window) {
  if (!window) return "no task window";
  const auto target = static_cast<long>(window);
  std::int32_t v[4];
  // Earlier lines are dropped first, so the log noted below holds only this drawing.
  graphics_.clearLog();
  if (w.size() == 6 && (w[1] == "rect" || w[1] == "ellipse") && numbers(w, 2, 4, v)) {
    const CVX_XGI::rect_struct r{v[0], v[1], v[2], v[3]};
    if (w[1] == "rect")
      CVX_XGI::draw_Rect(target, &r);
    else
      CVX_XGI::draw_Ellipse(target, &r);
  } else if (w.size() == 6 && w[1] == "line" && numbers(w, 2, 4, v)) {
    const CVX_XGI::pnt_struct from{v[0], v[1]}, to{v[2], v[3]};
    CVX_XGI::draw_Line(target, &from, &to);
  } else if (w.size() == 5 && w[1] == "text" && numbers(w, 2, 2, v)) {
    const std::u16string text = platform::utf8ToUtf16(w[4]);
    CVX_XGI::draw_Text(target, v[0], v[1], text.c_str(), -1);
  } else {
    return "unknown command or wrong arguments";
  }
  noteDrawing("draw ");
  return "";
}

std::string libraryVerbs::print(const std::vector<std::string>& w) {
  if (w.size() == 2 && w[1] == "none") {
    // The printer stays away for later lines, as nothing but the constructor sets it.
    printing_.printer.reset();
    return "";
  }
  std::int32_t pages = 0;
  if (w.size() != 2 || !numbers(w, 1, 1, &pages)) return "unknown command or wrong arguments";
  const long job = CVX_XGI::print_StartJob(u"probe");
  for (std::int32_t page = 1; page <= pages; ++page) {
    // A page that cannot be started ends the loop, yet the job is still closed below. With PAGES 0
    // the job starts and ends without a page.
    if (!CVX_XGI::print_StartPage(job)) break;
    // The right edge moves with the page number, 101 on page 1 and 102 on page 2, so the recorded
    // pages can be told apart.
    const CVX_XGI::rect_struct frame{10, 10, 100 + page, 50};
    CVX_XGI::draw_Rect(job, &frame);
    const std::u16string number = platform::utf8ToUtf16(std::to_string(page));
    CVX_XGI::draw_Text(job, 20, 20, number.c_str(), -1);
    CVX_XGI::print_EndPage(job);
  }
  CVX_XGI::print_EndJob(job);
  // The pages are reported from the printing service's own record, so anything the job left in the
  // shared graphics log is discarded.
  graphics_.clearLog();
  // The job just ended is the newest document, hence the last in the list.
  const auto& document = printing_.documents.back();
  note_("print document \"" + platform::utf16ToUtf8(document.title) + "\": " +
        std::to_string(document.pages.size()) + " pages, " + (document.ended ? "ended" : "not ended"));
  for (std::size_t page = 0; page < document.pages.size(); ++page)
    for (const std::string& call : document.pages[page])
      note_("print page " + std::to_string(page + 1) + ": " + call);
  return "";
}

} // namespace cvx::gui::probe
