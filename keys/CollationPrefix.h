#pragma once
// A short, cached stand-in for a line's place in the locale's collation: the first 16 bytes of the
// first-level weights (letters without their accents or case) of the line's text up to its first
// NUL, as the C library's transformed key (strxfrm) gives them. Two lines whose prefixes differ are in
// the order of their prefixes; lines whose prefixes tie need the full comparison. Most comparisons of
// a sort then never reach strcoll.
//
// Why a prefix never contradicts the order (strcoll piece by piece, then bytes):
// - strcoll looks at the first-level weights of the two texts' collating elements first, and
//   further only where they tie. strxfrm's output begins with those weights, in text order, up to a
//   byte 1 that parts the levels; its later levels are left out, since there glibc's strxfrm and
//   strcoll disagree on some texts with ignorable characters. The prefix is that first level up to
//   its first byte 1, cut to 16 bytes, zeros after: each step can turn "before" into a tie, never
//   into "after" (a weight holding a byte 1 reads as the end, the smallest thing there is).
// - The first piece of a line decides strcoll's answer first, so the later pieces may be left out;
//   an empty line (16 zeros) sorts first, as the order puts it.
// - A long line is not transformed whole (2 microseconds for 250 letters) but up to a cut. The
//   first-level weights of the text up to the cut begin the whole text's own, unless a collating
//   element of several characters straddles the cut. So the cut falls only inside a run of four
//   printable ASCII characters (where no byte belongs to a multibyte character: UTF-8 and one-byte
//   character sets only) whose pairs and triples the locale was seen to weigh as their characters
//   one after another; no locale of the C library's sources defines an element of ASCII characters
//   ("ch", "c'h", "dzs", "ddzs") of four characters or more that none of its pairs or triples gives
//   away. A cut's weights are taken only when they fill the 16 bytes; else the cut moves further, at
//   worst to the whole text.
// - Where a line begins with such characters, its first-level weights up to a cut are not
//   transformed at all but put together from each character's own, learnt once: every pair and
//   triple before the cut and around it weighs as its characters, so no element of several
//   characters lies there, and the weights of single elements follow one another.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ombrelis {

inline constexpr size_t kCollationPrefixBytes = 16;

// Left uninitialised when made without a value: a sort's arrays of millions of them are written
// once, on every thread, never zeroed first.
struct CollationPrefix {
  uint64_t high;  // bytes 0 to 7, the first the most significant
  uint64_t low;   // bytes 8 to 15
  auto operator<=>(const CollationPrefix&) const = default;
  // Whether the weights end within it: the zeros after their end (a weight is never zero).
  bool EndsWeights() const { return (low & 0xFF) == 0; }
};

// What the transformations of one thread reuse from one line to the next.
struct CollationScratch {
  std::string text;     // the part of a line transformed, NUL-terminated
  std::string key;      // its transformed key
  std::string weights;  // the first-level weights of a line's beginning, from the singles
};

class CollationPrefixes {
 public:
  // The prefixes of the current locale's collation (LC_COLLATE, LC_CTYPE). Several threads may ask
  // for prefixes at once.
  static CollationPrefixes Current();

  // Bytes 16 * chunk to 16 * chunk + 15 of line's first-level weights, as the prefix of chunk 0 is
  // made of the first 16: two lines whose weights tie before the chunk compare by their chunks as by
  // their prefixes.
  CollationPrefix Of(std::string_view line, CollationScratch& scratch, size_t chunk = 0) const;

 private:
  // The first place from `from` on where text may be cut, or npos.
  size_t NextCut(std::string_view text, size_t from) const;
  bool CutFallsBetweenSingles(std::string_view text, size_t cut) const;

  bool Additive(std::span<const size_t> classes) const;
  [[gnu::noinline]] bool Learn(std::span<const size_t> classes, std::atomic<uint8_t>& known) const;
  // The prefix of chunk from the singles alone, where text's beginning is printable ASCII whose
  // chars weigh each as it does alone, long enough for the chunk; else nothing. weights is reused.
  std::optional<CollationPrefix> OfSingles(std::string_view text, size_t chunk, std::string& weights) const;

  bool cutsAllowed_ = false;  // the character set keeps ASCII bytes out of other characters
  // The first-level weights of each printable ASCII char, by its place among the 95 (from the space).
  std::array<std::string, 95> singles_;
  // What is known of each pair and triple of them, by their places: a * 95 + b, (a * 95 + b) * 95 + c.
  // Unknown, weighed as its characters one after another, or not.
  std::unique_ptr<std::atomic<uint8_t>[]> pairs_;
  std::unique_ptr<std::atomic<uint8_t>[]> triples_;
};

}  // namespace ombrelis
