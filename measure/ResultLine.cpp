/*
 * Builds the result line in two steps: ResultFormat inserts the label and leaves four %d fields,
 * which ResultLine fills through Format.
 */
#include "measure/ResultLine.h"

#include "strings/SysUtils.h"

namespace ombrelis {

std::string ResultFormat(std::string_view label) {
  return "%d x %d caractères = %d triés par " + std::string(label) + " en %d ms (Hors affichage du résultat)";
}

std::string ResultLine(std::string_view resultFormat, int32_t count, int32_t length, int32_t milliseconds) {
  return Format(resultFormat, {count, length, WrappingProduct(count, length), milliseconds});
}

}  // namespace ombrelis
