/*
 * Lets lines be ordered by their beginnings alone. The constructor cuts each line with the given
 * function, by characters or by bytes, and files its index under the cut text. Once the copies are
 * sorted, Restore walks them in their new order and gives each the next unused line filed under
 * its text.
 */
#include "filesort/CharacterDepth.h"

#include <algorithm>
#include <utility>

#include "strings/SysUtils.h"

namespace ombrelis {

std::string_view FirstCharacters(std::string_view text, int32_t characters) {
  size_t end = 0;
  for (int32_t counted = 0; counted < characters && end < text.size(); ++counted)
    end += std::max<size_t>(Utf8CharacterLength(text.substr(end)), 1);
  return text.substr(0, end);
}

namespace {

std::string_view FirstBytes(std::string_view text, int32_t bytes) {
  return text.substr(0, static_cast<size_t>(std::max(bytes, 0)));
}

}  // namespace

CharacterCut::CharacterCut(const TStringList& lines, int32_t characters)
    : CharacterCut(lines, characters, FirstCharacters) {}

CharacterCut CharacterCut::ToBytes(const TStringList& lines, int32_t bytes) {
  return CharacterCut(lines, bytes, FirstBytes);
}

CharacterCut::CharacterCut(const TStringList& lines, int32_t length, Cut cutOf) {
  const int32_t count = lines.Count();
  copies_.SetCapacity(count);
  for (int32_t i = 0; i < count; ++i) {
    const std::string_view cut = cutOf(lines.Get(i).View(), length);
    copies_.Add(AnsiString(cut));
    linesByCopy_[cut].push_back(i);
  }
}

void CharacterCut::Restore(TStringList& lines) const {
  std::unordered_map<std::string_view, size_t> placed;
  TStringList restored;
  restored.SetCapacity(copies_.Count());
  for (int32_t i = 0; i < copies_.Count(); ++i) {
    const std::string_view copy = copies_.Get(i).View();
    restored.Add(lines.Get(linesByCopy_.at(copy)[placed[copy]++]));
  }
  lines = std::move(restored);
}

}  // namespace ombrelis
