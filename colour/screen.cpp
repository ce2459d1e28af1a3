/*
 * Holds the process-wide display state, which stays null, zero or false until start-up fills it.
 */
#include "colour/screen.h"

#include <cstring>

Screen screen;
bool true_colour = false;
Random* app_rand = nullptr;
const char* app_command_line = nullptr;

bool command_line_contains(const char* text) {
    return app_command_line != nullptr && std::strstr(app_command_line, text) != nullptr;
}
