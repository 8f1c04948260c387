// A card that folds: a header row with a fold button and content shown only while unfolded. The folded state is
// a user preference, so it survives restarts.
#pragma once

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace fremo::app {
class UserDefaults;
}

namespace fremo::app::visual {

class FoldButton;
class FoldClip;

class Foldable : public QWidget {
    Q_OBJECT
public:
    // `build` makes the content; it is called only while the card is unfolded.
    Foldable(std::shared_ptr<UserDefaults> defaults, QString key, bool foldedByDefault, QWidget* header,
             QWidget* trailing, std::function<QWidget*()> build, QWidget* parent = nullptr);

    bool folded() const;
    void setFolded(bool folded);
    // The content while unfolded, else null.
    QWidget* content() const { return content_; }
    QAbstractButton* foldButton() const;
    const QString& key() const { return key_; }
    // The chevron's drawn angle in degrees: 0 folded, 90 unfolded, in between while it turns.
    double chevronAngle() const;
    // The fold or unfold under way, none when the card is at rest.
    QAbstractAnimation* animation() const { return animation_; }

signals:
    void foldedChanged(bool folded);

private:
    void showState(bool animate);
    void finishAnimation();

    std::shared_ptr<UserDefaults> defaults_;
    QString key_;
    bool foldedByDefault_;
    std::function<QWidget*()> build_;
    FoldButton* button_ = nullptr;
    QWidget* content_ = nullptr;
    // The content's frame while it opens, or a picture of the old content while it closes.
    QPointer<FoldClip> clip_;
    QPointer<QAbstractAnimation> animation_;
};

}  // namespace fremo::app::visual
