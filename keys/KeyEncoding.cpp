#include "keys/KeyEncoding.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

// Half bytes packed two to a byte, the first in the high half; an odd last one is followed by a 0.
class HalfBytes {
 public:
  explicit HalfBytes(std::string& out) : out_(out) {}
  ~HalfBytes() {
    if (odd_) out_.push_back(static_cast<char>(high_ << 4));
  }
  HalfBytes(const HalfBytes&) = delete;
  HalfBytes& operator=(const HalfBytes&) = delete;

  void Put(unsigned half) {
    if (odd_) out_.push_back(static_cast<char>(high_ << 4 | half));
    high_ = half;
    odd_ = !odd_;
  }

 private:
  std::string& out_;
  unsigned high_ = 0;
  bool odd_ = false;
};

// A count of digits on one byte, the usual case, else as AppendCount gives it after a byte above all
// those.
void AppendDigitCount(size_t count, std::string& out) {
  constexpr size_t kOneByte = 0xFF;
  if (count < kOneByte) {
    out.push_back(static_cast<char>(count));
    return;
  }
  out.push_back(static_cast<char>(kOneByte));
  AppendCount(count, out);
}

// The count of the integer part's digits, then its digits two to a byte, after a 0 where they are odd
// in number, so that numbers of as many digits line up; then the fraction's digits two to a byte, each
// as its value plus one, and a 0 after them, which comes before any digit: the shorter of two
// fractions that agree comes first, and no form begins another.
void AppendMagnitude(const DecimalNumber& number, std::string& out) {
  size_t digits = 0;
  for (char c : number.integer) digits += c >= '0' && c <= '9';
  AppendDigitCount(digits, out);
  HalfBytes halves(out);
  if (digits % 2 != 0) halves.Put(0);
  for (char c : number.integer) {
    if (c >= '0' && c <= '9') halves.Put(static_cast<unsigned>(c - '0'));
  }
  for (char c : number.fraction) halves.Put(static_cast<unsigned>(c - '0') + 1);
  halves.Put(0);
}

enum Marker : char { kBelow = 1, kZero = 2, kAbove = 3 };

// What a version without a suffix has in place of its whole runs.
constexpr char kWithoutSuffix = 1;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Each version weight's byte, in the weights' order from 1, the end of a run of non-digits taking its
// place among the bytes' own.
struct VersionBytes {
  unsigned char ofByte[256] = {};
  char runEnd = 0;

  VersionBytes() {
    std::vector<int> weights = {kVersionRunEnd};
    for (int c = 0; c < 256; ++c) weights.push_back(VersionWeight(static_cast<unsigned char>(c)));
    std::sort(weights.begin(), weights.end());
    weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
    const auto byteOf = [&](int weight) {
      return static_cast<unsigned char>(1 + (std::lower_bound(weights.begin(), weights.end(), weight) - weights.begin()));
    };
    for (int c = 0; c < 256; ++c) ofByte[c] = byteOf(VersionWeight(static_cast<unsigned char>(c)));
    runEnd = static_cast<char>(byteOf(kVersionRunEnd));
  }
};

// Where one version's run of non-digits ends, against a byte of the other's, the end of the text and
// the start of a number weigh the same: both less than the byte, unless it is "~". So one mark ends
// every run, the number that follows it (none reads as 0) and the text. A mark never meets a mark
// but at the same place of both forms, nor a number anything but a number.
void AppendVersionRuns(std::string_view version, std::string& out) {
  static const VersionBytes kBytes;
  size_t at = 0;
  for (;;) {
    for (; at < version.size() && !IsDigit(version[at]); ++at)
      out.push_back(static_cast<char>(kBytes.ofByte[static_cast<unsigned char>(version[at])]));
    out.push_back(kBytes.runEnd);
    while (at < version.size() && version[at] == '0') ++at;
    const size_t number = at;
    while (at < version.size() && IsDigit(version[at])) ++at;
    AppendDigitCount(at - number, out);
    out.append(version.substr(number, at - number));
    if (at == version.size()) break;
  }
  out.push_back(kBytes.runEnd);
}

}  // namespace

void AppendTextForm(std::string_view bytes, std::string& out) {
  for (size_t nul; (nul = bytes.find('\0')) != std::string_view::npos; bytes.remove_prefix(nul + 1)) {
    out.append(bytes.substr(0, nul + 1));
    out.push_back('\1');
  }
  out.append(bytes);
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

// Two versions whose runs without suffixes tie have the same bytes for them, so that the one without
// a suffix compares by its whole runs, these same bytes, with the other's whole runs. A version with a
// suffix says on one byte whether its whole runs come before or after those without it (never the
// same: a suffix adds non-digits), then gives them; one without a suffix gives only the byte between,
// instead of its runs a second time.
void AppendVersionForm(std::string_view version, std::string& out) {
  const VersionRank rank = RankOfVersion(version);
  out.push_back(static_cast<char>(rank));
  if (rank < VersionRank::kDotted) return;
  const size_t suffix = VersionSuffixStart(version);
  const size_t prefixFrom = out.size();
  AppendVersionRuns(version.substr(0, suffix), out);
  if (suffix == version.size()) {
    out.push_back(kWithoutSuffix);
    return;
  }
  const size_t wholeFrom = out.size() + 1;
  out.push_back(kWithoutSuffix);
  AppendVersionRuns(version, out);
  const std::string_view runs(out);
  const bool after = runs.substr(wholeFrom) > runs.substr(prefixFrom, wholeFrom - 1 - prefixFrom);
  out[wholeFrom - 1] = static_cast<char>(after ? kWithoutSuffix + 1 : kWithoutSuffix - 1);
}

void AppendComplemented(std::string& out, size_t from) {
  for (size_t i = from; i < out.size(); ++i) out[i] = static_cast<char>(~out[i]);
}

}  // namespace ombrelis
