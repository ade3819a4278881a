// The probe script's verbs over the library's picture, metafile, clipboard and menu exports (the
// `picture`, `metafile` and `clipboard` data verbs work on the portable core alone). Each writes
// what the library gave back to the session's log.
//   pict open L T R B | pixel X Y 0xRRGGBB | close      a picture drawn into, pixel by pixel
//   pict save FILE | load FILE | rotate MODE | icon FILE | draw X Y MODE | capture L T R B
//                          `icon` writes the picture as a one-image icon file; `draw` and
//                          `capture` work on the task window
//   mf open | rect L T R B | line X1 Y1 X2 Y2 | close | save FILE L T R B | load FILE | play
//   cb text TEXT | html PLAIN FRAGMENT | bin NAME HEXBYTES | picture | metafile
//   cb get | blocks | getbin NAME | getpicture | getmetafile
//                          `blocks` writes the text blocks as the clipboard holds them
//   menu set TERM | get | popup X Y ALIGNMENT TERM | check TEXT FLAG
//                          on the task window; `set` and `check` write the native item tree
#pragma once

#include "menuTextForms.h"
#include "platform/windowing/headlessGraphics.h"
#include "platform/windowing/headlessUi.h"

#include <functional>
#include <string>
#include <vector>

namespace cvx::gui::probe {

class libraryDataVerbs {
public:
  using noteFunction = std::function<void(std::string)>;
  libraryDataVerbs(platform::headlessUi& ui, platform::headlessGraphics& graphics, noteFunction note)
      : ui_(ui), graphics_(graphics), note_(std::move(note)) {}

  static bool handles(const std::string& verb);
  // One line; an empty text when it went well, else what was wrong. Library errors are thrown
  // through the session's error function.
  std::string run(const std::vector<std::string>& words, std::uint32_t taskWindow);

private:
  std::string pictureVerb(const std::vector<std::string>& w, long task);
  std::string metafileVerb(const std::vector<std::string>& w, long task);
  std::string clipboardVerb(const std::vector<std::string>& w);
  std::string menuVerb(const std::vector<std::string>& w, long task);
  void notePicture(const std::string& what);
  void noteDrawing(const std::string& prefix);
  void noteMenuTree(platform::menuHandle menu, const std::string& indent);

  platform::headlessUi& ui_;
  platform::headlessGraphics& graphics_;
  noteFunction note_;
  menuTextForms menus_;
  long picture_ = 0, pictureWindow_ = 0, metafileWindow_ = 0;
  unsigned metafile_ = 0;
};

} // namespace cvx::gui::probe
