// The probe's commands over the library's core: templates from list texts, lists from template
// files, flag conversions and event translation.
#include "probeCommands.h"

#include "cvxgui/core/dialogTemplate.h"
#include "cvxgui/core/eventTranslation.h"
#include "cvxgui/core/styleFlags.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"
#include "runtimeCore/coreError.h"
#include "scriptRunner.h"
#include "windefTextForms.h"

#include <cstdio>
#include <optional>

namespace cvx::gui::probe {
namespace {

// Templates and scripts are small; a file beyond this is refused before it is read.
constexpr std::uint64_t largestInput = 64u << 20;

// The whole file, or nothing after "cannot read NAME: REASON".
std::optional<std::vector<std::uint8_t>> readInput(const std::string& name, std::ostream& out) {
  try {
    // The limit is passed into the read itself, so a file that is too large comes back as the same
    // fileError as one that cannot be opened.
    return platform::readWholeFile(name, largestInput);
  } catch (const platform::fileError& e) {
    // The failed operation and the system's message are UTF-16 and are converted for the output;
    // the name is printed as it was given.
    out << "cannot read " << name << ": " << platform::utf16ToUtf8(e.operation()) << ": "
        << platform::utf16ToUtf8(e.systemMessage()) << '\n';
    return std::nullopt;
  }
}

// The text is optional, so the separating space is printed only together with it. The constant
// result 1 lets a command end with this call.
int reportError(std::ostream& out, const guiError& error) {
  out << "error " << error.code;
  if (!error.text.empty()) out << ' ' << platform::utf16ToUtf8(error.text);
  out << '\n';
  return 1;
}

// The counterpart of reportError for exceptions of the run time: the message template belonging to
// the code is filled with the arguments that the exception carries.
int reportCoreError(std::ostream& out, const runtime::CoreError& e) {
  out << "error " << static_cast<std::uint32_t>(e.code()) << ' '
      << runtime::fillErrorTemplate(runtime::errorTemplate(e.code()), e.arguments()) << '\n';
  return 1;
}

// Pads with zeros to eight digits, so 0x10 prints as 0x00000010. That is ten characters and a
// terminator, which fit the buffer.
std::string hex8(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

} // namespace

bool parseNumber(const std::string& text, std::uint32_t& value) {
  std::size_t at = 0;
  int base = 10;
  // The size test asks for a character after the prefix. A bare "0x" is therefore read as decimal
  // and refused at its x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    at = 2;
  }
  // Without this test an empty text would skip the loop and pass as 0.
  if (at == text.size()) return false;
  std::uint64_t v = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    // A character that is no hex digit counts as 99, so the single test against the base refuses
    // it as well as a letter in a decimal number.
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : 99;
    if (digit >= base) return false;
    v = v * base + digit;
    // Testing after each digit keeps v within 32 bits before the next multiplication, so the
    // 64-bit value cannot wrap. 4294967295 passes and 4294967296 is refused.
    if (v > UINT32_MAX) return false;
  }
  // The caller's variable is set only on success.
  value = static_cast<std::uint32_t>(v);
  return true;
}

// Takes the list text and the name of the output file. The file is written only after both the
// reading of the text and the making of the template have succeeded.
int templateCommand(const arguments& args, std::ostream& out) {
  if (args.size() != 2) return 2;
  windefTextForms forms;
  guiError error;
  windowDefinitionList list;
  try {
    list = forms.readList(platform::utf8ToUtf16(args[0]), error);
  } catch (const runtime::CoreError& e) {
    return reportCoreError(out, e);
  }
  // A text that parses without an exception can still describe no valid window definition, which
  // is reported through `error`.
  if (error) return reportError(out, error);
  writtenTemplate written = writeDialogTemplate(list, templateOptions{});
  if (written.error) return reportError(out, written.error);
  try {
    // The view carries an explicit length, so zero bytes inside the template are written too.
    platform::replaceWholeFile(
        args[1], std::string_view(reinterpret_cast<const char*>(written.bytes.data()), written.bytes.size()));
  } catch (const platform::fileError& e) {
    out << "cannot write " << args[1] << ": " << platform::utf16ToUtf8(e.systemMessage()) << '\n';
    return 1;
  }
  return 0;
}

int windefCommand(const arguments& args, std::ostream& out) {
  if (args.size() != 1) return 2;
  std::optional<std::vector<std::uint8_t>> bytes = readInput(args[0], out);
  // readInput has already printed the reason.
  if (!bytes) return 1;
  if (bytes->empty()) {
    out << "cannot read " << args[0] << ": the file is empty, no dialog template\n";
    return 1;
  }
  readTemplate read = readDialogTemplate(*bytes);
  if (read.error) return reportError(out, read.error);
  windefTextForms forms;
  out << platform::utf16ToUtf8(forms.writeList(read.list)) << '\n';
  return 0;
}

int flagsCommand(const arguments& args, std::ostream& out) {
  const bool window = args.size() == 2 && args[0] == "window";
  const bool control = args.size() == 3 && args[0] == "control";
  std::uint32_t wintype = 0;
  // A type that is no number counts as bad usage and gives 2, while a flag list that cannot be
  // read gives 1 below.
  if ((!window && !control) || (control && !parseNumber(args[1], wintype))) return 2;
  windefTextForms forms;
  std::vector<std::uint32_t> flags;
  try {
    // The flag list is the last argument in both forms, and the check above has made sure that
    // there is one.
    flags = forms.readFlags(platform::utf8ToUtf16(args.back()));
  } catch (const runtime::CoreError& e) {
    return reportCoreError(out, e);
  }
  if (window) {
    windowStyles s = convertWindowFlags(flags);
    out << hex8(s.style) << ' ' << hex8(s.extendedStyle) << '\n';
  } else {
    // parseNumber accepts no sign, so a negative type must be given by its bits, as 0xFFFFFFFF for
    // -1.
    controlStyles s = convertControlFlags(static_cast<std::int32_t>(wintype), flags);
    out << hex8(s.style) << ' ' << hex8(s.extendedStyle) << ' ' << s.checked << ' ' << s.readOnly << '\n';
  }
  return 0;
}

// The first three numbers go to the translation in the order given and the fourth is the modifier
// state. A message that yields no events prints nothing and still gives 0.
int eventCommand(const arguments& args, std::ostream& out) {
  if (args.size() != 4) return 2;
  std::uint32_t n[4];
  for (int i = 0; i < 4; ++i)
    if (!parseNumber(args[i], n[i])) return 2;
  translationContext context;
  context.window = 0x1000; // a library child window
  context.modifiers = n[3];
  for (const event& e : eventsForMessage(n[0], n[1], n[2], context)) out << eventText(e) << '\n';
  return 0;
}

int runCommand(const arguments& args, std::ostream& out) {
  if (args.size() != 1) return 2;
  std::optional<std::vector<std::uint8_t>> bytes = readInput(args[0], out);
  if (!bytes) return 1;
  // A script that does nothing is a mistake (a file cut off or never written), not a run.
  if (bytes->empty()) {
    out << "cannot run " << args[0] << ": the script is empty\n";
    return 1;
  }
  // The bytes are taken as text unchanged, and the runner's exit code becomes the command's.
  return runScript(std::string(bytes->begin(), bytes->end()), out);
}

} // namespace cvx::gui::probe
