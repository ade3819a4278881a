// The development environment's objects as the library's exports receive them: a session with its
// settings, provider, process handle and code names, and a browse information that records the
// files and lines it is given.
#pragma once

#include "cvxdebug/environmentInterfaces.h"

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace cvx::debug::testing {

using namespace ide::debug;

// The empty overrides fill the places of the interface that the fake does not model. Calls are
// dispatched by the order in `settings_interface`, not by the order written here.
class fakeSettings final : public settings_interface {
public:
  // A test sets this to choose the base in which numbers are displayed; decimal is the default.
  std::uint32_t radix = 10;
  std::uint32_t CVX_DEBUG_CALL displayRadix() override { return radix; }
  void CVX_DEBUG_CALL unused1() override {}
  void CVX_DEBUG_CALL unused2() override {}
  std::uint32_t CVX_DEBUG_CALL traceLevel() override { return 0; }
};

// A new session has no provider, process or thread, so a test fills in just what the call under
// test needs. The provider and thread are plain pointers that are never freed here and must
// outlive their use.
class fakeSession final : public debugSession_interface {
public:
  fakeSettings settingsObject;
  memoryProvider_interface* provider = nullptr;
  std::uintptr_t process = 0;
  // Only calls to `memoryProvider()` count. A test that reads the `provider` field directly leaves
  // the number as it is.
  unsigned providerQuestions = 0;
  std::vector<std::u16string> messages;
  std::map<std::uint32_t, std::u16string> names;
  threadContext_interface* thread = nullptr;

  settings_interface* CVX_DEBUG_CALL settings() override { return &settingsObject; }
  memoryProvider_interface* CVX_DEBUG_CALL memoryProvider() override {
    ++providerQuestions;
    return provider;
  }
  void CVX_DEBUG_CALL setMemoryProvider(memoryProvider_interface* given) override { provider = given; }
  // The text is copied, so the caller may release its buffer after the call.
  void CVX_DEBUG_CALL message(const char16_t* text) override { messages.emplace_back(text); }
  void CVX_DEBUG_CALL progress(const char16_t*) override {}
  void CVX_DEBUG_CALL unused5() override {}
  std::uintptr_t CVX_DEBUG_CALL processHandle() override { return process; }
  // An address without a name gives an empty string, never null. For a known one the pointer leads
  // into `names` and holds until that entry is changed or removed.
  const char16_t* CVX_DEBUG_CALL codeName(std::uint32_t address) override {
    auto found = names.find(address);
    return found == names.end() ? u"" : found->second.c_str();
  }
  void CVX_DEBUG_CALL unused8() override {}
  void CVX_DEBUG_CALL unused9() override {}
  void CVX_DEBUG_CALL unused10() override {}
  void CVX_DEBUG_CALL unused11() override {}
  void CVX_DEBUG_CALL unused12() override {}
  void CVX_DEBUG_CALL unused13() override {}
  void CVX_DEBUG_CALL unused14() override {}
  void CVX_DEBUG_CALL unused15() override {}
  void CVX_DEBUG_CALL unused16() override {}
  void CVX_DEBUG_CALL unused17() override {}
  void CVX_DEBUG_CALL unused18() override {}
  threadContext_interface* CVX_DEBUG_CALL threadContext() override { return thread; }
};

// Records "file NAME" and "line FILE OFFSET LINE ADDRESS" (hexadecimal offset and address) in
// call order.
class recordingBrowse final : public browseInfo_interface, private lineReceiver_interface {
public:
  // `calls` takes both files and lines and so keeps their relative order; `lines` below holds the
  // same line data unformatted.
  std::vector<std::string> calls;
  // Type objects by (scope, domain); every look-up is recorded.
  std::map<std::pair<std::u16string, std::u16string>, typeObject_interface*> types;
  std::vector<std::u16string> lookUps;

  // The two parameter counts are ignored: types that differ only in those share one entry. The
  // look-up is recorded before the search, so misses are seen too. Both texts must be non-null, as
  // strings are built from them.
  typeObject_interface* CVX_DEBUG_CALL lookUpType(const char16_t* scope, std::uint32_t,
                                                  const char16_t* domain, std::uint32_t) override {
    lookUps.push_back(std::u16string(scope) + u"::" + domain);
    auto found = types.find({scope, domain});
    return found == types.end() ? nullptr : found->second;
  }
  // The object is its own receiver, so there is one pending file and offset for all. A second call
  // replaces the first, and each receiver must be used before the next is asked for.
  lineReceiver_interface* CVX_DEBUG_CALL lineReceiver(std::uint32_t file, std::uint32_t offset) override {
    pendingFile = file;
    pendingOffset = offset;
    return this;
  }
  // The index returned is the one `lineReceiver` expects back, starting at 0. Names are not
  // compared with earlier ones, so the same name given twice gets two indexes. Each 16-bit
  // character is narrowed to `char`, which suits ASCII names.
  std::uint32_t CVX_DEBUG_CALL fileByName(const char16_t* name) override {
    files.emplace_back(name, name + std::char_traits<char16_t>::length(name));
    calls.push_back("file " + files.back());
    return static_cast<std::uint32_t>(files.size() - 1);
  }
  void CVX_DEBUG_CALL addLine(std::uint32_t line, std::uint32_t address) override {
    char text[64];
    std::snprintf(text, sizeof text, " %X %u %08X", pendingOffset, line, address);
    calls.push_back("line " + files.at(pendingFile) + text);
    lines.push_back({files.at(pendingFile), line, address});
  }
  struct lineRow {
    std::string file;
    std::uint32_t line, address;
  };
  // The lines received, in call order.
  std::vector<lineRow> lines;

  void CVX_DEBUG_CALL unused0() override {}
  void CVX_DEBUG_CALL unused1() override {}
  void CVX_DEBUG_CALL unused2() override {}
  void CVX_DEBUG_CALL unused3() override {}
  void CVX_DEBUG_CALL unused4() override {}
  void CVX_DEBUG_CALL unused5() override {}
  void CVX_DEBUG_CALL unused6() override {}
  void CVX_DEBUG_CALL unused7() override {}
  void CVX_DEBUG_CALL unused8() override {}
  void CVX_DEBUG_CALL unused9() override {}
  void CVX_DEBUG_CALL unused10() override {}
  void CVX_DEBUG_CALL unused11() override {}
  void CVX_DEBUG_CALL unused12() override {}
  void CVX_DEBUG_CALL unused13() override {}
  void CVX_DEBUG_CALL unused14() override {}
  void CVX_DEBUG_CALL unused15() override {}
  void CVX_DEBUG_CALL unused16() override {}
  void CVX_DEBUG_CALL unused17() override {}
  void CVX_DEBUG_CALL unused18() override {}
  void CVX_DEBUG_CALL unused19() override {}
  void CVX_DEBUG_CALL unused20() override {}
  void CVX_DEBUG_CALL unused21() override {}
  void CVX_DEBUG_CALL unused22() override {}
  void CVX_DEBUG_CALL unused23() override {}
  void CVX_DEBUG_CALL unused24() override {}
  void CVX_DEBUG_CALL unused25() override {}
  void CVX_DEBUG_CALL unused26() override {}
  void CVX_DEBUG_CALL unused27() override {}

private:
  std::vector<std::string> files;
  std::uint32_t pendingFile = 0, pendingOffset = 0;
};

// A stopped thread: its registers, and a stack-information record {0, upper, lower}.
class fakeThread final : public threadContext_interface {
public:
  std::uint32_t ip = 0, frame = 0, sp = 0;
  std::uint32_t stack[3] = {0, 0, 0};
  std::map<std::uint32_t, std::uint32_t> registers;
  // Keeps the provider last passed to `stackInformation`, so a test can check which one the caller
  // used.
  memoryProvider_interface* askedWith = nullptr;

  std::uint32_t CVX_DEBUG_CALL instructionPointer() override { return ip; }
  std::uint32_t CVX_DEBUG_CALL frameRegister() override { return frame; }
  std::uint32_t CVX_DEBUG_CALL stackPointer() override { return sp; }
  const std::uint32_t* CVX_DEBUG_CALL stackInformation(memoryProvider_interface* provider) override {
    askedWith = provider;
    return stack;
  }
  // A register that was not set reads as 0, and the look-up also adds it to the map.
  std::uint32_t CVX_DEBUG_CALL registerValue(std::uint32_t number) override { return registers[number]; }
};

class fakeAlternative final : public typeAlternative_interface {
public:
  std::map<std::uint32_t, std::u16string> names;
  // A missing name is null here, unlike the empty string from `fakeSession::codeName`.
  const char16_t* CVX_DEBUG_CALL argumentName(std::uint32_t index) override {
    auto found = names.find(index);
    return found == names.end() ? nullptr : found->second.c_str();
  }
};

class fakeTypeObject final : public typeObject_interface {
public:
  std::uint8_t kind = 0;
  // The alternatives are held by value, and a `std::map` does not move its elements, so a pointer
  // handed out by `alternative` survives the adding of others.
  std::map<std::uint32_t, fakeAlternative> alternatives; // by functor number
  // The term is not owned; it must live as long as this object is asked for it. Null means the
  // type has no expression.
  const languageTerm* own = nullptr;

  std::uint8_t CVX_DEBUG_CALL presentationKind() override { return kind; }
  typeAlternative_interface* CVX_DEBUG_CALL alternative(std::uint32_t functor) override {
    auto found = alternatives.find(functor);
    return found == alternatives.end() ? nullptr : &found->second;
  }
  const languageTerm* CVX_DEBUG_CALL expression() override { return own; }
};

class fakeNamed final : public namedObject_interface {
public:
  // Inside the initializer's parentheses `text` is the parameter, which hides the member of the
  // same name.
  explicit fakeNamed(std::u16string text) : text(std::move(text)) {}
  std::u16string text;
  const char16_t* CVX_DEBUG_CALL name() override { return text.c_str(); }
};

class fakeFactInfo final : public debFactInfo_interface {
public:
  fakeNamed klass{u""}, facts{u""};
  std::uint32_t declaration = 1, index = 0, mode = 3;
  const languageTerm* argument0 = nullptr;

  namedObject_interface* CVX_DEBUG_CALL factClass() override { return &klass; }
  std::uint32_t CVX_DEBUG_CALL declarationKind() override { return declaration; }
  namedObject_interface* CVX_DEBUG_CALL section() override { return &facts; }
  std::uint32_t CVX_DEBUG_CALL indexInSection() override { return index; }
  // Only the first argument can have a type; any other index gives null.
  const languageTerm* CVX_DEBUG_CALL argumentType(std::uint32_t i) override {
    return i == 0 ? argument0 : nullptr;
  }
  std::uint32_t CVX_DEBUG_CALL storageMode() override { return mode; }
};

// The environment's language terms, laid out in this process as the language lays them out:
// type expressions, access ways (with their binaries of offsets) and lists of terms.
class termBuilder {
public:
  // The first word of a term is its alternative's number, then come its arguments. Type
  // expressions and access ways number theirs separately, so `typeName` and `registerBase` both
  // begin with 1 and only the place where a term is used tells them apart. The name texts are
  // stored as pointers and must outlive the term.
  const languageTerm* typeName(const char16_t* scope, std::uint32_t scopeParameters, const char16_t* domain,
                               std::uint32_t domainParameters) {
    return term({1, word(scope), scopeParameters, word(domain), domainParameters});
  }
  const languageTerm* typeVariable(const char16_t* name) { return term({2, word(name)}); }
  const languageTerm* typeLibrary(const languageTerm* way) { return term({3, word(way)}); }
  const languageTerm* typeApplication(const languageTerm* applied,
                                      const std::vector<const languageTerm*>& arguments) {
    // The list is built from its end, since each cell needs the address of the one after it. For
    // arguments a and b this makes {2}, then {1, b, end}, then {1, a, previous cell}; with no
    // arguments the {2} cell alone is the list.
    const std::uint32_t* cell = block({2});
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) cell = block({1, word(*it), word(cell)});
    return term({4, word(applied), word(cell)});
  }
  const languageTerm* registerBase(std::uint32_t number, const std::vector<std::int32_t>& offsets) {
    // The leading word is the binary's length in bytes, itself included: two offsets give 4 * 2 +
    // 4 = 12.
    std::vector<std::uint32_t> binary{static_cast<std::uint32_t>(4 * offsets.size() + 4)};
    for (std::int32_t offset : offsets) binary.push_back(static_cast<std::uint32_t>(offset));
    // The term points past the length word to the first offset, so a reader finds the length four
    // bytes before the pointer.
    return term({1, number, word(block(binary) + 1)});
  }
  const languageTerm* valueInRegister(std::uint32_t number) { return term({2, number}); }
  const languageTerm* byImage(const char16_t* text) { return term({3, word(text)}); }
  const languageTerm* frameOffset(std::int32_t offset) {
    return term({4, static_cast<std::uint32_t>(offset)});
  }
  const languageTerm* inaccessible() { return term({5}); }

  // Terms hold addresses as 32-bit words, so a pointer comes through whole only if it fits in 32
  // bits.
  template <class T> static std::uint32_t word(const T* pointer) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
  }

private:
  // Returned pointers stay valid as long as the builder lives: adding to the end of a deque leaves
  // its existing elements where they are, and no block is changed once stored. Terms must not be
  // used after their builder is gone.
  const std::uint32_t* block(std::vector<std::uint32_t> words) {
    blocks.push_back(std::move(words));
    return blocks.back().data();
  }
  const languageTerm* term(std::vector<std::uint32_t> words) {
    return reinterpret_cast<const languageTerm*>(block(std::move(words)));
  }
  std::deque<std::vector<std::uint32_t>> blocks;
};

} // namespace cvx::debug::testing
