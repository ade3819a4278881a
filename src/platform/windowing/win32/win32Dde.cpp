// nativeDde over the DDE management library with one ANSI instance: string handles in the Windows
// ANSI code page, data handles, conversations, client transactions and the instance's callback.
// Compiled by the cross compiler only.
#include "platform/windowing/nativeDde.h"
#include "win32Ui.h"

#include <windows.h>
// The DDE management header needs the window system header first.
#include <ddeml.h>

namespace cvx::platform {

// The type words cross between ddeTransaction and the library untranslated, in the relay and in
// clientTransaction, so a constant that differs must stop the build here.
static_assert(XTYP_ERROR == ddeType::error && XTYP_ADVDATA == ddeType::advData &&
              XTYP_ADVREQ == ddeType::advReq && XTYP_ADVSTART == ddeType::advStart &&
              XTYP_ADVSTOP == ddeType::advStop && XTYP_EXECUTE == ddeType::execute &&
              XTYP_CONNECT == ddeType::connect && XTYP_CONNECT_CONFIRM == ddeType::connectConfirm &&
              XTYP_XACT_COMPLETE == ddeType::xactComplete && XTYP_POKE == ddeType::poke &&
              XTYP_REGISTER == ddeType::registerName && XTYP_REQUEST == ddeType::request &&
              XTYP_DISCONNECT == ddeType::disconnect && XTYP_UNREGISTER == ddeType::unregisterName &&
              XTYP_WILDCONNECT == ddeType::wildConnect && XTYP_MONITOR == ddeType::monitor);
static_assert(XTYPF_NODATA == ddeType::noData && XTYPF_ACKREQ == ddeType::ackRequested &&
              TIMEOUT_ASYNC == ddeAsync && DDE_FACK == ddeAcknowledged && DDE_FBUSY == ddeBusy);
static_assert(DMLERR_FIRST == ddeError::first && DMLERR_DATAACKTIMEOUT == ddeError::dataAckTimeout &&
              DMLERR_INVALIDPARAMETER == ddeError::invalidParameter &&
              DMLERR_NO_CONV_ESTABLISHED == ddeError::noConversationEstablished &&
              DMLERR_NOTPROCESSED == ddeError::notProcessed && DMLERR_LAST == ddeError::last);

namespace {

// Going through uintptr_t gives the integer pointer width before the cast; the word 0 becomes the
// null handle.
template <typename T> T handleOf(ddeHandle value) {
  return reinterpret_cast<T>(static_cast<std::uintptr_t>(value));
}
// The reverse of handleOf: a null handle becomes 0, which is how a failed create or connect
// reaches the caller.
template <typename T> ddeHandle wordOf(T handle) {
  return static_cast<ddeHandle>(reinterpret_cast<std::uintptr_t>(handle));
}

// Shared by the relay's service methods: DdeInitializeA fills it in and the instance-bound calls
// pass it back.
DWORD instance = 0;
ddeCallback& callback() {
  static ddeCallback c;
  return c;
}

// The library hands its callback no context pointer, so the relay finds its target through
// file-level state.
HDDEDATA CALLBACK relay(UINT type, UINT format, HCONV conversation, HSZ string1, HSZ string2, HDDEDATA data,
                        ULONG_PTR data1, ULONG_PTR data2) {
  // With no callback installed, null is the negative answer: it refuses a connect and supplies no
  // data to a request.
  if (!callback()) return nullptr;
  const ddeTransaction t{type,
                         format,
                         wordOf(conversation),
                         wordOf(string1),
                         wordOf(string2),
                         wordOf(data),
                         static_cast<std::uint32_t>(data1),
                         static_cast<std::uint32_t>(data2)};
  // The word means what the transaction type makes of it: a data handle for a request, nonzero to
  // accept a connect, or flags such as DDE_FACK for a poke.
  return handleOf<HDDEDATA>(callback()(t));
}

class win32Dde final : public nativeDde {
public:
  // The callback is stored before the library learns of the relay, so the first transaction
  // already finds it; a failure clears it again.
  bool initialize(ddeCallback c, std::uint32_t flags) override {
    callback() = std::move(c);
    // A zero identifier asks for a new instance; a nonzero one would make the library reinitialize
    // an existing one.
    instance = 0;
    if (DdeInitializeA(&instance, &relay, flags, 0) == DMLERR_NO_ERROR) return true;
    callback() = nullptr;
    return false;
  }
  // The library is shut down while the callback is still installed, so transactions raised on the
  // way out still reach it.
  bool uninitialize() override {
    const bool ended = DdeUninitialize(instance) != 0;
    instance = 0;
    callback() = nullptr;
    return ended;
  }
  // Reading the error also resets it in the library, so a second call in a row gives no error.
  std::uint32_t lastError() override { return DdeGetLastError(instance); }
  // The view need not end in a terminator, so it is copied first; the handle is released with
  // freeString.
  ddeHandle createString(std::string_view text) override {
    const std::string name(text);
    return wordOf(DdeCreateStringHandleA(instance, name.c_str(), CP_WINANSI));
  }
  bool freeString(ddeHandle string) override {
    return DdeFreeStringHandle(instance, handleOf<HSZ>(string)) != 0;
  }
  // The first query only measures, without the terminator: "Topic" gives 5, the buffer takes 6 and
  // is cut back to 5. Length 0 is an empty string for a nonzero handle and no value for handle 0.
  std::optional<std::string> stringText(ddeHandle string) const override {
    const DWORD length = DdeQueryStringA(instance, handleOf<HSZ>(string), nullptr, 0, CP_WINANSI);
    if (length == 0) return string ? std::optional<std::string>("") : std::nullopt;
    std::string text(length + 1, '\0');
    DdeQueryStringA(instance, handleOf<HSZ>(string), text.data(), length + 1, CP_WINANSI);
    text.resize(length);
    return text;
  }
  // The library copies the bytes, so the cast never leads to a write. A handle passed on in a
  // transaction or returned from the callback belongs to the library; freeData is for one that was
  // not.
  ddeHandle createData(std::span<const std::uint8_t> bytes, ddeHandle item, std::uint32_t format) override {
    return wordOf(DdeCreateDataHandle(instance, const_cast<LPBYTE>(bytes.data()),
                                      static_cast<DWORD>(bytes.size()), 0, handleOf<HSZ>(item), format, 0));
  }
  // The pointer is valid only until DdeUnaccessData, so the bytes are copied out before it.
  std::optional<std::vector<std::uint8_t>> dataBytes(ddeHandle data) const override {
    DWORD size = 0;
    const BYTE* at = DdeAccessData(handleOf<HDDEDATA>(data), &size);
    if (!at) return std::nullopt;
    std::vector<std::uint8_t> bytes(at, at + size);
    DdeUnaccessData(handleOf<HDDEDATA>(data));
    return bytes;
  }
  bool freeData(ddeHandle data) override { return DdeFreeDataHandle(handleOf<HDDEDATA>(data)) != 0; }
  ddeHandle connect(ddeHandle service, ddeHandle topic) override {
    return wordOf(DdeConnect(instance, handleOf<HSZ>(service), handleOf<HSZ>(topic), nullptr));
  }
  bool disconnect(ddeHandle conversation) override {
    return DdeDisconnect(handleOf<HCONV>(conversation)) != 0;
  }
  ddeHandle connectList(ddeHandle service, ddeHandle topic) override {
    return wordOf(DdeConnectList(instance, handleOf<HSZ>(service), handleOf<HSZ>(topic), nullptr, nullptr));
  }
  // Passing 0 as previous starts the walk, and a result of 0 ends it.
  ddeHandle nextInList(ddeHandle list, ddeHandle previous) override {
    return wordOf(DdeQueryNextServer(handleOf<HCONVLIST>(list), handleOf<HCONV>(previous)));
  }
  // This also ends the conversations in the list.
  bool disconnectList(ddeHandle list) override { return DdeDisconnectList(handleOf<HCONVLIST>(list)) != 0; }
  ddeHandle reconnect(ddeHandle conversation) override {
    return wordOf(DdeReconnect(handleOf<HCONV>(conversation)));
  }
  bool nameService(ddeHandle service, std::uint32_t command) override {
    return DdeNameService(instance, handleOf<HSZ>(service), nullptr, command) != nullptr;
  }
  // The library answers by sending XTYP_ADVREQ through the relay for the matching advise loops,
  // where the callback supplies the data.
  bool postAdvise(ddeHandle topic, ddeHandle item) override {
    return DdePostAdvise(instance, handleOf<HSZ>(topic), handleOf<HSZ>(item)) != 0;
  }
  bool enableCallback(ddeHandle conversation, std::uint32_t command) override {
    return DdeEnableCallback(instance, handleOf<HCONV>(conversation), command) != 0;
  }
  // The answer is a data handle for a request that succeeds, a nonzero word for other successes
  // and 0 on failure. Without data, as in a request, both pointer and length are 0.
  ddeHandle clientTransaction(ddeHandle data, ddeHandle conversation, ddeHandle item, std::uint32_t format,
                              std::uint32_t type, std::uint32_t timeout, std::uint32_t& result) override {
    DWORD word = 0;
    // A data handle is passed with the length -1.
    const HDDEDATA answer =
        DdeClientTransaction(handleOf<LPBYTE>(data), data ? 0xFFFFFFFF : 0, handleOf<HCONV>(conversation),
                             handleOf<HSZ>(item), format, type, timeout, &word);
    // For a ddeAsync timeout this is the transaction identifier, which abandonTransaction takes
    // and XTYP_XACT_COMPLETE brings back in data1; otherwise it holds status flags.
    result = word;
    return wordOf(answer);
  }
  // A transaction of 0 abandons all those active in the conversation.
  bool abandonTransaction(ddeHandle conversation, std::uint32_t transaction) override {
    return DdeAbandonTransaction(instance, handleOf<HCONV>(conversation), transaction) != 0;
  }
};

} // namespace

nativeDde& win32DdeService() {
  static win32Dde service;
  return service;
}

} // namespace cvx::platform
