/*
 * Moves a drawn value towards a target along a critically damped curve, 1 - (1 + ωt)e^(-ωt), where
 * ω = 2π / response and t is in seconds. setTarget starts from the current drawn value. With a
 * positive resolution_, a pause timer wakes only when the value will have moved by another
 * resolution_. Otherwise a 0-to-1 animation runs over the rest time. Both paths end by snapping
 * current_ to target_ and emit moved on every change.
 */
#include "design/Spring.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Shared by every Spring; while it is off, setTarget jumps straight to the target.
bool gAnimations = true;
// (1 + ωt)e^(-ωt) falls below 0.001 at ωt ≈ 9.233.
constexpr double kSettleOmegaT = 9.2334;
} // namespace

void Spring::setAnimationsEnabled(bool enabled) { gAnimations = enabled; }
bool Spring::animationsEnabled() { return gAnimations; }

// The share of the way covered after t seconds. With response 0.15, t = 0.15 gives x = 2π and a
// share of about 0.986.
double Spring::progress(double t, double response)
{
    if (response <= 0 || t <= 0)
        return t <= 0 ? 0.0 : 1.0;
    const double omega = 2 * std::numbers::pi / response;
    const double x = omega * t;
    return 1.0 - (1.0 + x) * std::exp(-x);
}

// About 1.47 × response, which is 0.22 s for a response of 0.15.
double Spring::settleTime(double response) { return kSettleOmegaT * response / (2 * std::numbers::pi); }

// The inverse of progress. Fifty halvings of 0...9.23 pin x down, and hi is returned so that
// progress reaches at least share. Shares whose remainder stays above the curve at the bound take
// the full settle time.
double Spring::timeAt(double share, double response)
{
    if (!(share > 0))
        return 0;
    // (1 + x)e^(-x), the way left, falls monotonically: bisect for where it reaches 1 - share.
    const double left = 1 - share;
    double lo = 0, hi = kSettleOmegaT;
    if ((1 + hi) * std::exp(-hi) >= left)
        return settleTime(response);
    for (int i = 0; i < 50; ++i) {
        const double mid = (lo + hi) / 2;
        ((1 + mid) * std::exp(-mid) > left ? lo : hi) = mid;
    }
    return hi * response / (2 * std::numbers::pi);
}

// The time until less than half a resolution remains: a distance of 100 at resolution 1 gives
// timeAt(0.995). A resolution of at least twice the distance gives 0.
double Spring::restTime(double distance, double resolution, double response)
{
    distance = std::fabs(distance);
    if (!(resolution > 0) || !(distance > 0) || !std::isfinite(distance))
        return settleTime(response);
    const double left = resolution / 2 / distance; // the share of the way that may be left
    if (left >= 1)
        return 0;
    return timeAt(1 - left, response);
}

Spring::Spring(double response, QObject* parent) : QObject(parent), response_(response)
{
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // The 0...1 value times the duration gives elapsed seconds for the curve.
        const double elapsed = v.toDouble() * animation_.duration() / 1000.0;
        current_ = from_ + (target_ - from_) * progress(elapsed, response_);
        emit moved();
    });
    connect(&animation_, &QVariantAnimation::finished, this, [this] {
        current_ = target_;
        emit moved();
    });
    connect(&wait_, &QPauseAnimation::finished, this, &Spring::step);
}

void Spring::step()
{
    // Measured from clock_, so a late timer does not slow the motion.
    const double elapsed = clock_.nsecsElapsed() / 1e9;
    if (elapsed >= restSeconds_) {
        current_ = target_;
        emit moved();
        return;
    }
    current_ = from_ + (target_ - from_) * progress(elapsed, response_);
    emit moved();
    waitForNextStep();
}

void Spring::waitForNextStep()
{
    const double way = std::fabs(target_ - from_);
    // The next wake is when the value will be one more resolution_ along, capped at the rest time
    // and at least 1 ms away.
    const double next = std::min(restSeconds_, timeAt((std::fabs(current_ - from_) + resolution_) / way, response_));
    const double wait = next - clock_.nsecsElapsed() / 1e9;
    wait_.setDuration(std::max(1, int(std::ceil(wait * 1000))));
    wait_.start();
}

void Spring::setTarget(double target)
{
    if (hasTarget_ && target == target_)
        return;
    const bool first = !hasTarget_;
    hasTarget_ = true;
    target_ = target;
    const bool unseen = drawnBy_ && !drawnBy_->isVisible();
    // The first target, disabled animations, a hidden drawing widget or a non-finite drawn value
    // jump at once.
    if (first || !gAnimations || unseen || !std::isfinite(current_)) {
        animation_.stop();
        current_ = target_;
        emit moved();
        return;
    }
    // The curve starts with zero slope, so a retarget starts from rest at the drawn value.
    from_ = current_;
    animation_.stop();
    wait_.stop();
    const double seconds = restTime(target_ - from_, resolution_, response_);
    if (seconds <= 0) {
        current_ = target_;
        emit moved();
        return;
    }
    if (resolution_ > 0) {
        restSeconds_ = seconds;
        clock_.start();
        waitForNextStep();
        return;
    }
    animation_.setDuration(std::max(1, int(std::lround(seconds * 1000))));
    animation_.start();
}

bool Spring::isAnimating() const
{
    return animation_.state() == QAbstractAnimation::Running || wait_.state() == QAbstractAnimation::Running;
}

void Spring::finish()
{
    animation_.stop();
    wait_.stop();
    current_ = target_;
    emit moved();
}

void Spring::drawnBy(QWidget* widget)
{
    // The filter moves from the old widget to the new one; null only detaches it.
    if (drawnBy_)
        drawnBy_->removeEventFilter(this);
    drawnBy_ = widget;
    if (widget)
        widget->installEventFilter(this);
}

bool Spring::eventFilter(QObject* watched, QEvent* event)
{
    // Returns false, so the widget still receives its hide.
    if (watched == drawnBy_ && event->type() == QEvent::Hide && isAnimating())
        finish();
    return false;
}
