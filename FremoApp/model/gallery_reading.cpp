#include "FremoApp/model/gallery_reading.hpp"

#include <utility>

namespace fremo::app {

std::shared_ptr<GalleryReading> GalleryReading::of(QUrl folder,
                                                   std::shared_ptr<const std::vector<ExpectedPicture>> expected,
                                                   QSet<QString> newPaths, std::shared_ptr<const Gallery> from,
                                                   bool watchFirst, std::shared_ptr<WatchInstances> instances) {
    auto reading = std::make_shared<GalleryReading>();
    reading->folder = std::move(folder);
    reading->expected = std::move(expected);
    reading->newPaths = std::move(newPaths);
    reading->from = std::move(from);
    reading->watchFirst = watchFirst;
    reading->instances = std::move(instances);
    return reading;
}

void GalleryReading::read(std::atomic<quint64>& readings) {
    if (watchFirst) watch.emplace(folder, instances.get());
    number = ++readings;
    Gallery gallery = Gallery::scan(folder.toLocalFile(), *expected, newPaths, from.get());
    found = gallery == *from ? from : std::make_shared<const Gallery>(std::move(gallery));
}

}  // namespace fremo::app
