// The probe script's data verbs over the library's core and the headless clipboard: the
// clipboard (text, the HTML Format text, named binaries), pictures drawn pixel by pixel, turned,
// saved and loaded as BMP files, metafiles recorded, saved with their placeable header, loaded and played,
// font binaries and the DDE string-handle table. Each verb writes what it did to the session's log.
#pragma once

#include "cvxgui/core/ddeStringTable.h"
#include "cvxgui/core/windowsMetafile.h"
#include "platform/windowing/headlessClipboard.h"

#include <functional>
#include <string>
#include <vector>

namespace cvx::gui::probe {

class dataCommands {
public:
  using noteFunction = std::function<void(std::string)>;
  explicit dataCommands(noteFunction note) : note_(std::move(note)) {}

  // Whether the verb is one of these commands.
  static bool handles(const std::string& verb);
  // Runs one line; an empty text when it went well, else what was wrong.
  std::string run(const std::vector<std::string>& words);

private:
  std::string clipboardVerb(const std::vector<std::string>& w);
  std::string pictureVerb(const std::vector<std::string>& w);
  std::string fontVerb(const std::vector<std::string>& w);
  std::string ddeVerb(const std::vector<std::string>& w);
  std::string metafileVerb(const std::vector<std::string>& w);
  void notePicture(const char* what);

  noteFunction note_;
  platform::headlessClipboard clipboard_;
  std::vector<std::uint8_t> picture_;   // packed bitmap of the current picture
  std::vector<recordedCall> recording_; // calls of the metafile being recorded or loaded
  ddeStringTable dde_;
  std::uint32_t nextStringHandle_ = 1;
};

} // namespace cvx::gui::probe
