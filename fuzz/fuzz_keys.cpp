// The key options and the comparison of keyed lines, on any input: the option reader either takes
// the options or refuses them with one line of UTF-8, and never crashes; then, on lines of any
// bytes, the comparison is antisymmetric and reflexive, and wherever keys have byte forms, the
// forms compare as the lines do, in the C locale and in French.
#include <clocale>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "keys/KeyOptions.h"
#include "keys/LineOrder.h"

using namespace ombrelis;
using namespace ombrelis::fuzz;

namespace {

// The options the reader knows, so that the fuzzer reaches past the unknown ones from the start.
constexpr std::string_view kNames[] = {"k", "k", "k", "t", "b", "d", "f", "g",    "h",   "i",
                                       "M", "n", "R", "r", "V", "s", "u", "sort", "key", "field-separator",
                                       "o"};
// Pieces of values, joined at random, that read as keys more often than random bytes do.
constexpr std::string_view kPieces[] = {"1", "2", "3", "0", ".", ",", "b",
                                        "n", "r", "f", "d", "M", "g", "h",
                                        "V", "R", "i", "+", "-", " ", "99999999999999999999"};

std::string ValueFrom(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return input.ConsumeRandomLengthString(12);
  std::string value;
  for (int n = input.ConsumeIntegralInRange(0, 6); n > 0; --n) {
    value += kPieces[input.ConsumeIntegralInRange<size_t>(0, std::size(kPieces) - 1)];
  }
  return value;
}

// Feeds options and old-style operands; false when the reader refuses them (as it must, in one
// line of UTF-8).
bool ReadKeys(FuzzedDataProvider& input, KeyList& keys) {
  KeyOptionsReader reader;
  try {
    for (int n = input.ConsumeIntegralInRange(0, 5); n > 0; --n) {
      if (input.ConsumeIntegralInRange(0, 7) == 0) {
        const std::string operand = "+" + ValueFrom(input);
        const std::string next = "-" + ValueFrom(input);
        const int taken = reader.Operand(operand, next);
        Expect(taken >= 0 && taken <= 2, "an operand took more arguments than it was given");
      } else {
        const std::string_view name = kNames[input.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)];
        reader.Option(name, ValueFrom(input));
      }
    }
    keys = reader.Finish();
    return true;
  } catch (const KeyError& error) {
    ExpectOneLineOfUtf8(error.what());
    Expect(error.Status() == 1 || error.Status() == 2, "a refusal with a status other than 1 or 2");
    return false;
  }
}

int Sign(int order) { return (order > 0) - (order < 0); }

void CheckLines(const LineOrder& order, const std::vector<std::string>& lines) {
  const bool encoded = order.HasEncoding();
  std::vector<std::string> forms;
  if (encoded) {
    for (const std::string& line : lines) forms.push_back(order.Encode(line));
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    Expect(order.CompareLines(lines[i], lines[i]) == 0, "a line does not equal itself");
    for (size_t j = i + 1; j < lines.size(); ++j) {
      const int ij = Sign(order.CompareLines(lines[i], lines[j]));
      Expect(ij == -Sign(order.CompareLines(lines[j], lines[i])), "the comparison is not antisymmetric");
      if (encoded) Expect(Sign(forms[i].compare(forms[j])) == ij, "byte forms disagree with the comparison");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  static const bool frenchInstalled = std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
  std::setlocale(LC_ALL, frenchInstalled && input.ConsumeBool() ? "fr_FR.UTF-8" : "C");
  KeyList keys;
  if (ReadKeys(input, keys)) {
    keys.randomSource.reset();
    const LineOrder order(keys, LocaleRules::Current(), RandomKey{input.ConsumeIntegral<uint64_t>(), 7});
    CheckLines(order, StringsFrom(input, 12));
  }
  return 0;
}
