// The rows of the message table (private to the message folder and its tests): number, text
// template and the arguments (counted from 1) that fill the placeholders from left to right.
#pragma once

#include "cvxc/Support/message/message.h"

#include <array>
#include <span>

namespace cvx::compiler::message {

struct messageTableRow {
  messageKind kind;
  const char16_t* name;
  messageCode code;
  const char16_t* textTemplate;
  const char16_t* koyListingTemplate; // null unless the alternative names the source in the listing
  std::uint8_t fillCount;
  std::array<std::uint8_t, 4> fill;
};

// Indexed by the alternative's number minus 1.
std::span<const messageTableRow> messageTable();

} // namespace cvx::compiler::message
