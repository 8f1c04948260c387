#include "FremoApp/model/gallery.hpp"
#include "FremoApp/model/in_parts.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/png_thumbnail.hpp"
#include "FremoApp/model/thumbnail_cache.hpp"

#include <QAnyStringView>
#include <QCache>
#include <QFile>
#include <QHash>
#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <string_view>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace fremo::app {

namespace {

// A picture's file name is one path component inside the save folder; a name that would reach elsewhere
// ("..", "a/b", "") names no picture of the folder.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Opens a regular file for reading without ever blocking on a FIFO or a device; none for anything else.
std::unique_ptr<QFile> openPicture(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty() || encoded.contains('\0')) return nullptr;
    const int descriptor = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return nullptr;
    }
    return file;
}

}  // namespace

namespace {

// A picture's file ending, ".png" in any letter case.
bool hasPngEnding(std::string_view name) {
    if (name.size() < 4) return false;
    const std::string_view tail = name.substr(name.size() - 4);
    return tail[0] == '.' && std::tolower(static_cast<unsigned char>(tail[1])) == 'p' &&
           std::tolower(static_cast<unsigned char>(tail[2])) == 'n' &&
           std::tolower(static_cast<unsigned char>(tail[3])) == 'g';
}

bool isFailurePicture(std::string_view name) {
    static constexpr std::string_view failureEnding = ".failure.png";
    return name.size() >= failureEnding.size() &&
           name.compare(name.size() - failureEnding.size(), failureEnding.size(), failureEnding) == 0;
}

// The names in a folder, read in one listing. Opening a non-folder fails at once, so nothing here can block.
struct Listing {
    bool complete = false;    // false: the folder could not be listed
    bool searchable = false;  // the folder could not be listed, but its files may still be reachable by name
    // Each name, and whether it is a picture counted among the other files (until an expected picture claims it).
    using Names = std::unordered_map<std::string, bool>;
    Names names;
    DIR* folder = nullptr;  // open while the scan looks at the files in it

    Listing() = default;
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    ~Listing() {
        if (folder) ::closedir(folder);
    }
    // The attributes of a file in the folder, not following a link in its place.
    bool look(std::string& path, std::size_t folderLength, const std::string& name, struct stat& info) const {
        if (folder) return ::fstatat(::dirfd(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        path.resize(folderLength);
        path += name;
        return ::lstat(path.c_str(), &info) == 0;
    }
};

void listFolder(const std::string& folderPath, Listing& listing) {
    // The folder is opened once: its listing is read from it, and each file is looked at relative to it.
    const int descriptor = folderPath.empty() ? -1 : ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = descriptor < 0 ? nullptr : ::fdopendir(descriptor);
    if (!folder) {
        // A missing folder, or a path through a file, holds nothing; a folder we may not read may still let us
        // look at the files we know by name.
        listing.searchable = errno != ENOENT && errno != ENOTDIR && !folderPath.empty();
        if (descriptor >= 0) ::close(descriptor);
        return;
    }
    listing.folder = folder;
    while (const dirent* item = ::readdir(folder)) {
        const std::string_view name = item->d_name;
        listing.names.emplace(name, hasPngEnding(name) && !isFailurePicture(name));
    }
    listing.complete = true;
}

// The modification date of a file, as the views show it (local time). Making a local date reads the time zone each
// time; a scan that finds the same dates as the last one takes them from here.
std::optional<QDateTime> localDate(const struct stat& info) {
    const qint64 ms = static_cast<qint64>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    thread_local QHash<qint64, QDateTime> made;
    if (const auto found = made.constFind(ms); found != made.cend()) return found.value();
    if (made.size() > 100'000) made.clear();
    QDateTime date = QDateTime::fromMSecsSinceEpoch(ms);
    made.insert(ms, date);
    return date;
}

// True when the earlier entry stands for this expected picture in this folder, so that its texts can be kept.
bool describes(const GalleryPicture& entry, const ExpectedPicture& picture, const QString& prefix) {
    const bool dark = picture.appearance == Appearance::dark;
    return entry.variant == (dark ? QLatin1String("dark") : QLatin1String("light")) &&
           QAnyStringView::equal(entry.fileName, QUtf8StringView(picture.fileName)) &&
           QAnyStringView::equal(entry.shotName, QUtf8StringView(picture.shotName)) &&
           entry.path.size() == prefix.size() + entry.fileName.size() && entry.path.startsWith(prefix) &&
           entry.path.endsWith(entry.fileName);
}

}  // namespace

Gallery Gallery::scan(const QString& folder, const std::vector<ExpectedPicture>& expected,
                      const QSet<QString>& newPaths, const Gallery* previous) {
    Gallery gallery;
    const std::string folderPath = QFile::encodeName(folder).toStdString();
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // One listing, then a look only at the expected files that are there: a script with thousands of shots
    // whose pictures were never taken costs no look-up per missing file.
    Listing listing;
    listFolder(folderPath, listing);
    std::string folderSlash = folderPath;
    if (folderSlash.empty() || folderSlash.back() != '/') folderSlash += '/';
    // The expected pictures that name a file of the folder, each an entry of the gallery in their order.
    std::vector<const ExpectedPicture*> named;
    named.reserve(expected.size());
    for (const auto& picture : expected)
        if (isPlainFileName(picture.fileName)) named.push_back(&picture);
    gallery.pictures.resize(named.size());
    // The listed name each entry's picture has, marked once every part is done.
    std::vector<Listing::Names::iterator> claimed(named.size(), listing.names.end());
    const QString light = QStringLiteral("light");
    const QString dark = QStringLiteral("dark");

    // The entries are made in parts, side by side on the pool's threads: a save folder of tens of thousands of
    // pictures is as many look-ups, each on its own.
    inParts(named.size(), 2048, [&](std::size_t first, std::size_t end) {
        std::string filePath = folderSlash;
        // The texts of the last scan are kept while it stood for the same pictures: a check after a keystroke
        // mostly finds the same ones.
        const std::vector<GalleryPicture>* earlier = previous ? &previous->pictures : nullptr;
        for (std::size_t index = first; index < end; ++index) {
            const ExpectedPicture& picture = *named[index];
            GalleryPicture& entry = gallery.pictures[index];
            if (earlier && index < earlier->size() && describes((*earlier)[index], picture, prefix)) {
                const GalleryPicture& kept = (*earlier)[index];
                entry.shotName = kept.shotName;
                entry.variant = kept.variant;
                entry.fileName = kept.fileName;
                entry.path = kept.path;
            } else {
                earlier = nullptr;
                entry.shotName = QString::fromStdString(picture.shotName);
                entry.variant = picture.appearance == Appearance::dark ? dark : light;
                entry.fileName = QString::fromStdString(picture.fileName);
                entry.path = prefix + entry.fileName;
            }
            bool look = listing.searchable;
            if (listing.complete && !listing.names.empty()) {
                const auto found = listing.names.find(picture.fileName);
                look = found != listing.names.end();
                claimed[index] = found;
            }
            if (look) {
                struct stat info {};
                if (listing.look(filePath, folderSlash.size(), picture.fileName, info))
                    entry.modified = localDate(info);
            }
            entry.isNew = entry.modified.has_value() && newPaths.contains(entry.path);
        }
    });

    // An expected picture is none of the other files.
    for (const auto found : claimed)
        if (found != listing.names.end()) found->second = false;
    for (const auto& [name, other] : listing.names)
        if (other) ++gallery.otherFiles;
    return gallery;
}

bool Gallery::standsFor(const QString& folder, const std::vector<ExpectedPicture>& expected,
                        const QSet<QString>& newPaths) const {
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    std::size_t index = 0;
    for (const auto& picture : expected) {
        if (!isPlainFileName(picture.fileName)) continue;
        if (index >= pictures.size()) return false;
        const GalleryPicture& entry = pictures[index++];
        if (!describes(entry, picture, prefix)) return false;
        if (entry.isNew != (entry.modified.has_value() && newPaths.contains(entry.path))) return false;
    }
    return index == pictures.size();
}

std::vector<GalleryShot> Gallery::shots() const {
    std::vector<GalleryShot> groups;
    for (const auto& picture : pictures) {
        if (groups.empty() || groups.back().name != picture.shotName) groups.push_back({picture.shotName, {}});
        groups.back().pictures.push_back(picture);
    }
    return groups;
}

PictureTrouble PictureTrouble::of(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    if (encoded.isEmpty() || encoded.contains('\0')) return {Kind::deleted};
    // Only a path that names nothing is gone; anything else there (or what may not be looked at) is unreadable.
    if (::stat(encoded.constData(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) return {Kind::deleted};
    return {Kind::unreadable};
}

const char* PictureTrouble::key() const { return kind == Kind::unreadable ? "browser.unreadable" : "browser.deleted"; }

QString PictureTrouble::title() const { return AppCopy::text(key()); }

std::optional<double> Gallery::aspectRatio(const QString& path) {
    auto file = openPicture(path);
    if (!file) return std::nullopt;
    QImageReader reader(file.get());
    const QSize size = reader.size();
    if (!size.isValid() || size.height() <= 0 || size.width() < 0) return std::nullopt;
    return static_cast<double>(size.width()) / static_cast<double>(size.height());
}

namespace {

// A picture file larger than this is not read for a thumbnail.
constexpr qint64 maxPictureBytes = 512LL * 1024 * 1024;

ThumbnailCache& thumbnailCache() {
    static ThumbnailCache cache(ThumbnailCache::galleryBudget);
    return cache;
}

}  // namespace

namespace {

// The key of a picture at a size: its path and the size in whole pixels (96 and 96.7 share one).
QString thumbnailKey(const QString& path, int largest) { return path + QLatin1Char('#') + QString::number(largest); }

bool usableSize(double maxPixelSize) { return std::isfinite(maxPixelSize) && maxPixelSize >= 1 && maxPixelSize <= 1e6; }

PictureStamp pictureStampOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
            static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

// The stamp of the file at the path now, following links as reading it does; none when it cannot be looked at.
std::optional<PictureStamp> currentStamp(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    if (encoded.isEmpty() || encoded.contains('\0') || ::stat(encoded.constData(), &info) != 0) return std::nullopt;
    return pictureStampOf(info);
}

// The stamp a picture read from this open file is kept with: none while the file was written so lately that a
// rewrite within the file system's clock tick could leave the stamp unchanged; such a picture is read again at the
// next revision.
std::optional<PictureStamp> keptStamp(const QFile& file) {
    struct stat info {};
    if (::fstat(file.handle(), &info) != 0) return std::nullopt;
    const PictureStamp stamp = pictureStampOf(info);
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t nowNs = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    constexpr std::int64_t settled = 1'000'000'000;
    if (nowNs - std::max(stamp.modified, stamp.changed) < settled) return std::nullopt;
    return stamp;
}

}  // namespace

std::optional<QImage> Thumbnails::cached(const QString& path, double maxPixelSize, qint64 revision) {
    if (!usableSize(maxPixelSize)) return std::nullopt;
    return thumbnailCache().find(thumbnailKey(path, static_cast<int>(maxPixelSize)), revision,
                                 [&path] { return currentStamp(path); });
}

std::optional<QImage> Thumbnails::image(const QString& path, double maxPixelSize, qint64 revision) {
    if (!usableSize(maxPixelSize)) return std::nullopt;
    const int largest = static_cast<int>(maxPixelSize);
    const QString key = thumbnailKey(path, largest);
    auto& cache = thumbnailCache();
    if (auto cached = cache.find(key, revision, [&path] { return currentStamp(path); })) return cached;

    auto file = openPicture(path);
    if (!file || file->size() > maxPictureBytes) return std::nullopt;
    const std::optional<PictureStamp> stamp = keptStamp(*file);
    QByteArray bytes = file->readAll();
    if (auto fast = pngThumbnail(bytes, largest)) {
        cache.store(key, revision, *fast, stamp);
        return fast;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && (size.width() > largest || size.height() > largest))
        reader.setScaledSize(size.scaled(largest, largest, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    // Formats that do not report their size up front, and turned pictures, are brought to size here.
    if (image.width() > largest || image.height() > largest)
        image = image.scaled(largest, largest, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    cache.store(key, revision, image, stamp);
    return image;
}

}  // namespace fremo::app
