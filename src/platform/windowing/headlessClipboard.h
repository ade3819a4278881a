// The clipboard of the headless window service: blocks by format in memory, formats registered
// by name from 0xC000 on, the text formats offered both ways (8-bit text as Windows-1252).
// Tests can make opening fail, to stand for a clipboard that another program holds.
#pragma once

#include "nativeClipboard.h"

#include <map>
#include <string>

namespace cvx::platform {

class headlessClipboard final : public nativeClipboard {
public:
  bool open(windowHandle owner) override;
  bool close() override;
  bool empty() override;
  bool setData(std::uint32_t format, std::vector<std::uint8_t> block) override;
  std::optional<std::vector<std::uint8_t>> data(std::uint32_t format) const override;
  bool hasFormat(std::uint32_t format) const override;
  std::uint32_t registerFormat(std::u16string_view name) override;

  void holdByAnotherProgram(bool held) { heldElsewhere_ = held; }
  bool isOpen() const { return open_; }

private:
  bool open_ = false, heldElsewhere_ = false;
  std::map<std::uint32_t, std::vector<std::uint8_t>> blocks_;
  std::map<std::u16string, std::uint32_t> formats_; // by lower-case name
  std::uint32_t nextFormat_ = 0xC000;
};

} // namespace cvx::platform
