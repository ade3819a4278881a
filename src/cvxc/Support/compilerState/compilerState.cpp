// The compiler state's process-wide facts and the message manager's view of them (see
// compilerState.h). Used from the main thread only.

#include "cvxc/Support/compilerState/compilerState.h"

#include "cvxc/Support/compilerOptions/koyListing.h"

#include <algorithm>

namespace cvx::compiler::compilerState {

namespace {

// Each field has a default initializer, so the facts can be read before initiate has run, and
// reset restores them all by assigning a fresh object. A new field needs an initializer of its own
// to take part in that.
struct stateFacts {
  std::unique_ptr<compilerOptions> options = compilerOptions::_newDefault();
  compiler::target machine = compiler::target::_new_default();
  std::u16string mainsourcename;
  basicTypes::cursor programtreecursor = basicTypes::_createPredefinedCursor();
};

// The facts are built on the first call, not at program start, so code that runs during static
// initialization can already use them.
stateFacts& facts() {
  static stateFacts state;
  return state;
}

// The options object of the facts, kept at hand: code generation asks an option for nearly every
// term, and this spares each question the first-use check of the facts. Renewed wherever the
// facts' options change; null until first asked.
compilerOptions* currentOptions = nullptr;

// The message manager's questions, answered from the options object current at each call.
class optionsMessageSettings final : public messageMgr::messageSettings {
public:
  bool isWarningAsErrors() const override { return options().isWarningAsErrors(); }
  bool isWarningsOff() const override { return options().isWarningsOff(); }
  // Takes the first entry with this number, which is enough because the list holds at most one per
  // number. An empty result means that no setting exists for the code: with the default list 527
  // gives nowarning, while 528 gives nothing.
  std::optional<messageMgr::warningKind> tryGetWarningKind(message::messageCode code) const override {
    const auto& warnings = options().getWarnings_nd();
    auto entry = std::find_if(warnings.begin(), warnings.end(),
                              [code](const warningSetting& w) { return w.number == code; });
    if (entry == warnings.end()) return std::nullopt;
    return entry->kind;
  }
  std::uint32_t getMaxErrors() const override { return options()._getMaxErrors(); }
  std::uint32_t getMaxWarnings() const override { return options()._getMaxWarnings(); }
  bool isListingNone() const override { return options().isListingNone(); }
  bool isListingTextWithError() const override { return options().isListingTextWithError(); }
  bool isKoylisting() const override { return options().isKoylisting(); }
  void koyListing_setInformation(const basicTypes::cursor& where, message::messageCode code,
                                 const std::u16string& text) override {
    koyListing::koyListing_setInformation(where, code, text);
  }
  void koyListing_setWarning(const basicTypes::cursor& where, message::messageCode code,
                             const std::u16string& text,
                             const std::vector<basicTypes::cursor>& seeAlso) override {
    koyListing::koyListing_setWarning(where, code, text, seeAlso);
  }
  void koyListing_setError(const basicTypes::cursor& where, message::messageCode code,
                           const std::u16string& text,
                           const std::vector<basicTypes::cursor>& seeAlso) override {
    koyListing::koyListing_setError(where, code, text, seeAlso);
  }
  void koyListing_setFatal(const basicTypes::cursor& where, message::messageCode code,
                           const std::u16string& text,
                           const std::vector<basicTypes::cursor>& seeAlso) override {
    koyListing::koyListing_setFatal(where, code, text, seeAlso);
  }
  // The qualifier is needed: inside the class the bare name finds this member first, and the call
  // would recurse without end.
  std::u16string mainSourceName() const override { return compilerState::mainSourceName(); }
  basicTypes::cursor programTreeCursor() const override { return compilerState::programTreeCursor(); }
};

} // namespace

// Takes ownership of the options; null stands for the defaults. The former options object is
// destroyed here, so a reference got earlier from options() must not be used afterwards.
void initiate(std::unique_ptr<compilerOptions> options) {
  if (!options) options = compilerOptions::_newDefault();
  // Must come before the move below, which leaves the parameter null.
  facts().machine = compiler::target::_new(*options);
  facts().options = std::move(options);
  // The old pointer dangles once the former object is gone, so it is renewed before anything can
  // ask for an option.
  currentOptions = facts().options.get();
}

// The reference holds until the next initiate or reset.
compilerOptions& options() {
  if (!currentOptions) currentOptions = facts().options.get();
  return *currentOptions;
}
// The machine is replaced only by initiate and reset, whereas targetMachine() asks the current
// options at each call.
const compiler::target& target() {
  return facts().machine;
}

void mainSourceName(std::u16string name) {
  facts().mainsourcename = std::move(name);
}
// Refers to the stored string itself, so a later call of the setter changes what the caller sees;
// empty until a name is set.
const std::u16string& mainSourceName() {
  return facts().mainsourcename;
}

void programTreeCursor(const basicTypes::cursor& where) {
  facts().programtreecursor = where;
}
const basicTypes::cursor& programTreeCursor() {
  return facts().programtreecursor;
}

// The object keeps no state and looks up the options at each question, so one instance stays valid
// across initiate and reset.
messageMgr::messageSettings& _messageSettings() {
  static optionsMessageSettings settings;
  return settings;
}

bool isDebugFull() {
  return options().debugFull();
}
// Line numbers alone suffice: with debuglineno true and debugfull false, the defaults, this gives
// true while isDebugFull gives false.
bool isAnyDebugOn() {
  return options().isDebugLineNo() || options().debugFull();
}
bool isReadOnlyTerm() {
  return options().isReadOnlyTerm();
}
bool isOptimizeFinal() {
  return options().isOptimizeFinal();
}
bool isOptimizeStack() {
  return options().isOptimizeStack();
}
bool isOptimizeSize() {
  return options().isOptimizeSize();
}
bool isOptimizeBackTracking() {
  return options().isOptimizeBackTracking();
}
bool isCheckCCCC() {
  return options().get_IsCheckCCCC();
}
bool isCheckFacts() {
  return options().isCheckFacts();
}
bool isCheckRange() {
  return options().isCheckRange();
}
bool isProfile() {
  return options().isProfile();
}
bool isMinProfile() {
  return options().isMinProfile();
}
bool isDiagnosticMemory() {
  return options().isDiagnosticMemory();
}
bool isDiagnosticNewFeature() {
  return options().isDiagnosticNewFeature();
}
bool isDiagnosticType() {
  return options().isDiagnosticType();
}
bool isWeakTypeCheck() {
  return options().isWeakTypeCheck();
}
targetMachineType targetMachine() {
  return options().targetMachine();
}

// Brings back default options and machine, an empty source name and the predefined cursor. The
// assignment destroys the old options, so the pointer at hand has to be renewed right after it.
void reset() {
  facts() = stateFacts{};
  currentOptions = facts().options.get();
}

} // namespace cvx::compiler::compilerState
