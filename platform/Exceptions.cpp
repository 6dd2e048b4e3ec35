#include "Exceptions.h"

#include "SysUtils.h"

EStringListError::EStringListError(int index)
    : Exception(Format("Indice de liste hors limites (%d)", {index})) {}
