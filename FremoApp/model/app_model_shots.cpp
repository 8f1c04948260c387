// The commands that add, copy, rename, delete and reorder shots and write back the editors' blocks. Each one makes
// the new text with the structured edits, then saves and checks; renaming and deleting also look after the
// shot's pictures, which never reach outside the save folder.
#include "FremoApp/model/app_model.hpp"

#include "FremoApp/model/app_copy.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>

#include "core/editing/shot_edits.hpp"
#include "core/language/parser.hpp"
#include "core/runner/runner.hpp"

namespace fremo::app {

namespace {

bool sameName(const QString& a, const QString& b) {
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

bool sameName(const std::string& a, const QString& b) { return sameName(QString::fromStdString(a), b); }

std::vector<std::string> stdNames(const QStringList& names) {
    std::vector<std::string> list;
    list.reserve(static_cast<size_t>(names.size()));
    for (const auto& name : names) list.push_back(name.toStdString());
    return list;
}

// A picture's file name may only name a file directly inside the save folder.
bool isOneComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool liesDirectlyIn(const QString& path, const QString& folder) {
    const QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !parent.isEmpty() && parent == QFileInfo(folder).canonicalFilePath();
}

// Whether a shot other than `shot` expects a picture of that file name.
bool otherShotExpects(const std::vector<ExpectedPicture>& pictures, const std::string& fileName, const QString& shot) {
    return std::any_of(pictures.begin(), pictures.end(), [&](const ExpectedPicture& picture) {
        return picture.fileName == fileName && !sameName(picture.shotName, shot);
    });
}

// Moves a file to a new name in the same folder, never over an existing file.
bool moveWithoutReplacing(const QString& from, const QString& to) {
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(),
                       RENAME_NOREPLACE) == 0;
}

}  // namespace

void AppModel::commitText(const std::string& text) {
    setText(QString::fromStdString(text));
    save();
    recheck();
}

void AppModel::addShot() {
    const std::string name = ShotEdits::unusedName("new-shot", stdNames(shotNames_));
    commitText(ShotEdits::adding(name, text_.toStdString()));
    QStringList names = shotNames_;
    names.append(QString::fromStdString(name));
    assign(shotNames_, names, &AppModel::shotNamesChanged);
    setSelection(Selection::shot(QString::fromStdString(name)));
    if (mode_ == EditorMode::gallery) setMode(EditorMode::visual);
}

void AppModel::duplicateShot(const QString& name) {
    const std::string copyName = ShotEdits::unusedName(name.toStdString() + "-copy", stdNames(shotNames_));
    const auto duplicated = ShotEdits::duplicating(name.toStdString(), copyName, text_.toStdString());
    if (!duplicated) return;
    commitText(*duplicated);
    QStringList names = shotNames_;
    const auto original = std::find_if(names.begin(), names.end(), [&](const QString& n) { return sameName(n, name); });
    names.insert(original == names.end() ? names.size() : (original - names.begin()) + 1, QString::fromStdString(copyName));
    assign(shotNames_, names, &AppModel::shotNamesChanged);
    setSelection(Selection::shot(QString::fromStdString(copyName)));
    if (mode_ == EditorMode::gallery) setMode(EditorMode::visual);
}

void AppModel::movePicturesOfRenamedShot(const QString& oldName, const QString& newName, const std::string& oldText,
                                          const std::string& newText) {
    const QString folder = saveFolder_.toLocalFile();
    const std::string base = scriptFolder().toStdString();
    const auto before = Runner::expectedPictures(FremoParser::parse(oldText, base).file);
    const auto after = Runner::expectedPictures(FremoParser::parse(newText, base).file);
    for (const auto& old : before) {
        if (!sameName(old.shotName, oldName)) continue;
        const auto target = std::find_if(after.begin(), after.end(), [&](const ExpectedPicture& picture) {
            return sameName(picture.shotName, newName) && picture.appearance == old.appearance;
        });
        if (target == after.end()) continue;
        // A picture that another shot also expects belongs to that shot as much as to this one: leave it.
        if (!isOneComponent(old.fileName) || !isOneComponent(target->fileName) ||
            otherShotExpects(before, old.fileName, oldName) || otherShotExpects(after, target->fileName, newName))
            continue;
        const QString from = QDir(folder).filePath(QString::fromStdString(old.fileName));
        const QString to = QDir(folder).filePath(QString::fromStdString(target->fileName));
        if (!liesDirectlyIn(from, folder)) continue;
        // Failures (no such picture, a file already under the new name) leave the picture where it is.
        (void)moveWithoutReplacing(from, to);
    }
}

void AppModel::renameShot(const QString& oldName, const QString& newName) {
    if (oldName == newName) return;
    if (ShotEdits::problem(newName.toStdString(), stdNames(shotNames_))) return;
    const std::string oldText = text_.toStdString();
    const auto renamed = ShotEdits::renaming(oldName.toStdString(), newName.toStdString(), oldText);
    if (!renamed) return;
    if (!saveFolder_.isEmpty() && !fileURL_.isEmpty()) movePicturesOfRenamedShot(oldName, newName, oldText, *renamed);
    commitText(*renamed);

    QMap<QString, QString> fingerprints = fingerprints_;
    const bool hadFingerprint = fingerprints.remove(oldName) > 0;
    fingerprints.remove(newName);
    if (hadFingerprint) {
        if (auto fingerprint = ShotEdits::fingerprint(newName.toStdString(), *renamed))
            fingerprints.insert(newName, QString::fromStdString(*fingerprint));
    }
    assign(fingerprints_, fingerprints, &AppModel::fingerprintsChanged);

    QMap<QString, QString> failures = failures_;
    const auto failure = failures.take(oldName);
    const bool hadFailure = failures_.contains(oldName);
    failures.remove(newName);
    if (hadFailure) failures.insert(newName, failure);
    assign(failures_, failures, &AppModel::failuresChanged);
    storeFingerprints();

    QStringList names = shotNames_;
    for (auto& name : names)
        if (sameName(name, oldName)) name = newName;
    assign(shotNames_, names, &AppModel::shotNamesChanged);
    setSelection(Selection::shot(newName));
}

void AppModel::deleteShot(const QString& name) {
    const auto shortened = ShotEdits::deleting(name.toStdString(), text_.toStdString());
    if (!shortened) return;

    const QString folder = saveFolder_.toLocalFile();
    QStringList notTrashed;
    for (const auto& picture : gallery_->pictures) {
        if (!sameName(picture.shotName, name) || !picture.modified) continue;
        const std::string fileName = picture.fileName.toStdString();
        if (folder.isEmpty() || !isOneComponent(fileName) || !liesDirectlyIn(picture.path, folder) ||
            otherShotExpects(*expectedPictures_, fileName, name))
            continue;
        if (auto problem = services_.workspace->moveToTrash(picture.path))
            notTrashed.append(QStringLiteral("%1: %2").arg(picture.fileName, *problem));
    }

    const auto position = std::find_if(shotNames_.begin(), shotNames_.end(),
                                       [&](const QString& n) { return sameName(n, name); });
    const qsizetype noted = position == shotNames_.end() ? 0 : position - shotNames_.begin();
    commitText(*shortened);

    QMap<QString, QString> fingerprints = fingerprints_;
    fingerprints.remove(name);
    assign(fingerprints_, fingerprints, &AppModel::fingerprintsChanged);
    QMap<QString, QString> failures = failures_;
    failures.remove(name);
    assign(failures_, failures, &AppModel::failuresChanged);
    storeFingerprints();

    QStringList names = shotNames_;
    names.removeIf([&](const QString& n) { return sameName(n, name); });
    assign(shotNames_, names, &AppModel::shotNamesChanged);
    if (names.isEmpty()) setSelection(Selection::setup());
    else setSelection(Selection::shot(names.at(std::clamp<qsizetype>(noted - 1, 0, names.size() - 1))));

    // Pictures that could not go to the Trash stay where they were; the user learns which.
    if (!notTrashed.isEmpty() && services_.alerts)
        services_.alerts->showError(AppCopy::text("model.trashFailed"), notTrashed.join(u'\n'));
}

void AppModel::moveShots(const QSet<int>& fromOffsets, int toOffset) {
    QStringList moved, kept;
    int before = 0;
    for (qsizetype i = 0; i < shotNames_.size(); ++i) {
        if (fromOffsets.contains(static_cast<int>(i))) {
            moved.append(shotNames_.at(i));
            if (i < toOffset) ++before;
        } else {
            kept.append(shotNames_.at(i));
        }
    }
    const qsizetype at = std::clamp<qsizetype>(toOffset - before, 0, kept.size());
    for (qsizetype i = 0; i < moved.size(); ++i) kept.insert(at + i, moved.at(i));
    const auto reordered = ShotEdits::reordering(stdNames(kept), text_.toStdString());
    if (!reordered) return;
    commitText(*reordered);
}

void AppModel::applySetup(const SetupBlock& block) {
    if (auto replaced = block.replacing(text_.toStdString())) setText(QString::fromStdString(*replaced));
    save();
    recheck();
}

void AppModel::apply(const ShotBlock& block) {
    if (auto replaced = block.replacing(text_.toStdString())) setText(QString::fromStdString(*replaced));
    save();
    recheck();
}

void AppModel::addStep(const EditableStep& step, Stage stage) {
    const std::string withBlock = ShotEdits::adding(stage, text_.toStdString());
    auto block = ShotBlock::find(stage, withBlock);
    if (!block) return;
    block->lines.push_back(ShotLine::step(step));
    const auto replaced = block->replacing(withBlock);
    if (!replaced) return;
    commitText(*replaced);
}

}  // namespace fremo::app
