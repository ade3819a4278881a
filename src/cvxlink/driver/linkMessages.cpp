// The message table, the usage text, the formatter and the writers of the three destinations
// (standard output, standard error, message file), in 8-bit text or, after -V, UTF-16LE.
#include "cvxlink/driver/linkMessages.h"

#include "cvxlink/model/linkContext.h"
#include "platform/textEncoding.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace cvx::link {

namespace {

// Turns a message number and its arguments into text, sends it to the console or a file, and keeps
// the link's error and warning counts. fatal, error and warning all go through report, which looks
// up the format, has formatMessage fill it and hands the result to writeTo; writeTo chooses the
// encoding and opens the message file on first use. The counts rise after the report, because
// report takes two zero counts as the sign that the banner is still due. fatal then throws
// LinkStop and control passes to the driver's catch, while error and warning return to their
// caller.
constexpr int firstMessage = 2501;

// The position in the table is the message number: 2501 is index 0 and 2564 is index 63. An entry
// inserted or removed in the middle renumbers all that follow, so the empty text of 2562 has to
// keep its place. The number a user reads is part of the text itself; the last entry, 2565, prints
// as 2528, being that message without the "see" part.
constexpr std::array<std::string_view, 65> messageTable = {
    "Corvex Linker Version 7.1 for Windows 32; Build %s\n",
    "Process interrupted\n",
    "Interior fatal error: %s\n",
    "Fatal error 2504: No memory\n",
    "Fatal error 2505: Cannot create file '%s', errno=%d %s\n",
    "Fatal error 2506: Cannot open file '%s', errno=%d %s\n",
    "Fatal error 2507: '%s' - IO error\n",
    "Fatal error 2508: Response file '%s' contains too long line\n",
    "Fatal error 2509: Undefined target\n",
    "Fatal error 2510: Invalid target specification '%s'\n",
    "Fatal error 2511: Unsupported target specification '%s'\n",
    "Fatal error 2512: Invalid command-line argument '%s'\n",
    "Fatal error 2513: '%s' - dictionary format error\n",
    "Fatal error 2514: '%s' - file format error\n",
    "Fatal error 2515: '%s' - unknown file type\n",
    "Fatal error 2516: '%s' - is not old style import library\n",
    "Fatal error 2517: '%s', %lX - invalid OMF record '%s' check sum\n",
    "Fatal error 2518: '%s', %lX - unknown OMF record type '%X'\n",
    "Fatal error 2519: '%s', %lX - illegal OMF record '%s'\n",
    "Fatal error 2520: '%s', %lX - unsupported OMF record '%s'\n",
    "Fatal error 2521: '%s' - dictionary size too long\n",
    "Warning 2522: '%s' - name '%.20s...' too long\n",
    "Warning 2523: '%s' - undefined idle name '%s'\n",
    "Error 2524: '%s' - name '%s' aliasing error\n",
    "Error 2525: '%s' - undefined name '%s'\n",
    "Fatal error 2526: '%s', %lX - OMF record '%s' format error\n",
    "File '%s', module '%s' processing\n",
    "Error 2528: '%s' - symbol '%s' redefinition (see '%s')\n",
    "Warning 2529: '%s' - alias symbol '%s' redefinition (see '%s')\n",
    "Fatal error 2530: '%s', %lX - unsupported OMF extension subtype '%X'\n",
    "Fatal error 2531: '%s', %lX - unsupported OMF segment attributes (%c = %X)\n",
    "Warning 2532: Illegal subsystem specification; GUI assumed.\n",
    "Warning 2533: '%s' - resource id '%s' not unique.\n",
    "Error 2534: '%s' - '%s' export redefinition.\n",
    "Warning 2535: Module without export.\n",
    "Fatal error 2536: Too many thunks in export.\n",
    "Error 2537: '%s' - Incorrect definition file syntax of token '%s' at line %d.\n",
    "Fatal error 2538: '%s' - resources error: %s.\n",
    "Fatal error 2539: '%s' - FixUp error.\n",
    "Fatal error 2540: '%s = %lXh' - FixUp error.\n",
    "Warning 2541: Module name redefinition.\n",
    "Warning 2542: Module description redefinition.\n",
    "Warning 2543: Module name not defined.\n",
    "Fatal error 2544: '%s' - Frame too long.\n",
    "Warning 2545: No entry point.\n",
    "Fatal error 2546: Internal flush error\n",
    "Warning 2547: '%s' - entry point redefinition\n",
    "Fatal error 2548: LX import '%s' FixUp invalid.\n",
    "Fatal error 2549: LX resource '%s' has incorrect type.\n",
    "Fatal error 2550: Non-relocatable export symbol '%s'.\n",
    "Warning 2551: Export '%s' as '%s'\n",
    "Warning 2552: Undefined symbol '%s' is resolved to '%s'\n",
    "Warning 2553: %d undefined symbols are resolved to '%s'\n",
    "Fatal error 2554: Syntax error in response file '%s' - literal string is not terminated\n",
    "Fatal error 2555: Cannot allocate heap\n",
    "Fatal error 2556: 16 bit Segment '%s' from '%s' overflow. Size= %08lX.\n",
    "Fatal error 2557: 32 bit Segment '%s' from '%s' overflow. Size= %08lX.\n",
    "Fatal error 2558: Mod '%s' Seg '%s' Off %lX\n FixUp '%s' Tgt unattainable.\n",
    "Fatal error 2559: Multithread __TLS_index symbol does not exist.\n",
    "Fatal error 2560: Unsupported OMF FixUp (Offset=%06lX) Location type = %d.\n",
    "Fatal error 2561: '%s' ('%s'), file offset: %.8lX - %s\n",
    "",
    "Fatal error 2563: Invalid or corrupt file: no symbol for COMDAT section. File: '%s'",
    "Warning 2564: File '%s' Include twice",
    "Error 2528: '%s' - symbol '%s' redefinition\n",
};

// Printed as it stands after the banner. The option scans don't read this list, so a new option
// has to be entered both here and there.
constexpr std::array<std::string_view, 19> usageLines = {
    "\n",
    "Usage: cvxlink [<argument>] [<argument>] ...\n",
    "\n",
    "Options:\n",
    "   -TP[E]\t\tWindows 32 executable file (PE)\n",
    "   -TPD\t\t\tWindows 32 DLL (PE)\n",
    "   -SGUI\t\tuses windowing API\n",
    "   -SCUI\t\tcompatible with windowing API\n",
    "   -SNOVIO\t\tincompatible with windowing API\n",
    "   -O|o[<file>]\t\toutput file name (default: 'out.exe' or 'out.dll')\n",
    "   -L|l[<file>]\t\tgenerate import library (default name: 'out.lib')\n",
    "   -M|m[<file>]\t\tgenerate map (default name: 'out.map')\n",
    "   -b<xxx>\t\tset <xxx> as image base address\n",
    "   -C\t\t\tcase insensitive symbols\n",
    "   -d\t\t\tinclude debugger information into output file\n",
    "   -E[<symbol>]\t\tset entry point to symbol\n",
    "   -s<size>\t\tstack size\n",
    "   -q\t\t\tdo not write the header to the output \n",
    "   -F|f<file>\t\tfile with command line arguments\n",
};

// The build date in the form YYYY-MM-DD, then two blanks and the build time.
std::string buildStamp() {
  static constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  std::string_view date = __DATE__; // "Mmm dd yyyy"
  // Each month name takes three letters, so its offset divided by three is its index: "Mar" is
  // found at 6, and 6 / 3 + 1 gives 3.
  std::size_t month = months.find(date.substr(0, 3)) / 3 + 1;
  std::string day(date.substr(4, 2));
  // __DATE__ pads a day below 10 with a blank; the stamp needs two digits.
  if (day[0] == ' ') day[0] = '0';
  std::string stamp(date.substr(7, 4));
  stamp += '-';
  stamp += static_cast<char>('0' + month / 10);
  stamp += static_cast<char>('0' + month % 10);
  stamp += '-' + day + "  " + __TIME__;
  return stamp;
}

// Writes each UTF-16 unit low byte first, so "A" becomes the bytes 41 00 whatever the byte order
// of the host. No byte order mark is added.
std::string utf16Bytes(std::string_view ansi) {
  std::u16string wide = platform::ansiToUtf16(ansi);
  std::string bytes;
  bytes.reserve(wide.size() * 2);
  for (char16_t c : wide) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// Message and map files end their lines with CR LF.
std::string withCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    // Expects bare line feeds: a CR already in the text would be kept and a second one added.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Sends one finished text to its destination. In UTF-16 mode an open utf16File takes the text
// whatever destination was asked for, and the switch below is not reached, so line ends stay as
// they are in the text.
void writeTo(LinkContext& cx, Destination destination, std::string_view text) {
  if (cx.utf16Mode) {
    // With -V but no file name of its own, the file named by -e becomes the UTF-16 file at the
    // first message sent there. If it can't be opened, utf16File stays null and the text goes to
    // standard output.
    if (destination == Destination::messageFile && !cx.utf16File && cx.settings.messageFileName)
      cx.utf16File = std::fopen(cx.settings.messageFileName->c_str(), "wb");
    std::string bytes = utf16Bytes(text);
    if (cx.utf16File)
      std::fwrite(bytes.data(), 1, bytes.size(), cx.utf16File);
    else if (destination == Destination::standardError)
      cx.console.writeErr(bytes);
    else
      cx.console.writeOut(bytes);
    return;
  }
  switch (destination) {
  case Destination::standardOutput:
    cx.console.writeOut(text);
    return;
  case Destination::standardError:
    cx.console.writeErr(text);
    return;
  case Destination::messageFile:
    // The file is created by the first message, so a link without messages leaves none behind. The
    // name must be set by now; the option scan sets it together with this destination.
    if (!cx.messageFile) {
      cx.messageFile = std::fopen(cx.settings.messageFileName->c_str(), "w");
      if (!cx.messageFile) {
        // errno is saved first, since the calls that follow may change it.
        int code = errno;
        // fatal reports through writeTo again. With the destination still on the message file it
        // would come back to the same failing open without end, so it is moved to the banner's
        // destination first.
        cx.messageDestination = cx.bannerDestination;
        fatal(cx, 2505, {*cx.settings.messageFileName, code, std::strerror(code)});
      }
    }
    std::string lines = withCrLf(text);
    std::fwrite(lines.data(), 1, lines.size(), cx.messageFile);
    return;
  }
}

// Must run before the caller raises its count, or the first message of a link would appear without
// the banner. The banner has its own destination, so it can go to the console while the messages
// go to a file.
void report(LinkContext& cx, int number, std::initializer_list<MessageArg> args) {
  if (cx.errorCount == 0 && cx.warningCount == 0 && !cx.quiet)
    writeTo(cx, cx.bannerDestination, bannerText());
  writeTo(cx, cx.messageDestination, formatMessage(messageText(number), args));
}

// Formats one number for formatMessage. The digits are built from the last to the first, then come
// precision zeros, the sign and the width padding, in that order. A conversion other than d, x or
// X prints as unsigned decimal.
void appendNumber(std::string& out, long long value, char conversion, bool leftAlign, bool zeroPad, int width,
                  int precision) {
  std::string digits;
  bool negative = false;
  if (conversion == 'd') {
    // Negating in unsigned arithmetic also works for the smallest long long, whose positive value
    // does not fit the signed type.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
    negative = value < 0;
    // The loop runs at least once, so zero prints as "0" and not as nothing.
    do digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    while (magnitude /= 10);
  } else {
    // Unsigned conversions show the low 32 bits: -1 with %X prints FFFFFFFF, not sixteen digits.
    unsigned long long v = static_cast<unsigned long long>(value) & 0xFFFFFFFFULL;
    if (conversion == 'x' || conversion == 'X') {
      const char* hex = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
      do digits.insert(digits.begin(), hex[v % 16]);
      while (v /= 16);
    } else {
      do digits.insert(digits.begin(), static_cast<char>('0' + v % 10));
      while (v /= 10);
    }
  }
  // Precision is the least number of digits: 0x1A2B under %.8lX becomes 00001A2B.
  if (precision >= 0 && static_cast<int>(digits.size()) < precision)
    digits.insert(0, precision - digits.size(), '0');
  if (negative) digits.insert(digits.begin(), '-');
  int pad = width - static_cast<int>(digits.size());
  // Zeros go in behind the sign: -5 with width 4 and the 0 flag has a pad of 2 and becomes -005. A
  // given precision switches the 0 flag off, as in printf.
  if (pad > 0 && !leftAlign) digits.insert(negative ? 1 : 0, pad, zeroPad && precision < 0 ? '0' : ' ');
  out += digits;
  if (pad > 0 && leftAlign) out.append(pad, ' ');
}

} // namespace

std::string_view messageText(int number) {
  // A number outside 2501..2565 gives an empty format, so the message prints nothing instead of
  // reading past the table.
  if (number < firstMessage || number >= firstMessage + static_cast<int>(messageTable.size())) return "";
  return messageTable[number - firstMessage];
}

std::string bannerText() {
  // The argument holds a view of the temporary stamp, which lives until the end of this statement;
  // formatMessage has copied it into its result by then.
  return formatMessage(messageTable[0], {buildStamp()});
}

// Walks the format once and takes arguments from the list as conversions need them. Inserted text
// is not scanned again, so a file name containing % comes out unchanged. Surplus arguments are
// ignored.
std::string formatMessage(std::string_view format, std::initializer_list<MessageArg> args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    ++i;
    if (i < format.size() && format[i] == '%') {
      out += '%';
      continue;
    }
    bool leftAlign = false, zeroPad = false;
    // Flags come before the width, so in %06lX the 0 is read here as a flag and the 6 below as the
    // width.
    for (; i < format.size() && (format[i] == '-' || format[i] == '0'); ++i)
      (format[i] == '-' ? leftAlign : zeroPad) = true;
    // A precision of -1 means none was given, which differs from 0: %.0s prints no text, %s prints
    // all of it.
    int width = 0, precision = -1;
    bool starPrecision = false;
    for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
      width = width * 10 + (format[i] - '0');
    if (i < format.size() && format[i] == '.') {
      precision = 0;
      ++i;
      if (i < format.size() && format[i] == '*') {
        starPrecision = true;
        ++i;
      }
      for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
        precision = precision * 10 + (format[i] - '0');
    }
    while (i < format.size() && format[i] == 'l') ++i;
    // A format that ends inside a conversion drops the unfinished part.
    if (i >= format.size()) break;
    char conversion = format[i];
    if (starPrecision) {
      // A star takes its number from the list ahead of the value to print, so the caller must pass
      // the two in that order.
      precision = next != args.end() ? static_cast<int>((next++)->number) : 0;
    }
    // When the arguments run out, a zero stands in: %d prints 0 and %s prints nothing. A number
    // passed to %s prints nothing either.
    MessageArg arg = next != args.end() ? *next++ : MessageArg(0);
    if (conversion == 's') {
      std::string_view text = arg.isText ? arg.text : std::string_view();
      // Cuts long text, as %.20s does in message 2522: a name of 30 characters keeps its first 20.
      if (precision >= 0 && text.size() > static_cast<std::size_t>(precision))
        text = text.substr(0, precision);
      int pad = width - static_cast<int>(text.size());
      if (pad > 0 && !leftAlign) out.append(pad, ' ');
      out += text;
      if (pad > 0 && leftAlign) out.append(pad, ' ');
    } else if (conversion == 'c') {
      out += static_cast<char>(arg.number);
    } else {
      appendNumber(out, arg.number, conversion, leftAlign, zeroPad, width, precision);
    }
  }
  return out;
}

// Does not return: the throw unwinds to runLinker, which takes status 1 from it and finishes the
// link. Code after a call may rely on the checked condition.
void fatal(LinkContext& cx, int number, std::initializer_list<MessageArg> args) {
  report(cx, number, args);
  ++cx.errorCount;
  throw LinkStop{1};
}

// Returns, so the caller has to cope with the failed item and go on. The driver tests the count
// after symbol completion and again at the end, and turns it into a failed link.
void error(LinkContext& cx, int number, std::initializer_list<MessageArg> args) {
  report(cx, number, args);
  ++cx.errorCount;
}

// The count does not make the link fail; here it just keeps the banner from being printed again.
void warning(LinkContext& cx, int number, std::initializer_list<MessageArg> args) {
  report(cx, number, args);
  ++cx.warningCount;
}

void interiorFatal(LinkContext& cx, std::string_view text) {
  fatal(cx, 2503, {text});
}

// runLinker calls this when there are no arguments, before an option scan has run, so the text
// goes to the destination the context starts with. No count is raised.
void printUsage(LinkContext& cx) {
  writeTo(cx, cx.messageDestination, bannerText());
  for (std::string_view line : usageLines) writeTo(cx, cx.messageDestination, line);
}

} // namespace cvx::link
