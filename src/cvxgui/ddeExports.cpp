// Dynamic data exchange through one ANSI instance: names become string handles through the
// instance's table (one handle per distinct name, kept until DDE ends), client transactions send
// and receive data in the program's `dde_data_struct` form, and a failed call raises the service's
// error (6600-6617) while argument validation is on.
#include "cvxkern/heap.h"
#include "ddeState.h"
#include "guiExports.h"
#include "heapValues.h"
#include "libraryState.h"
#include "platform/textEncoding.h"
#include "runtimeCore/languageBoolean.h"

#include <functional>
#include <vector>

namespace cvx::gui {
namespace {

namespace type = platform::ddeType;
using platform::ddeHandle;

// Ends the instance and frees every string handle of the table.
void endDde() {
  // Also used by dde_Init before a new start and by `nameHandle` after a failure of the string
  // table.
  platform::nativeDde& service = ddeService();
  service.uninitialize();
  for (std::uint32_t handle : dde().strings.takeAll()) service.freeString(handle);
  // Clears the initialised flag and the remembered item and format too, so nothing of the old
  // instance reaches the next one.
  dde() = ddeState{};
}

// The string handle of a name (0 for an empty or null name).
ddeHandle nameHandle(const char16_t* name) {
  if (!name || !*name) return 0;
  const std::string ansi = platform::utf16ToAnsi(name);
  const auto found =
      dde().strings.find(ansi, [](std::string_view text) { return ddeService().createString(text); });
  // A failure of the table ends DDE as a whole before the error is raised, so the program has to
  // call dde_Init again.
  if (found.error) {
    endDde();
    raiseGuiError(found.error.code, found.error.text.c_str());
  }
  return found.handle;
}

// After a call that failed: the service's error, while validation is on.
void checkFailure(bool ignoreNotProcessed = false) {
  // With validation off a failure is silent, and the caller sees only the 0 that the exported
  // function returns, if it returns anything.
  if (!state().validation) return;
  const std::uint32_t error = ddeService().lastError();
  if (error == 0 || (ignoreNotProcessed && error == platform::ddeError::notProcessed)) return;
  raiseGuiError(ddeErrorCode(error), u"");
}

// The program's 0 means "do not wait"; other values are passed on as the time to wait in
// milliseconds.
std::uint32_t timeoutOf(int timeout) {
  return timeout == 0 ? platform::ddeAsync : static_cast<std::uint32_t>(timeout);
}

// A client transaction; the data handle it answers is freed (after `keep` copied it) unless it is
// the plain success value. Gives the operation's result.
long transaction(ddeHandle data, long conversation, ddeHandle item, std::uint32_t format, std::uint32_t kind,
                 int timeout, bool ignoreNotProcessed,
                 const std::function<void(const std::vector<std::uint8_t>*)>& keep = nullptr) {
  platform::nativeDde& service = ddeService();
  std::uint32_t result = 0;
  const ddeHandle answer = service.clientTransaction(data, static_cast<ddeHandle>(conversation), item, format,
                                                     kind, timeoutOf(timeout), result);
  // "Not processed" is tolerated only for a call that waited; an asynchronous call that could not
  // be started is checked in full.
  if (answer == 0) checkFailure(ignoreNotProcessed && timeout != 0);
  if (keep) {
    // `keep` runs even when there is nothing to copy and then gets null. An asynchronous call has
    // no data yet, so its answer is not read.
    const auto bytes = answer > 1 && timeout != 0 ? service.dataBytes(answer) : std::nullopt;
    keep(bytes ? &*bytes : nullptr);
  }
  // Only after `keep`, because the bytes belong to this handle. The value 1 is plain success and
  // no handle to free.
  if (answer > 1) service.freeData(answer);
  // For an asynchronous call `result` is the transaction number, which dde_AbandonTrans takes and
  // the `transcomplete` event repeats. A call that waited gives its status only for a request,
  // otherwise 0.
  if (timeout == 0) return answer ? static_cast<long>(result) : 0;
  return kind == type::request ? static_cast<long>(result) : 0;
}

// A data handle of the bytes (0 for none), for an item and a format; a refusal is checked.
ddeHandle dataHandle(const std::vector<std::uint8_t>& bytes, ddeHandle item, std::uint32_t format) {
  const ddeHandle handle = ddeService().createData(bytes, item, format);
  if (handle == 0) checkFailure();
  return handle;
}

} // namespace
} // namespace cvx::gui

namespace CVX_XGI {

using namespace cvx::gui;

void CVX_XGI_STDCALL dde_Init(const dde_initflags_struct* flags) {
  std::uint32_t all = 0;
  // The list ends at null or at the first cell whose tag is not 1. The values are joined by OR, so
  // cells with 1 and 4 give 5.
  for (; flags && flags->tag == 1; flags = flags->next) all |= flags->value;
  // A second call without dde_End replaces the running instance, and string handles made before it
  // are no longer valid.
  if (dde().initialised) endDde();
  if (!ddeService().initialize(&ddeCallbackProcedure, all))
    raiseGuiError(6631, u"dde_Init: Initialization failed");
  dde().initialised = true;
}

void CVX_XGI_STDCALL dde_End() {
  endDde();
}

// A null or empty name becomes handle 0, which DDE takes as a wildcard: any service or any topic.
long CVX_XGI_STDCALL dde_Connect(const char16_t* service, const char16_t* topic) {
  const ddeHandle conversation = ddeService().connect(nameHandle(service), nameHandle(topic));
  if (conversation == 0) checkFailure();
  return static_cast<long>(conversation);
}

void CVX_XGI_STDCALL dde_DisConnect(long conversation) {
  if (!ddeService().disconnect(static_cast<ddeHandle>(conversation))) checkFailure();
}

dde_convlist_struct* CVX_XGI_STDCALL dde_ConnectMult(const char16_t* service, const char16_t* topic,
                                                     long* list) {
  cvx::platform::nativeDde& s = ddeService();
  const ddeHandle handle = s.connectList(nameHandle(service), nameHandle(topic));
  if (handle == 0) checkFailure();
  // The program keeps this handle for dde_DisConnectMult, which closes all conversations of the
  // list together.
  if (list) *list = static_cast<long>(handle);
  std::vector<ddeHandle> conversations;
  // Starting from 0 gives the first conversation, and each handle then leads to the next until 0
  // comes back. They are collected first because the block below needs their number.
  for (ddeHandle c = s.nextInList(handle, 0); c != 0; c = s.nextInList(handle, c)) conversations.push_back(c);
  auto* cells = reinterpret_cast<dde_convlist_struct*>(cvx::kernel::AllocHeapWithContext(
      static_cast<std::uint32_t>(sizeof(dde_convlist_struct) * (conversations.size() + 1)), guiProfileContext,
      0));
  // All cells lie in one block and each points to its neighbour. Two conversations make three
  // cells: two with tag 1 and the closing one with tag 2. With no conversations the closing cell
  // is the whole list.
  for (std::size_t i = 0; i < conversations.size(); ++i) cells[i] = {1, conversations[i], &cells[i + 1]};
  cells[conversations.size()] = {2, 0, nullptr};
  return cells;
}

void CVX_XGI_STDCALL dde_DisConnectMult(long list) {
  if (!ddeService().disconnectList(static_cast<ddeHandle>(list))) checkFailure();
}

void CVX_XGI_STDCALL dde_ReConnect(long conversation) {
  if (!ddeService().reconnect(static_cast<ddeHandle>(conversation))) checkFailure();
}

void CVX_XGI_STDCALL dde_RegisterService(const char16_t* service, int registerIt) {
  // 1 registers the service name and 2 withdraws it.
  if (!ddeService().nameService(nameHandle(service), cvx::runtime::isLanguageTrue(registerIt) ? 1 : 2))
    checkFailure();
}

// On the server side this makes the service send an `advReq` transaction for each advise loop on
// the topic and item, which reaches the program as an `advreq` event. A null or empty name stands
// for all topics or items.
void CVX_XGI_STDCALL dde_PostAdvise(const char16_t* topic, const char16_t* item) {
  if (!ddeService().postAdvise(nameHandle(topic), nameHandle(item))) checkFailure();
}

void CVX_XGI_STDCALL dde_EnableEvents(long conversation, int enable) {
  // 0 lets the callback receive transactions again and 8 blocks them. Conversation 0 applies the
  // setting to all conversations.
  if (!ddeService().enableCallback(static_cast<ddeHandle>(conversation),
                                   cvx::runtime::isLanguageTrue(enable) ? 0 : 8))
    checkFailure();
}

long CVX_XGI_STDCALL dde_Execute(long conversation, const char16_t* command, int timeout) {
  // A null command is sent like an empty one, as a single zero byte; "[a]" takes four bytes with
  // its terminator.
  const std::string ansi = cvx::platform::utf16ToAnsi(command ? command : u"");
  std::vector<std::uint8_t> bytes(ansi.begin(), ansi.end());
  bytes.push_back(0);
  // The `true` keeps a server's refusal of the command from raising an error when the call waits.
  return transaction(dataHandle(bytes, 0, cfText), conversation, 0, cfText, cvx::platform::ddeType::execute,
                     timeout, true);
}

long CVX_XGI_STDCALL dde_Poke(long conversation, const char16_t* item, const dde_data_struct* data,
                              int format, int timeout) {
  const ddeHandle itemHandle = nameHandle(item);
  std::vector<std::uint8_t> bytes;
  const auto fmt = static_cast<std::uint32_t>(format);
  // If the value's functor does not suit the format, handle 0 is sent and the transaction still
  // takes place.
  const ddeHandle sent = sentBytes(data, fmt, bytes) ? dataHandle(bytes, itemHandle, fmt) : 0;
  const long result =
      transaction(sent, conversation, itemHandle, fmt, cvx::platform::ddeType::poke, timeout, false);
  // The handle must leave the table before the service frees it, or a later `nameHandle` for the
  // same name would give out a dead handle.
  if (timeout == 0 && dde().strings.release(itemHandle)) ddeService().freeString(itemHandle);
  return result;
}

long CVX_XGI_STDCALL dde_Request(long conversation, const char16_t* item, int timeout, int format,
                                 dde_data_struct** data) {
  const auto fmt = static_cast<std::uint32_t>(format);
  dde_data_struct* received = nullptr;
  // The lambda copies the bytes to the heap while `transaction` still holds the data handle, and
  // turns CR LF into LF for text. With timeout 0 the program gets `nodata` here and the data later
  // in the `transcomplete` event.
  const long result =
      transaction(0, conversation, nameHandle(item), fmt, cvx::platform::ddeType::request, timeout, false,
                  [&](const std::vector<std::uint8_t>* bytes) { received = receivedData(bytes, fmt, true); });
  if (!received) received = receivedData(nullptr, fmt, true);
  if (data) *data = received;
  return result;
}

long CVX_XGI_STDCALL dde_StartAdv(long conversation, const char16_t* item, int format,
                                  const dde_advflags_struct* options, int timeout) {
  std::uint32_t kind = cvx::platform::ddeType::advStart;
  // Each option adds its own bit and other values are ignored, so a list of 1 and 2 sets both.
  // With `noData` the server reports a change without sending the value, and the `advdata` event
  // carries `nodata`.
  for (; options && options->tag == 1; options = options->next) {
    if (options->value == 1) kind |= cvx::platform::ddeType::noData;
    if (options->value == 2) kind |= cvx::platform::ddeType::ackRequested;
  }
  return transaction(0, conversation, nameHandle(item), static_cast<std::uint32_t>(format), kind, timeout,
                     false);
}

long CVX_XGI_STDCALL dde_StopAdv(long conversation, const char16_t* item, int timeout) {
  return transaction(0, conversation, nameHandle(item), 0, cvx::platform::ddeType::advStop, timeout, false);
}

// Transaction 0 abandons all transactions of the conversation that are still running.
void CVX_XGI_STDCALL dde_AbandonTrans(long conversation, long transaction) {
  if (!ddeService().abandonTransaction(static_cast<ddeHandle>(conversation),
                                       static_cast<std::uint32_t>(transaction)))
    checkFailure();
}

// Meant for a handler's answer: the handle returned here goes back through the callback to the
// service. No data gives 0.
long CVX_XGI_STDCALL dde_MakeDDEReturnData(const dde_data_struct* data) {
  if (!data || data->functor == ddeDataFunctor::nodata) return 0;
  // Text and pictures fix their own format, whatever the partner asked for; binary data takes the
  // format the callback last remembered.
  const std::uint32_t format = data->functor == ddeDataFunctor::str    ? cfText
                               : data->functor == ddeDataFunctor::pict ? cfDib
                                                                       : dde().currentFormat;
  std::vector<std::uint8_t> bytes;
  if (data->functor == ddeDataFunctor::str) {
    sentBytes(data, cfText, bytes);
  } else {
    // Read directly because `sentBytes` would refuse binary data when the remembered format is
    // text or DIB.
    const byteView b = binaryData(static_cast<const unsigned char*>(data->value));
    bytes.assign(b.begin(), b.end());
  }
  return static_cast<long>(dataHandle(bytes, dde().currentItem, format));
}

long CVX_XGI_STDCALL dde_MakeDDEReturnServiceInfo(const dde_servlist_struct* services) {
  // The answer to a `wildconnect` event is an array of handle pairs, service before topic, closed
  // by a pair of zeros. Two services give three pairs, 24 bytes.
  std::vector<std::uint8_t> pairs;
  for (; services && services->tag == 1; services = services->next) {
    const dde_serviceinfo_struct* info = services->value;
    appendU32(pairs, info ? nameHandle(info->service) : 0);
    appendU32(pairs, info ? nameHandle(info->topic) : 0);
  }
  appendU32(pairs, 0);
  appendU32(pairs, 0);
  return static_cast<long>(dataHandle(pairs, dde().currentItem, dde().currentFormat));
}

} // namespace CVX_XGI
