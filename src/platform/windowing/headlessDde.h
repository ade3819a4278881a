// The dynamic data exchange service of the headless window service: one instance (the library's)
// and the fake services a test installs, each a callback that answers the transactions of the
// conversations made with it as a server's callback does. Asynchronous transactions complete when
// the test delivers the completions; a test may also act as another program that talks to the
// instance's own services, or sends advise data on a conversation.
#pragma once

#include "nativeDde.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace cvx::platform {

class headlessDde final : public nativeDde {
public:
  bool initialize(ddeCallback callback, std::uint32_t flags) override;
  bool uninitialize() override;
  std::uint32_t lastError() override;
  ddeHandle createString(std::string_view text) override;
  bool freeString(ddeHandle string) override;
  std::optional<std::string> stringText(ddeHandle string) const override;
  ddeHandle createData(std::span<const std::uint8_t> bytes, ddeHandle item, std::uint32_t format) override;
  std::optional<std::vector<std::uint8_t>> dataBytes(ddeHandle data) const override;
  bool freeData(ddeHandle data) override;
  ddeHandle connect(ddeHandle service, ddeHandle topic) override;
  bool disconnect(ddeHandle conversation) override;
  ddeHandle connectList(ddeHandle service, ddeHandle topic) override;
  ddeHandle nextInList(ddeHandle list, ddeHandle previous) override;
  bool disconnectList(ddeHandle list) override;
  ddeHandle reconnect(ddeHandle conversation) override;
  bool nameService(ddeHandle service, std::uint32_t command) override;
  bool postAdvise(ddeHandle topic, ddeHandle item) override;
  bool enableCallback(ddeHandle conversation, std::uint32_t command) override;
  ddeHandle clientTransaction(ddeHandle data, ddeHandle conversation, ddeHandle item, std::uint32_t format,
                              std::uint32_t type, std::uint32_t timeout, std::uint32_t& result) override;
  bool abandonTransaction(ddeHandle conversation, std::uint32_t transaction) override;

  // A fake service: its callback gets the transactions of its conversations (connect first) with
  // this model's string and data handles.
  void addService(std::string name, ddeCallback server);
  // Delivers the completions of asynchronous transactions to the instance's callback.
  void deliverCompletions();
  // As a server on a conversation: advise data for an item that the client advises on.
  bool sendAdviseData(ddeHandle conversation, std::string_view item, std::uint32_t format,
                      std::span<const std::uint8_t> bytes);
  // As another program: a transaction sent to the instance's callback (its answer).
  std::uint32_t callInstance(const ddeTransaction& transaction);

  bool initialised() const { return initialised_; }
  std::uint32_t initFlags = 0;
  std::size_t liveStrings() const { return strings_.size(); }
  std::size_t liveData() const { return data_.size(); }
  std::set<std::string> registeredServices;
  std::vector<std::pair<std::string, std::string>> postedAdvises; // topic, item
  // Refusals a test asks for: the instance, and string handles after this many.
  bool refuseInitialize = false;
  std::size_t stringLimit = SIZE_MAX;

private:
  struct dataBlock {
    std::vector<std::uint8_t> bytes;
    ddeHandle item = 0;
    std::uint32_t format = 0;
  };
  struct conversation {
    std::size_t service = 0;
    ddeHandle serviceName = 0, topic = 0;
    bool enabled = true;
  };
  struct adviseLink {
    ddeHandle conversation = 0;
    std::string item;
    std::uint32_t format = 0;
  };
  ddeHandle newConversation(std::size_t service, ddeHandle serviceName, ddeHandle topic);
  std::uint32_t fail(std::uint32_t error);

  ddeCallback instance_;
  bool initialised_ = false;
  std::uint32_t lastError_ = 0;
  std::map<ddeHandle, std::string> strings_;
  std::map<ddeHandle, dataBlock> data_;
  std::vector<std::pair<std::string, ddeCallback>> services_;
  std::map<ddeHandle, conversation> conversations_;
  std::map<ddeHandle, std::vector<ddeHandle>> lists_;
  std::vector<adviseLink> links_;
  std::vector<ddeTransaction> completions_;
  ddeHandle nextString_ = 0xC000, nextData_ = 0x10000, nextConversation_ = 0x20000, nextList_ = 0x30000;
  std::uint32_t nextTransaction_ = 0x500;
};

} // namespace cvx::platform
