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
#include <string>
#include <vector>

class Saver;

// Picture `picture` of a run (1 up) was ended after `pixel` pixels (row by
// row from the top left); 0 also for one ended during its search.
struct PictureCut {
    int32_t picture;
    int32_t pixel;
    bool operator==(const PictureCut&) const = default;
};

// "3.1200,5.40000" (pictures in increasing order, each once; "" for none).
// False for any other text.
bool parse_cuts(const std::string& text, std::vector<PictureCut>* cuts);
std::string cuts_text(const std::vector<PictureCut>& cuts);

class Replay {
  public:
    // Picture `first_shown` (1 up) is the first the run shows. The window
    // tells picture_begins for each saver it makes, the first included.
    Replay(int32_t first_shown, std::vector<PictureCut> cuts);
    ~Replay();
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // Pictures before the first shown are being drawn.
    bool replaying() const { return number_ < first_shown_; }
    // The picture of the run drawn now (0 before the first).
    int32_t number() const { return number_; }
    // The window has replaced its saver: the next picture begins. Installs
    // the probe while replaying and takes it away after.
    void picture_begins();
    // The engine reported the end of the picture drawn now (complete, or
    // its search gave up): while replaying it ends at once, without a hold.
    void picture_told(Saver& saver);

  private:
    static bool probe();
    int32_t first_shown_;
    std::vector<PictureCut> cuts_;
    int32_t number_ = 0;
    int32_t cut_at_ = -1;  // the pixel the picture drawn now ends at; -1: none
};
