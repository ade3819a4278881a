// The reading half of the options object: turns parameter streams (command line, command files)
// into settings. Options are matched against the option table by abbreviation, their values are
// counted, matched against the option's value names and handed to the assigners. Every bad
// parameter is reported (c071) through the message manager and reading goes on with the next.
// The same matching and dispatch serve #options directives.
#pragma once

#include "cvxc/Support/compilerOptions/optionTable.h"
#include "cvxc/Support/compilerOptions/parameterReader.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace cvx::compiler::optionReader {

// Processes every parameter of the text in order; each one is trapped on its own, so an
// exception while one is processed is reported as an invalid option and reading goes on.
void parseInputStream(optionState& options, std::u16string_view text);

// One parameter, by its kind. May raise (an unreadable or already read command file).
void processParameter(optionState& options, const parameter& p);
void processOptionParameter(optionState& options, std::u16string_view text);
void processRedirectParameter(optionState& options, std::u16string_view text);
// The text of the command file that a redirection parameter names, once it is checked that the
// file was not read before in this run and is recorded as read. Raises when it cannot be read.
std::u16string openCommandFile(optionState& options, std::u16string_view text);

// Abbreviation match of Text against a table name (upper case) that needs at least MinLength
// characters. On success gives the rest of Text after the matched characters: empty, or
// starting with ":".
std::optional<std::u16string_view> tryCompareOption(std::u16string_view text, std::uint32_t minLength,
                                                    std::u16string_view name);

struct optionMatch {
  const optionTable::optionRow* row;
  std::u16string_view rest;
};
// The first option row that the option text matches.
std::optional<optionMatch> findOption(std::u16string_view text);

// Counts the values in Rest as the row's group kind asks and calls the row's handler per value.
void callHandlerByGroupKind(optionState& options, const optionTable::optionRow& row,
                            std::u16string_view rest);

// Splits off a leading, else a trailing, "+" (true) or "-" (false); default true.
std::pair<std::u16string, bool> _getOnOff(std::u16string_view text);
// Splits off a leading, else a trailing, "+" (aswarning), "-" (nowarning) or "*" (aserror);
// default aswarning.
std::pair<std::u16string, warningKind> _getWarningKind(std::u16string_view text);

} // namespace cvx::compiler::optionReader
