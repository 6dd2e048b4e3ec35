// The sort of whole lines by their collation prefixes against a plain model: a stable sort by the
// order's CompareLines (strcoll, then bytes), in each collating locale installed of French UTF-8,
// American English UTF-8 and French Latin-1, ascending or descending. Lines are made of pieces that
// test a prefix where it could go wrong: accents precomposed or combining, ligatures, the letters a
// locale may join into one element (a Thai vowel and the consonant it precedes, a Cyrillic letter and
// its combining breve), ignorable punctuation and controls, NULs, ill-formed UTF-8,
// bytes from 0x80, long runs of letters a cut falls in, and their capitals; or of any bytes. The
// sort's limits are lowered so that a few dozen lines reach the cut prefixes and their later chunks.
#include <algorithm>
#include <clocale>
#include <string>
#include <string_view>
#include <vector>

#include "filesort/CollatedSort.h"
#include "fuzz/FuzzSupport.h"
#include "keys/LineOrder.h"

using namespace ombrelis;
using namespace ombrelis::fuzz;

namespace {

constexpr size_t kMostLines = 300;

constexpr std::string_view kPieces[] = {"e",
                                        "E",
                                        "\xc3\xa9",
                                        "\xc3\x89",
                                        "e\xcc\x81",
                                        "\xc3\xa8",
                                        "oe",
                                        "\xc5\x93",
                                        "ae",
                                        "\xc3\xa6",
                                        "ss",
                                        "\xc3\x9f",
                                        "l\xc2\xb7",
                                        "L\xc2\xb7",
                                        "ch",
                                        "dz",
                                        "ll",
                                        "'",
                                        "-",
                                        " ",
                                        "\t",
                                        "/",
                                        ".",
                                        "\x01",
                                        "\x7f",
                                        std::string_view("\0", 1),
                                        "\xc3",
                                        "\xa9",
                                        "\xff",
                                        "\xe9",
                                        "\xe0",
                                        "0",
                                        "9",
                                        "a",
                                        "b",
                                        "z",
                                        "Z",
                                        "abcdefghijklmnopqrstuvwxyz",
                                        "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                        "0123456789",
                                        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                        "usrsharelocalebin",
                                        "/usr/share/",
                                        "_",
                                        "~",
                                        "c'h",
                                        "'s",
                                        "dzs",
                                        "\xe0\xb9\x80",
                                        "\xe0\xb8\x81",
                                        "\xe0\xb8\x82",
                                        "\xd0\x98",
                                        "\xd0\x99",
                                        "\xcc\x86"};

// The locales tried in turn, those installed; the fuzzer picks one.
const std::vector<const char*>& Locales() {
  static const std::vector<const char*> installed = [] {
    std::vector<const char*> found;
    for (const char* name : {"fr_FR.UTF-8", "en_US.UTF-8", "fr_FR.ISO-8859-1"}) {
      if (std::setlocale(LC_ALL, name) != nullptr) found.push_back(name);
    }
    return found;
  }();
  return installed;
}

std::string LineFrom(FuzzedDataProvider& input) {
  if (input.ConsumeIntegralInRange(0, 5) == 0) return input.ConsumeRandomLengthString(80);
  std::string line;
  for (int n = input.ConsumeIntegralInRange(0, 12); n > 0; --n)
    line += kPieces[input.ConsumeIntegralInRange<size_t>(0, std::size(kPieces) - 1)];
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (Locales().empty()) return 0;
  FuzzedDataProvider input(data, size);
  std::setlocale(LC_ALL, Locales()[input.ConsumeIntegralInRange<size_t>(0, Locales().size() - 1)]);
  KeyList keys;
  keys.reverse = input.ConsumeBool();
  keys.stable = input.ConsumeBool();
  const LineOrder order(keys, LocaleRules::Current());
  Expect(SortsCollated(order), "the whole line in a collating locale does not take the collated sort");
  std::vector<std::string> lines;
  while (input.remaining_bytes() > 0 && lines.size() < kMostLines) {
    lines.push_back(LineFrom(input));
    // Repeats and near repeats, where prefixes tie.
    if (input.ConsumeIntegralInRange(0, 3) == 0)
      lines.push_back(lines[input.ConsumeIntegralInRange<size_t>(0, lines.size() - 1)] + LineFrom(input));
  }
  TStringList list;
  for (const std::string& line : lines) list.Add(AnsiString(line));
  SortCollated(list, order, 2, CollatedSortLimits{.leastPrefixedLines = 0, .mostSettledAtOnce = 1});
  std::stable_sort(lines.begin(), lines.end(),
                   [&](const std::string& a, const std::string& b) { return order.CompareLines(a, b) < 0; });
  for (size_t i = 0; i < lines.size(); ++i) {
    if (list.Get(static_cast<int32_t>(i)).View() != lines[i])
      Fail("line " + std::to_string(i) + " of " + std::to_string(lines.size()) + " in " +
           std::setlocale(LC_COLLATE, nullptr) + " differs from strcoll's order");
  }
  return 0;
}
