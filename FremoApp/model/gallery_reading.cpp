#include "FremoApp/model/gallery_reading.hpp"

namespace fremo::app {

void GalleryReading::read(std::atomic<quint64>& readings) {
    if (watchFirst) watch.emplace(folder, instances.get());
    number = ++readings;
    Gallery gallery = Gallery::scan(folder.toLocalFile(), *expected, newPaths, from.get());
    found = gallery == *from ? from : std::make_shared<const Gallery>(std::move(gallery));
}

}  // namespace fremo::app
