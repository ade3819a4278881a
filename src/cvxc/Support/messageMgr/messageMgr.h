// The compiler's single diagnostic sink. Every phase records its diagnostics here; the manager
// adjusts their severity by the /Warnings settings, counts errors, keeps the highest severity,
// turns exceptions that escape the phases into fatal diagnostics, and at the end of each unit
// prints the recorded diagnostics (displayMessagesAndClear) and forgets them.
// Process-wide state, used from the main thread only.
#pragma once

#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageSettings.h"
#include "platform/textOutput.h"
#include "runtimeCore/format2String.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cvx::compiler::messageMgr {

using basicTypes::cursor;
using message::severity;

// Raised by the operations that do not return (systemError..., internalError...). text() is
// the "message" of an internal error (empty for a system error).
class fatalException : public std::exception {
public:
  explicit fatalException(std::u16string message = {}) : message_(std::move(message)) {}
  const char* what() const noexcept override { return "Fatal error during compilation"; }
  const std::u16string& text() const { return message_; }

private:
  std::u16string message_;
};

// Turns an exception that is not a file error into the diagnostic to record.
using fatalErrorHandler = std::function<message::message(std::exception_ptr)>;

// --- Settings ---------------------------------------------------------------------------------
// The options the manager reads when it records and displays. The object must outlive its use;
// until set, defaultMessageSettings applies.
void setSettings(messageSettings& settings);
messageSettings& getSettings();

// --- Recording --------------------------------------------------------------------------------
void errorAndContinueNoValidity(const cursor& position, const message::message& m);
void errorAndContinue(const cursor& position, const message::message& m);
void errorAndContinueWithoutCursor(const message::message& m);
void warning(const cursor& position, const message::message& m);
// Records a warning like warning(), but makes its message only when the warning will be kept
// (isKeptWhenRecorded): the text of one past the bound is never read, so a long run of reports
// costs no formatting there. Counts, the highest severity and see-also positions are the same.
// --- Held diagnostics ---------------------------------------------------------------------------
// While a list is given, each completed diagnostic goes into it instead of the display list:
// counted and taken into the highest severity as usual, but not yet bound by /MAXERRORS and
// /MAXWARNINGS. The pending diagnostic is completed into the previous destination first. Null
// ends the holding. The compiler holds the diagnostics of each phase apart while it runs the
// phases one class implementation at a time, to show them in the order of the phases.
void holdMessagesIn(std::vector<message::msg>* held);
// Appends held diagnostics to the display list in their order, under the display bounds.
void showHeldMessages(std::vector<message::msg>& held);
// Takes the errors of held diagnostics that will not be shown back out of the error count (the
// highest severity is the caller's to set again).
void forgetHeldMessages(const std::vector<message::msg>& held);

template <typename Make>
void warningMadeWhenKept(const cursor& position, message::messageKind kind, Make&& make);
void information(const cursor& position, const message::message& m);
// Records a fatal error and returns; toBeContinue fails from then on.
void fatalErrorWithCursor(const cursor& position, const message::message& m);
void fatalError(const message::message& m); // at the settings' programTreeCursor
// Record a fatal error, then raise fatalException.
[[noreturn]] void systemErrorWithCursor(const cursor& position, const message::message& m);
[[noreturn]] void systemError(const message::message& m);
// Records "Internal error: <text>" as a fatal error, then raises fatalException(text).
[[noreturn]] void internalError2(const cursor& position, std::u16string text);
// The values written one after the other in their default text form, no separators.
template <typename... Values>
[[noreturn]] void internalError(const cursor& position, const Values&... values) {
  std::u16string text;
  ((text += cvx::runtime::displayForm(cvx::runtime::formatArgument(values))), ...);
  internalError2(position, std::move(text));
}
// The values formatted with format2String.
template <typename... Values>
[[noreturn]] void internalErrorf(const cursor& position, std::u16string_view format,
                                 const Values&... values) {
  internalError2(position, cvx::runtime::formatValues(format, values...));
}
// Records notimplemented (c998) as an error: "<className>::<predicateName>: <description>".
void notImplemented(std::u16string_view className, std::u16string_view predicateName, const cursor& position,
                    std::u16string_view description);
void addMessage(const cursor& position, severity level, const message::message& m);
// The common recording step: adjusts the severity, counts, keeps the highest severity, completes
// the pending diagnostic and makes this one pending.
void addMessage(message::msg m);
// Adds a "See also" position to the pending diagnostic (or to the next one when none is pending).
void seeAlso(const cursor& position);
// Completes the pending diagnostic.
void flush();
// The severity a diagnostic of this severity and number is recorded with under the current
// settings (a warning made an error, for instance).
severity recordedSeverity(severity level, message::messageCode code);
// Whether a diagnostic of this severity and number, recorded now, will be kept for the display:
// past the /MAXERRORS first errors and the /MAXWARNINGS first warnings one is only counted.
bool isKeptWhenRecorded(severity level, message::messageCode code);

// --- Held diagnostics ---------------------------------------------------------------------------
// While a list is given, each completed diagnostic goes into it instead of the display list:
// counted and taken into the highest severity as usual, but not yet bound by /MAXERRORS and
// /MAXWARNINGS. The pending diagnostic is completed into the previous destination first. Null
// ends the holding. The compiler holds the diagnostics of each phase apart while it runs the
// phases one class implementation at a time, to show them in the order of the phases.
void holdMessagesIn(std::vector<message::msg>* held);
// Appends held diagnostics to the display list in their order, under the display bounds.
void showHeldMessages(std::vector<message::msg>& held);
// Takes the errors of held diagnostics that will not be shown back out of the error count (the
// highest severity is the caller's to set again).
void forgetHeldMessages(const std::vector<message::msg>& held);

template <typename Make>
void warningMadeWhenKept(const cursor& position, message::messageKind kind, Make&& make) {
  const message::messageCode code = message::codeOf(kind);
  if (isKeptWhenRecorded(severity::warning, code))
    warning(position, make());
  else
    addMessage(message::msg{severity::warning, code, position, {}, {}});
}

// --- Questions and counters (a bool result: true = succeeds) -----------------------------------
bool failIfFatalError(); // false when the highest severity is fatalerror
bool failIfError();      // false when the highest severity is exactly error
bool toBeContinue();     // true while the highest severity is information or warning
bool toBeContinue_ifNoExtraErrors(std::uint32_t errorCount);
std::uint32_t _getErrorCount();
severity _getMaximalSeverity();
severity _setMaximalSeverity(severity newValue); // returns the previous value
void updateMaximalSeverity(severity s);
void updateErrorCount(severity s);
severity _maxSeverity(severity a, severity b);

// --- Warning settings and display filters ------------------------------------------------------
severity _updateSeverity(severity s, const messageSettings& settings);
std::optional<warningKind> _tryGetWarningKind(message::messageCode code, const messageSettings& settings);
severity _getSeverity(severity s, message::messageCode code, const messageSettings& settings);
bool isSwithcedOff(const message::msg& m, const messageSettings& settings);
bool isNotMaxExceed(severity s, const messageSettings& settings);
void koyListing(const message::msg& m, messageSettings& settings);

// --- Exceptions -------------------------------------------------------------------------------
// Records a caught exception as a fatal diagnostic without position: a file error as fileerror
// with the operation "Open", anything else as the fatal-error handler's diagnostic.
void exceptionHandler(std::exception_ptr caught);
std::optional<message::message> _tryHandleException(const std::exception_ptr& caught);
void setFatalErrorHandler(fatalErrorHandler handler);
const fatalErrorHandler& getFatalErrorHandler();

// --- Display ------------------------------------------------------------------------------------
// Prints every recorded diagnostic in recording order and forgets them; resets the display
// counters and the error count (not the highest severity).
void displayMessagesAndClear(platform::textOutput& stream, messageSettings& settings);
void displayMessagesAndClear(platform::textOutput& stream); // with the current settings
void displayMessage(const message::msg& m, platform::textOutput& stream, messageSettings& settings);

// --- Whole state ------------------------------------------------------------------------------
// Back to the state at program start (diagnostics, counters, highest severity, handler,
// settings). For the start of a run and for tests.
void reset();
// The diagnostics recorded and not yet displayed (the pending one last), for tests and dumps.
std::vector<message::msg> recordedMessages();

} // namespace cvx::compiler::messageMgr
