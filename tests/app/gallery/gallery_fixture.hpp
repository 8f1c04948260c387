// A model with fake services, a save folder of real picture files in a temporary home, and helpers to make the
// gallery's catalogue from them.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "FremoApp/model/services/live_services.hpp"
#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::app {

class GalleryFixture : public ModelFixture {
protected:
    GalleryFixture() {
        // The Trash of this home only, and the home folder the views abbreviate to "~".
        savedHome_ = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        QDir().mkpath(folder());
        // Moves to the Trash of the temporary home for real (the fakes' workspace only deletes).
        trash = std::make_shared<LiveWorkspace>(
            home.filePath(QStringLiteral("share/Trash")),
            [this](const QUrl& url) {
                opened.push_back(url);
                return true;
            },
            QString());
    }
    ~GalleryFixture() override { qputenv("HOME", savedHome_); }

    QString folder() const { return home.filePath(QStringLiteral("pictures")); }
    QString path(const QString& name) const { return QDir(folder()).filePath(name); }

    // A real picture file of that size and format.
    void picture(const QString& name, QSize size, const char* format = "png") {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        ASSERT_TRUE(image.save(path(name), format)) << name.toStdString();
    }

    // Cuts the file at the path to half its length, as a write broken off would leave it.
    static void cutInHalf(const QString& file) {
        QFile cut(file);
        ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
        ASSERT_TRUE(cut.resize(cut.size() / 2));
    }

    // The model's catalogue: each shot expects the given appearances' pictures "<shot>-<variant>.png".
    struct Shot {
        std::string name;
        std::vector<Appearance> appearances{Appearance::light};
    };
    std::unique_ptr<AppModel> makeGalleryModel(const std::vector<Shot>& shots, bool liveTrash = false) {
        auto services = fakes.services(preferences, bundleId, home.path(), {});
        if (liveTrash) services.workspace = trash;
        auto model = std::make_unique<AppModel>(services);
        std::vector<ExpectedPicture> expected;
        QStringList names;
        for (const auto& shot : shots) {
            names << QString::fromStdString(shot.name);
            for (auto appearance : shot.appearances)
                expected.push_back({shot.name, appearance,
                                    shot.name + (appearance == Appearance::light ? "-light.png" : "-dark.png")});
        }
        ModelTestAccess::setShotNames(*model, names);
        ModelTestAccess::setSaveFolder(*model, folder());
        ModelTestAccess::setExpectedPictures(*model, expected);
        EXPECT_TRUE(refreshedGallery(*model)) << "the save folder was not read";
        return model;
    }

    QString trashed(const QString& name) const { return home.filePath(QStringLiteral("share/Trash/files/") + name); }

    std::shared_ptr<LiveWorkspace> trash;
    std::vector<QUrl> opened;

private:
    QByteArray savedHome_;
};

}  // namespace fremo::app
