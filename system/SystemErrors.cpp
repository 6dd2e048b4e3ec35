/*
 * Maps an errno value to a French phrase through a single switch. It keeps no state and calls
 * neither strerror nor anything that depends on the locale, so threads may call it at the same
 * time. The value comes in as a parameter and errno itself is not read: a caller whose other calls
 * could overwrite errno has to save it first.
 */
#include "system/SystemErrors.h"

#include <cerrno>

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
    // The one wording that begins with a capital; the test compares it letter for letter.
    case ENOMEM: return "Mémoire insuffisante";
    case ENAMETOOLONG: return "nom trop long";
    case ELOOP: return "trop de liens symboliques";
    // The process's own limit and the whole system's share one wording.
    case EMFILE:
    case ENFILE: return "trop de fichiers ouverts";
    case EBADF: return "descripteur de fichier invalide";
    case EPIPE: return "tube fermé par le lecteur";
    case EROFS: return "système de fichiers en lecture seule";
    case EEXIST: return "le fichier existe déjà";
    case EXDEV: return "lien impossible entre deux systèmes de fichiers";
    case EBUSY: return "périphérique ou ressource occupé";
    case ETXTBSY: return "fichier exécutable en cours d'utilisation";
    case ENXIO: return "périphérique ou adresse inexistant";
    case ENODEV: return "périphérique inexistant";
    case ESPIPE: return "positionnement impossible";
    case EINVAL: return "argument invalide";
    case EAGAIN: return "ressource temporairement indisponible";
    case EINTR: return "appel système interrompu";
    case EOVERFLOW: return "valeur trop grande pour le type de données";
    case ENOTEMPTY: return "dossier non vide";
    case EMLINK: return "trop de liens";
    case ESTALE: return "descripteur de fichier NFS périmé";
    case ETIMEDOUT: return "délai d'attente dépassé";
    case ECONNRESET: return "connexion réinitialisée";
    // On Linux EOPNOTSUPP has the same value, so it is covered here, and a case of its own would
    // not compile.
    case ENOTSUP: return "opération non prise en charge";
    case ENOSYS: return "fonction non implantée";
    case ECANCELED: return "opération annulée";
    // Zero and negative values land here too: -1 gives "erreur système n° -1".
    default: return "erreur système n° " + std::to_string(error);
  }
}

}  // namespace ombrelis
