#pragma once
// The values a control shows but does not own: it reads them through a binding at every paint
// and writes every change at once, so a change the owner refuses never shows as applied.
#include <functional>

struct BoolBinding {
    std::function<bool()> get;
    std::function<void(bool)> set;
};

struct DoubleBinding {
    std::function<double()> get;
    std::function<void(double)> set;
};

// The bounds of a level.
struct ClosedRange {
    double lower;
    double upper;
    double clamp(double v) const { return v <= lower ? lower : v > upper ? upper : v; }
};
