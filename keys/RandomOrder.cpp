/*
 * Orders keys by a 64-bit hash that depends on a 128-bit key, read from a file or drawn from the
 * random device. KeyedHash folds in eight bytes at a time, and CompareRandom hashes both sides on
 * each call. One RandomKey must serve a whole sort, since another would change the order midway.
 */
#include "keys/RandomOrder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "strings/SysUtils.h"
#include "system/Exceptions.h"
#include "system/SystemErrors.h"

namespace ombrelis {

namespace {

// The finalizer of splitmix64: every input bit reaches every output bit.
uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// Bytes past the end count as zero, so a short tail still makes a word: "ab" gives 0x6261.
uint64_t LittleEndianWord(std::string_view bytes) {
  uint64_t word = 0;
  for (size_t i = 0; i < bytes.size() && i < 8; ++i)
    word |= uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return word;
}

}  // namespace

RandomKey ReadRandomSource(const std::string& file) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"), std::fclose);
  if (!stream) throw Exception("ouverture impossible de " + Quoted(file) + " : " + SystemErrorText(errno));
  unsigned char bytes[16];
  if (std::fread(bytes, 1, sizeof bytes, stream.get()) != sizeof bytes) {
    // A short read without a stream error means the file ended early, and errno would then say
    // nothing useful.
    const int error = std::ferror(stream.get()) ? errno : 0;
    throw Exception("lecture impossible de " + Quoted(file) + " : " +
                    (error != 0 ? SystemErrorText(error) : std::string("fin de fichier")));
  }
  RandomKey key;
  std::memcpy(&key.first, bytes, 8);
  std::memcpy(&key.second, bytes + 8, 8);
  return key;
}

RandomKey FreshRandomKey() {
  std::random_device device;
  // Each draw gives 32 bits, so two fill a word.
  const auto word = [&] { return (uint64_t{device()} << 32) | device(); };
  return {word(), word()};
}

uint64_t KeyedHash(std::string_view bytes, const RandomKey& key) {
  // The length goes in first because the zero padding would otherwise make "a" and "a" followed by
  // a NUL hash alike.
  uint64_t hash = Mix(key.first ^ bytes.size());
  for (size_t at = 0; at < bytes.size(); at += 8)
    hash = Mix(hash ^ LittleEndianWord(bytes.substr(at)) ^ key.second);
  return Mix(hash ^ key.second);
}

int CompareRandom(std::string_view a, std::string_view b, const RandomKey& key) {
  const uint64_t hashA = KeyedHash(a, key);
  const uint64_t hashB = KeyedHash(b, key);
  if (hashA != hashB) return hashA < hashB ? -1 : 1;
  // Different keys may share a hash; comparing bytes keeps 0 for identical keys, so that another
  // key cannot fall among equal ones.
  const int bytes = a.compare(b);
  return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

}  // namespace ombrelis
