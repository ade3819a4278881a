// Calls into the environment's interface objects (see environmentAdapters.h).
#include "cvxdebug/environmentAdapters.h"

namespace cvx::debug {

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

environmentSession::environmentSession(ide::debug::debugSession_interface* session)
    : session(session), raw(session), memory(raw) {}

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

std::u16string environmentSession::codeName(std::uint32_t address) {
  const char16_t* name = session ? session->codeName(address) : nullptr;
  return name ? std::u16string(name) : std::u16string();
}

std::uint32_t environmentBrowse::fileByName(const std::u16string& name) {
  return browse->fileByName(name.c_str());
}

void environmentBrowse::addLine(std::uint32_t file, std::uint32_t unitOffset, std::uint16_t line,
                                std::uint32_t address) {
  if (ide::debug::lineReceiver_interface* receiver = browse->lineReceiver(file, unitOffset))
    receiver->addLine(line, address);
}

} // namespace cvx::debug
