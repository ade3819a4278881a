// The compiler's vocabulary of diagnostics: severities, message numbers, the diagnostic value
// message::message (one alternative per kind, made by the factories of messageAlternatives.h,
// e.g. message::syntaxerror() or message::filenotfound(u"a.cvx")), and the recorded diagnostic
// message::msg. getMessageDescription turns a diagnostic into its number and finished text.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace cvx::compiler::message {

// In increasing gravity; the message manager keeps the highest one recorded.
enum class severity : std::uint8_t { information = 1, warning = 2, error = 3, fatalerror = 4 };

// The number shown as "c%03d"; also the key of the per-number warning settings.
using messageCode = std::uint32_t;

// An argument of a diagnostic: a text, an unsigned number, or a signed number from -1 up.
using argument = std::variant<std::u16string, std::uint32_t, std::int32_t>;

enum class messageKind : std::uint16_t;

// One diagnostic: the alternative and its arguments in functor order.
struct message {
  messageKind kind;
  std::vector<argument> arguments;
};

#include "cvxc/Support/message/messageAlternatives.h"

// One recorded diagnostic, built only by the message manager.
struct msg {
  severity level;
  messageCode code;
  basicTypes::cursor position;
  std::u16string text;
  std::vector<basicTypes::cursor> seeAlso;
};

struct description {
  messageCode code;
  std::u16string text;
};

// Number and finished text of a diagnostic. When the development environment's listing is on,
// the caller passes the name of the source being compiled: three alternatives then use their
// listing template, which names it.
description getMessageDescription(const message& m, const std::u16string* koyListingSourceName = nullptr);

// The number of the diagnostics of an alternative.
messageCode codeOf(messageKind kind);

// "information", "warning", "error", "fatal".
std::u16string_view _severity2Text(severity s);

// The usage screen of /Help.
std::u16string_view _getMiniHelp();

// The operating system's text that a caught file error carries, or the empty string.
std::u16string _getSystemMessage(const std::exception_ptr& caught);

// The alternative's name as declared ("syntaxerror"), for dumps and tests.
std::u16string_view alternativeName(messageKind kind);

} // namespace cvx::compiler::message
