// The development environment's listing: a run-wide record of the modules compiled, every shown
// diagnostic with its positions, includes, #requires, statistics and the command line, written at
// the end of the run (KOYLISTING) as UTF-16 fact text that the environment reads back.
// Recording never fails; the recorders do not test whether the listing is asked for.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/message/message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::compiler::koyListing {

void koyListing_setModule(std::u16string_view fileName);
// Not recorded when the position has no file.
void koyListing_setInclude(const basicTypes::cursor& where, std::u16string_view fileName);
void koyListing_setInformation(const basicTypes::cursor& where, std::uint32_t code, std::u16string_view text);
void koyListing_setError(const basicTypes::cursor& where, std::uint32_t code, std::u16string_view text,
                         const std::vector<basicTypes::cursor>& seeAlso);
void koyListing_setWarning(const basicTypes::cursor& where, std::uint32_t code, std::u16string_view text,
                           const std::vector<basicTypes::cursor>& seeAlso);
void koyListing_setFatal(const basicTypes::cursor& where, std::uint32_t code, std::u16string_view text,
                         const std::vector<basicTypes::cursor>& seeAlso);
void koyListing_setRequires(std::u16string_view mainSource, const basicTypes::cursor& where,
                            std::u16string_view requiredFile, const std::vector<std::u16string>& texts);
// A term already in text form (the command line as opt("...")).
void koyListing_setAnyTerm(std::u16string_view termText);
// Replaces the statistics recorded before.
void setStatistics(std::uint32_t lines, std::uint32_t milliseconds);

// The recorded facts as fact text: an empty line, "clauses", then one line per fact.
std::u16string factText();
// Writes the fact text to the file named by listingName (double quotes removed) when the name is
// not empty, then forgets every fact. A failed write is recorded as error c025 without a position
// and returned, so that the caller can make it seen and fix the exit code after it.
std::optional<message::message> save(std::u16string_view listingName);

} // namespace cvx::compiler::koyListing
