// fremo-folder-lister WAY FOLDER [PICTURE...]: lists a folder one way a program does, and prints the names it found,
// sorted, one a line ("." and ".." left out). The folder hold's tests start it with the hold preloaded. The ways:
// opendir; open-fdopendir (open with O_DIRECTORY, then fdopendir, as the gallery's scan reads its folder);
// openat-fdopendir; scandir; filesystem (std::filesystem::directory_iterator); qdir (QDirIterator); gallery (the
// gallery's own scan with PICTURE... as the pictures a script expects: prints those it found in the folder);
// thread-then-main (opendir on a thread of its own, then again on the main thread: prints the names of both).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDirIterator>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "FremoApp/model/gallery.hpp"

namespace {

std::vector<std::string> readAll(DIR* folder) {
    std::vector<std::string> names;
    if (!folder) return names;
    while (const dirent* item = ::readdir(folder)) names.emplace_back(item->d_name);
    ::closedir(folder);
    return names;
}

std::vector<std::string> list(const std::string& way, const std::string& folder,
                              const std::vector<std::string>& pictures) {
    if (way == "opendir") return readAll(::opendir(folder.c_str()));
    if (way == "thread-then-main") {
        std::vector<std::string> names;
        std::thread([&] { names = readAll(::opendir(folder.c_str())); }).join();
        for (auto& name : readAll(::opendir(folder.c_str()))) names.push_back(std::move(name));
        return names;
    }
    if (way == "open-fdopendir")
        return readAll(::fdopendir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (way == "openat-fdopendir")
        return readAll(::fdopendir(::openat(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    std::vector<std::string> names;
    if (way == "scandir") {
        dirent** items = nullptr;
        const int count = ::scandir(folder.c_str(), &items, nullptr, nullptr);
        for (int i = 0; i < count; ++i) {
            names.emplace_back(items[i]->d_name);
            std::free(items[i]);
        }
        std::free(items);
    } else if (way == "filesystem") {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    } else if (way == "qdir") {
        QDirIterator items(QString::fromStdString(folder), QDir::AllEntries | QDir::Hidden | QDir::System);
        while (items.hasNext()) names.push_back(items.nextFileInfo().fileName().toStdString());
    } else if (way == "gallery") {
        std::vector<fremo::ExpectedPicture> expected;
        for (const auto& picture : pictures) expected.push_back({picture, fremo::Appearance::light, picture});
        for (const auto& found : fremo::app::Gallery::scan(QString::fromStdString(folder), expected, {}).pictures)
            if (found.modified) names.push_back(found.fileName.toStdString());
    } else {
        std::cerr << "fremo-folder-lister: no way " << way << "\n";
        std::exit(2);
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: fremo-folder-lister WAY FOLDER [PICTURE...]\n";
        return 2;
    }
    QCoreApplication application(argc, argv);
    auto names = list(argv[1], argv[2], std::vector<std::string>(argv + 3, argv + argc));
    std::sort(names.begin(), names.end());
    for (const auto& name : names)
        if (name != "." && name != "..") std::cout << name << "\n";
    return 0;
}
