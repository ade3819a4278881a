// The text form of VI programs (see viText.h): the builder parses line by line and calls the real
// writers; the dumper prints buffered records with the builder's names.
#include "cvxcgen/backend/viText.h"

#include "cvxcgen/backend/basisType.h"
#include "cvxcgen/backend/compilerOptions_interface.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/generatorSettings.h"
#include "cvxcgen/backend/placeKeeper_interface.h"
#include "cvxcgen/backend/translation.h"
#include "cvxcgen/backend/viBuffer.h"
#include "cvxcgen/backend/viCode.h"
#include "cvxcgen/backend/viOpcodeTable.h"
#include "peFormat/coffLayout.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace cvx::cgen {

namespace {
using namespace virType;

namespace sectionFlags = peformat::sectionFlags;
// build creates the three segments with these flags, and creates them again with the same flags
// when an options line is read. Code starts on 16-byte boundaries, both data segments on 4-byte
// ones.
constexpr uint32_t codeCharacteristics = sectionFlags::codeSection | sectionFlags::alignedTo(16);
constexpr uint32_t readOnlyCharacteristics = sectionFlags::readOnlyData | sectionFlags::alignedTo(4);
constexpr uint32_t dataCharacteristics = sectionFlags::readWriteData | sectionFlags::alignedTo(4);

// Each char becomes one UTF-16 unit with no decoding, so a character that takes two bytes in the
// source turns into two units. ASCII text survives widen followed by narrow unchanged.
std::u16string widen(std::string_view text) {
  return std::u16string(text.begin(), text.end());
}
// Lossy above ASCII: each unit from 0x80 up prints as '?', so such names and texts cannot be read
// back from a dump.
std::string narrow(std::u16string_view text) {
  std::string result;
  for (char16_t unit : text) result += unit < 0x80 ? static_cast<char>(unit) : '?';
  return result;
}

// In these name tables the position carries the meaning: the entry at index i stands for
// enumerator value i + 1, because the enumerations start at 1. "necomp" at index 3 is
// virCompKind::necomp, which is 4. A new enumerator needs its name at the matching place here, or
// both parsing and dumping shift.
const char* const compNames[] = {"eqcomp", "lecomp", "gecomp", "necomp", "ltcomp", "gtcomp"};
const char* const operationNames[] = {"plus",     "unaryminus", "minus",   "mult",   "realdiv",
                                      "exponent", "intdiv",     "intquot", "intmod", "intrem"};
const char* const saveModeNames[] = {"srm_all", "srm_exceptsavedbyc", "srm_none"};
const char* const tlsNames[] = {"tls_gettraptop", "tls_settraptop", "tls_getbacktracktop",
                                "tls_setbacktracktop"};
const char* const rangeKindNames[] = {"startkind", "endkind", "preliminaryendkind",
                                      "localsubroutinesstartkind"};

// Turns a table position into the 1-based enumerator value: "gecomp" is found at index 2 and gives
// 3. The array size comes from the argument, so a longer table needs no other change.
template <size_t N>
std::optional<uint32_t> enumerationByName(const char* const (&names)[N], std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<uint32_t>(i + 1);
  return std::nullopt;
}
// The reverse of enumerationByName. Values outside 1..N, zero included, come out as '?' and the
// number, such as "?7", which keeps a dump going on a bad operand word but is not a name the
// builder accepts.
template <size_t N> std::string enumerationName(const char* const (&names)[N], uintptr_t value) {
  if (value >= 1 && value <= N) return names[value - 1];
  return "?" + std::to_string(value);
}

// Searches by construction instead of keeping a list of names: each of the 2 * 6 * 6 combinations
// is requested from GEN_CreateBasisType, refused ones (null) are skipped, and the name of the type
// itself is compared. The accepted spellings are therefore the ones the dumper prints. Null means
// that no combination has the name; state::basis turns that into an error.
const basisType_interface* basisTypeByName(std::string_view name) {
  using S = basisType::size;
  using R = basisType::registersKind;
  using U = basicTypes::unifyOperationKind;
  // The first match wins, so should two combinations share a name, integer registers come before
  // floating ones and smaller sizes before larger ones.
  for (R kind : {R::integerregister, R::floatregister})
    for (S size :
         {S::bit_0_size, S::bit_8_size, S::bit_16_size, S::bit_32_size, S::bit_64_size, S::bit_80_size})
      for (U unify : {U::unifyas_string, U::unifyas_string8, U::unifyas_binary, U::unifyas_unsigned,
                      U::unifyas_signed, U::unifyas_real})
        if (const basisType_interface* type = GEN_CreateBasisType(kind, size, unify))
          if (narrow(type->getName()) == name) return type;
  return nullptr;
}

// A variable of a text program: its place is fixed by its declaration until the translator moves
// it into a register.
class textVariable final : public placeKeeper_interface {
public:
  textVariable(std::string name, placeKeeper::place place, uint32_t uses)
      : placeKeeper_interface(place), name_(std::move(name)), uses_(uses) {}
  uint32_t gen_GetUseCount() const override { return uses_; }
  std::u16string gen_GetName() const override { return widen(name_); }
  // Replaces the declared place. The object stays in the variables map after its predicate ends
  // and nothing in the builder restores the old place, so a later predicate that needs the
  // declared place should declare the variable again.
  void gen_SetRegisterPlace(uint32_t registerNumber) override {
    place_ = placeKeeper::register_{registerNumber};
  }
  // The generator's notifications about visibility and use are accepted and dropped; a text
  // program has nowhere to show them.
  void gen_SetEndVisibilityPC(uint32_t) override {}
  void storeBinding(uint32_t) override {}
  void storeUsage(uint32_t) override {}
  const std::string& name() const { return name_; }

private:
  [[noreturn]] void placeMissing() const override { std::abort(); } // made with its place
  std::string name_;
  uint32_t uses_;
};

// Stands in for a compiler address range: it keeps each set call in order of arrival, so that
// rangeCalls can hand the sequence to the caller after the build.
class textRange final : public eAddressRange_interface {
public:
  void set(uint32_t codeOffset, eAddressRange::startOrEndKind kind) override {
    // The kind is kept as its plain number, the same 1-based value that rangeKindNames uses.
    calls.emplace_back(codeOffset, static_cast<uint32_t>(kind));
  }
  std::vector<std::pair<uint32_t, uint32_t>> calls;
};

// Adapter from the builder's plain option flags to the interface the generator asks. It keeps a
// reference, not a copy, so the viProgramOptions object must outlive it, and flags set later by an
// options line show through.
class textOptions final : public compilerOptions_interface {
public:
  explicit textOptions(const viProgramOptions& options) : options_(options) {}
  bool get_IsCheckCCCC() const override { return options_.checkCCCC; }
  bool get_IsDebugFull() const override { return false; }
  bool get_IsDebugLineNo() const override { return options_.debugLineNumbers; }
  bool get_IsOptimizeBackTracking() const override { return options_.inlineBacktracking; }
  bool get_IsOptimizeSize() const override { return false; }
  bool get_CoffExtension() const override { return options_.coffExtension; }

private:
  const viProgramOptions& options_;
};

// Sizes of the 32-bit target. The 4-byte binary header agrees with viBinaryBytes, which finds the
// size word in the four bytes before the data.
class textTarget final : public target_interface {
public:
  uint32_t getCharacterSizeInBytes() const override { return 2; }
  uint32_t getStackElementSizeInBytes() const override { return 4; }
  uint32_t getBinaryHeaderSizeInBytes() const override { return 4; }
};

// Splits one line at spaces, tabs and carriage returns, so files with CRLF line ends work too.
// Quotes and ';' are special only at the start of a token: "a b" in quotes is one token, while a;b
// is an ordinary word with the semicolon in it. There are no escapes, so a text cannot contain a
// quote. No token is ever empty, which callers rely on when they look at the first character.
std::vector<std::string> tokenize(std::string_view line, uint32_t lineNumber) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ';') break;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    size_t start = i;
    if (c == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) throw viTextError(lineNumber, "unterminated text");
      // The quotes stay in the token, since state::text uses them to tell a text from a bare word.
      tokens.emplace_back(line.substr(start, end + 1 - start));
      i = end + 1;
      continue;
    }
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    tokens.emplace_back(line.substr(start, i - start));
  }
  return tokens;
}
} // namespace

// Everything a build remembers between lines. Entities, variables and ranges last across
// predicates, while labels belong to one predicate. Variables and ranges are owned here and
// records hold plain pointers to them; entities and labels are held as pointers obtained from the
// generator. The two maps keyed by pointer serve viDumpBuffer, which has to get from an operand
// word back to the source name.
struct viProgramBuilder::state {
  std::unique_ptr<textOptions> options;
  textTarget target;
  ISegment* code = nullptr;
  ISegment* rdata = nullptr;
  ISegment* data = nullptr;
  std::map<std::string, TReferedEntity*> entities;
  std::map<const TReferedEntity*, std::string> entityNames;
  std::map<std::string, std::unique_ptr<textVariable>> variables;
  std::map<std::string, std::unique_ptr<textRange>> ranges;
  std::map<std::string, LocalLabel*> labels; // of the current predicate
  std::map<const LocalLabel*, std::string> labelNames;
  generatorSettings settings;
  // Set once GEN_Initiate has been given the settings. From then on options and settings lines are
  // refused, as they could no longer take effect.
  bool initiated = false;
  uint32_t lineNumber = 0;

  [[noreturn]] void fail(const std::string& message) const { throw viTextError(lineNumber, message); }

  // Returns the one entity for a name, creating it on first mention, so a reference may come
  // before the definition and both meet in the same object. The leading '@' is syntax and not part
  // of the name: "@foo" creates "foo". Both maps must be filled together or the dumper loses the
  // name.
  TReferedEntity* entity(const std::string& token) {
    if (token.size() < 2 || token[0] != '@') fail("an entity @NAME was expected, not '" + token + "'");
    std::string name = token.substr(1);
    auto found = entities.find(name);
    if (found != entities.end()) return found->second;
    TReferedEntity* created = GEN_CreateNamedReferedEntity(widen(name));
    entities.emplace(name, created);
    entityNames.emplace(created, name);
    return created;
  }
  // The first mention creates the label, whether that is a jump or the lbldef itself, which is
  // what makes forward jumps possible. Labels need no prefix, so the whole token is the name.
  LocalLabel* label(const std::string& token) {
    auto found = labels.find(token);
    if (found != labels.end()) return found->second;
    LocalLabel* created = GEN_CreateLocalLabel();
    labels.emplace(token, created);
    labelNames.emplace(created, token);
    return created;
  }
  // Unlike entities and labels, a variable must have been declared, because its place cannot be
  // derived from its name. The pointer stays valid through the predicate: a redeclaration destroys
  // the old object, but variable lines are not read between predicate and end.
  textVariable* variable(const std::string& token) {
    auto found = variables.find(token);
    if (found == variables.end()) fail("unknown variable '" + token + "'");
    return found->second.get();
  }
  const basisType_interface* basis(const std::string& token) const {
    const basisType_interface* type = basisTypeByName(token);
    if (type == nullptr) fail("unknown basis type '" + token + "'");
    return type;
  }
  // Reads an optional '-', then decimal digits or 0x and hex digits, and insists that the whole
  // token is used: "-0x10" gives -16, while "12k" and a bare "0x" are refused. The magnitude is
  // parsed unsigned, so 0xFFFFFFFFFFFFFFFF is accepted and becomes -1. Callers narrow the result
  // to their own width with no range check.
  int64_t integer(const std::string& token) const {
    std::string_view text = token;
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
      base = 16;
      text.remove_prefix(2);
    }
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
      fail("a number was expected, not '" + token + "'");
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  }
  bool boolean(const std::string& token) const {
    if (token == "true") return true;
    if (token == "false") return false;
    fail("true or false was expected, not '" + token + "'");
  }
  template <size_t N> uint32_t enumeration(const char* const (&names)[N], const std::string& token) const {
    std::optional<uint32_t> value = enumerationByName(names, token);
    if (!value) fail("unknown name '" + token + "'");
    return *value;
  }
  // Parses TYPE:VALUE, split at the first colon. The shape of the value decides first: '@' means
  // the address of an entity, and one character between single quotes a character. Other values
  // are read according to the type. A character that tokenize splits at, such as a space, cannot
  // be written this way.
  const virCVal* constant(const std::string& token) {
    size_t colon = token.find(':');
    if (colon == std::string::npos) fail("a constant TYPE:VALUE was expected, not '" + token + "'");
    const basisType_interface* type = basis(token.substr(0, colon));
    std::string value = token.substr(colon + 1);
    if (!value.empty() && value[0] == '@') return VI_MkCVal_ReferedEntityWithBasisType(entity(value), type);
    if (value.size() == 3 && value[0] == '\'' && value[2] == '\'') return VI_MkCVal_Char(value[1], type);
    // Must come before the size test: a 64-bit floating type would otherwise be read as an
    // integer. The end check refuses trailing characters, as in "1.5x".
    if (type->getRegistersKind() == basisType::registersKind::floatregister) {
      char* end = nullptr;
      double real = std::strtod(value.c_str(), &end);
      if (value.empty() || *end != 0) fail("a real was expected, not '" + value + "'");
      return VI_MkCVal_Float8(real, type);
    }
    if (type->getSize() == basisType::size::bit_64_size) return VI_MkCVal_Int64(integer(value), type);
    // Types that are not 64 bits wide are carried in a 32-bit word, so -1 is stored as 0xFFFFFFFF.
    return VI_MkCVal_DWordWithBasisType(static_cast<uint32_t>(integer(value)), type);
  }
  std::u16string text(const std::string& token) const {
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') fail("a text \"...\" was expected");
    return widen(std::string_view(token).substr(1, token.size() - 2));
  }
  // The prefix "hex:" has four characters, so an even token length means an even number of digits.
  // "hex:90C3" gives the bytes 0x90 and 0xC3, and "hex:" alone gives no bytes.
  std::vector<uint8_t> bytes(const std::string& token) const {
    if (token.rfind("hex:", 0) != 0 || token.size() % 2 != 0) fail("literal bytes hex:... were expected");
    std::vector<uint8_t> result;
    for (size_t i = 4; i < token.size(); i += 2) {
      unsigned value = 0;
      auto [end, error] = std::from_chars(token.data() + i, token.data() + i + 2, value, 16);
      // The end check matters for a pair like "4g": from_chars succeeds on the 4 alone and only
      // the early end shows that the second digit is bad.
      if (error != std::errc() || end != token.data() + i + 2) fail("bad hex digits in '" + token + "'");
      result.push_back(static_cast<uint8_t>(value));
    }
    return result;
  }

  // Runs its work once, at the first line that is neither options nor settings, or at the end of
  // the program if there was no such line. Waiting this long lets settings lines fill in their
  // routines and lets an options line replace the segments, so the read-only segment passed on is
  // the final one.
  void initiate() {
    if (initiated) return;
    initiated = true;
    settings.options = options.get();
    settings.target = &target;
    settings.readOnlyDataSegment = rdata;
    // The default stack allocation routine applies just when no settings line named another.
    if (settings.allocaStackRoutine == nullptr)
      settings.allocaStackRoutine = entity("@?allocastack@Kernel@CVX@@YAXXZ");
    GEN_Initiate(settings);
  }

  // Emits one item and moves i past it, so that dataDirective can call it until the tokens run
  // out. An item is a kind and a value; for repeat the value is the count and another item
  // follows, which is read by recursion. "repeat 2 repeat 3 d8 0" therefore emits six bytes.
  void dataItem(const std::vector<std::string>& tokens, size_t& i, ISegment* segment) {
    const std::string& kind = tokens[i++];
    if (i >= tokens.size()) fail("data item '" + kind + "' needs a value");
    const std::string& value = tokens[i++];
    if (kind == "repeat") {
      int64_t count = integer(value);
      if (count < 0 || i >= tokens.size()) fail("repeat needs a count and an item");
      size_t itemStart = i;
      // Each round goes back to the same item, and the last round leaves i behind it. The item is
      // parsed anew every time.
      for (int64_t n = 0; n < count; ++n) {
        i = itemStart;
        dataItem(tokens, i, segment);
      }
      if (count == 0) {
        i = itemStart + 2;
      }
      return;
    }
    if (kind == "d8") return segment->emitByte(static_cast<uint8_t>(integer(value)));
    if (kind == "d16") return segment->emitWord(static_cast<uint16_t>(integer(value)));
    // Writes the header word of a binary, which holds the size plus 4 as viBinaryBytes expects:
    // "size 6" emits 10.
    if (kind == "size") return segment->emitDword(static_cast<uint32_t>(integer(value) + 4));
    if (kind == "d32") {
      // GEN_FixUpDirect is given no segment, unlike the emit calls, so this depends on
      // dataDirective having made the target segment current.
      if (!value.empty() && value[0] == '@') return GEN_FixUpDirect(entity(value));
      return segment->emitDword(static_cast<uint32_t>(integer(value)));
    }
    if (kind == "real64") {
      double real = std::strtod(value.c_str(), nullptr);
      uint64_t bits;
      std::memcpy(&bits, &real, 8);
      // The low half goes first, giving the little-endian layout of a double: 1.0 has the bits
      // 0x3FF0000000000000 and is emitted as 0, then 0x3FF00000.
      segment->emitDword(static_cast<uint32_t>(bits));
      return segment->emitDword(static_cast<uint32_t>(bits >> 32));
    }
    if (kind == "text") return segment->emitWideString(text(value));
    fail("unknown data item '" + kind + "'");
  }

  // Defines a named block of data. The order of calls matters: the segment is made current and
  // aligned before the entity is defined, so the name lands on the aligned start of its first item
  // and not on padding. The previous segment is put back at the end because predicates are
  // translated into the code segment.
  void dataDirective(const std::vector<std::string>& tokens) {
    if (tokens.size() < 3) fail("data @NAME SEGMENT ITEM...");
    TReferedEntity* named = entity(tokens[1]);
    ISegment* segment = tokens[2] == "rdata" ? rdata : tokens[2] == "data" ? data : nullptr;
    if (segment == nullptr) fail("data goes into rdata or data");
    ISegment* previous = GEN_SetCurrentSegment(segment);
    segment->alignDword();
    GEN_DefineReferedEntity(named);
    for (size_t i = 3; i < tokens.size();) dataItem(tokens, i, segment);
    GEN_SetCurrentSegment(previous);
  }

  // Declares a variable under its full token, '%' included, which is also the name the dumper
  // prints. In "variable %x memory @g 8 uses 1" the place takes tokens 3 and 4, so next is 5 and
  // the use count is read from token 6. Stack and register places take one token and leave next at
  // 4.
  void variableDirective(const std::vector<std::string>& tokens) {
    if (tokens.size() < 4 || tokens[1].empty() || tokens[1][0] != '%') fail("variable %NAME PLACE ...");
    placeKeeper::place place;
    size_t next = 4;
    if (tokens[2] == "stack") {
      place = placeKeeper::stack{static_cast<int32_t>(integer(tokens[3]))};
    } else if (tokens[2] == "register") {
      place = placeKeeper::register_{static_cast<uint32_t>(integer(tokens[3]))};
    } else if (tokens[2] == "memory" && tokens.size() >= 5) {
      place = placeKeeper::memory{entity(tokens[3]), static_cast<int32_t>(integer(tokens[4]))};
      next = 5;
    } else {
      fail("a place is stack OFFSET, register N or memory @ENTITY OFFSET");
    }
    // Reported by gen_GetUseCount when the line has no uses clause.
    uint32_t uses = 2;
    if (next + 1 < tokens.size() && tokens[next] == "uses")
      uses = static_cast<uint32_t>(integer(tokens[next + 1]));
    // Declaring a name again replaces the object, which brings back a declared place and use count
    // after a translation has changed the place.
    variables[tokens[1]] = std::make_unique<textVariable>(tokens[1], place, uses);
  }

  void instruction(const std::vector<std::string>& allTokens);
};

// Turns one line into a call of the writer for its opcode. The trailing line number is removed
// first, then the name is looked up and the operand count checked against the opcode table, so the
// cases below can index o[1] onwards without further tests. Operands stand in the order of the
// record, which is the order viDumpBuffer prints, and some writers take them in another order.
void viProgramBuilder::state::instruction(const std::vector<std::string>& allTokens) {
  std::vector<std::string> tokens = allTokens;
  bool hasLine = false;
  uint32_t line = 0;
  // The size test keeps the instruction name itself from being taken as a line number.
  if (tokens.size() > 1 && tokens.back()[0] == '#') {
    hasLine = true;
    line = static_cast<uint32_t>(integer(tokens.back().substr(1)));
    tokens.pop_back();
  }
  std::optional<viOpcode> opcode = viOpcodeByName(tokens[0]);
  if (!opcode) fail("unknown instruction '" + tokens[0] + "'");
  const viOpcodeRow& row = viOpcodeInfo(*opcode);
  uint32_t count = viOperandCount(*opcode);
  // The single operand of adjustesp is written as two words, as in "adjustesp abs 8", hence one
  // more token than the table's count.
  bool adjust = *opcode == viOpcode::adjustesp;
  if (tokens.size() != 1 + count + (adjust ? 1 : 0))
    fail(std::string(row.name) + " takes " + std::to_string(count) + " operands");
  const std::vector<std::string>& o = tokens;
  viCursor cursor = line << 12;
  // For instructions with two writers, a line number on the text line selects the one that takes a
  // cursor. Just one of the two lambdas runs, so operands are resolved once.
  auto cursorOr = [&](auto withCursor, auto without) { hasLine ? withCursor() : without(); };
  switch (*opcode) {
  case viOpcode::predentry:
    // The third operand selects the writer, and when it is true the first operand is not read.
    if (boolean(o[3]))
      VI_Code_PropertyAsFactPredEntry(static_cast<uint32_t>(integer(o[2])), cursor);
    else
      VI_Code_PredEntry(boolean(o[1]), static_cast<uint32_t>(integer(o[2])), cursor);
    break;
  case viOpcode::startcall:
    VI_Code_StartCall(label(o[1]), cursor);
    break;
  case viOpcode::call:
    VI_Code_Call(entity(o[1]), cursor);
    break;
  case viOpcode::return_:
    VI_Code_Return(boolean(o[1]), boolean(o[2]));
    break;
  case viOpcode::jmpreturn:
    VI_Code_JmpReturn(boolean(o[1]));
    break;
  case viOpcode::pushparm:
    VI_Code_PusParm(basis(o[1]));
    break;
  case viOpcode::lbldef:
    cursorOr([&] { VI_Code_LabelDef_cursor(label(o[1]), cursor); }, [&] { VI_Code_LabelDef(label(o[1])); });
    break;
  case viOpcode::stackback2:
    cursorOr([&] { VI_Code_StackBack2_cursor(label(o[1]), entity(o[2]), cursor); },
             [&] { VI_Code_StackBack2(label(o[1]), entity(o[2])); });
    break;
  case viOpcode::stackback3:
    VI_Code_StackBack3(label(o[1]), variable(o[2]), entity(o[3]));
    break;
  case viOpcode::backentry:
    VI_Code_BackEntry();
    break;
  case viOpcode::cut:
    cursorOr([&] { VI_Code_Cut_cursor(entity(o[1]), cursor); }, [&] { VI_Code_Cut(entity(o[1])); });
    break;
  case viOpcode::fail:
    cursorOr([&] { VI_Code_Fail_cursor(entity(o[1]), cursor); }, [&] { VI_Code_Fail(entity(o[1])); });
    break;
  case viOpcode::assignvar:
    VI_Code_AssignVar(basis(o[1]), variable(o[2]), cursor);
    break;
  case viOpcode::indexassign:
    VI_Code_IndexAssign(basis(o[1]), static_cast<int32_t>(integer(o[2])));
    break;
  case viOpcode::constant:
    cursorOr([&] { VI_Code_Constant_cursor(constant(o[1]), cursor); },
             [&] { VI_Code_Constant(constant(o[1])); });
    break;
  case viOpcode::variable:
    cursorOr([&] { VI_Code_Variable_cursor(basis(o[1]), variable(o[2]), cursor); },
             [&] { VI_Code_Variable(basis(o[1]), variable(o[2])); });
    break;
  case viOpcode::varaddr:
    VI_Code_VarAddr(variable(o[1]));
    break;
  case viOpcode::effaddr:
    VI_Code_EffAddr(static_cast<int32_t>(integer(o[1])));
    break;
  case viOpcode::indexcontent:
    VI_Code_IndexContent(basis(o[1]), static_cast<int32_t>(integer(o[2])));
    break;
  case viOpcode::test_then:
    // The label is the first operand in the text, as in the record, though this writer takes the
    // constant first.
    VI_Code_TestThenFull(constant(o[2]), label(o[1]), static_cast<virCompKind>(enumeration(compNames, o[3])),
                         boolean(o[4]));
    break;
  case viOpcode::jmp:
    VI_Code_Jmp(label(o[1]));
    break;
  case viOpcode::cleartop:
    VI_Code_ClearTop();
    break;
  case viOpcode::profilename:
    VI_Code_ProfileName(text(o[1]));
    break;
  case viOpcode::operation:
    VI_Code_Operation(static_cast<virOperationKind>(enumeration(operationNames, o[1])), basis(o[2]),
                      boolean(o[3]), cursor);
    break;
  case viOpcode::comp:
    VI_Code_Comp(static_cast<virCompKind>(enumeration(compNames, o[2])), basis(o[3]), label(o[1]), cursor);
    break;
  case viOpcode::callruntime: {
    auto mode = static_cast<saveRegistersMode>(enumeration(saveModeNames, o[2]));
    cursorOr([&] { VI_Code_CallRunTimeExtended_cursor(entity(o[1]), mode, cursor); },
             [&] { VI_Code_CallRunTimeExtended(entity(o[1]), mode); });
    break;
  }
  case viOpcode::varcall:
    VI_Code_VarCall(boolean(o[1]), cursor);
    break;
  case viOpcode::mkreturnval:
    VI_Code_MkReturnVal(basis(o[1]), cursor);
    break;
  case viOpcode::getreturnval:
    VI_Code_GetReturnVal(basis(o[1]));
    break;
  case viOpcode::stacktrap:
    VI_Code_StackTrap_cursor(label(o[1]), entity(o[2]), cursor);
    break;
  case viOpcode::virtcall:
    VI_Code_VirtCall(static_cast<int32_t>(integer(o[1])),
                     boolean(o[2]) ? eTree::eCallingConvention::cc_c : eTree::eCallingConvention::cc_ravave,
                     cursor);
    break;
  case viOpcode::programcounter: {
    // A range comes into being on first use, so a range line is optional. The record keeps the raw
    // pointer, which the map keeps alive while the predicate is built.
    auto& range = ranges[o[1]];
    if (!range) range = std::make_unique<textRange>();
    VI_Code_ProgramCounter(range.get(),
                           static_cast<eAddressRange::startOrEndKind>(enumeration(rangeKindNames, o[2])));
    break;
  }
  case viOpcode::saveesp:
    VI_Code_SaveESP(variable(o[1]));
    break;
  case viOpcode::adjustesp:
    if (o[1] == "abs")
      VI_Code_AdjustESP_AbsoluteValue(static_cast<uint32_t>(integer(o[2])));
    else if (o[1] == "frame")
      VI_Code_AdjustESP_FrameOffset(static_cast<int32_t>(integer(o[2])));
    else
      fail("adjustesp takes abs N or frame N");
    break;
  case viOpcode::localcut:
    cursorOr([&] { VI_Code_LocalCut_cursor(variable(o[1]), entity(o[2]), cursor); },
             [&] { VI_Code_LocalCut(variable(o[1]), entity(o[2])); });
    break;
  case viOpcode::finishparameters:
    VI_Code_FinishParameters();
    break;
  case viOpcode::fillmemory:
    VI_Code_FillMemory(constant(o[1]), static_cast<uint32_t>(integer(o[2])));
    break;
  case viOpcode::checkbacktrackingpresence:
    VI_Code_CheckBacktrackingPresence(entity(o[2]), label(o[1]));
    break;
  case viOpcode::checkesp:
    VI_Code_CheckESP(variable(o[1]), entity(o[2]));
    break;
  case viOpcode::nop:
    // Takes the plain line number, not the shifted cursor; viNoLine marks its absence.
    VI_Code_LineNo(hasLine ? line : viNoLine);
    break;
  case viOpcode::framevalue:
    VI_Code_FrameValue(basis(o[1]), static_cast<int32_t>(integer(o[2])), boolean(o[3]));
    break;
  case viOpcode::transferparameter:
    cursorOr(
        [&] { VI_Code_TransferParameter_cursor(basis(o[1]), static_cast<int32_t>(integer(o[2])), cursor); },
        [&] { VI_Code_TransferParameter(basis(o[1]), static_cast<int32_t>(integer(o[2]))); });
    break;
  case viOpcode::avoidstackoptimization:
    VI_Code_AvoidStackOptimization();
    break;
  case viOpcode::localsubroutine_call:
    VI_Code_LocalSubroutine_Call(label(o[1]));
    break;
  case viOpcode::localsubroutine_entry:
    // "-" stands for no variable, matching what the dumper prints for a null operand.
    VI_Code_LocalSubroutine_Entry(label(o[1]), o[2] == "-" ? nullptr : variable(o[2]));
    break;
  case viOpcode::localsubroutine_return:
    VI_Code_LocalSubroutine_Return(o[1] == "-" ? nullptr : variable(o[1]));
    break;
  case viOpcode::jumptable:
    VI_Code_JumpTable(entity(o[1]));
    break;
  case viOpcode::checkbound:
    VI_Code_CheckBound(entity(o[1]));
    break;
  case viOpcode::definereferedentity:
    cursorOr([&] { VI_Code_DefineReferedEntity_cursor(entity(o[1]), cursor); },
             [&] { VI_Code_DefineReferedEntity(entity(o[1])); });
    break;
  case viOpcode::setorgettls:
    VI_Code_SetOrGetTLS(static_cast<tlsDataAction>(enumeration(tlsNames, o[1])));
    break;
  case viOpcode::machineinstruction:
    VI_Code_MachineInstruction(bytes(o[1]));
    break;
  case viOpcode::updateframesize:
    VI_Code_UpdateFrameSize(static_cast<int32_t>(integer(o[1])));
    break;
  case viOpcode::numericconvert:
    VI_Code_NumericConvert(basis(o[1]), basis(o[2]));
    break;
  }
}

viProgramBuilder::viProgramBuilder() : state_(std::make_unique<state>()) {}
viProgramBuilder::~viProgramBuilder() = default;

// Runs a whole program in one pass. Outside a predicate a line is a directive; between predicate
// and end it is an instruction that goes into the buffer, and end translates what has been
// gathered. Errors are thrown as viTextError with the current line number, leaving the build where
// it stopped.
void viProgramBuilder::build(std::string_view text) {
  state& s = *state_;
  s.options = std::make_unique<textOptions>(options);
  // An object file and its segments are made up front, so a program without an options line needs
  // nothing more.
  GEN_CreateObjectFile(s.options.get());
  s.code = GEN_CreateSegment(".text", codeCharacteristics, 0);
  s.rdata = GEN_CreateSegment(".rdata", readOnlyCharacteristics, 0);
  s.data = GEN_CreateSegment(".data", dataCharacteristics, 0);
  GEN_SetCurrentSegment(s.code);

  bool inPredicate = false;
  std::size_t labelMark = 0; // the object file's labels before the predicate's own
  TReferedEntity* entry = nullptr;
  std::string predicateName;
  uint32_t frame = 0;
  bool framePointer = true;
  std::u16string file = u"program.cvx";
  size_t position = 0;
  s.lineNumber = 0;
  // The comparison includes text.size() so that a last line without a newline is still read: for
  // "a\nb" the second round finds no newline, takes end as 3 and sets position to 4, which ends
  // the loop.
  while (position <= text.size()) {
    size_t end = text.find('\n', position);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(position, end - position);
    position = end + 1;
    ++s.lineNumber;
    std::vector<std::string> tokens = tokenize(line, s.lineNumber);
    if (tokens.empty()) continue;
    const std::string& head = tokens[0];
    if (inPredicate) {
      if (head != "end") {
        s.instruction(tokens);
        continue;
      }
      // onParsed sees the records before translation, onPredicate runs after it. Both come before
      // the label names are erased, so a dump taken from either can still name the labels.
      if (onParsed) onParsed(predicateName);
      GEN_beginPredicate(entry, frame, file, framePointer);
      GEN_Trans6X();
      GEN_endPredicate(file);
      if (onPredicate) onPredicate(predicateName);
      VI_ClearIndex();
      // The predicate's labels are recycled for the next, as the compiler does after each clause.
      for (const auto& [name, label] : s.labels) s.labelNames.erase(label);
      s.labels.clear();
      // The names have to be gone by now. label() adds them with emplace, which keeps an existing
      // entry, so a recycled label at the same address would go on printing its old name.
      GEN_RecycleLocalLabels(labelMark);
      inPredicate = false;
      continue;
    }
    if (head == "options") {
      if (s.initiated) s.fail("options come before everything else");
      // Words on this line can switch an option on but not off; flags the caller set beforehand
      // stay as they were.
      for (size_t i = 1; i < tokens.size(); ++i) {
        if (tokens[i] == "checkcccc")
          options.checkCCCC = true;
        else if (tokens[i] == "inlinebacktracking")
          options.inlineBacktracking = true;
        else if (tokens[i] == "linenumbers")
          options.debugLineNumbers = true;
        else if (tokens[i] == "coffextension")
          options.coffExtension = true;
        else
          s.fail("unknown option '" + tokens[i] + "'");
      }
      s.options = std::make_unique<textOptions>(options);
      GEN_CreateObjectFile(s.options.get()); // again, with the options that matter to the file
      // The old segment pointers belong to the replaced object file, so all three are fetched
      // again before anything is emitted.
      s.code = GEN_CreateSegment(".text", codeCharacteristics, 0);
      s.rdata = GEN_CreateSegment(".rdata", readOnlyCharacteristics, 0);
      s.data = GEN_CreateSegment(".data", dataCharacteristics, 0);
      GEN_SetCurrentSegment(s.code);
      continue;
    }
    // Each settings line fills one entry and several may follow one another. They create entities
    // but do not initiate the generator, which is what keeps the next settings line acceptable.
    if (head == "settings") {
      if (s.initiated) s.fail("settings come before data, variables and predicates");
      if (tokens.size() == 3 && tokens[1] == "allocastack")
        s.settings.allocaStackRoutine = s.entity(tokens[2]);
      else if (tokens.size() == 3 && tokens[1] == "comparison")
        s.settings.comparisonRoutine = s.entity(tokens[2]);
      else if (tokens.size() == 4 && tokens[1] == "profiler") {
        s.settings.profilerEntryRoutine = s.entity(tokens[2]);
        s.settings.profilerExitRoutine = s.entity(tokens[3]);
      } else
        s.fail("settings allocastack @NAME | comparison @NAME | profiler @ENTRY @EXIT");
      continue;
    }
    // Any directive that gets this far closes the settings phase.
    s.initiate();
    if (head == "variable") {
      s.variableDirective(tokens);
    } else if (head == "range") {
      if (tokens.size() != 2) s.fail("range &NAME");
      // Starts the range afresh, dropping calls recorded under the same name before.
      s.ranges[tokens[1]] = std::make_unique<textRange>();
    } else if (head == "data") {
      s.dataDirective(tokens);
    } else if (head == "predicate") {
      if (tokens.size() < 2) s.fail("predicate @NAME ...");
      entry = s.entity(tokens[1]);
      predicateName = tokens[1].substr(1);
      // Defaults are restored for each predicate, so no setting carries over from the one before.
      // The settings then follow in pairs: in "predicate @p frame 16 fp no" the loop reads tokens
      // 2 and 3, then 4 and 5. For fp, anything but "yes" means no frame pointer.
      frame = 0;
      framePointer = true;
      file = u"program.cvx";
      for (size_t i = 2; i + 1 < tokens.size(); i += 2) {
        if (tokens[i] == "frame")
          frame = static_cast<uint32_t>(s.integer(tokens[i + 1]));
        else if (tokens[i] == "fp")
          framePointer = tokens[i + 1] == "yes";
        else if (tokens[i] == "file")
          file = s.text(tokens[i + 1]);
        else
          s.fail("unknown predicate setting '" + tokens[i] + "'");
      }
      VI_ClearIndex();
      VI_StartAllocation();
      // Taken before the first instruction can create a label, so the recycling at end covers this
      // predicate's labels and spares earlier ones.
      labelMark = GEN_LocalLabelMark();
      inPredicate = true;
    } else {
      s.fail("unknown directive '" + head + "'");
    }
  }
  if (inPredicate) s.fail("predicate without end");
  // Covers programs with no directive beyond options and settings, which would otherwise end
  // without the generator having been initiated.
  s.initiate();
}

// Returns copies, so the result stays usable after the builder is gone. A range without calls
// appears with an empty list.
std::map<std::string, std::vector<std::pair<uint32_t, uint32_t>>> viProgramBuilder::rangeCalls() const {
  std::map<std::string, std::vector<std::pair<uint32_t, uint32_t>>> result;
  for (const auto& [name, range] : state_->ranges) result[name] = range->calls;
  return result;
}
// The segment accessors give null before build has run. An options line replaces the segments, so
// pointers are best fetched after the build.
ISegment* viProgramBuilder::textSegment() const {
  return state_->code;
}
ISegment* viProgramBuilder::readOnlySegment() const {
  return state_->rdata;
}
ISegment* viProgramBuilder::dataSegment() const {
  return state_->data;
}

// Prints the buffered records one per line in the syntax that instruction() reads. The builder may
// be null; labels then all print as L and ranges as &?, so such a dump shows the instructions but
// not which label is meant.
std::string viDumpBuffer(const viProgramBuilder* builder) {
  const viProgramBuilder::state* s = builder != nullptr ? &builder->internalState() : nullptr;
  std::ostringstream out;
  // Labels the builder did not create have no entry in its map. They get a name made from the last
  // five decimal digits of their address, which differs from run to run.
  auto nameOf = [&](auto& map, const auto* key, const char* prefix) -> std::string {
    if (s != nullptr) {
      auto found = map.find(key);
      if (found != map.end()) return found->second;
    }
    std::ostringstream made;
    made << prefix << "#" << reinterpret_cast<uintptr_t>(key) % 100000;
    return made.str();
  };
  // The builder's own name has priority, then the name stored in the entity; a null or unnamed
  // entity prints as "@?".
  auto entityText = [&](const TReferedEntity* entity) {
    if (s != nullptr) {
      auto found = s->entityNames.find(entity);
      if (found != s->entityNames.end()) return "@" + found->second;
    }
    return std::string("@") + (entity != nullptr && entity->named ? narrow(entity->name) : "?");
  };
  auto variableText = [&](placeKeeper_interface* variable) -> std::string {
    if (variable == nullptr) return "-";
    return narrow(variable->gen_GetName());
  };
  auto constantText = [&](const virCVal* value) {
    std::string type = narrow(value->basisType->getName()) + ":";
    const cValContent& content = *value->content;
    switch (content.kind) {
    case cValKind::intg:
      // The word 0xFFFFFFFF prints as -1 for a signed type and as 4294967295 otherwise. Both
      // spellings parse back to the same 32-bit word.
      if (value->basisType->getUnifyOperationKind() == basicTypes::unifyOperationKind::unifyas_signed)
        return type + std::to_string(static_cast<int32_t>(content.value));
      return type + std::to_string(content.value);
    case cValKind::intg64:
      return type + std::to_string(content.value64);
    case cValKind::realc: {
      std::ostringstream real;
      // Seventeen significant digits are enough for any double to be read back to the same value.
      real.precision(17);
      real << content.real;
      std::string textual = real.str();
      // Marks whole numbers as reals: 2 prints as "2.0". Text with an exponent is left alone, and
      // the 'n' in the search set does the same for inf and nan.
      if (textual.find_first_of(".en") == std::string::npos) textual += ".0";
      return type + textual;
    }
    case cValKind::chc:
      return type + "'" + static_cast<char>(content.value) + "'";
    case cValKind::lbladdr:
      return type + entityText(content.entity);
    }
    return type + "?";
  };
  for (const virtualInstructionRecord& record : viBufferedRecords()) {
    const viOpcodeRow& row = viOpcodeInfo(record.opcode);
    out << row.name;
    for (uint32_t n = 1; n <= 4; ++n) {
      viOperandKind kind = row.operands[n - 1];
      // Operand kinds fill a row from the left, so the first none ends the list.
      if (kind == viOperandKind::none) break;
      out << ' ';
      uintptr_t word = record.operand[n - 1];
      switch (kind) {
      case viOperandKind::label:
        out << (s != nullptr ? nameOf(s->labelNames, record.label(n), "L") : "L");
        break;
      case viOperandKind::entity:
        out << entityText(record.entity(n));
        break;
      case viOperandKind::basisType:
        out << narrow(record.basis(n)->getName());
        break;
      case viOperandKind::variable:
      case viOperandKind::optionalVariable:
        out << variableText(record.variable(n));
        break;
      case viOperandKind::addressRange: {
        // Ranges are found by address, as the map is keyed by name. The stored name already has
        // its '&'.
        std::string name = "&?";
        if (s != nullptr)
          for (const auto& [rangeName, range] : s->ranges)
            if (range.get() == record.range(n)) name = rangeName;
        out << name;
        break;
      }
      case viOperandKind::rangeKind:
        out << enumerationName(rangeKindNames, word);
        break;
      case viOperandKind::constant:
        out << constantText(record.constant(n));
        break;
      case viOperandKind::adjustInfo:
        // Gives the two words that instruction() expects for adjustesp.
        out << (record.adjust(n)->kind == adjustKind::absolutevalue ? "abs " : "frame ")
            << record.adjust(n)->value;
        break;
      case viOperandKind::text:
        out << '"' << narrow(record.text(n)) << '"';
        break;
      case viOperandKind::binary: {
        static const char digits[] = "0123456789ABCDEF";
        out << "hex:";
        // High digit first, so 0x5A prints as 5A and state::bytes can read the pairs back. The
        // length comes from the size word in front of the data.
        for (uint8_t byte : record.binary(n)) out << digits[byte >> 4] << digits[byte & 15];
        break;
      }
      case viOperandKind::integer:
        out << record.integer(n);
        break;
      case viOperandKind::unsignedValue:
        out << record.unsignedValue(n);
        break;
      case viOperandKind::boolean:
        // Follows the 1 and 2 encoding: the word 2 prints true and any other word, 0 included,
        // prints false.
        out << (record.flag(n) ? "true" : "false");
        break;
      case viOperandKind::compKind:
        out << enumerationName(compNames, word);
        break;
      case viOperandKind::operationKind:
        out << enumerationName(operationNames, word);
        break;
      case viOperandKind::saveRegistersMode:
        out << enumerationName(saveModeNames, word);
        break;
      case viOperandKind::tlsAction:
        out << enumerationName(tlsNames, word);
        break;
      case viOperandKind::none:
        break;
      }
    }
    // Leaving the number out for viNoLine makes a re-read line choose the writer without a cursor.
    // A line number of 0 is still printed, as #0.
    if (record.line != viNoLine) out << " #" << record.line;
    out << '\n';
  }
  return out.str();
}

} // namespace cvx::cgen
