/*
 * Instantiates the array template's members here for each listed element type.
 */
#include "foundation/array.h"

#include "foundation/complex.h"

template class Array<Complex>;
template class Array<int16_t>;
template class Array<uint16_t>;
template class Array<float>;
template class Array<Array<int16_t>>;
template class Array<Array<uint16_t>>;
