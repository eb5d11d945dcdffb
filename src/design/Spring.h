#pragma once
// A critically damped spring for the drawing of a value. The caller's value changes at once;
// the spring only moves what is drawn towards it, so a redraw never shows a stale value for
// longer than the spring's settle time and the value itself never lags.
#include <QElapsedTimer>
#include <QObject>
#include <QPauseAnimation>
#include <QPointer>
#include <QVariantAnimation>
#include <algorithm>

class QWidget;

class Spring : public QObject {
    Q_OBJECT
public:
    // `response`: the period of the undamped spring, in seconds (0.15 for the panel's sliders,
    // 0.5 for the gauges).
    Spring(double response, QObject* parent = nullptr);

    // Moves towards `target`; the first target is taken without animation.
    void setTarget(double target);
    double target() const { return target_; }
    // What to draw now.
    double current() const { return current_; }
    bool isAnimating() const;
    void finish(); // jumps to the target
    // The widget that draws the value: while it is not visible nobody sees the motion, so a
    // change jumps to its target, and hiding it ends a motion under way.
    void drawnBy(QWidget* widget);

    // The smallest change of the value that shows on screen (a device pixel's worth for the
    // widget that draws it; 0, the default: any). A motion then moves the drawing by steps and
    // ends once less than half a step is left, and between two steps it waits without a frame: a
    // small change does not keep the process awake for frames that look the same. The wait is on
    // the animations' shared driver, so steps fall on the frames of the other animations under way.
    void setResolution(double step) { resolution_ = std::max(0.0, step); }
    double resolution() const { return resolution_; }

    // Position along the way (0 at the start, 1 at rest) after `t` seconds, for a spring of
    // the given response and damping fraction 1.
    static double progress(double t, double response);
    // Seconds until the spring is within 0.1 % of its target.
    static double settleTime(double response);
    // Seconds until a motion over `distance` has less than half of `resolution` left (at most
    // settleTime; with no resolution, settleTime).
    static double restTime(double distance, double resolution, double response);
    // Seconds until the spring has come `share` of its way (0...1; at most settleTime).
    static double timeAt(double share, double response);

    // Tests and screenshots: with animation off every change is drawn at once.
    static void setAnimationsEnabled(bool enabled);
    static bool animationsEnabled();

signals:
    void moved(); // the drawn value changed: repaint

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves the drawing to where the spring is now and waits for its next step.
    void step();
    void waitForNextStep();

    double response_;
    double from_ = 0;
    double target_ = 0;
    double current_ = 0;
    double resolution_ = 0;
    bool hasTarget_ = false;
    QPointer<QWidget> drawnBy_;
    QVariantAnimation animation_; // every frame, without a resolution
    QPauseAnimation wait_;        // until the next step, with one
    QElapsedTimer clock_;         // since the stepped motion started
    double restSeconds_ = 0;      // how long the stepped motion lasts
};
