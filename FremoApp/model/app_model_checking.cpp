// Continuous checking of the script text, the selection, and the requests that move the source editor.
#include "FremoApp/model/app_model.hpp"

#include <QFileInfo>

#include "core/language/checker.hpp"
#include "core/runner/runner.hpp"

namespace fremo::app {

namespace {
// Shot names are equal when their composed forms are.
bool sameShotName(const QString& a, const std::string& b) {
    const QString other = QString::fromStdString(b);
    return a == other || a.normalized(QString::NormalizationForm_C) == other.normalized(QString::NormalizationForm_C);
}

bool matches(const Section& section, const Selection& selection) {
    if (selection.isSetup()) return section.kind.isSetup();
    const std::string* name = section.kind.shotName();
    return name && sameShotName(*selection.shotName, *name);
}
}  // namespace

void AppModel::cancelCheck() {
    const bool wasChecking = isChecking();
    ++checkGeneration_;
    appliedGeneration_ = checkGeneration_;
    if (wasChecking) emit checkTaskChanged();
}

std::shared_ptr<const std::vector<Section>> AppModel::textSections() const {
    auto utf8 = textUtf8();
    if (sectionsSource_ != utf8) {
        textSections_ = std::make_shared<const std::vector<Section>>(Section::of(*utf8).sections);
        sectionsSource_ = std::move(utf8);
    }
    return textSections_;
}

void AppModel::recheck() {
    const bool wasChecking = isChecking();
    const quint64 generation = ++checkGeneration_;
    const auto utf8 = textUtf8();
    assign(sections_, *textSections(), &AppModel::sectionsChanged);
    if (fileURL_.isEmpty()) {
        appliedGeneration_ = generation;
        if (wasChecking) emit checkTaskChanged();
        return;
    }
    if (!wasChecking) emit checkTaskChanged();
    const QUrl url = fileURL_;
    const std::string folder = scriptFolder().toStdString();
    // Two turns of the main loop: the check, then the results, so that edits queued meanwhile go first. The
    // model is the context of both calls: once it is gone, neither runs.
    QMetaObject::invokeMethod(
        this,
        [this, generation, utf8, folder, url] {
            if (generation != checkGeneration_) return;  // a newer check or closing cancelled this one
            auto result = std::make_shared<Checker::Result>(Checker::check(*utf8, folder, *services_.fileExisting));
            QMetaObject::invokeMethod(
                this,
                [this, generation, result, folder, url] {
                    applyCheck(generation, result->file, std::move(result->diagnostics), folder, url);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void AppModel::applyCheck(quint64 generation, const FremoFile& file, std::vector<Diagnostic> diagnostics,
                          const std::string& folder, const QUrl& url) {
    if (fileURL_ != url) return;
    assign(diagnostics_, std::move(diagnostics), &AppModel::diagnosticsChanged);
    assign(saveFolder_, QUrl::fromLocalFile(QString::fromStdString(resolvePath(file.settings.saveTo, folder))),
           &AppModel::saveFolderChanged);
    assign(expectedPictures_, Runner::expectedPictures(file), &AppModel::expectedPicturesChanged);
    refreshGallery();
    QStringList names;
    names.reserve(static_cast<qsizetype>(file.shots.size()));
    for (const auto& shot : file.shots) names.append(QString::fromStdString(shot.name));
    assign(shotNames_, names, &AppModel::shotNamesChanged);
    if (!selection_.isSetup()) {
        const bool present = std::any_of(file.shots.begin(), file.shots.end(),
                                         [&](const auto& shot) { return sameShotName(*selection_.shotName, shot.name); });
        if (!present) setSelection(Selection::setup());
    }
    if (generation > appliedGeneration_) {
        const bool wasChecking = isChecking();
        appliedGeneration_ = generation;
        if (wasChecking != isChecking()) emit checkTaskChanged();
    }
}

void AppModel::setSelection(const Selection& selection) {
    if (selection_ == selection) return;
    selection_ = selection;
    emit selectionChanged();
    if (auto section = selectedSection()) {
        SourceJump jump{QUuid::createUuid(),
                        {static_cast<int>(section->lines.lowerBound), static_cast<int>(section->lines.upperBound)},
                        std::nullopt};
        assign(sourceJump_, std::optional<SourceJump>(jump), &AppModel::sourceJumpChanged);
    }
}

std::optional<Section> AppModel::selectedSection() const {
    for (const auto& section : sections_)
        if (matches(section, selection_)) return section;
    return std::nullopt;
}

std::vector<Diagnostic> AppModel::problems(const Selection& selection) const {
    std::vector<Diagnostic> found;
    for (const auto& diagnostic : diagnostics_) {
        Selection owner = Selection::setup();
        if (diagnostic.line >= 1) {
            const auto index = static_cast<std::size_t>(diagnostic.line - 1);
            const Section* section = nullptr;
            for (const auto& candidate : sections_) {
                if (candidate.lines.lowerBound <= index) section = &candidate;
                else break;
            }
            if (section && section->kind.shotName())
                owner = Selection::shot(QString::fromStdString(*section->kind.shotName()));
        }
        const bool belongs = selection.isSetup() ? owner.isSetup()
                                                 : !owner.isSetup() && (owner == selection ||
                                                                        sameShotName(*selection.shotName,
                                                                                     owner.shotName->toStdString()));
        if (belongs) found.push_back(diagnostic);
    }
    return found;
}

void AppModel::showInSource(int line) {
    setMode(EditorMode::source);
    const int index = line < 1 ? 0 : line - 1;
    for (const auto& section : sections_) {
        if (!section.lines.contains(static_cast<std::size_t>(index))) continue;
        if (const std::string* name = section.kind.shotName()) {
            if (selection_.isSetup() || !sameShotName(*selection_.shotName, *name))
                setSelection(Selection::shot(QString::fromStdString(*name)));
        } else if (!selection_.isSetup()) {
            setSelection(Selection::setup());
        }
        break;
    }
    assign(sourceJump_, std::optional<SourceJump>(SourceJump{QUuid::createUuid(), {index, index + 1}, index}),
           &AppModel::sourceJumpChanged);
}

}  // namespace fremo::app
