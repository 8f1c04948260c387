#include "bench/support/projects.hpp"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/editing/shot_edits.hpp"
#include "core/language/reader.hpp"
#include "platform/system/preferences.hpp"

namespace fremo::bench {

namespace fs = std::filesystem;

namespace {

const std::string header =
    "# Pictures of the demo application.\napp DemoApp.app\nsave to screenshots\nappearance light and dark\n"
    "wait for window\n";

// Shots as a script has them: a few steps each, of the common kinds.
std::string shotText(const std::string& name, std::size_t index) {
    static const char* const bodies[] = {
        "resize window 640 x 420\nclick \"Hello\"\nwait for \"Hello clicked\"\ncapture window\n",
        "press cmd+n\ntype \"A note\"\nwait 0.5 seconds\ncapture window\n",
        "click \"Name\"\ntype \"Ada\"\npress return\ncapture window\n",
    };
    return "\nshot " + name + "\n" + bodies[index % 3];
}

// The first line of the header run on to `length` UTF-16 units with one run of the writing: of letters, it has no
// place to break a row at, the hardest text to lay out.
std::string longNote(const ProjectShape& shape) {
    std::string line = header.substr(0, header.find('\n')) + ' ';
    return line + runOf(shape.writing, shape.longLine - std::min(shape.longLine, line.size()));
}

Project scriptOf(const ProjectShape& shape) {
    if (shape.longLine && shape.longLineLast) {
        ProjectShape shots = shape;
        shots.longLine = 0;
        Project project = scriptOf(shots);
        project.text += longNote(shape) + "\n";
        return project;
    }
    Project project{shape.longLine ? longNote(shape) + header.substr(header.find('\n')) : header, {}};
    char name[32];
    if (shape.shots == 0) {
        for (std::size_t i = 1;; ++i) {
            std::snprintf(name, sizeof name, "greeting-%05zu", i);
            const std::string shot = shotText(name, i);
            if (project.text.size() + shot.size() + 1 > shape.bytes) break;
            project.text += shot;
            project.shots.push_back(name);
        }
        return project;
    }
    for (std::size_t i = 1; i <= shape.shots; ++i) {
        std::snprintf(name, sizeof name, "s%05zu", i);
        project.text += std::string("\nshot ") + name + "\ncapture window\n";
        project.shots.push_back(name);
    }
    // Notes after the shots bring the script to its size.
    while (project.text.size() + 4 <= shape.bytes) {
        const std::size_t left = shape.bytes - project.text.size() - 1;
        project.text += "\n# " + std::string(std::min<std::size_t>(left - 2, 77), '-');
    }
    project.text += "\n";
    return project;
}

// A picture of a window: a title bar, a sidebar and some controls, in one of a few colour schemes.
QImage pictureOf(int width, int height, int variant) {
    QImage image(width, height, QImage::Format_RGB32);
    const QColor base = QColor::fromHsv((variant * 47) % 360, 40, variant % 2 ? 60 : 235);
    image.fill(base);
    QPainter painter(&image);
    QLinearGradient bar(0, 0, 0, height / 16.0);
    bar.setColorAt(0, base.lighter(120));
    bar.setColorAt(1, base.darker(110));
    painter.fillRect(0, 0, width, height / 16, bar);
    painter.fillRect(0, height / 16, width / 5, height, base.darker(115));
    for (int row = 0; row < 12; ++row) {
        painter.fillRect(width / 4, height / 8 + row * height / 16, width / 2 - (row * 37 + variant * 11) % (width / 4),
                         height / 40, base.darker(140 + row % 3 * 20));
        painter.fillRect(12, height / 8 + row * height / 16, width / 6, height / 50, base.darker(130));
    }
    painter.setPen(QPen(base.darker(200), 2));
    painter.drawRoundedRect(QRectF(width * 0.7, height * 0.7, width * 0.2, height * 0.08), 6, 6);
    painter.end();
    return image;
}

std::string pictureFolderOf(const ProjectShape& shape, const Project& project) {
    const std::string folder = dataFolder() + "/" + shape.name;
    const std::string done = folder + "/.complete";
    if (fs::exists(done)) return folder + "/screenshots";
    fs::remove_all(folder);
    fs::create_directories(folder + "/screenshots");
    std::vector<std::string> variants;
    for (int variant = 0; variant < 8; ++variant) {
        const std::string path = folder + "/variant-" + std::to_string(variant) + ".png";
        pictureOf(shape.pictureWidth, shape.pictureHeight, variant).save(QString::fromStdString(path), "PNG");
        variants.push_back(path);
    }
    std::size_t index = 0;
    for (const std::string& shot : project.shots)
        for (const char* appearance : {"light", "dark"})
            fs::copy_file(variants[index++ % variants.size()], folder + "/screenshots/" + shot + "-" + appearance + ".png");
    std::ofstream(done) << project.shots.size() << " shots\n";
    return folder + "/screenshots";
}

}  // namespace

ProjectShape smallScript() { return {"script-10kb", 10 * 1024}; }
ProjectShape largeScript() { return {"script-1mb", 999'000}; }
ProjectShape shortShotsScript() { return {"script-1mb-15148-shots", 999'000, 15'148}; }
ProjectShape galleryProject() { return {"gallery-2000", 0, 1'000, 1280, 800}; }
ProjectShape longLineScript(std::size_t length, const Writing& writing, bool last) {
    const std::string kind = writing.name == writings[0].name ? "" : std::string(writing.name) + "-";
    ProjectShape shape{"script-10kb-line-" + kind + std::to_string(length / 1000) + "k" + (last ? "-last" : ""),
                       10 * 1024};
    shape.longLine = length;
    shape.writing = writing;
    shape.longLineLast = last;
    // The shots fill 10 KB beside the line.
    if (!last) shape.bytes += longNote(shape).size();
    return shape;
}

std::size_t longestLine(const Writing& writing) {
    // What the shots and the header leave of the file, the line's own start and end taken off.
    const std::size_t left = static_cast<std::size_t>(FremoFileReader::maxSize) - 10 * 1024 - 2 * header.size();
    return left / writing.text.size() * utf16Units(writing.text);
}

std::unique_ptr<journeys::FremoProcess> launchFremo(journeys::JourneyUser& user,
                                                    const std::map<std::string, std::string>& extra) {
    const char* other = std::getenv("FREMO_BENCH_APP");
    const std::string bundle = other && *other ? other : journeys::fremoBundle();
    auto environment = user.environment();
    for (const auto& [name, value] : extra) environment[name] = value;
    return std::make_unique<journeys::FremoProcess>(bundle, std::vector<std::string>{}, environment,
                                                    user.nextOutputFile());
}

std::string dataFolder() {
    if (const char* given = std::getenv("FREMO_BENCH_DATA"); given && *given) return given;
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return (exe.parent_path() / "bench-data").string();
}

Project prepare(const ProjectShape& shape, journeys::JourneyUser& user, const std::string& mode) {
    const Project project = scriptOf(shape);
    user.writeScript(project.text);
    if (shape.pictures) fs::create_directory_symlink(pictureFolderOf(shape, project), user.picturesFolder());

    plat::FilePreferences preferences(user.root() + "/config/fremo/preferences");
    plat::PlistDict prints;
    const auto fingerprints = ShotEdits::fingerprints(project.shots, project.text);
    for (std::size_t i = 0; i < project.shots.size(); ++i)
        if (fingerprints[i] && shape.pictures) prints.emplace(project.shots[i], plat::PlistValue(*fingerprints[i]));
    preferences.setAppValue("fingerprints:" + user.script(), plat::PlistValue(std::move(prints)),
                            journeys::fremoBundleId);
    preferences.appSynchronize(journeys::fremoBundleId);
    user.rememberSession(mode);
    return project;
}

}  // namespace fremo::bench
