#include "scenes/BarCaptions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "board/DragAndDrop.h"
#include "board/Engineer.h"
#include "board/TimelySpawner.h"
#include "economy/Levels.h"
#include "engine/SceneObject.h"
#include "engine/ui/Ui.h"

namespace evolve {
namespace {

// Seconds until a bar of this fill, filling over the period, is full.
double Left(const ObjectRef& fill, int32_t period) {
    const Image* image = fill.Get<Image>();
    if (!image || period <= 0) return 0;
    return double(1 - image->Fill()) * double(period);
}

// A caption, written on the stack: the three are written every frame, and built from strings
// each one cost a few heap blocks in the browser (its libc++ keeps only ten characters in a
// string itself). Longer text than it holds is cut, which no caption comes near.
class Line {
public:
    Line& operator<<(std::string_view words) {
        const size_t n = std::min(words.size(), text_.size() - size_);
        words.copy(text_.data() + size_, n);
        size_ += n;
        return *this;
    }
    Line& operator<<(long number) {
        char* end = text_.data() + text_.size();
        if (auto r = std::to_chars(text_.data() + size_, end, number); r.ec == std::errc())
            size_ = size_t(r.ptr - text_.data());
        return *this;
    }
    std::string_view View() const { return {text_.data(), size_}; }

private:
    std::array<char, 48> text_{};
    size_t size_ = 0;
};

void WriteClock(Line& line, double seconds) {
    long whole = seconds > 0 ? long(std::ceil(seconds - 1e-6)) : 0;
    whole = std::min(whole, 5999L);
    long s = whole % 60;
    line << whole / 60 << (s < 10 ? ":0" : ":") << s;
}

void Say(const ObjectRef& caption, const Line& words) {
    if (Text* t = caption.Get<Text>()) t->SetText(words.View());
}

}  // namespace

std::string BarCaptions::Clock(double seconds) {
    Line line;
    WriteClock(line, seconds);
    return std::string(line.View());
}

void BarCaptions::OnFrame() {
    if (const auto* s = spawner.Get<TimelySpawner>()) {
        const SceneObject* pool = pool1.Get();
        bool crowded = pool && pool->ChildCount() > size_t(kPoolCrowdingLimit);
        Line line;
        if (crowded) {
            line << "pool 1 full";
        } else {
            line << "next bubble ";
            WriteClock(line, Left(bubbleFill, s->period));
        }
        Say(bubbleCaption, line);
    }
    if (const auto* e = engineer.Get<Engineer>()) {
        Line line;
        line << "merges in ";
        WriteClock(line, Left(engineerFill, e->period));
        Say(engineerCaption, line);
    }
    const int perDiamond = int(std::lround(1 / DragAndDrop::kIndicatorStep));
    int merges = std::clamp(int(DragAndDrop::DiamondEarnCount()), 0, perDiamond);
    Line line;
    line << long(merges) << "/" << long(perDiamond) << " merges";
    Say(diamondCaption, line);
}

}  // namespace evolve
