// The include-directory index: insertion lists subdirectories through the platform layer;
// lookup walks the name's leading components down the nested trees.
#include "cvxc/Support/fileRoutines/fileRoutinesSupport/dirTree.h"

#include "platform/directoryListing.h"
#include "platform/textCase.h"

namespace cvx::compiler::fileRoutinesSupport {

// Each call adds one include directory at the front, so a caller inserting in reverse command-line
// order gets candidates back in command-line order. Insertion and lookup both lower-case
// subdirectory names, so letter case does not matter.
void dirTree::insert(std::u16string_view reported, std::u16string_view scanned) {
  originaldirectories.insert(originaldirectories.begin(), std::u16string(reported));
  for (const auto& sub : platform::immediateSubdirectories(scanned)) {
    const std::size_t cut = sub.rfind(u'\\');
    if (cut == std::u16string::npos) continue;
    const std::u16string k = platform::toLowerCase(std::u16string_view(sub).substr(cut + 1));
    const auto found = t.find(k);
    if (found == t.end()) {
      t.emplace(k, singledirectory{std::u16string(reported)});
    } else if (auto* single = std::get_if<singledirectory>(&found->second)) {
      // Only the later directory is scanned one level deeper; the first owner stays beside the
      // nested tree, its own subdirectories unlisted.
      auto below = std::make_unique<dirTree>();
      below->insert(reported, sub);
      // The temporary takes the string before the assignment destroys the alternative that single
      // points into.
      found->second = choicetree{std::move(below), std::move(single->directory)};
    } else {
      std::get<choicetree>(found->second).below->insert(reported, sub);
    }
  }
}

std::vector<std::u16string> dirTree::_get_nd(std::u16string_view relativeName) const {
  std::vector<std::u16string> out;
  collect(relativeName, out);
  return out;
}

void dirTree::collect(std::u16string_view relativeName, std::vector<std::u16string>& out) const {
  const std::size_t cut = relativeName.find(u'\\');
  if (cut != std::u16string_view::npos) {
    const auto found = t.find(platform::toLowerCase(relativeName.substr(0, cut)));
    if (found != t.end()) {
      if (const auto* single = std::get_if<singledirectory>(&found->second)) {
        out.push_back(single->directory);
      } else {
        const auto& choice = std::get<choicetree>(found->second);
        // Nested candidates come first because they were inserted later: with B then A inserted,
        // both having "lib", "lib\x.cvh" yields A, B.
        choice.below->collect(relativeName.substr(cut + 1), out);
        out.push_back(choice.directory);
      }
      return;
    }
  }
  // Reached without a backslash or on an unknown leading directory; in a nested tree this offers
  // only directories sharing the prefix already matched.
  out.insert(out.end(), originaldirectories.begin(), originaldirectories.end());
}

} // namespace cvx::compiler::fileRoutinesSupport
