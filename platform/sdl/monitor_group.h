// One saver on every monitor while the saver owns the screen without a
// password: the screen owner draws on its own monitor and starts one
// follower process per other monitor ("--monitor K"), each a whole saver
// with its own pictures. The owner keeps the single-saver lock; followers
// take none.
//
// Two kinds of pipe tie the group together, so that none outlives the
// others whatever ends it (a key, a click, a jump of the mouse, a signal,
// a crash): every follower inherits the read end of one pipe whose write
// end only the owner holds (fd 3 in the follower: it reads as closed once
// the owner is gone), and the write end of a pipe of its own whose read end
// the owner holds (fd 4: the owner sees it close when that follower ends).
// The owner's end ends every follower (SIGTERM, then the pipe).
#pragma once

#include <string>
#include <vector>

namespace w16::sdl {

// This process is the follower for monitor `monitor` (1 or more): its
// owner's pipes are fds 3 and 4. False, with the reason in *error, when
// they are not pipes (the word given by hand).
bool become_follower(int monitor, std::string* error);
// The monitor of this follower; -1 for the owner or a saver on its own.
int follower_monitor();

// The saver owns the screen without a password: make_sdl_backend starts
// followers for the other monitors, running this program with the owner's
// own `arguments` (its settings and switches) after "--monitor K".
void lead_monitors(const std::vector<std::string>& arguments);
bool leads_monitors();
// Called once the owner's window is on `own_display` of `displays`.
void start_followers(int own_display, int displays);

// The group is over: a follower ended (in the owner) or the owner is gone
// (in a follower). One poll of the pipes; false outside a group.
bool group_ended();
// The pipes a wait should wake on (their end is the group's end).
const std::vector<int>& group_fds();
// In the owner: tells every follower to end (SIGTERM, and the pipe), then
// end_followers waits for them, briefly; the owner's own end goes on in
// between.
void signal_followers();
void end_followers();
// This saver has let go of the screen: the group learns of it at once, not
// when the process exits after its workers (which a busy machine runs
// last). The owner signals its followers; a follower closes its own end of
// its pipe (fd 4), which the owner wakes on.
void tell_group_of_end();

}  // namespace w16::sdl
