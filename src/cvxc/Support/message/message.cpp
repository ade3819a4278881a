// Descriptions of diagnostics from the message table, the severity texts, the usage screen and the
// system text of a caught file error.
#include "cvxc/Support/message/message.h"

#include "cvxc/Support/enumTexts.h"
#include "cvxc/Support/message/messageTable.h"
#include "platform/textFile.h"
#include "runtimeCore/format2String.h"

#include <array>

namespace cvx::compiler::message {

namespace {

const messageTableRow& rowOf(messageKind kind) {
  // The row index is the kind minus one, so kind 1 reads row 0. The index is not checked here: a
  // kind must lie between 1 and the number of rows, and the rows must stand in the order of the
  // kinds.
  return messageTable()[static_cast<std::size_t>(kind) - 1];
}

cvx::runtime::formatArgument toFormatArgument(const argument& a) {
  if (const auto* text = std::get_if<std::u16string>(&a)) return cvx::runtime::formatArgument(*text);
  if (const auto* number = std::get_if<std::uint32_t>(&a)) return cvx::runtime::formatArgument(*number);
  // Only the signed number is left at this point. An alternative added to argument needs its own
  // branch above, or std::get throws std::bad_variant_access.
  return cvx::runtime::formatArgument(std::get<std::int32_t>(a));
}

constexpr std::u16string_view miniHelp =
    u"\n"
    u"Usage: cvxc [options] [files] [@commandfile]\n"
    u"\n"
    u"  options:\n"
    u"\n"
    u"    /Check: {ALL|ON|RANge|NOne|OFF|INTegraloverflow|VARiable|STAck|FACts}\n"
    u"    /NOCheck\n"
    u"    /Warnings: {ASError|ASWarning|NOthing|warning_name [+,-,*]}\n"
    u"    /MAXErrors: <N>                   default 20\n"
    u"    /MAXWarnigs: <N>                default 100\n"
    u"    /DEBug: {NONE|LINENO|FULL}\n"
    u"    /NODEBug\n"
    u"    /Help                                    print this help message\n"
    u"    /VERsion                               print copyright message\n"
    u"    /Listing: ALL,NOne,MIN,Include,UNICode,STATistics,MEssage,Requires\n"
    u"    /NOListing\n"
    u"    /Include: <dir>                       add to include search path\n"
    u"    /Goal: {PROC|DETerm}\n"
    u"    /Optimize: {ALL|None|FINal}\n"
    u"    /WEAKTypecheck: {ON|OFF}  make type checks weaker (default OFF)\n"
    u"    /OBjectdir: <dir>\n"
    u"    /LISTINGFile: <file>\n"
    u"    /DEBUGDir: <dir>\n"
    u"    /PROFILE:{OFF|MIN|ON}\n";

} // namespace

description getMessageDescription(const message& m, const std::u16string* koyListingSourceName) {
  const messageTableRow& row = rowOf(m.kind);
  // A template without placeholders is the text itself.
  if (row.fillCount == 0) return {row.code, row.textTemplate};
  // The row's fills and the listing name share these five slots, so a row with a listing template
  // can have at most four fills.
  std::array<cvx::runtime::formatArgument, 5> arguments{u"", u"", u"", u"", u""};
  std::size_t count = 0;
  // Each fill entry is a position in m.arguments counted from 1: fills 2, 1 pass the second
  // argument first. A diagnostic with too few arguments makes at() throw std::out_of_range.
  for (std::size_t i = 0; i < row.fillCount; ++i)
    arguments[count++] = toFormatArgument(m.arguments.at(row.fill[i] - 1));
  const char16_t* textTemplate = row.textTemplate;
  // The source name goes behind the row's own arguments: with two fills it becomes the third. Rows
  // without fills have already returned, so they keep their plain template.
  if (koyListingSourceName != nullptr && row.koyListingTemplate != nullptr) {
    textTemplate = row.koyListingTemplate;
    arguments[count++] = cvx::runtime::formatArgument(*koyListingSourceName);
  }
  // The span ends at count, so unused slots are not passed to the formatter.
  return {row.code, cvx::runtime::format2String(textTemplate, std::span(arguments.data(), count))};
}

messageCode codeOf(messageKind kind) {
  return rowOf(kind).code;
}

std::u16string_view _severity2Text(severity s) {
  // The texts stand in the order of the enumerators, from information to fatalerror.
  return enumText<severity::information, severity::fatalerror>(
      s, {u"information", u"warning", u"error", u"fatal"}, u"error");
}

std::u16string_view _getMiniHelp() {
  return miniHelp;
}

std::u16string _getSystemMessage(const std::exception_ptr& caught) {
  // Rethrowing a null exception_ptr is undefined, so this test must come first.
  if (!caught) return {};
  // An exception_ptr does not reveal its type, so the exception is thrown again and sorted by the
  // handlers.
  try {
    std::rethrow_exception(caught);
  } catch (const cvx::platform::fileError& error) {
    return error.systemMessage();
  } catch (...) {
    return {};
  }
}

std::u16string_view alternativeName(messageKind kind) {
  return rowOf(kind).name;
}

} // namespace cvx::compiler::message
