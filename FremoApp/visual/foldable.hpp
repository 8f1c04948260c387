// A card that folds: a header row with a fold button and content shown only while unfolded. The folded state is
// a user preference, so it survives restarts.
#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>

namespace fremo::app {
class UserDefaults;
}

namespace fremo::app::visual {

class FoldButton;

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

signals:
    void foldedChanged(bool folded);

private:
    void showState();

    std::shared_ptr<UserDefaults> defaults_;
    QString key_;
    bool foldedByDefault_;
    std::function<QWidget*()> build_;
    FoldButton* button_ = nullptr;
    QWidget* content_ = nullptr;
};

}  // namespace fremo::app::visual
