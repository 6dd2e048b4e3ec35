/*
 * Puts the offending index into the French message that the exception carries.
 */
#include "platform/Exceptions.h"

#include "platform/SysUtils.h"

namespace ombrelis {

EStringListError::EStringListError(int index)
    : Exception(Format("Indice de liste hors limites (%d)", {index})) {}

}  // namespace ombrelis
