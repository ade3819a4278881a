// The link context: every piece of state of one link (settings, message state, the model and
// its tables), so that several links can run one after another in one process. The driver makes
// one per link; readers and writers receive it by reference.
#pragma once

#include "cvxlink/driver/linkSettings.h"
#include "cvxlink/model/arena.h"
#include "cvxlink/model/linkModel.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace cvx::link {

// Where console text goes: the process's standard streams in the program, strings in tests.
struct LinkConsole {
  std::function<void(std::string_view)> writeOut;
  std::function<void(std::string_view)> writeErr;
};

enum class Destination { standardOutput, standardError, messageFile };

// A library met on the command line.
struct Library {
  std::string fileName;
  std::vector<std::uint8_t> content;
  std::unordered_map<std::string, std::uint32_t> memberIndex;
  std::uint32_t longNamesOffset = 0;
  std::string dllName; // set once the archive proves to be a long-format import library
  bool omf = false;    // an OMF library: members are modules at their page offsets
};

// Orders names as the export and import lists do: bytes as unsigned values, a prefix first.
struct NameOrder {
  bool operator()(const LinkName* a, const LinkName* b) const { return a->text < b->text; }
};

class LinkContext {
public:
  explicit LinkContext(LinkConsole console) : console(std::move(console)) {}
  LinkContext(const LinkContext&) = delete;
  LinkContext& operator=(const LinkContext&) = delete;
  ~LinkContext();

  LinkConsole console;
  LinkSettings settings;

  // Messages.
  int errorCount = 0;
  int warningCount = 0;
  Destination messageDestination = Destination::standardOutput;
  Destination bannerDestination = Destination::standardOutput;
  bool quiet = false; // -q: no banner, no interrupt notice
  std::FILE* messageFile = nullptr;
  bool utf16Mode = false;
  std::FILE* utf16File = nullptr;
  int interruptCount = 0;

  // Inputs.
  std::vector<std::string> arguments;
  std::string currentInput;
  const LinkName* currentModule = nullptr;
  bool libraryMode = false;

  // Outputs this link created, deleted when it fails.
  std::vector<std::string> createdOutputs;

  // Model.
  Arena arena;
  const LinkName* intern(std::string_view text);
  const LinkName* findName(std::string_view text) const;
  Symbol* findOrCreateSymbol(const LinkName* name);
  Symbol* findSymbol(const LinkName* name) const;
  Segment* findOrCreateSegment(const LinkName* name, const LinkName* className);
  Group* findOrCreateGroup(const LinkName* name);
  Piece* newPiece(std::uint32_t size);
  Frame* newFrame();

  std::vector<Symbol*> symbols;   // creation order (the map file re-sorts it)
  std::vector<Segment*> segments; // creation order, then layout order
  std::vector<Group*> groups;
  std::vector<Frame*> frames;
  std::vector<std::unique_ptr<Library>> libraries;
  std::unordered_set<const LinkName*> comdatTaken;

  // Exports: by name (newer before older among equals), by ordinal, and those without ordinal.
  std::multimap<const LinkName*, ExportEntry*, NameOrder> exportsByName;
  std::multimap<std::int32_t, ExportEntry*> exportsByOrdinal;
  std::vector<ExportEntry*> exportsWithoutOrdinal; // oldest first; the newest is taken first
  int exportCount = 0;
  std::int32_t highestOrdinal = 0;
  void addExport(ExportEntry* entry);
  ExportEntry* newExport();

  // Imports.
  std::map<const LinkName*, ImportModule*, NameOrder> importModules;
  std::map<const LinkName*, ImportName*, NameOrder> importNames;
  ImportModule* findOrAddImportModule(std::string_view name);
  ImportName* findOrAddImportName(const LinkName* name);

  std::vector<DebugModule> debugModules;
  std::vector<ResourceType> resourceTypes; // in identifier order
  std::size_t resourceCount = 0;

  EntryFixup entryFixup; // from an object module's end record

  Symbol* tlsIndexSymbol = nullptr;
  Segment* tlsCallbackTable = nullptr;
  Frame* tlsFrame = nullptr;
  std::uint32_t communalSegmentCount = 0;
  Segment* currentCommunalSegment = nullptr;

  // Built-in names.
  const LinkName* flatName = nullptr;
  const LinkName* dgroupName = nullptr;
  const LinkName* codeName = nullptr;
  const LinkName* dataName = nullptr;
  const LinkName* bssName = nullptr;
  const LinkName* tlsUsedName = nullptr;
  const LinkName* tlsIndexName = nullptr;

private:
  std::unordered_map<std::string_view, LinkName*> names_;
  std::unordered_map<const LinkName*, Symbol*> symbolTable_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, Segment*> segmentTable_;
  std::deque<LinkName> nameRecords_;
  std::deque<Symbol> symbolRecords_;
  std::deque<Segment> segmentRecords_;
  std::deque<Group> groupRecords_;
  std::deque<Piece> pieceRecords_;
  std::deque<Frame> frameRecords_;
  std::deque<ExportEntry> exportRecords_;
  std::deque<ImportModule> importModuleRecords_;
  std::deque<ImportName> importNameRecords_;
};

} // namespace cvx::link
