// How views move: whether they animate at all, whether the desktop asks for reduced motion, and the spring that
// most changes of shape follow. A spring is described as the user perceives it: the time it takes to swing
// (response) and how much it is held back (damping fraction: 1 arrives without overshooting, less overshoots a
// little and settles).
#pragma once

#include <QVariantAnimation>

#include <optional>

namespace fremo::look {

class Motion {
public:
    // Animations are off when FREMO_ANIMATIONS=0 is set or a caller turned them off; views then show the end of
    // every change at once.
    static bool enabled();
    static void setEnabled(bool enabled);
    // Reduced motion: FREMO_REDUCE_MOTION (1 or 0) when set, else the desktop's own setting (GTK's
    // gtk-enable-animations in the user's settings.ini). An override set here holds over both.
    static bool reduceMotion();
    static void setReduceMotion(std::optional<bool> reduce);
};

struct Spring {
    double response = 0.5;  // seconds
    double damping = 1.0;   // fraction of critical damping, above 0

    // How far the spring has travelled after `seconds`: 0 at the start, approaching 1.
    double at(double seconds) const;
    // The time after which it stays within a thousandth of its travel, in milliseconds.
    int durationMs() const;
};

// Runs from 0 to 1 over the spring's duration, its value following the spring (overshoot included).
class SpringAnimation : public QVariantAnimation {
    Q_OBJECT
public:
    SpringAnimation(Spring spring, QObject* parent = nullptr);
    const Spring& spring() const { return spring_; }

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

private:
    Spring spring_;
};

// Runs from 0 to 1 in `ms` milliseconds, easing out (fast start, gentle end).
QVariantAnimation* easeOutAnimation(int ms, QObject* parent = nullptr);

}  // namespace fremo::look
