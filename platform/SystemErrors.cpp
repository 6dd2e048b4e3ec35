/*
 * Turns an errno value into a French phrase, falling back on the C library's text for codes not
 * listed.
 */
#include "platform/SystemErrors.h"

#include <cerrno>
#include <cstring>

namespace ombrelis {

std::string SystemErrorText(int error) {
  switch (error) {
    case ENOENT: return "fichier ou dossier introuvable";
    case EACCES: return "permission refusée";
    case EPERM: return "opération non permise";
    case EISDIR: return "c'est un dossier";
    case ENOTDIR: return "un élément du chemin n'est pas un dossier";
    case ENOSPC: return "plus de place sur le périphérique";
    case EDQUOT: return "quota de disque dépassé";
    case EFBIG: return "fichier trop grand (limite de taille des fichiers atteinte)";
    case EIO: return "erreur d'entrée-sortie";
    case EBADF: return "descripteur de fichier invalide";
    case EPIPE: return "tube brisé";
    // On Linux EWOULDBLOCK has this same value, so a case of its own would not compile.
    case EAGAIN: return "ressource temporairement indisponible";
    // Worded exactly like EOutOfMemory's message, capital included.
    case ENOMEM: return "Mémoire insuffisante";
    case ENAMETOOLONG: return "nom trop long";
    case ELOOP: return "trop de liens symboliques";
    case EMFILE:
    case ENFILE: return "trop de fichiers ouverts";
    // The returned string copies strerror's text, which a later call may overwrite.
    default: return std::strerror(error);
  }
}

}  // namespace ombrelis
