// The DDE instance's callback and the conversions of transaction data: every transaction the
// service delivers becomes an `e_dde` event {conversation, event record} of the task window, and
// the handler's value is the callback's answer where the transaction takes one.
#include "cvxgui/core/nativeConstants.h"
#include "cvxkern/heap.h"
#include "ddeState.h"
#include "eventDelivery.h"
#include "heapValues.h"
#include "libraryState.h"
#include "platform/textEncoding.h"

#include <algorithm>
#include <initializer_list>

namespace cvx::gui {
namespace {

namespace type = platform::ddeType;

// A record {functor, words...} on the scanned heap.
void* heapRecord(std::uint32_t functor, std::initializer_list<std::uintptr_t> words) {
  // The block holds one 32-bit word for the functor and one for each argument, so three arguments
  // take 16 bytes.
  auto* record = reinterpret_cast<std::uint32_t*>(
      kernel::AllocHeapWithContext(static_cast<std::uint32_t>(4 * (words.size() + 1)), guiProfileContext, 0));
  record[0] = functor;
  std::size_t i = 1;
  // Each argument is cut to 32 bits here, so a pointer passed through `word` must fit in 32 bits.
  for (std::uintptr_t w : words) record[i++] = static_cast<std::uint32_t>(w);
  return record;
}

std::uintptr_t word(const void* pointer) {
  return reinterpret_cast<std::uintptr_t>(pointer);
}

// A handle the service has no text for reads as an empty string, so the callers need no separate
// check.
std::u16string textOf(platform::ddeHandle string) {
  const auto text = ddeService().stringText(string);
  return text ? platform::ansiToUtf16(*text) : std::u16string();
}

std::optional<std::vector<std::uint8_t>> bytesOf(platform::ddeHandle data) {
  if (data <= 1) return std::nullopt; // no data handle, or the plain success value
  return ddeService().dataBytes(data);
}

} // namespace

// Created on the first call and shared by the callback and the exported functions: the string
// table, the initialised flag, and the item and format of the transaction being answered.
ddeState& dde() {
  static ddeState s;
  return s;
}

// Text ends at the first zero byte, and whatever the sender put after it is dropped: the bytes 41
// 42 00 43 give "AB". Without a zero byte the whole block is taken.
std::u16string widenedText(const std::vector<std::uint8_t>& bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), 0);
  return platform::ansiToUtf16(std::string(bytes.begin(), end));
}

// Null and empty input both become `nodata`. Otherwise the format alone picks the functor: text
// gives `str`, a DIB `pict`, anything else `bin`. Only dde_Request asks for the line end
// conversion; the callback passes text on with its line ends as received.
CVX_XGI::dde_data_struct* receivedData(const std::vector<std::uint8_t>* bytes, std::uint32_t format,
                                       bool crLfToLf) {
  auto* record = reinterpret_cast<CVX_XGI::dde_data_struct*>(
      kernel::AllocHeapWithContext(sizeof(CVX_XGI::dde_data_struct), guiProfileContext, 0));
  if (!bytes || bytes->empty()) {
    *record = {ddeDataFunctor::nodata, nullptr};
  } else if (format == cfText) {
    std::u16string text = widenedText(*bytes);
    if (crLfToLf) {
      std::u16string lf;
      // A CR is dropped only when an LF follows, so "a\r\nb" becomes "a\nb", while a lone CR, also
      // one at the very end, stays.
      for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) lf.push_back(text[i]);
      text.swap(lf);
    }
    *record = {ddeDataFunctor::str, heapString(text)};
  } else {
    *record = {format == cfDib ? ddeDataFunctor::pict : ddeDataFunctor::bin, heapBinary(*bytes)};
  }
  return record;
}

// Functor and format must agree: `str` goes only with text, `pict` only with DIB, `bin` only with
// the remaining formats. Any other pair gives false and leaves `bytes` empty, and dde_Poke then
// sends no data handle.
bool sentBytes(const CVX_XGI::dde_data_struct* data, std::uint32_t format, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (!data) return false;
  if (data->functor == ddeDataFunctor::str && format == cfText) {
    const std::string ansi = platform::utf16ToAnsi(static_cast<const char16_t*>(data->value));
    bytes.assign(ansi.begin(), ansi.end());
    // The terminating zero is part of the data sent; `widenedText` looks for it on the receiving
    // side.
    bytes.push_back(0);
    return true;
  }
  const bool picture = data->functor == ddeDataFunctor::pict && format == cfDib;
  const bool binary = data->functor == ddeDataFunctor::bin && format != cfText && format != cfDib;
  if (!picture && !binary) return false;
  const byteView b = binaryData(static_cast<const unsigned char*>(data->value));
  bytes.assign(b.begin(), b.end());
  return true;
}

std::uint32_t ddeCallbackProcedure(const platform::ddeTransaction& t) {
  // For these types the string fields are not looked up, and both texts stay empty.
  const bool named = t.type != type::disconnect && t.type != type::error && t.type != type::monitor &&
                     t.type != type::registerName && t.type != type::unregisterName;
  const std::u16string text1 = named ? textOf(t.string1) : u"", text2 = named ? textOf(t.string2) : u"";
  const auto str = [](const std::u16string& text) { return word(heapString(text)); };
  const auto data = [&] {
    const auto bytes = bytesOf(t.data);
    return word(receivedData(bytes ? &*bytes : nullptr, t.format, false));
  };
  // Must run before the event is delivered: a handler that answers through dde_MakeDDEReturnData
  // gets its data handle built for this item and, for binary data, this format.
  const auto remember = [&] {
    dde().currentItem = t.string2;
    dde().currentFormat = t.format;
  };
  void* record = nullptr;
  // Cleared for plain notifications, whose handler value is ignored and answered with 0.
  bool answers = true;
  switch (t.type) {
  case type::advData:
    remember();
    record = heapRecord(ddeEventFunctor::advdata, {str(text1), str(text2), data()});
    break;
  case type::advReq:
    remember();
    record = heapRecord(ddeEventFunctor::advreq, {str(text1), str(text2)});
    break;
  case type::advStart:
    remember();
    record = heapRecord(ddeEventFunctor::advstart, {str(text1), str(text2)});
    break;
  case type::advStop:
    remember();
    record = heapRecord(ddeEventFunctor::advstop, {str(text1), str(text2)});
    answers = false;
    break;
  case type::connect:
    // The service delivers the topic first and the service name second; the event has them the
    // other way round, in the argument order of dde_Connect.
    record = heapRecord(ddeEventFunctor::connect, {str(text2), str(text1)});
    break;
  case type::connectConfirm:
    record = heapRecord(ddeEventFunctor::connectConfirm, {str(text2), str(text1)});
    answers = false;
    break;
  case type::disconnect:
    record = heapRecord(ddeEventFunctor::disconnect, {});
    answers = false;
    break;
  case type::error:
    record = heapRecord(ddeEventFunctor::error, {});
    answers = false;
    break;
  case type::execute: {
    // The command string travels as transaction data, not as a string handle.
    const auto command = bytesOf(t.data);
    record = heapRecord(ddeEventFunctor::execute, {str(text1), str(command ? widenedText(*command) : u"")});
    break;
  }
  case type::poke:
    record = heapRecord(ddeEventFunctor::poke, {str(text1), str(text2), data()});
    break;
  case type::request:
    remember();
    record = heapRecord(ddeEventFunctor::request, {str(text1), str(text2)});
    break;
  case type::wildConnect:
    record = heapRecord(ddeEventFunctor::wildconnect, {str(text2), str(text1)});
    break;
  case type::xactComplete:
    // `data1` is the transaction number that the asynchronous call returned, so the program can
    // match the completion to its request.
    record = heapRecord(ddeEventFunctor::transcomplete, {str(text1), str(text2), t.data1, data()});
    answers = false;
    break;
  // Name registration, monitor and unknown types end here without an event.
  default:
    return 0;
  }
  const platform::windowHandle task = state().taskWindow;
  // With no live task window there is no handler to ask; the 0 refuses a connection and supplies
  // no data to a request.
  if (!task || !windowService().isWindow(task)) return 0;
  CVX_XGI::event_struct e{};
  e.kind = eventKind::dde;
  e.payload[0] = t.conversation;
  e.payload[1] = static_cast<std::uint32_t>(word(record));
  const deliveryResult result = deliverRecord(task, 0, e);
  return answers ? static_cast<std::uint32_t>(result.value) : 0;
}

} // namespace cvx::gui
