// Recording half of the message manager: severity adjustment by the /Warnings settings, counting,
// the pending diagnostic with its see-also positions, the questions the driver asks, and the
// conversion of escaped exceptions into fatal diagnostics.
#include "cvxc/Support/messageMgr/messageMgr.h"

#include "cvxc/Support/messageMgr/messageMgrState.h"
#include "platform/textFile.h"

namespace cvx::compiler::messageMgr {

namespace detail {

namespace {
// The handler in place until setFatalErrorHandler installs another. It ignores the exception and
// returns only a message; exceptionHandler does the recording.
message::message noHandler(std::exception_ptr) {
  return message::internalerror(u"Fatal error, but no fatal error handler");
}

// One settings object for the life of the process. The state holds just a pointer to it, so
// reset() points back to this same object and does not undo changes made to it through
// getSettings().
defaultMessageSettings& defaults() {
  static defaultMessageSettings settings;
  return settings;
}

// Sets the settings pointer before the state is ever used. Since setSettings takes a reference,
// the functions here dereference the pointer without a null test.
state makeInitialState() {
  state s;
  s.fatalerrorhandler = noHandler;
  s.settings = &defaults();
  return s;
}
} // namespace

// Built on the first call, so the state is ready even when another file's static initialisation
// records a diagnostic.
state& current() {
  static state s = makeInitialState();
  return s;
}

} // namespace detail

using detail::current;

// Keeps the address, not a copy: the object must live until another one is set or reset() is
// called. A diagnostic still pending at the switch keeps its adjusted severity but is measured
// against the new settings' limits when flushed.
void setSettings(messageSettings& settings) {
  current().settings = &settings;
}
messageSettings& getSettings() {
  return *current().settings;
}

// --- Recording ------------------------------------------------------------------------------------

namespace {
void keepForDisplay(message::msg completed);

// The severity a diagnostic is recorded with under the current settings.
severity adjustedSeverity(severity original, message::messageCode code) {
  const messageSettings& settings = *current().settings;
  // The general setting is applied first, then the one for the number. With all warnings as
  // errors, a warning set to "as warning" comes out of this line as an error, because _getSeverity
  // never lowers; hence the test of the original severity that follows.
  const severity adjusted = _getSeverity(_updateSeverity(original, settings), code, settings);
  // A warning whose number is set to "as warning" stays a warning even when all warnings are
  // errors: the per-number setting is the more specific one.
  if (original == severity::warning && _tryGetWarningKind(code, settings) == warningKind::aswarning)
    return severity::warning;
  return adjusted;
}
} // namespace

// Tells a caller which severity addMessage would record, without recording or counting anything.
severity recordedSeverity(severity level, message::messageCode code) {
  return adjustedSeverity(level, code);
}

// Counts and maximal severity change at once, while the diagnostic itself stays pending so that
// later seeAlso calls can add to it. The list already in m.seeAlso is not kept: flush replaces it
// with the collected positions.
void addMessage(message::msg m) {
  auto& s = current();
  const severity adjusted = adjustedSeverity(m.level, m.code);
  m.level = adjusted;
  updateErrorCount(adjusted);
  s.maxseverity_db = _maxSeverity(adjusted, s.maxseverity_db);
  // Must come before the new diagnostic is stored: it completes the previous one with the see-also
  // positions gathered for it, which would otherwise end up on the new one.
  flush();
  s.currentmsg_db = std::move(m);
}

// The text is rendered here, so the message object need not outlive the call. The source name is
// passed only for a Koy listing; otherwise the pointer stays null.
void addMessage(const cursor& position, severity level, const message::message& m) {
  const std::u16string* sourceName = nullptr;
  std::u16string name;
  if (getSettings().isKoylisting()) {
    name = getSettings().mainSourceName();
    sourceName = &name;
  }
  auto description = message::getMessageDescription(m, sourceName);
  addMessage(message::msg{level, description.code, position, std::move(description.text), {}});
}

void errorAndContinueNoValidity(const cursor& position, const message::message& m) {
  addMessage(position, severity::error, m);
}
void errorAndContinue(const cursor& position, const message::message& m) {
  addMessage(position, severity::error, m);
}
void errorAndContinueWithoutCursor(const message::message& m) {
  addMessage(basicTypes::_createPredefinedCursor(), severity::error, m);
}
void warning(const cursor& position, const message::message& m) {
  addMessage(position, severity::warning, m);
}
void information(const cursor& position, const message::message& m) {
  addMessage(position, severity::information, m);
}
void fatalErrorWithCursor(const cursor& position, const message::message& m) {
  addMessage(position, severity::fatalerror, m);
}
void fatalError(const message::message& m) {
  fatalErrorWithCursor(getSettings().programTreeCursor(), m);
}

// Never returns: the diagnostic is recorded first, then the exception unwinds.
// fatalErrorWithCursor records the same severity but returns to its caller.
void systemErrorWithCursor(const cursor& position, const message::message& m) {
  fatalErrorWithCursor(position, m);
  throw fatalException();
}
void systemError(const message::message& m) {
  systemErrorWithCursor(getSettings().programTreeCursor(), m);
}

void internalError2(const cursor& position, std::u16string text) {
  // Uses the text before the next line moves it into the exception; in the other order the
  // diagnostic could lose its text.
  fatalErrorWithCursor(position, message::internalerror(text));
  throw fatalException(std::move(text));
}

void notImplemented(std::u16string_view className, std::u16string_view predicateName, const cursor& position,
                    std::u16string_view description) {
  errorAndContinue(position, message::notimplemented(cvx::runtime::format2String(
                                 u"%::%: %", {className, predicateName, description})));
}

// Collects a position for the pending diagnostic. Predefined positions, the diagnostic's own
// position and repeats are dropped, so each "See also" line names a new place.
void seeAlso(const cursor& position) {
  auto& s = current();
  if (basicTypes::isPredefinedCursor(position)) return;
  if (s.currentmsg_db && s.currentmsg_db->position == position) return;
  for (const cursor& known : s.currentseealso_db)
    if (known == position) return;
  s.currentseealso_db.push_back(position);
}

// Completes the pending diagnostic and passes it on, either to the holding vector or to the
// display queue. With nothing pending it does nothing, so extra calls are harmless.
void flush() {
  auto& s = current();
  if (!s.currentmsg_db) return;
  message::msg completed = std::move(*s.currentmsg_db);
  // Moving out of an optional leaves it engaged; without the reset the next flush would pass on an
  // emptied diagnostic.
  s.currentmsg_db.reset();
  completed.seeAlso = std::move(s.currentseealso_db);
  s.currentseealso_db.clear();
  // Held diagnostics skip the limits here and meet them in showHeldMessages, so those later
  // forgotten use up no room.
  if (s.held) {
    s.held->push_back(std::move(completed));
    return;
  }
  keepForDisplay(std::move(completed));
}

namespace {
void keepForDisplay(message::msg completed) {
  auto& s = current();
  // The display shows at most the /MAXERRORS first errors and /MAXWARNINGS first warnings; the
  // rest are counted (above) and not kept, so a flood of diagnostics does not fill the memory.
  const messageSettings& settings = *s.settings;
  // The count rises even when the diagnostic is dropped. With a limit of 2, the third error
  // compares 2 with 2, is dropped and leaves the count at 3. Information and fatal errors pass
  // both tests and are kept whatever the limits.
  if (completed.level == severity::error && s.keptErrors++ >= settings.getMaxErrors()) return;
  if (completed.level == severity::warning && s.keptWarnings++ >= settings.getMaxWarnings()) return;
  s.msg_db.push_back(std::move(completed));
}
} // namespace

// The pending diagnostic is completed before a new one, so it counts against the bounds first.
bool isKeptWhenRecorded(severity level, message::messageCode code) {
  const auto& s = current();
  if (s.held) return true; // the bounds apply when held diagnostics are shown
  const severity adjusted = adjustedSeverity(level, code);
  // The pending diagnostic is not yet in the kept counts, so it is added here. With a limit of 3,
  // two kept errors and one pending, 2 + 1 < 3 fails and a further error would not be kept.
  const std::uint32_t pending = s.currentmsg_db && s.currentmsg_db->level == adjusted ? 1 : 0;
  if (adjusted == severity::error) return s.keptErrors + pending < s.settings->getMaxErrors();
  if (adjusted == severity::warning) return s.keptWarnings + pending < s.settings->getMaxWarnings();
  return true;
}

// --- Held diagnostics -----------------------------------------------------------------------------

void holdMessagesIn(std::vector<message::msg>* held) {
  // Sends the diagnostic still pending to the old destination before switching. When holding ends
  // with null, this puts the last held diagnostic into the vector, which must therefore still
  // exist.
  flush();
  current().held = held;
}

// Applies the limits in recording order. Error count and maximal severity are left alone, since
// addMessage updated them when the diagnostics were recorded.
void showHeldMessages(std::vector<message::msg>& held) {
  for (message::msg& m : held) keepForDisplay(std::move(m));
  held.clear();
}

// Takes back the error counts that addMessage added, stopping at zero in case the count was
// cleared meanwhile. The maximal severity is not lowered; a caller can restore a saved one with
// _setMaximalSeverity.
void forgetHeldMessages(const std::vector<message::msg>& held) {
  auto& s = current();
  for (const message::msg& m : held)
    if ((m.level == severity::error || m.level == severity::fatalerror) && s.errorcount_db > 0)
      --s.errorcount_db;
}

// --- Questions and counters -----------------------------------------------------------------------

bool failIfFatalError() {
  // True means go on: no fatal error has been recorded in the maximal severity.
  return current().maxseverity_db != severity::fatalerror;
}
bool failIfError() {
  return current().maxseverity_db != severity::error;
}
bool toBeContinue() {
  const severity s = current().maxseverity_db;
  return s == severity::information || s == severity::warning;
}
// errorCount is an earlier _getErrorCount() value. If it was 3 and is still 3, the step added no
// errors and the answer is true despite the old ones. displayMessagesAndClear zeroes the count, so
// take the value after it.
bool toBeContinue_ifNoExtraErrors(std::uint32_t errorCount) {
  return toBeContinue() || current().errorcount_db == errorCount;
}
std::uint32_t _getErrorCount() {
  return current().errorcount_db;
}
severity _getMaximalSeverity() {
  return current().maxseverity_db;
}
// Can lower the severity, unlike updateMaximalSeverity, and returns the old value so that a caller
// can put it back.
severity _setMaximalSeverity(severity newValue) {
  const severity previous = current().maxseverity_db;
  current().maxseverity_db = newValue;
  return previous;
}
void updateMaximalSeverity(severity s) {
  current().maxseverity_db = _maxSeverity(current().maxseverity_db, s);
}
void updateErrorCount(severity s) {
  if (s == severity::error || s == severity::fatalerror) ++current().errorcount_db;
}
// Relies on the enumerators being declared in rising order of gravity.
severity _maxSeverity(severity a, severity b) {
  return a < b ? b : a;
}

// --- Warning settings and display filters ---------------------------------------------------------

severity _updateSeverity(severity s, const messageSettings& settings) {
  return s == severity::warning && settings.isWarningAsErrors() ? severity::error : s;
}

std::optional<warningKind> _tryGetWarningKind(message::messageCode code, const messageSettings& settings) {
  return settings.tryGetWarningKind(code);
}

// A per-number setting raises a diagnostic to a warning or an error; it never lowers one: an error
// or fatal error set to "as warning", or a fatal error set to "as error", keeps its severity, so a
// failed compile cannot end with a success exit code.
severity _getSeverity(severity s, message::messageCode code, const messageSettings& settings) {
  const auto kind = _tryGetWarningKind(code, settings);
  if (kind == warningKind::aswarning) return _maxSeverity(s, severity::warning);
  if (kind == warningKind::aserror) return _maxSeverity(s, severity::error);
  return s;
}

bool isSwithcedOff(const message::msg& m, const messageSettings& settings) {
  if (m.level != severity::warning) return false;
  return settings.isWarningsOff() || _tryGetWarningKind(m.code, settings) == warningKind::nowarning;
}

// Asking also counts: each accepted error or warning uses up one place, so call it once per
// diagnostic shown. Information and fatal errors are not limited.
bool isNotMaxExceed(severity s, const messageSettings& settings) {
  auto& state = current();
  if (s == severity::error) {
    if (state.reportederrorsquantity >= settings.getMaxErrors()) return false;
    ++state.reportederrorsquantity;
  } else if (s == severity::warning) {
    if (state.reportedwarningsquantity >= settings.getMaxWarnings()) return false;
    ++state.reportedwarningsquantity;
  }
  return true;
}

// Hands the diagnostic to the settings object in place of printed text. Information is passed
// without its see-also positions.
void koyListing(const message::msg& m, messageSettings& settings) {
  switch (m.level) {
  case severity::information:
    settings.koyListing_setInformation(m.position, m.code, m.text);
    break;
  case severity::warning:
    settings.koyListing_setWarning(m.position, m.code, m.text, m.seeAlso);
    break;
  case severity::error:
    settings.koyListing_setError(m.position, m.code, m.text, m.seeAlso);
    break;
  case severity::fatalerror:
    settings.koyListing_setFatal(m.position, m.code, m.text, m.seeAlso);
    break;
  }
}

// --- Exceptions -----------------------------------------------------------------------------------

std::optional<message::message> _tryHandleException(const std::exception_ptr& caught) {
  // Rethrowing is how the type behind an exception_ptr is found. The pointer must not be null,
  // which exceptionHandler checks first; anything but a file error gives an empty result.
  try {
    std::rethrow_exception(caught);
  } catch (const cvx::platform::fileError& error) {
    return message::fileerror(error.fileName(), u"Open", error.systemMessage());
  } catch (...) {
    return std::nullopt;
  }
}

void exceptionHandler(std::exception_ptr caught) {
  if (!caught) return;
  if (auto fileMessage = _tryHandleException(caught)) {
    // The exception carries no source position, so the predefined one is used and the display
    // prints no file and line. File errors are reported here without consulting the installed
    // handler.
    addMessage(basicTypes::_createPredefinedCursor(), severity::fatalerror, *fileMessage);
    return;
  }
  // Stays in effect when an empty handler has been installed.
  message::message m = message::internalerror(u"Fatal error, but no fatal error handler");
  try {
    if (current().fatalerrorhandler) m = current().fatalerrorhandler(caught);
  } catch (...) {
    // A handler that fails itself still leaves a fatal diagnostic behind.
    m = message::internalerror(u"Fatal error, and the fatal error handler failed");
  }
  addMessage(basicTypes::_createPredefinedCursor(), severity::fatalerror, m);
}

void setFatalErrorHandler(fatalErrorHandler handler) {
  current().fatalerrorhandler = std::move(handler);
}
// Refers to the handler inside the state, so copy it before installing another if it is to be
// restored later.
const fatalErrorHandler& getFatalErrorHandler() {
  return current().fatalerrorhandler;
}

// --- Whole state ----------------------------------------------------------------------------------

void reset() {
  // Drops recorded diagnostics without showing them, and returns settings and handler to their
  // initial values.
  current() = detail::makeInitialState();
}

// Returns copies and does not flush, so the pending diagnostic is included and can still receive
// see-also positions afterwards. Those dropped by the limits or already moved to a holding vector
// are absent.
std::vector<message::msg> recordedMessages() {
  auto& s = current();
  std::vector<message::msg> all(s.msg_db.begin(), s.msg_db.end());
  if (s.currentmsg_db) {
    all.push_back(*s.currentmsg_db);
    all.back().seeAlso = s.currentseealso_db;
  }
  return all;
}

} // namespace cvx::compiler::messageMgr
