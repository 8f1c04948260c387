#include "platform/system/bundle.hpp"

#include <unistd.h>

#include <climits>

#include "platform/system/files.hpp"
#include "platform/system/plist.hpp"
#include "platform/system/preferences.hpp"

namespace fremo::plat {

namespace {
constexpr std::size_t infoPlistLimit = 1u << 20;

bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}
}  // namespace

BundleReading readBundle(const std::string& path) {
    BundleReading result;
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    auto bytes = readFileBounded(folder + "/Contents/Info.plist", infoPlistLimit);
    if (!bytes) {
        result.problem = "not an application bundle (no readable Contents/Info.plist)";
        return result;
    }
    auto root = parsePlist(*bytes);
    const PlistDict* dict = root ? root->asDict() : nullptr;
    if (!dict) {
        result.problem = "Contents/Info.plist is not a property list with a dictionary";
        return result;
    }
    auto exe = dict->find("CFBundleExecutable");
    const std::string* exeName = exe != dict->end() ? exe->second.asString() : nullptr;
    if (!exeName || !isPlainFileName(*exeName)) {
        result.problem = "CFBundleExecutable in Contents/Info.plist is missing or not a plain file name";
        return result;
    }
    Bundle bundle;
    bundle.path = folder;
    bundle.executableName = *exeName;
    if (auto id = dict->find("CFBundleIdentifier"); id != dict->end()) {
        if (auto s = id->second.asString(); s && isValidBundleIdentifier(*s)) bundle.identifier = *s;
    }
    result.bundle = std::move(bundle);
    return result;
}

std::optional<std::string> bundleIdentifierOfProcess(int pid) {
    if (pid <= 0) return std::nullopt;
    char buffer[PATH_MAX];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return std::nullopt;
    std::string exe(buffer, static_cast<std::size_t>(n));
    const std::string marker = ".app/Contents/MacOS/";
    auto at = exe.rfind(marker);
    if (at == std::string::npos || exe.find('/', at + marker.size()) != std::string::npos) return std::nullopt;
    auto reading = readBundle(exe.substr(0, at + 4));
    if (!reading.bundle || reading.bundle->executableName != exe.substr(at + marker.size())) return std::nullopt;
    return reading.bundle->identifier;
}

}  // namespace fremo::plat
