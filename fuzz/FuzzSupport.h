#pragma once
// What the fuzz targets share: reporting a disagreement so that libFuzzer keeps the input, and
// turning the fuzzer's bytes into the strings the programs handle; a folder for temporary runs.

#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unicode/ustring.h>

#include "strings/StringList.h"

namespace ombrelis::fuzz {

// Ends the run as a crash, which makes libFuzzer write the input out as an artifact.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "disagreement: %s\n", what.c_str());
  std::abort();
}

inline void Expect(bool holds, const std::string& what) {
  if (!holds) Fail(what);
}

// A message the tool shows: one line of well-formed UTF-8 (as ICU judges it), whatever the user's
// arguments held.
inline void ExpectOneLineOfUtf8(const std::string& message) {
  Expect(!message.empty(), "an empty message");
  Expect(message.find('\n') == std::string::npos, "a message of more than one line: " + message);
  UErrorCode status = U_ZERO_ERROR;
  int32_t units = 0;
  u_strFromUTF8(nullptr, 0, &units, message.data(), static_cast<int32_t>(message.size()), &status);
  Expect(status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status), "a message that is not UTF-8: " + message);
}

// Strings of any bytes; or, when the first choice says so, of three letters only, where long shared
// prefixes and exact ties are common.
inline std::vector<std::string> StringsFrom(FuzzedDataProvider& input, size_t mostStrings) {
  const bool fewLetters = input.ConsumeBool();
  std::vector<std::string> texts;
  while (input.remaining_bytes() > 0 && texts.size() < mostStrings) {
    std::string text = input.ConsumeRandomLengthString();
    if (fewLetters) {
      for (char& c : text) c = static_cast<char>('a' + static_cast<unsigned char>(c) % 3);
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

// A depth as the sorts take it: mostly short, sometimes any signed 32-bit value.
inline int32_t DepthFrom(FuzzedDataProvider& input) {
  return input.ConsumeBool() ? input.ConsumeIntegral<int32_t>()
                             : input.ConsumeIntegralInRange<int32_t>(-2, 12);
}

inline TStringList ListOf(const std::vector<std::string>& texts) {
  TStringList list;
  for (const std::string& text : texts) list.Add(AnsiString(text));
  return list;
}

inline std::vector<std::string> TextsOf(const TStringList& list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < list.Count(); ++i) texts.emplace_back(list.Get(i).View());
  return texts;
}

// A folder of its own for the runs of one sort of lines; it must be empty again afterwards, which
// its removal shows. In memory (/dev/shm) where the machine has that, since runs are made by the
// thousand.
class RunsFolder {
 public:
  explicit RunsFolder(const char* target) {
    const char* const where = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::snprintf(path_, sizeof path_, "%s/%s-XXXXXX", where, target);
    if (!mkdtemp(path_)) Fail("cannot make a folder for the runs");
  }
  ~RunsFolder() {
    if (rmdir(path_) != 0) Fail("the sort of lines left temporary files behind");
  }
  RunsFolder(const RunsFolder&) = delete;
  RunsFolder& operator=(const RunsFolder&) = delete;
  std::string Path() const { return path_; }

 private:
  char path_[64] = {};
};

}  // namespace ombrelis::fuzz
