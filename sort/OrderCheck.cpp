#include "sort/OrderCheck.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "sort/PeerSorts.h"
#include "strings/AnsiCompare.h"
#include "strings/SystemCollation.h"

namespace ombrelis {

namespace {

// The bucket sort's order: the codes at positions 1 to depth (a depth below 1 counts as 1), a
// position beyond the string's end counting as code 0.
int CompareCharacterKeys(const AnsiString& a, const AnsiString& b, int32_t depth) {
  const auto positions = static_cast<size_t>(std::max(depth, 1));
  const size_t la = std::min(static_cast<size_t>(a.Length()), positions);
  const size_t lb = std::min(static_cast<size_t>(b.Length()), positions);
  const size_t common = std::min(la, lb);
  const int c = std::memcmp(a.Data(), b.Data(), common);
  if (c != 0) return c;
  // The longer one is greater unless all its remaining characters have code 0.
  const bool aLonger = la > lb;
  const char* rest = (aLonger ? a.Data() : b.Data()) + common;
  const size_t restLength = (aLonger ? la : lb) - common;
  const bool allZero = std::all_of(rest, rest + restLength, [](char ch) { return ch == '\0'; });
  if (allZero) return 0;
  return aLonger ? 1 : -1;
}

int CompareByKey(const SortKey& key, const AnsiString& a, const AnsiString& b) {
  switch (key.ordering) {
    case Ordering::CharacterCodes: return CompareCharacterKeys(a, b, key.depth);
    case Ordering::Bytes: return ComparePrefixBytes(a, b, key.depth);
    case Ordering::Collation: return AnsiCompareStr(key.Decisive(a.View()), key.Decisive(b.View()));
    case Ordering::SystemCollation: return CompareCollated(key.Decisive(a.View()), key.Decisive(b.View()));
  }
  return 0;
}

using Identity = std::pair<const char*, int32_t>;  // a string's characters and its place in a list

std::vector<Identity> Identities(const TStringList& list) {
  std::vector<Identity> identities;
  identities.reserve(static_cast<size_t>(list.Count()));
  for (int32_t i = 0; i < list.Count(); ++i) identities.emplace_back(list.Get(i).Data(), i);
  std::sort(identities.begin(), identities.end());
  return identities;
}

// For each output place, the input place of the same string; nothing when output holds other strings
// than input. Copies of one string object are indistinguishable and are matched in order.
std::optional<std::vector<int32_t>> InputPlaces(const TStringList& input, const TStringList& output) {
  if (input.Count() != output.Count()) return std::nullopt;
  const std::vector<Identity> in = Identities(input);
  const std::vector<Identity> out = Identities(output);
  std::vector<int32_t> places(out.size());
  for (size_t k = 0; k < out.size(); ++k) {
    if (in[k].first != out[k].first) return std::nullopt;
    places[static_cast<size_t>(out[k].second)] = in[k].second;
  }
  return places;
}

std::string Places(int32_t i) { return std::to_string(i) + " et " + std::to_string(i + 1); }

}  // namespace

std::optional<std::string> FindSortFault(const TStringList& input, const TStringList& output,
                                         const SortKey& key, bool stable) {
  const auto places = InputPlaces(input, output);
  if (!places) return "la sortie ne contient pas exactement les chaînes de l'entrée";
  for (int32_t i = 1; i < output.Count(); ++i) {
    const AnsiString& before = output.Get(i - 1);
    const AnsiString& after = output.Get(i);
    const int c = key.Ascending() ? CompareByKey(key, before, after) : CompareByKey(key, after, before);
    // Places are counted from 1 in the messages, as lines are.
    if (c > 0) return "chaînes " + Places(i) + " dans le désordre";
    if (c == 0 && stable && (*places)[static_cast<size_t>(i - 1)] > (*places)[static_cast<size_t>(i)]) {
      return "chaînes " + Places(i) + " égales sur la profondeur mais pas dans leur ordre d'entrée";
    }
  }
  return std::nullopt;
}

}  // namespace ombrelis
