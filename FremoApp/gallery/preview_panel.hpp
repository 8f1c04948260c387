// The preview panel beside the editors: for the selected shot its picture (with a switcher between its
// appearances), the picture's details and a card with the shot's status; for the setup the application being
// shot and a summary of every shot's status. The last run's bars stand above either. The panel only reads the
// model; it sets the previewed appearance and can show the run log.
#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "FremoApp/model/gallery.hpp"

class QScrollArea;
class QVBoxLayout;

namespace fremo::app {

class AppModel;

// The picture the preview shows among a shot's pictures: the first of the previewed appearance, else the first.
std::optional<GalleryPicture> currentPreviewPicture(const std::vector<GalleryPicture>& pictures,
                                                    const QString& previewVariant);
// A picture's details line: its pixel size and its file size, joined by a middle dot; empty without either.
QString pictureDetails(const QString& path);
// An appearance as the switcher shows it: each word with a capital first letter ("light" shows as "Light").
QString segmentTitle(const QString& variant);
// The application the script names, resolved against the script's folder; none without one or without a file.
std::optional<QString> scriptAppPath(const AppModel& model);

class PreviewPanel final : public QWidget {
    Q_OBJECT
public:
    PreviewPanel(AppModel& model, QWidget* parent = nullptr);
    ~PreviewPanel() override;
    // Draws the panel again from the model.
    void refresh();
    // Opens the picture viewer on the shown picture among the shot's existing pictures, on a later turn.
    void openShown();

private:
    // Everything the panel shows: a change of the model that leaves it as it is (most keystrokes) draws nothing.
    struct Shown;
    Shown shownNow() const;
    void follow();
    void buildShot(const QString& name);
    void buildSetup();
    QWidget* statusCard(const QString& name, const std::optional<GalleryPicture>& picture);
    QWidget* pictureView(const GalleryPicture& picture);

    AppModel& model_;
    QScrollArea* scroll_;
    QWidget* body_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    std::optional<GalleryPicture> shown_;
    std::vector<GalleryPicture> shotPictures_;
    std::unique_ptr<Shown> drawn_;
};

}  // namespace fremo::app
