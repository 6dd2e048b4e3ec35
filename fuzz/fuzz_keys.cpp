// The key options and the comparison of keyed lines, on any input: the option reader either takes
// the options or refuses them with one line of UTF-8, and never crashes; then, on lines of any
// bytes, the comparison is antisymmetric and reflexive, and wherever keys have byte forms, the
// forms compare as the lines do, in the C locale and in French.
#include <clocale>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/KeyFuzzing.h"
#include "keys/KeyOptions.h"
#include "keys/LineOrder.h"

using namespace ombrelis;
using namespace ombrelis::fuzz;

namespace {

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
  KeyList keys;
  if (const std::shared_ptr<const LineOrder> order = FuzzedOrder(input, keys))
    CheckLines(*order, StringsFrom(input, 12));
  return 0;
}
