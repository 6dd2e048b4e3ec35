#include "data/LineOutput.h"

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/SystemErrors.h"

namespace ombrelis {

namespace {

// Strings at least this long are written from where they lie; shorter ones and the terminators are
// copied into a staging area first, so that each write still carries many bytes.
constexpr size_t kDirectBytes = 128;
constexpr size_t kStagingBytes = 256 << 10;
constexpr int kMostPieces = 1024;  // the least IOV_MAX that POSIX allows
// How many strings ahead the characters are asked for, so that they are in the cache when needed.
constexpr int32_t kPrefetchDistance = 16;

// Collects pieces of output and hands them to the system in one gathering write each time it is full.
class GatherWriter {
 public:
  GatherWriter(int fd, std::string_view destination) : fd_(fd), destination_(destination) {}

  void Refer(const char* data, size_t size) {
    if (pieceCount_ == kMostPieces) Flush();
    pieces_[pieceCount_++] = {const_cast<char*>(data), size};
  }

  void Copy(const char* data, size_t size) {
    if (staged_ + size > kStagingBytes || pieceCount_ == kMostPieces) Flush();
    char* target = staging_ + staged_;
    std::memcpy(target, data, size);
    staged_ += size;
    iovec* last = pieceCount_ > 0 ? &pieces_[pieceCount_ - 1] : nullptr;
    if (last && static_cast<char*>(last->iov_base) + last->iov_len == target)
      last->iov_len += size;
    else
      pieces_[pieceCount_++] = {target, size};
  }

  void Flush() {
    iovec* piece = pieces_;
    int left = pieceCount_;
    while (left > 0) {
      const ssize_t written = writev(fd_, piece, left);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0)
        throw OutputError("erreur d'écriture sur " + std::string(destination_) + " : " +
                          SystemErrorText(errno));
      auto done = static_cast<size_t>(written);
      while (left > 0 && done >= piece->iov_len) {
        done -= piece->iov_len;
        ++piece;
        --left;
      }
      if (left > 0) {
        piece->iov_base = static_cast<char*>(piece->iov_base) + done;
        piece->iov_len -= done;
      }
    }
    pieceCount_ = 0;
    staged_ = 0;
  }

 private:
  const int fd_;
  const std::string_view destination_;
  iovec pieces_[kMostPieces];
  int pieceCount_ = 0;
  char staging_[kStagingBytes];
  size_t staged_ = 0;
};

}  // namespace

void WriteStrings(const TStringList& list, char terminator, int fd, std::string_view destination) {
  auto writer = std::make_unique<GatherWriter>(fd, destination);
  const int32_t count = list.Count();
  for (int32_t i = 0; i < count; ++i) {
    if (i + kPrefetchDistance < count) __builtin_prefetch(list.Get(i + kPrefetchDistance).Data());
    const AnsiString& s = list.Get(i);
    const auto length = static_cast<size_t>(s.Length());
    if (length >= kDirectBytes)
      writer->Refer(s.Data(), length);
    else
      writer->Copy(s.Data(), length);
    writer->Copy(&terminator, 1);
  }
  writer->Flush();
}

}  // namespace ombrelis
