#include "colour/screen.h"

Screen screen;
bool true_colour = false;
