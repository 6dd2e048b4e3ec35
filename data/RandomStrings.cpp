#include "data/RandomStrings.h"

#include "data/Random.h"
#include "strings/StringBlocks.h"
#include "strings/SysUtils.h"
#include "system/MemoryGuard.h"

namespace ombrelis {

void MakeRandomString(AnsiString& s, int32_t length) {
  SetLength(s, length);
  if (length <= 0) return;
  char* chars = s.UniqueData();
  // One draw of Random(26) per position, as code 97 + r.
  FillRandom(chars, static_cast<size_t>(length), 26, 97);
  chars[0] = UpCase(chars[0]);
}

std::unique_ptr<TStringList> NewRandomStringList(int32_t count, int32_t length,
                                                 std::optional<uint64_t> seed) {
  EnsureMemoryAvailable(StringListFootprintBytes(count, length));
  auto list = std::make_unique<TStringList>();
  StringBlocks blocks(
      count > 0 && length > 0 ? static_cast<uint64_t>(count) * StringBlocks::StringBytes(length) : 0);
  list->SetCapacity(count > 0 ? count : 0);
  if (seed)
    RandSeed(*seed);
  else
    Randomize();
  for (int32_t i = 0; i < count; ++i) {
    // Made at its final length, so the maker fills it in place.
    AnsiString s = blocks.New(length);
    MakeRandomString(s, length);
    list->Add(std::move(s));
  }
  return list;
}

}  // namespace ombrelis
