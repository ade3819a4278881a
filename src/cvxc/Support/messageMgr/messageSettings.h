// What the message manager asks of the compiler's options and state, as a narrow interface: the
// /Warnings settings, the display limits, the listing kind, the development environment's
// listing and the current position. The driver connects it to the options object.
#pragma once

#include "cvxc/Support/message/message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvx::compiler::messageMgr {

// A per-number /Warnings setting.
enum class warningKind : std::uint8_t { aserror = 1, aswarning = 2, nowarning = 3 };

class messageSettings {
public:
  virtual ~messageSettings() = default;

  // /Warnings:ASERROR: warnings are recorded as errors.
  virtual bool isWarningAsErrors() const = 0;
  // /Warnings:NOTHING: no warning is shown.
  virtual bool isWarningsOff() const = 0;
  // The kind of the first per-number setting for the number, if any.
  virtual std::optional<warningKind> tryGetWarningKind(message::messageCode code) const = 0;
  // MAXERRORS and MAXWARNINGS (defaults 20 and 100).
  virtual std::uint32_t getMaxErrors() const = 0;
  virtual std::uint32_t getMaxWarnings() const = 0;

  // The listing is switched off (NOLISTING or /Listing:NONE).
  virtual bool isListingNone() const = 0;
  // /Listing:ERRORTEXT: source excerpts above each position.
  virtual bool isListingTextWithError() const = 0;

  // The development environment's listing (KOYLISTING) and its hand-off of diagnostics.
  virtual bool isKoylisting() const = 0;
  virtual void koyListing_setInformation(const basicTypes::cursor& position, message::messageCode code,
                                         const std::u16string& text) = 0;
  virtual void koyListing_setWarning(const basicTypes::cursor& position, message::messageCode code,
                                     const std::u16string& text,
                                     const std::vector<basicTypes::cursor>& seeAlso) = 0;
  virtual void koyListing_setError(const basicTypes::cursor& position, message::messageCode code,
                                   const std::u16string& text,
                                   const std::vector<basicTypes::cursor>& seeAlso) = 0;
  virtual void koyListing_setFatal(const basicTypes::cursor& position, message::messageCode code,
                                   const std::u16string& text,
                                   const std::vector<basicTypes::cursor>& seeAlso) = 0;

  // The name of the source file being compiled (named by the listing's messages).
  virtual std::u16string mainSourceName() const = 0;
  // The current position of the compiler state, where fatalError and systemError report.
  virtual basicTypes::cursor programTreeCursor() const = 0;
};

// The settings in force before any options are read: no warning settings, limits 20 and 100,
// listing on, no development environment's listing, no position.
class defaultMessageSettings : public messageSettings {
public:
  bool isWarningAsErrors() const override { return false; }
  bool isWarningsOff() const override { return false; }
  std::optional<warningKind> tryGetWarningKind(message::messageCode) const override { return std::nullopt; }
  std::uint32_t getMaxErrors() const override { return 20; }
  std::uint32_t getMaxWarnings() const override { return 100; }
  bool isListingNone() const override { return false; }
  bool isListingTextWithError() const override { return false; }
  bool isKoylisting() const override { return false; }
  void koyListing_setInformation(const basicTypes::cursor&, message::messageCode,
                                 const std::u16string&) override {}
  void koyListing_setWarning(const basicTypes::cursor&, message::messageCode, const std::u16string&,
                             const std::vector<basicTypes::cursor>&) override {}
  void koyListing_setError(const basicTypes::cursor&, message::messageCode, const std::u16string&,
                           const std::vector<basicTypes::cursor>&) override {}
  void koyListing_setFatal(const basicTypes::cursor&, message::messageCode, const std::u16string&,
                           const std::vector<basicTypes::cursor>&) override {}
  std::u16string mainSourceName() const override { return {}; }
  basicTypes::cursor programTreeCursor() const override { return basicTypes::_createPredefinedCursor(); }
};

} // namespace cvx::compiler::messageMgr
