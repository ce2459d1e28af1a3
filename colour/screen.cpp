/*
 * Defines the one screen object, which starts without a palette.
 */
#include "colour/screen.h"

Screen screen;
