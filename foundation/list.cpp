/*
 * Generates the member code of List for its three element types.
 */
#include "foundation/list.h"

#include "foundation/string.h"

template class List<int16_t>;
template class List<int32_t>;
template class List<String>;
