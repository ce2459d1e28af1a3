/*
 * Converts the lists of cut pictures and of pictures without new cycling to and from text, and
 * steers a replay by them. For each saver after the first, next_picture has to run before the
 * saver is made, because it sets the cycling flag for it, and picture_begins afterwards, because
 * that advances the count. While replaying, a static probe sits in the host's hook and finds its
 * object through one shared pointer, so only one replay at a time can hold the hook.
 */
#include "shell/replay.h"

#include <charconv>

#include "colour/screen.h"
#include "engine/mandel2.h"
#include "engine/saver_host.h"
#include "shell/savewin.h"

using namespace w16;

namespace {

Replay* active = nullptr;  // the replay whose probe is installed

bool parse_number(const char*& at, const char* end, int32_t* value) {
    const auto [next, error] = std::from_chars(at, end, *value);
    // from_chars takes a minus sign, so callers check the range themselves; a number too big for
    // int32_t fails here.
    if (error != std::errc() || next == at) return false;
    at = next;
    return true;
}

}  // namespace

// The result is built aside, so *cuts keeps its old value on failure. A trailing comma fails, as a
// number must follow it.
bool parse_cuts(const std::string& text, std::vector<PictureCut>* cuts) {
    std::vector<PictureCut> out;
    const char* at = text.data();
    const char* end = at + text.size();
    while (at != end) {
        if (!out.empty() && *at++ != ',') return false;
        PictureCut cut{};
        if (!parse_number(at, end, &cut.picture) || at == end || *at++ != '.') return false;
        // The pixel form leaves tries at -1, which is how cuts_text and probe tell the two forms
        // apart.
        if (at != end && *at == 's') {
            ++at;
            if (!parse_number(at, end, &cut.tries) || cut.tries < 0) return false;
        } else if (!parse_number(at, end, &cut.pixel) || cut.pixel < 0) {
            return false;
        }
        if (cut.picture < 1) return false;
        if (!out.empty() && cut.picture <= out.back().picture) return false;
        out.push_back(cut);
    }
    *cuts = std::move(out);
    return true;
}

std::string cuts_text(const std::vector<PictureCut>& cuts) {
    std::string text;
    for (const PictureCut& cut : cuts) {
        if (!text.empty()) text += ',';
        text += std::to_string(cut.picture) + '.' +
                (cut.tries >= 0 ? "s" + std::to_string(cut.tries) : std::to_string(cut.pixel));
    }
    return text;
}

bool parse_no_cycling(const std::string& text, std::vector<int32_t>* pictures) {
    std::vector<int32_t> out;
    const char* at = text.data();
    const char* end = at + text.size();
    while (at != end) {
        if (!out.empty() && *at++ != ',') return false;
        int32_t picture = 0;
        if (!parse_number(at, end, &picture) || picture < 2) return false;
        if (!out.empty() && picture <= out.back()) return false;
        out.push_back(picture);
    }
    *pictures = std::move(out);
    return true;
}

std::string no_cycling_text(const std::vector<int32_t>& pictures) {
    std::string text;
    for (const int32_t picture : pictures) {
        if (!text.empty()) text += ',';
        text += std::to_string(picture);
    }
    return text;
}

Replay::Replay(int32_t first_shown, std::vector<PictureCut> cuts, std::vector<int32_t> no_cycling)
    : first_shown_(first_shown), cuts_(std::move(cuts)), no_cycling_(std::move(no_cycling)) {}

void Replay::next_picture() {
    // number_ still counts the previous picture here. With first_shown_ 3 the flag is set for
    // pictures 2 and 3, then left to the user.
    const int32_t next = number_ + 1;
    if (next < 2 || next > first_shown_) return;
    bool off = false;
    for (const int32_t picture : no_cycling_) off = off || picture == next;
    if (swin) swin->engine.cycling_allowed = !off;
}

Replay::~Replay() {
    // Another replay may have taken the hook since; its probe must stay.
    if (active == this) {
        saver_host.probe = nullptr;
        active = nullptr;
    }
}

void Replay::picture_begins(Saver& saver) {
    ++number_;
    cut_ = std::nullopt;
    for (const PictureCut& cut : cuts_)
        if (cut.picture == number_) cut_ = cut;
    // The first shown picture is no longer replaying, so a cut listed for it has no effect.
    if (replaying() && cut_ && cut_->tries == 0) saver.finished = 1;
    if (replaying()) {
        active = this;
        saver_host.probe = probe;
    } else if (active == this) {
        saver_host.probe = nullptr;
        active = nullptr;
    }
}

void Replay::picture_told(Saver& saver) {
    if (replaying()) saver.finished = 1;
}

bool Replay::probe() {
    const Replay& r = *active;
    if (swin != nullptr && swin->current_saver != nullptr) {
        auto& m = *static_cast<Mandel*>(swin->current_saver);
        // A picture ended here ends its step as the run's did, at once.
        if (m.finished) return false;
        // Where the run ended it: at the pixel it had reached, or in the
        // try of its search that had begun.
        const bool due =
            r.cut_ &&
            (m.chosen ? r.cut_->tries < 0 && int32_t{m.y} * screen.width + m.x >= r.cut_->pixel
                      : r.cut_->tries >= 0 && m.tries_begun >= uint32_t(r.cut_->tries));
        // With a screen 640 wide, a cut at pixel 1200 falls due at y 1, x 560, or at the first
        // probe after it.
        if (due) {
            m.finished = 1;
            return false;
        }
    }
    if (nothing_waits()) return true;
    MSG msg;
    return !PeekMessage(&msg, saver_host.window, 0, 0, PM_NOREMOVE);
}
