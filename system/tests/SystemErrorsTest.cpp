/*
 * Pins the exact wording of errors met with files and pipes, then sweeps a range of values to see
 * that none comes out empty or in strerror's words.
 */
#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "system/SystemErrors.h"

using namespace ombrelis;

namespace {

struct ErrorCase {
  int error;
  const char* text;
};

TEST(SystemErrorsTest, SaysInFrenchWhatReadingAndWritingMeet) {
  const ErrorCase cases[] = {
      {EBADF, "descripteur de fichier invalide"},
      {ENOSPC, "plus de place sur le périphérique"},
      {EFBIG, "fichier trop grand (limite de taille des fichiers atteinte)"},
      {EPIPE, "tube fermé par le lecteur"},
      {EMFILE, "trop de fichiers ouverts"},
      {EACCES, "permission refusée"},
      {EROFS, "système de fichiers en lecture seule"},
      {EXDEV, "lien impossible entre deux systèmes de fichiers"},
      {ENOMEM, "Mémoire insuffisante"},
      {EDQUOT, "quota de disque dépassé"},
  };
  // The result is a std::string, so the comparison is of characters, not of pointers.
  for (const ErrorCase& c : cases) EXPECT_EQ(SystemErrorText(c.error), c.text) << c.error;
}

// Whatever the system reports, the message stays French: the C library's English never shows.
TEST(SystemErrorsTest, NoValueGivesTheCLibrarysEnglish) {
  // Linux's generic errno numbers end at 133; those without a wording of their own pass through
  // the numbered default.
  for (int error = 1; error < 134; ++error) {
    const std::string text = SystemErrorText(error);
    EXPECT_NE(text, std::strerror(error)) << error;
    EXPECT_FALSE(text.empty()) << error;
  }
  EXPECT_EQ(SystemErrorText(4242), "erreur système n° 4242");
}

}  // namespace
