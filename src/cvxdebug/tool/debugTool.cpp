// The commands of cvxdbgtool (see debugTool.h): each maps its memory, makes a tool session over it
// and runs one part of the debugger support as the environment would call it.
#include "cvxdebug/tool/debugTool.h"

#include "cvxdebug/core/disassembler.h"
#include "cvxdebug/core/moduleLoader.h"
#include "cvxdebug/core/peImageMapper.h"
#include "cvxdebug/core/providerCodeSource.h"
#include "cvxdebug/core/valueFormatter.h"
#include "cvxdebug/tool/toolSession.h"
#include "platform/textEncoding.h"
#include "platform/textFile.h"

#include <cstdio>
#include <optional>

namespace cvx::debug {

namespace {

// Turns a command line into one run of the disassembler, the line loader or the value formatter,
// over memory mapped from an image file or filled with bytes typed as arguments. runDebugTool
// picks the command by the first argument, parse splits the others into options and positional
// arguments, and number checks the numeric ones. Bad input is reported by throwing usageError,
// which runDebugTool catches; the commands make these checks before they write their results. Each
// command declares its image before its toolSession, so the memory outlives the session that reads
// it.
constexpr int ran = 0, badArguments = 2;
constexpr unsigned long largestCount = 1000000;

// The reason is printed behind the program name on the error stream, and the command then ends
// with badArguments.
struct usageError {
  std::string reason;
};

// Accepts a text as one unsigned 32-bit number, with what naming it in the error. A leading sign
// is refused first because std::stoull would take it and wrap -1 round to a huge value.
std::uint32_t number(const std::string& text, int base, const char* what) {
  if (text.empty() || text[0] == '-' || text[0] == '+')
    throw usageError{std::string("bad ") + what + ": " + text};
  std::size_t used = 0;
  unsigned long long value = 0;
  try {
    value = std::stoull(text, &used, base);
  } catch (const std::exception&) {
    // A failed conversion is folded into the test below: the text is not empty here, so a used of
    // 0 cannot equal its size. That test also refuses trailing characters, as in 12x, where base
    // 10 stops after two.
    used = 0;
  }
  if (used != text.size() || value > 0xFFFFFFFFull)
    throw usageError{std::string("bad ") + what + ": " + text};
  return static_cast<std::uint32_t>(value);
}

// Options with a value, and the remaining positional arguments.
struct parsedArguments {
  // Keyed by the option's name with its two dashes, as the commands ask for it.
  std::map<std::string, std::string> options;
  std::vector<std::string> positional;
};

// Reads the arguments from the given index on; the commands pass 1 to skip their own name. Options
// and positional arguments may be mixed, and the positional ones keep their order.
parsedArguments parse(const std::vector<std::string>& arguments, std::size_t from,
                      std::initializer_list<const char*> known) {
  parsedArguments parsed;
  for (std::size_t i = from; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // A bare -- is too short to be an option and counts as positional.
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      bool isKnown = false;
      for (const char* k : known) isKnown |= a == k;
      if (!isKnown) throw usageError{"unknown option " + a};
      if (i + 1 >= arguments.size()) throw usageError{a + " needs a value"};
      // emplace does not overwrite an existing key, so its false result reveals a repeated option.
      if (!parsed.options.emplace(a, arguments[i + 1]).second) throw usageError{a + " given twice"};
      // Steps over the value, which was taken as it stands even if it starts with dashes: in
      // --count --flags 3 the count is "--flags" and 3 is positional.
      ++i;
    } else {
      parsed.positional.push_back(a);
    }
  }
  return parsed;
}

std::optional<std::string> option(const parsedArguments& parsed, const char* name) {
  auto found = parsed.options.find(name);
  if (found == parsed.options.end()) return {};
  return found->second;
}

std::string required(const parsedArguments& parsed, const char* name) {
  std::optional<std::string> value = option(parsed, name);
  if (!value) throw usageError{std::string(name) + " is required"};
  return *value;
}

// An image of a 32-bit program: larger files are refused before they are read.
constexpr std::uint64_t largestImage = 256u << 20;

// Reading and mapping fail with exception types of their own; both become usageError here, so that
// an unusable file ends like a bad argument. The mapping error gets the file name put in front.
mappedPeImage mapFile(const std::string& name) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::readWholeFile(name, largestImage);
  } catch (const platform::fileError& e) {
    throw usageError{e.what()};
  }
  try {
    return mapPeImage(bytes);
  } catch (const peMapError& e) {
    throw usageError{name + ": " + e.what()};
  }
}

// Padded text has eight digits, so 0x1A gives 0000001A, and 1A without padding. The buffer holds
// eight digits and the terminator with space left.
std::string hexText(std::uint32_t value, bool padded) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, padded ? "%08X" : "%X", value);
  return buffer;
}

// Decodes count instructions from address on, each starting where the one before it said the next
// begins. The memory comes either from an image or from the bytes behind the address, not from
// both.
int disasm(const std::vector<std::string>& arguments, std::ostream& out) {
  parsedArguments parsed = parse(arguments, 1, {"--image", "--flags", "--count"});
  unsigned flags = number(option(parsed, "--flags").value_or("0"), 10, "flags");
  if (flags > 0xFFFF) throw usageError{"bad flags"};
  unsigned long count = number(option(parsed, "--count").value_or("1"), 10, "count");
  if (count > largestCount) throw usageError{"bad count"};
  if (parsed.positional.empty()) throw usageError{"disasm needs an address"};
  std::uint32_t address = number(parsed.positional[0], 16, "address");

  mappedPeImage image;
  if (std::optional<std::string> file = option(parsed, "--image")) {
    if (parsed.positional.size() != 1) throw usageError{"disasm --image takes only an address"};
    image = mapFile(*file);
  } else {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 1; i < parsed.positional.size(); ++i) {
      std::uint32_t byte = number(parsed.positional[i], 16, "byte");
      // The length is tested besides the value, since 041 would fit a byte: each argument stands
      // for one byte of at most two digits.
      if (byte > 0xFF || parsed.positional[i].size() > 2)
        throw usageError{"bad byte: " + parsed.positional[i]};
      bytes.push_back(static_cast<std::uint8_t>(byte));
    }
    if (bytes.empty()) throw usageError{"disasm needs bytes or --image"};
    // Added in 64 bits, so that the sum cannot wrap. One byte at FFFFFFFF gives exactly 100000000
    // and is accepted; two bytes there are refused.
    if (std::uint64_t{address} + bytes.size() > 0x100000000ull)
      throw usageError{"the bytes pass the address space"};
    image.memory.place(address, bytes);
  }
  toolSession session(image.memory, out);
  // Set before the first line is decoded, because the session's codeName answers from this map and
  // gives an empty text for an address it lacks.
  session.names = image.symbols;
  providerCodeSource source(*session.provider(), session);
  for (unsigned long i = 0; i < count; ++i) {
    disassembledLine line = disassemble(source, address, flags);
    out << toolText(line.text) << "\tnext=" << hexText(line.next, true) << '\n';
    address = line.next;
  }
  return ran;
}

// Browse information that records what the loader hands it.
class recordingBrowse : public browseInfo {
public:
  std::vector<std::string> files;
  std::vector<std::string> calls;
  // The number handed out is the position in files, by which addLine finds the name again; a name
  // asked for twice gets two numbers.
  std::uint32_t fileByName(const std::u16string& name) override {
    files.push_back(toolText(name));
    calls.push_back("file " + files.back());
    return static_cast<std::uint32_t>(files.size() - 1);
  }
  void addLine(std::uint32_t file, std::uint32_t unitOffset, std::uint16_t line,
               std::uint32_t address) override {
    // A file number that fileByName did not hand out is shown as a question mark instead of
    // indexing past the end.
    std::string name = file < files.size() ? files[file] : "?";
    calls.push_back("line " + name + " " + hexText(unitOffset, false) + " " + std::to_string(line) + " " +
                    hexText(address, true));
  }
  // Every look-up answers null, so the loader gets no type objects from this browse information.
  typeObject* lookUpType(const std::u16string&, std::uint32_t, const std::u16string&,
                         std::uint32_t) override {
    return nullptr;
  }
};

// Prints the units returned by the loader, then the calls it made on the browse information, in
// the order they came.
int lines(const std::vector<std::string>& arguments, std::ostream& out) {
  parsedArguments parsed = parse(arguments, 1, {"--code-start"});
  if (parsed.positional.size() != 1) throw usageError{"lines takes one image file"};
  mappedPeImage image = mapFile(parsed.positional[0]);
  std::uint32_t codeStart = image.codeStart;
  // The image's own code start holds unless the option replaces it.
  if (std::optional<std::string> given = option(parsed, "--code-start"))
    codeStart = number(*given, 16, "code start");
  toolSession session(image.memory, out);
  recordingBrowse browse;
  std::vector<unitRange> units =
      loadExecutableInfo(session, platform::utf8ToUtf16(parsed.positional[0]), image.imageBase, codeStart,
                         &browse, platformSymbolHandler());
  for (const unitRange& unit : units)
    out << "unit " << toolText(unit.name) << ' ' << hexText(unit.first, true) << ' '
        << hexText(unit.last, true) << '\n';
  for (const std::string& call : browse.calls) out << call << '\n';
  return ran;
}

int value(const std::vector<std::string>& arguments, std::ostream& out) {
  parsedArguments parsed = parse(arguments, 1, {"--image", "--dict", "--type", "--at", "--radix"});
  if (!parsed.positional.empty()) throw usageError{"unexpected argument " + parsed.positional[0]};
  std::uint32_t dictionary = number(required(parsed, "--dict"), 16, "dictionary address");
  std::uint32_t at = number(required(parsed, "--at"), 16, "value address");
  std::string type = required(parsed, "--type");
  // Split at the last pair of colons, so that A::B::c gives the scope A::B and the domain c.
  std::size_t colons = type.rfind("::");
  if (colons == std::string::npos) throw usageError{"--type needs SCOPE::DOMAIN"};
  unsigned radix = number(option(parsed, "--radix").value_or("10"), 10, "radix");
  if (radix < 2 || radix > 36) throw usageError{"the radix lies outside 2 to 36"};
  mappedPeImage image = mapFile(required(parsed, "--image"));

  toolSession session(image.memory, out);
  session.names = image.symbols;
  // Names and radix are put into the session before the type map and the formatter are built over
  // it.
  session.displayRadix = radix;
  typeMap types(session, *session.provider());
  scopeNameMap* map = types.loadModuleTypes(dictionary);
  std::u16string scope = platform::utf8ToUtf16(type.substr(0, colons));
  std::u16string domain = platform::utf8ToUtf16(type.substr(colons + 2));
  // A type that is not found ends the command without a value line but with exit code 0, and the
  // look-up below, whose result is used directly, is not reached.
  if (!types.findDomainDescriptor(scope, domain, map, -1)) return ran;
  typeProxy p = typeProxy::fromLocal(typeRef::of(types.findDomain(scope, domain, map, -1)->library));
  valueFormatter formatter(types, session);
  out << toolText(formatter.valueText(p, at, false, true)) << '\n';
  return ran;
}

} // namespace

// Only usageError is caught here; any other exception passes on to the caller.
int runDebugTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  try {
    if (arguments.empty())
      throw usageError{"a command is required:\n"
                       "  disasm [--flags N] [--count K] ADDRESS HEX...\n"
                       "  disasm --image FILE [--flags N] [--count K] ADDRESS\n"
                       "  lines FILE [--code-start ADDRESS]\n"
                       "  value --image FILE --dict ADDRESS --type SCOPE::DOMAIN --at ADDRESS [--radix R]"};
    if (arguments[0] == "disasm") return disasm(arguments, out);
    if (arguments[0] == "lines") return lines(arguments, out);
    if (arguments[0] == "value") return value(arguments, out);
    throw usageError{"unknown command " + arguments[0]};
  } catch (const usageError& e) {
    err << "cvxdbgtool: " << e.reason << '\n';
    return badArguments;
  }
}

} // namespace cvx::debug
