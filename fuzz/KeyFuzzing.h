#pragma once
// Key options made from fuzz input for the targets that compare keyed lines: option names the reader
// knows and pieces of values that read as keys, so that the fuzzer reaches past refusals early.
#include <clocale>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "keys/KeyOptions.h"
#include "keys/LineOrder.h"

namespace ombrelis::fuzz {

// The options the reader knows, so that the fuzzer reaches past the unknown ones from the start.
inline constexpr std::string_view kNames[] = {
    "k", "k", "k", "t", "b", "d", "f", "g",    "h",   "i",
    "M", "n", "R", "r", "V", "s", "u", "sort", "key", "field-separator",
    "o"};
// Pieces of values, joined at random, that read as keys more often than random bytes do.
inline constexpr std::string_view kPieces[] = {"1", "2", "3", "0", ".", ",", "b",
                                               "n", "r", "f", "d", "M", "g", "h",
                                               "V", "R", "i", "+", "-", " ", "99999999999999999999"};

inline std::string ValueFrom(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return input.ConsumeRandomLengthString(12);
  std::string value;
  for (int n = input.ConsumeIntegralInRange(0, 6); n > 0; --n) {
    value += kPieces[input.ConsumeIntegralInRange<size_t>(0, std::size(kPieces) - 1)];
  }
  return value;
}

// Feeds options and old-style operands; false when the reader refuses them (as it must, in one
// line of UTF-8).
inline bool ReadKeys(FuzzedDataProvider& input, KeyList& keys) {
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

// The locale (French where it is installed, else C), the keys and the order that the input chooses;
// nullptr when the reader refuses the keys. The hash key of -R comes from the input, never a file.
inline std::shared_ptr<const LineOrder> FuzzedOrder(FuzzedDataProvider& input, KeyList& keys) {
  static const bool frenchInstalled = std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
  std::setlocale(LC_ALL, frenchInstalled && input.ConsumeBool() ? "fr_FR.UTF-8" : "C");
  if (!ReadKeys(input, keys)) return nullptr;
  keys.randomSource.reset();
  return std::make_shared<const LineOrder>(keys, LocaleRules::Current(),
                                           RandomKey{input.ConsumeIntegral<uint64_t>(), 7});
}

}  // namespace ombrelis::fuzz
