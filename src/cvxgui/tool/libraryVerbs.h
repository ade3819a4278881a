// The probe script's verbs that go through the library's exports: drawing into the task window
// (the graphics calls it made are written to the log), printing pages on a fake printer (the
// pages it recorded are written to the log), and running another program.
//   draw rect|ellipse L T R B, draw line X1 Y1 X2 Y2, draw text X Y TEXT
//   print PAGES           a job of PAGES pages, each with a rectangle and its number
//   print none            takes the printer away
//   process run PROGRAM ARGUMENTS   runs a program and writes its exit code
#pragma once

#include "platform/windowing/headlessGraphics.h"
#include "platform/windowing/headlessPrinting.h"

#include <functional>
#include <string>
#include <vector>

namespace cvx::gui::probe {

class libraryVerbs {
public:
  using noteFunction = std::function<void(std::string)>;
  libraryVerbs(platform::headlessGraphics& graphics, noteFunction note);
  ~libraryVerbs();
  libraryVerbs(const libraryVerbs&) = delete;
  libraryVerbs& operator=(const libraryVerbs&) = delete;

  static bool handles(const std::string& verb);
  // One line; an empty text when it went well, else what was wrong. Library errors are thrown
  // through the session's error function.
  std::string run(const std::vector<std::string>& words, std::uint32_t taskWindow);

private:
  std::string draw(const std::vector<std::string>& w, std::uint32_t window);
  std::string print(const std::vector<std::string>& w);
  void noteDrawing(const std::string& prefix);

  platform::headlessGraphics& graphics_;
  platform::headlessPrinting printing_;
  noteFunction note_;
};

} // namespace cvx::gui::probe
