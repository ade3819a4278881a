// Calls into the environment's interface objects (see environmentAdapters.h).
#include "cvxdebug/environmentAdapters.h"

namespace cvx::debug {

// The provider's read returns nothing, so the outcome is fetched from its status straight
// afterwards; another transfer in between could replace it. The cast relies on the provider's
// status numbers matching those of transferStatus.
transferStatus interfaceRawMemory::rawRead(std::uint32_t address, std::uint8_t* out, std::size_t count) {
  ide::debug::memoryProvider_interface* target = provider();
  if (!target) return transferStatus::failed;
  target->read(address, out, static_cast<std::uint32_t>(count));
  return static_cast<transferStatus>(target->status());
}

transferStatus interfaceRawMemory::rawWrite(std::uint32_t address, const std::uint8_t* in,
                                            std::size_t count) {
  ide::debug::memoryProvider_interface* target = provider();
  if (!target) return transferStatus::failed;
  target->write(address, in, static_cast<std::uint32_t>(count));
  return static_cast<transferStatus>(target->status());
}

// Without a provider no byte counts as readable, which agrees with rawRead failing in that case.
std::uint32_t interfaceRawMemory::readableLength(std::uint32_t address, std::uint32_t count) {
  ide::debug::memoryProvider_interface* target = provider();
  return target ? target->readableLength(address, count) : 0;
}

std::uint32_t interfaceRawMemory::lastOsError() {
  ide::debug::memoryProvider_interface* target = provider();
  return target ? target->lastOsError() : 0;
}

void interfaceRawMemory::recordOsError() {
  if (ide::debug::memoryProvider_interface* target = provider()) target->recordOsError();
}

// The members are built in declaration order, so raw must stay declared before memory, which is
// constructed over it.
environmentSession::environmentSession(ide::debug::debugSession_interface* session)
    : session(session), raw(session), memory(raw) {}

// Either the session or its settings may be null; numbers are then shown in decimal.
unsigned environmentSession::radix() {
  ide::debug::settings_interface* settings = session ? session->settings() : nullptr;
  return settings ? settings->displayRadix() : 10;
}

unsigned environmentSession::traceLevel() {
  ide::debug::settings_interface* settings = session ? session->settings() : nullptr;
  return settings ? settings->traceLevel() : 0;
}

void environmentSession::message(const std::u16string& text) {
  if (session) session->message(text.c_str());
}

void environmentSession::progress(const std::u16string& text) {
  if (session) session->progress(text.c_str());
}

std::uintptr_t environmentSession::processHandle() {
  return session ? session->processHandle() : 0;
}

// The name is copied into a string of its own, and a null name becomes an empty one, so callers
// cannot tell the two apart.
std::u16string environmentSession::codeName(std::uint32_t address) {
  const char16_t* name = session ? session->codeName(address) : nullptr;
  return name ? std::u16string(name) : std::u16string();
}

std::uint32_t environmentBrowse::fileByName(const std::u16string& name) {
  return browse->fileByName(name.c_str());
}

// A line for which the environment gives no receiver is dropped without any report.
void environmentBrowse::addLine(std::uint32_t file, std::uint32_t unitOffset, std::uint16_t line,
                                std::uint32_t address) {
  if (ide::debug::lineReceiver_interface* receiver = browse->lineReceiver(file, unitOffset))
    receiver->addLine(line, address);
}

// The result belongs to the shared wrappers and must not be used after they are gone. A domain
// that is not found gives null.
typeObject* environmentBrowse::lookUpType(const std::u16string& scope, std::uint32_t scopeParameters,
                                          const std::u16string& domain, std::uint32_t domainParameters) {
  return objects.wrap(browse->lookUpType(scope.c_str(), scopeParameters, domain.c_str(), domainParameters));
}

// The index selects a word of the stack record: 1 for the upper bound, 2 for the lower. Without a
// session the thread is still asked, but with a null provider.
std::uint32_t environmentThread::stackWord(unsigned i) {
  if (!thread) return 0;
  const std::uint32_t* information = thread->stackInformation(session ? session->memoryProvider() : nullptr);
  return information ? information[i] : 0;
}

// The name is reached in two steps, functor first and then argument, and null at either gives no
// value. An empty but non-null name is still returned as a value.
std::optional<std::u16string> environmentTypeObject::argumentName(std::uint32_t functor,
                                                                  std::uint32_t index) {
  ide::debug::typeAlternative_interface* alternative = object->alternative(functor);
  const char16_t* name = alternative ? alternative->argumentName(index) : nullptr;
  if (!name) return {};
  return std::u16string(name);
}

// Null is a valid answer, so a separate flag records that the question was asked; testing the
// pointer alone would ask again on every call.
const typeExpression* environmentTypeObject::expression() {
  if (!read) {
    own = terms.typeExpressionOf(object->expression());
    read = true;
  }
  return own;
}

// The first meeting of an object creates an empty map entry and fills it; later ones find the same
// wrapper. The map may rehash freely, since callers hold the wrapper's address and not the
// entry's.
typeObject* typeObjectWrappers::wrap(ide::debug::typeObject_interface* object) {
  if (!object) return nullptr;
  std::unique_ptr<environmentTypeObject>& entry = wrapped[object];
  if (!entry) entry = std::make_unique<environmentTypeObject>(object, terms);
  return entry.get();
}

// The dynamic cast gives null both for a null pointer and for a type object of another class, so
// one test covers both.
ide::debug::typeObject_interface* environmentObjectOf(typeObject* object) {
  auto* wrapper = dynamic_cast<environmentTypeObject*>(object);
  return wrapper ? wrapper->object : nullptr;
}

// A fact without an owning class gives an empty name.
std::u16string environmentFact::className() {
  ide::debug::namedObject_interface* owner = fact->factClass();
  return owner ? textOf(owner->name()) : std::u16string();
}

std::u16string environmentFact::sectionName() {
  ide::debug::namedObject_interface* section = fact->section();
  return section ? textOf(section->name()) : std::u16string();
}

} // namespace cvx::debug
