// The headless DDE model: handles in tables, conversations with the fake services, transactions
// answered by the services' callbacks, asynchronous completions held until delivered.
#include "headlessDde.h"

#include <algorithm>

namespace cvx::platform {

// Plays both ends of a DDE exchange in memory: strings, data blocks, conversations and lists live
// in maps keyed by handles from growing counters. A client call looks up its conversation, runs
// the service's callback at once, and turns the answer into a result or, for an asynchronous call,
// into a queued completion that deliverCompletions() hands to the instance. initialize() must come
// before handles can be created or conversations made, and uninitialize() empties the tables.
// Failing calls mostly go through fail(), which stores the code for lastError() and returns 0,
// usable both as a null handle and as false.
std::uint32_t headlessDde::fail(std::uint32_t error) {
  lastError_ = error;
  return 0;
}

bool headlessDde::initialize(ddeCallback callback, std::uint32_t flags) {
  // One instance at a time: a second call fails until uninitialize() has run.
  if (refuseInitialize || initialised_) return false;
  instance_ = std::move(callback);
  initFlags = flags;
  initialised_ = true;
  return true;
}

bool headlessDde::uninitialize() {
  if (!initialised_) return false;
  // Services hear of the disconnect while the string and conversation tables are still filled, so
  // their callbacks can still resolve handles.
  for (const auto& [handle, c] : conversations_)
    services_[c.service].second({ddeType::disconnect, 0, handle});
  // The installed services and the handle counters are kept, so a later initialize() reaches the
  // same services and does not hand out old handle numbers again.
  conversations_.clear();
  lists_.clear();
  links_.clear();
  completions_.clear();
  strings_.clear();
  data_.clear();
  registeredServices.clear();
  instance_ = nullptr;
  initialised_ = false;
  return true;
}

std::uint32_t headlessDde::lastError() {
  // Reading clears the code, so a second call in a row returns 0.
  const std::uint32_t error = lastError_;
  lastError_ = 0;
  return error;
}

ddeHandle headlessDde::createString(std::string_view text) {
  // The limit counts live strings, so freeing one makes room for another.
  if (!initialised_ || strings_.size() >= stringLimit) return fail(ddeError::invalidParameter);
  // Equal texts get separate handles, and each handle is released by a single freeString().
  strings_.emplace(nextString_, std::string(text));
  return nextString_++;
}

bool headlessDde::freeString(ddeHandle string) {
  return strings_.erase(string) == 1;
}

std::optional<std::string> headlessDde::stringText(ddeHandle string) const {
  const auto found = strings_.find(string);
  if (found == strings_.end()) return std::nullopt;
  return found->second;
}

ddeHandle headlessDde::createData(std::span<const std::uint8_t> bytes, ddeHandle item, std::uint32_t format) {
  if (!initialised_) return fail(ddeError::invalidParameter);
  data_.emplace(nextData_, dataBlock{{bytes.begin(), bytes.end()}, item, format});
  return nextData_++;
}

std::optional<std::vector<std::uint8_t>> headlessDde::dataBytes(ddeHandle data) const {
  const auto found = data_.find(data);
  if (found == data_.end()) return std::nullopt;
  return found->second.bytes;
}

bool headlessDde::freeData(ddeHandle data) {
  return data_.erase(data) == 1;
}

void headlessDde::addService(std::string name, ddeCallback server) {
  services_.emplace_back(std::move(name), std::move(server));
}

ddeHandle headlessDde::newConversation(std::size_t service, ddeHandle serviceName, ddeHandle topic) {
  const ddeHandle handle = nextConversation_++;
  // The entry is stored before connectConfirm is sent, so the service can already use the new
  // handle inside its callback.
  conversations_.emplace(handle, conversation{service, serviceName, topic, true});
  services_[service].second({ddeType::connectConfirm, 0, handle, topic, serviceName});
  return handle;
}

ddeHandle headlessDde::connect(ddeHandle service, ddeHandle topic) {
  if (!initialised_) return fail(ddeError::invalidParameter);
  const auto name = stringText(service);
  // The first service with this name that accepts the connect transaction wins; one that answers 0
  // is passed over. An unknown string handle leaves name empty and the loop does not run.
  for (std::size_t i = 0; name && i < services_.size(); ++i)
    if (services_[i].first == *name && services_[i].second({ddeType::connect, 0, 0, topic, service}))
      return newConversation(i, service, topic);
  return fail(ddeError::noConversationEstablished);
}

bool headlessDde::disconnect(ddeHandle handle) {
  const auto found = conversations_.find(handle);
  if (found == conversations_.end()) return fail(ddeError::invalidParameter);
  // The service is told before the entry is erased, since found supplies the service index.
  services_[found->second.service].second({ddeType::disconnect, 0, handle});
  conversations_.erase(found);
  // Advise links end with their conversation, so sendAdviseData() finds none for this handle
  // afterwards.
  std::erase_if(links_, [&](const adviseLink& l) { return l.conversation == handle; });
  return true;
}

ddeHandle headlessDde::connectList(ddeHandle service, ddeHandle topic) {
  if (!initialised_) return fail(ddeError::invalidParameter);
  const auto name = stringText(service);
  std::vector<ddeHandle> made;
  for (std::size_t i = 0; i < services_.size(); ++i) {
    // Service 0 asks every service; a nonzero handle without a text matches none.
    if (service != 0 && (!name || services_[i].first != *name)) continue;
    if (services_[i].second({ddeType::connect, 0, 0, topic, service}))
      made.push_back(newConversation(i, service, topic));
  }
  if (made.empty()) return fail(ddeError::noConversationEstablished);
  lists_.emplace(nextList_, std::move(made));
  return nextList_++;
}

ddeHandle headlessDde::nextInList(ddeHandle list, ddeHandle previous) {
  const auto found = lists_.find(list);
  if (found == lists_.end()) return 0;
  const auto& members = found->second;
  // Passing 0 starts the walk and a result of 0 ends it. With members 0x20000 and 0x20001, the
  // calls with 0, 0x20000 and 0x20001 return 0x20000, 0x20001 and 0.
  if (previous == 0) return members.empty() ? 0 : members.front();
  const auto at = std::find(members.begin(), members.end(), previous);
  return at == members.end() || at + 1 == members.end() ? 0 : *(at + 1);
}

bool headlessDde::disconnectList(ddeHandle list) {
  const auto found = lists_.find(list);
  if (found == lists_.end()) return fail(ddeError::invalidParameter);
  // A member that was already disconnected only sets the last error; the remaining ones are still
  // ended.
  for (ddeHandle c : found->second) disconnect(c);
  lists_.erase(found);
  return true;
}

ddeHandle headlessDde::reconnect(ddeHandle handle) {
  // A live conversation keeps its handle; an ended one is not made anew.
  return conversations_.count(handle) ? handle : fail(ddeError::invalidParameter);
}

bool headlessDde::nameService(ddeHandle service, std::uint32_t command) {
  const auto name = stringText(service);
  if (!initialised_ || !name) return fail(ddeError::invalidParameter);
  // Command 1 registers the name; any other value removes it.
  if (command == 1)
    registeredServices.insert(*name);
  else
    registeredServices.erase(*name);
  return true;
}

bool headlessDde::postAdvise(ddeHandle topic, ddeHandle item) {
  if (!initialised_) return fail(ddeError::invalidParameter);
  // A handle without a text, such as 0, is recorded as an empty string.
  postedAdvises.emplace_back(stringText(topic).value_or(""), stringText(item).value_or(""));
  return true;
}

bool headlessDde::enableCallback(ddeHandle handle, std::uint32_t command) {
  if (handle == 0) {
    // Handle 0 addresses all conversations. Command 0 enables, any other value disables.
    for (auto& [h, c] : conversations_) c.enabled = command == 0;
    return initialised_;
  }
  const auto found = conversations_.find(handle);
  if (found == conversations_.end()) return fail(ddeError::invalidParameter);
  found->second.enabled = command == 0;
  return true;
}

ddeHandle headlessDde::clientTransaction(ddeHandle data, ddeHandle handle, ddeHandle item,
                                         std::uint32_t format, std::uint32_t type, std::uint32_t timeout,
                                         std::uint32_t& result) {
  result = 0;
  const auto found = conversations_.find(handle);
  if (!initialised_ || found == conversations_.end()) {
    // The data handle is used up on failure too, so the caller must not free or reuse it. Freeing
    // 0 does nothing.
    freeData(data);
    return fail(ddeError::noConversationEstablished);
  }
  const conversation& c = found->second;
  // The flag bits are removed so that, for example, advStart with ackRequested still reaches the
  // advStart case.
  const std::uint32_t base = type & ~(ddeType::noData | ddeType::ackRequested);
  const std::uint32_t answer = services_[c.service].second({base, format, handle, c.topic, item, data});
  freeData(data); // the transaction took the data over
  // The error code matters only if outcome stays 0 in a synchronous call.
  std::uint32_t outcome = 0, error = ddeError::notProcessed;
  switch (base) {
  case ddeType::execute:
  case ddeType::poke:
    outcome = (answer & ddeAcknowledged) ? 1 : 0;
    break;
  case ddeType::request:
    outcome = answer; // the service's data handle
    break;
  case ddeType::advStart:
    // The link keeps the item's text, not its handle, so it outlives a freeString() by the client
    // and can be matched by text later.
    if (answer) links_.push_back({handle, stringText(item).value_or(""), format});
    outcome = answer ? 1 : 0;
    break;
  case ddeType::advStop:
    // The format is not compared: all links of this conversation for the item go, and the call
    // succeeds even if there were none.
    std::erase_if(links_, [&](const adviseLink& l) {
      return l.conversation == handle && l.item == stringText(item).value_or("");
    });
    outcome = 1;
    break;
  default:
    error = ddeError::invalidParameter;
    break;
  }
  // The service has already answered by now; only the report is held back. The call returns 1 even
  // for a refused transaction, whose completion then carries 0 as its data.
  if (timeout == ddeAsync) {
    result = nextTransaction_++;
    completions_.push_back({ddeType::xactComplete, format, handle, c.topic, item, outcome, result, 0});
    return 1;
  }
  // A request's answer is a data handle and is returned as the outcome, so result gets 0; for the
  // other types result gets the raw answer.
  result = base == ddeType::request ? 0 : answer;
  return outcome ? outcome : fail(error);
}

bool headlessDde::abandonTransaction(ddeHandle handle, std::uint32_t transaction) {
  const auto before = completions_.size();
  std::erase_if(completions_, [&](const ddeTransaction& t) {
    // Zero is a wildcard for either argument, so 0 and 0 drop every pending completion.
    return (handle == 0 || t.conversation == handle) && (transaction == 0 || t.data1 == transaction);
  });
  return completions_.size() != before || fail(ddeError::invalidParameter);
}

void headlessDde::deliverCompletions() {
  std::vector<ddeTransaction> due;
  // Swapping first means that transactions started inside the callback wait for the next delivery
  // and do not disturb this loop.
  due.swap(completions_);
  for (const ddeTransaction& t : due) {
    if (instance_) instance_(t);
    // An outcome of 1 is a plain success mark; data handles start at 0x10000.
    if (t.data > 1) freeData(t.data); // received data belongs to the system after the callback
  }
}

bool headlessDde::sendAdviseData(ddeHandle handle, std::string_view item, std::uint32_t format,
                                 std::span<const std::uint8_t> bytes) {
  const auto found = conversations_.find(handle);
  // The item must match by exact text; the format of the link is not compared.
  const bool linked = std::any_of(links_.begin(), links_.end(), [&](const adviseLink& l) {
    return l.conversation == handle && l.item == item;
  });
  if (found == conversations_.end() || !linked || !instance_) return false;
  // Both handles live only for the callback, so the instance has to copy what it wants to keep.
  const ddeHandle itemName = createString(item);
  const ddeHandle data = createData(bytes, itemName, format);
  instance_({ddeType::advData, format, handle, found->second.topic, itemName, data});
  freeData(data);
  freeString(itemName);
  return true;
}

std::uint32_t headlessDde::callInstance(const ddeTransaction& transaction) {
  return instance_ ? instance_(transaction) : 0;
}

} // namespace cvx::platform
