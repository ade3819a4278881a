// The compiler's version banner: the version entries are constants of the build, the build date
// and time are those of this file's compilation. When the running executable cannot be named, a
// warning is recorded and a short banner stands in.

#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "platform/paths.h"

#include <string_view>

namespace cvx::compiler {

namespace {

constexpr std::u16string_view fileDescription = u"Corvex Compiler Version 7";
constexpr std::u16string_view fileVersion = u"7.1.0.0";
constexpr std::u16string_view legalCopyright = u"Copyright (C) 2026";
constexpr std::u16string_view companyName = u"Zeblan";

} // namespace

// __DATE__ ("Dec 12 2026") as 2026-12-12.
std::u16string compilerBuildDate() {
  constexpr std::string_view date = __DATE__;
  constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  std::size_t month = months.find(date.substr(0, 3)) / 3 + 1;
  std::u16string out;
  for (char c : date.substr(7, 4)) out += static_cast<char16_t>(c);
  out += u'-';
  out += static_cast<char16_t>(u'0' + month / 10);
  out += static_cast<char16_t>(u'0' + month % 10);
  out += u'-';
  out += date[4] == ' ' ? u'0' : static_cast<char16_t>(date[4]);
  out += static_cast<char16_t>(date[5]);
  return out;
}

std::u16string compilerBuildTime() {
  constexpr std::string_view time = __TIME__;
  return std::u16string(time.begin(), time.end());
}

std::u16string compilerVersionBanner() {
  std::u16string executable = platform::runningExecutableName();
  if (executable.empty()) {
    messageMgr::warning(
        basicTypes::_createPredefinedCursor(),
        message::fileerror(u"cvxc", u"Getting File Version", u"The running program cannot be named"));
    return u"Corvex Compiler Version [Unknown] for Windows 32\n";
  }
  return std::u16string(fileDescription) + u", Build " + std::u16string(fileVersion) + u"; " +
         compilerBuildDate() + u" " + compilerBuildTime() + u"\n" + std::u16string(legalCopyright) + u" " +
         std::u16string(companyName) + u"\n";
}

} // namespace cvx::compiler
