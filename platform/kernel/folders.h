// The user's folders on the host, after the XDG rules: home, the
// configuration folder of control.ini and the state folder, which holds the
// trace files when neither TEMP nor TMPDIR names a folder, and the
// single-saver lock when no runtime folder can take it.
#pragma once

#include <string>

namespace w16 {

// $HOME, else the password database's home; empty when there is none.
std::string home_folder();
// $XDG_CONFIG_HOME/zephlume, default ~/.config/zephlume (not made here);
// empty without a home.
std::string config_folder();
// $XDG_STATE_HOME/zephlume, default ~/.local/state/zephlume; made (mode
// 0700) when missing. Empty when there is no such folder and none can be made.
std::string state_folder();
// The same path, not made; empty without a home.
std::string state_folder_path();
// Makes every folder of `folder` that is missing, mode 0700; true when it
// is a folder afterwards.
bool make_folder_path(const std::string& folder);

}  // namespace w16
