// The sidebar column: a row for the project setup, then one row per shot in file order, each with a thumbnail,
// its status and its problems. The list's selection is the model's selection. Shots can be filtered by name,
// run, duplicated, deleted (after a confirmation), moved by their menu or by dragging, and added.
#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QWidget>

#include <optional>

#include "FremoApp/model/app_model.hpp"

namespace fremo::app {

class ShotsSidebar;

// What one shot row shows, derived from the model each time it is drawn.
struct ShotRow {
    QString name;
    std::optional<GalleryShot> shot;  // the gallery's pictures of the shot, none when it has none
    qint64 revision = 0;
    int problems = 0;
    ShotStatus status;
    // The save folder has been read: until then the row shows neither a picture nor a status, as neither is known.
    bool picturesKnown = true;

    QColor dotColour() const;
    QString statusText() const;
    // What a screen reader reads after the row's name: what its dot and text say (the status, and the time of the
    // newest picture when up to date), then its problems.
    QString spokenStatus() const;
    // The picture the thumbnail shows: the first of the shot's pictures whose file exists.
    std::optional<QString> thumbnailPath() const;
    // The thumbnail, or none for the placeholder.
    std::optional<QImage> thumbnail() const;
};

// The red triangle of a row with problems and its help text; nothing below one problem.
struct ProblemMark {
    int count = 0;
    bool shown() const { return count >= 1; }
    QString help() const;
};

// The day, abbreviated month, hour and minute of a date, in the order and style of the user's locale.
QString dayMonthTime(const QDateTime& date, const QLocale& locale = QLocale());

class ShotsListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Kind { setup, header, shot };
    enum Role { KindRole = Qt::UserRole + 1, NameRole };
    static constexpr int firstShotRow = 2;

    explicit ShotsListModel(ShotsSidebar& sidebar);
    void reset();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    ShotsSidebar& sidebar_;
    QStringList names_;
};

class ShotsSidebar final : public QWidget {
    Q_OBJECT

public:
    explicit ShotsSidebar(AppModel& model, QWidget* parent = nullptr);

    AppModel& model() const { return model_; }
    // The shot names shown: every shot while the filter is empty, else those whose name holds the filter in
    // any letter case, in file order.
    QStringList names() const;
    const QString& filter() const { return filter_; }
    const std::optional<QString>& shotToDelete() const { return shotToDelete_; }

    QLineEdit* searchField() const { return search_; }
    QListView* list() const { return list_; }
    ShotsListModel* rows() const { return rows_; }
    QToolButton* newShotButton() const { return newShot_; }

    ShotRow row(const QString& name) const;
    int setupProblems() const;
    // The context menu of a shot row (its actions act on that row's shot, selected or not).
    QMenu* contextMenu(const QString& name, QWidget* parent = nullptr);
    // Asks to delete a shot: the confirmation is shown on the next turn; only its destructive button deletes.
    void requestDelete(const QString& name);
    // Dropped shot rows: their positions among the shown names and the position they land in front of. Ignored
    // while a filter is set, since the shown positions are then not the script's.
    bool dropShots(const QList<int>& positions, int destination);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void showSelection();
    void listSelectionChanged();
    void confirmDelete();

    AppModel& model_;
    QString filter_;
    std::optional<QString> shotToDelete_;
    QLineEdit* search_ = nullptr;
    QListView* list_ = nullptr;
    ShotsListModel* rows_ = nullptr;
    QToolButton* newShot_ = nullptr;
    bool following_ = false;
};

}  // namespace fremo::app
