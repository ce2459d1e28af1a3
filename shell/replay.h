// A later picture of a run as the saver showed it. The run's pictures
// before it are drawn again unseen and without their holds, each ended
// where the run ended it (a picture cut short by "f" at the pixel it had
// reached), so that when the picture begins the generator and the palette
// are where they were and the screen holds what the earlier pictures left:
// the pixels a picture never sets keep them.
//
// The window that runs the replay (the renderer's, the web player's) tells
// it when a new saver replaces the old one and when the engine reports a
// picture's end; while it replays, its no_msg() probe ends each cut picture
// at its pixel and otherwise asks the queue as no_msg() does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Saver;

// Picture `picture` of a run (1 up) was ended after `pixel` pixels (row by
// row from the top left), or in its search once `tries` tries had begun
// (0: before its first step, as a paused picture is; -1: not in its search).
struct PictureCut {
    int32_t picture;
    int32_t pixel;
    int32_t tries = -1;
    bool operator==(const PictureCut&) const = default;
};

// "3.1200,5.s7" (picture 3 after 1200 pixels, picture 5 in the seventh try
// of its search, "5.s0" before it; pictures in increasing order, each once;
// "" for none).
// False for any other text.
bool parse_cuts(const std::string& text, std::vector<PictureCut>* cuts);
std::string cuts_text(const std::vector<PictureCut>& cuts);

// "2,5,9": pictures of the run that began with new cycling turned off ("n"
// toggles it), 2 and later (the first begins as the options say), in
// increasing order, each once ("" for none). False for any other text.
bool parse_no_cycling(const std::string& text, std::vector<int32_t>* pictures);
std::string no_cycling_text(const std::vector<int32_t>& pictures);

class Replay {
  public:
    // Picture `first_shown` (1 up) is the first the run shows; the
    // pictures of `no_cycling` began with new cycling turned off. The
    // window tells next_picture before it makes each saver after the
    // first, and picture_begins for each saver it has made, the first
    // included.
    Replay(int32_t first_shown, std::vector<PictureCut> cuts, std::vector<int32_t> no_cycling = {});
    ~Replay();
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // Pictures before the first shown are being drawn.
    bool replaying() const { return number_ < first_shown_; }
    // The picture of the run drawn now (0 before the first).
    int32_t number() const { return number_; }
    // The window makes the next saver now: up to the first shown, whether
    // it may cycle its colours is as it was in the run (a saver draws its
    // cycling from the generator only when it may, so that decides its
    // fractal).
    void next_picture();
    // The window has made `saver`, the next picture. Installs the probe
    // while replaying and takes it away after; a picture the run ended
    // before its first step ends at once.
    void picture_begins(Saver& saver);
    // The engine reported the end of the picture drawn now (complete, or
    // its search gave up): while replaying it ends at once, without a hold.
    void picture_told(Saver& saver);

  private:
    static bool probe();
    int32_t first_shown_;
    std::vector<PictureCut> cuts_;
    std::vector<int32_t> no_cycling_;
    int32_t number_ = 0;
    std::optional<PictureCut> cut_;  // where the picture drawn now ends, if it does
};
