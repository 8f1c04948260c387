// The open panel of the path chooser: one item of the kinds its set-up allows, chosen as a macOS open panel
// chooses it. A selected folder that may be chosen is returned by Open rather than opened; any other folder
// opens. Application bundles are single items: they never open as folders, and a double click on one chooses it
// where bundles may be chosen. Where applications are asked for, the list shows only folders and applications.
#pragma once

#include <QFileDialog>

#include <optional>

#include "FremoApp/shell/path_chooser.hpp"

namespace fremo::shell {

class PathPanel final : public QFileDialog {
    Q_OBJECT
public:
    PathPanel(const PathChooser::PanelSetup& setup, const QString& startFolder, QWidget* parent = nullptr);
    // The absolute path of the item chosen; none until one is.
    const std::optional<QString>& chosen() const { return chosen_; }

    // Open (or Return): chooses the selected item when its kind may be chosen, opens a folder otherwise.
    void accept() override;

private:
    void entered(const QString& folder);
    void choose(const QString& path);

    PathChooser::PanelSetup setup_;
    std::optional<QString> chosen_;
};

}  // namespace fremo::shell
