#include "keys/KeyEncoding.h"

#include <cstring>

namespace ombrelis {

namespace {

// A count as the number of its significant bytes, then those bytes, most significant first.
void AppendCount(size_t count, std::string& out) {
  unsigned char bytes[sizeof(size_t)];
  size_t length = 0;
  for (size_t rest = count; rest != 0; rest >>= 8) bytes[length++] = static_cast<unsigned char>(rest & 0xFF);
  out.push_back(static_cast<char>(length));
  while (length > 0) out.push_back(static_cast<char>(bytes[--length]));
}

void AppendMagnitude(const DecimalNumber& number, std::string& out) {
  size_t digits = 0;
  for (char c : number.integer) digits += c >= '0' && c <= '9';
  AppendCount(digits, out);
  for (char c : number.integer) {
    if (c >= '0' && c <= '9') out.push_back(c);
  }
  out.append(number.fraction);
  out.push_back('\0');
}

enum Marker : char { kBelow = 1, kZero = 2, kAbove = 3 };

}  // namespace

void AppendTextForm(std::string_view bytes, std::string& out) {
  for (char c : bytes) {
    out.push_back(c);
    if (c == '\0') out.push_back('\1');
  }
  out.append(2, '\0');
}

void AppendDecimalForm(const DecimalNumber& number, std::string& out) {
  if (number.IsZero()) {
    out.push_back(kZero);
    return;
  }
  out.push_back(number.negative ? kBelow : kAbove);
  const size_t from = out.size();
  AppendMagnitude(number, out);
  if (number.negative) AppendComplemented(out, from);
}

void AppendSizeForm(int order, const DecimalNumber& number, std::string& out) {
  out.push_back(static_cast<char>(0x80 + order));
  AppendDecimalForm(number, out);
}

// A number's bits, most significant byte first, with the sign bit set for positive numbers and
// every bit complemented for negative ones, order as the values do.
void AppendGeneralNumberForm(const GeneralNumber& number, std::string& out) {
  out.push_back(static_cast<char>(number.kind));
  if (number.kind == GeneralNumberKind::kNone) return;
  unsigned char bytes[sizeof(long double)] = {};
  const long double value = number.value == 0 ? 0.0L : number.value;  // -0 is 0
  std::memcpy(bytes, &value, kLongDoubleBytes);
  if (number.kind == GeneralNumberKind::kNaN) {
    // NaNs order by their bytes as memory holds them.
    out.append(reinterpret_cast<const char*>(bytes), kLongDoubleBytes);
    return;
  }
  const bool negative = (bytes[kLongDoubleBytes - 1] & 0x80) != 0;
  for (size_t i = kLongDoubleBytes; i-- > 0;) {
    unsigned char byte = negative ? static_cast<unsigned char>(~bytes[i]) : bytes[i];
    if (!negative && i == kLongDoubleBytes - 1) byte |= 0x80;
    out.push_back(static_cast<char>(byte));
  }
}

void AppendComplemented(std::string& out, size_t from) {
  for (size_t i = from; i < out.size(); ++i) out[i] = static_cast<char>(~out[i]);
}

}  // namespace ombrelis
