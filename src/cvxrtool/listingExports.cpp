// res_get_types: the listing of a .res file or an executable image, which becomes the current
// resource file of the readers.
#include "cvxrtool/libraryState.h"
#include "cvxrtool/resourceExports.h"
#include "cvxrtool/resourceFiles.h"
#include "cvxrtool/resourceTerms.h"

namespace CvxResource {

void CVX_XGI_STDCALL res_get_types(const char16_t* fileName, ilist_struct** types, slist_struct** names,
                                   int* status) {
  using namespace cvx::rtool;
  const std::u16string name = textOf(fileName);
  currentResourceFile& current = currentFile();
  current.name = name;
  current.kind = name.size() > longestFileName ? ResFileKind::other : classifyResourceFileName(name);
  const ResListing listing =
      listResourceFile(name, [](std::u16string_view path) { return readResourceFile(path); });
  if (status) *status = listing.status;
  if (listing.status != 0) return;
  if (types) *types = heapIntegerList(listing.values);
  if (names) *names = heapTextList(listing.names);
}

} // namespace CvxResource
