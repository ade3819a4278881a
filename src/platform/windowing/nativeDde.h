// The dynamic data exchange service that the GUI library uses through one ANSI instance: string
// handles of 8-bit names, data handles, conversations of a client with services, client
// transactions (synchronous, or asynchronous with a later completion), service names, advise
// loops, and the instance's callback through which every transaction reaches the program.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::platform {

using ddeHandle = std::uint32_t;

// Transaction types, flags and answers of the DDE management library.
namespace ddeType {
constexpr std::uint32_t error = 0x8002, advData = 0x4010, advReq = 0x2022, advStart = 0x1030,
                        advStop = 0x8040, execute = 0x4050, connect = 0x1062, connectConfirm = 0x8072,
                        xactComplete = 0x8080, poke = 0x4090, registerName = 0x80A2, request = 0x20B0,
                        disconnect = 0x80C2, unregisterName = 0x80D2, wildConnect = 0x20E2, monitor = 0x80F2;
constexpr std::uint32_t noData = 0x4, ackRequested = 0x8; // advise-start options
} // namespace ddeType
inline constexpr std::uint32_t ddeAsync = 0xFFFFFFFF; // the timeout of an asynchronous transaction
inline constexpr std::uint32_t ddeAcknowledged = 0x8000, ddeBusy = 0x4000;
// Errors (DMLERR_).
namespace ddeError {
constexpr std::uint32_t first = 0x4000, dataAckTimeout = 0x4002, invalidParameter = 0x4006,
                        noConversationEstablished = 0x400A, notProcessed = 0x4009, last = 0x4011;
}

// One call of the instance's callback: type, clipboard format, conversation, the two string
// handles, a data handle and the two data words.
struct ddeTransaction {
  std::uint32_t type = 0, format = 0;
  ddeHandle conversation = 0, string1 = 0, string2 = 0, data = 0;
  std::uint32_t data1 = 0, data2 = 0;
};
using ddeCallback = std::function<std::uint32_t(const ddeTransaction&)>;

class nativeDde {
public:
  virtual ~nativeDde() = default;

  // The instance: its callback and the or-ed initialisation flags; false when refused. Ending it
  // ends its conversations and frees its handles.
  virtual bool initialize(ddeCallback callback, std::uint32_t flags) = 0;
  virtual bool uninitialize() = 0;
  // The last error of the instance, cleared by reading it.
  virtual std::uint32_t lastError() = 0;

  // String handles of 8-bit names (0 when refused) and their texts.
  virtual ddeHandle createString(std::string_view text) = 0;
  virtual bool freeString(ddeHandle string) = 0;
  virtual std::optional<std::string> stringText(ddeHandle string) const = 0;

  // Data handles: bytes for an item and a format (0 when refused), their bytes, and their release.
  virtual ddeHandle createData(std::span<const std::uint8_t> bytes, ddeHandle item, std::uint32_t format) = 0;
  virtual std::optional<std::vector<std::uint8_t>> dataBytes(ddeHandle data) const = 0;
  virtual bool freeData(ddeHandle data) = 0;

  // Conversations (0 when none was established), lists of them, and services.
  virtual ddeHandle connect(ddeHandle service, ddeHandle topic) = 0;
  virtual bool disconnect(ddeHandle conversation) = 0;
  virtual ddeHandle connectList(ddeHandle service, ddeHandle topic) = 0;
  // The conversation after `previous` in a list (0: the first); 0 after the last.
  virtual ddeHandle nextInList(ddeHandle list, ddeHandle previous) = 0;
  virtual bool disconnectList(ddeHandle list) = 0;
  virtual ddeHandle reconnect(ddeHandle conversation) = 0;
  virtual bool nameService(ddeHandle service, std::uint32_t command) = 0; // 1 register, 2 unregister
  virtual bool postAdvise(ddeHandle topic, ddeHandle item) = 0;
  virtual bool enableCallback(ddeHandle conversation, std::uint32_t command) = 0;

  // A client transaction with the data handle given (0: none), for an item (0: none), a format and
  // a timeout in milliseconds (ddeAsync: asynchronous). The answer: a data handle, 1 for plain
  // success, 0 for failure; an asynchronous one answers 1 and its transaction identifier in
  // `result`, a synchronous one the transaction's result word.
  virtual ddeHandle clientTransaction(ddeHandle data, ddeHandle conversation, ddeHandle item,
                                      std::uint32_t format, std::uint32_t type, std::uint32_t timeout,
                                      std::uint32_t& result) = 0;
  virtual bool abandonTransaction(ddeHandle conversation, std::uint32_t transaction) = 0;
};

} // namespace cvx::platform
