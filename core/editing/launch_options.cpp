#include "core/editing/launch_options.hpp"

#include "core/language/model.hpp"

namespace fremo {

LaunchOptions LaunchOptions::parse(const std::vector<std::string>& arguments, const std::string& directory) {
    LaunchOptions options;
    std::size_t i = 0;
    while (i < arguments.size()) {
        const std::string& argument = arguments[i];
        const bool hasNext = i + 1 < arguments.size();
        if (argument == "--separate") {
            options.separate = true;
            i += 1;
        } else if (argument == "--file") {
            if (hasNext) options.file = resolvePath(arguments[i + 1], directory);
            i += hasNext ? 2 : 1;
        } else if (argument.rfind("--", 0) == 0) {
            i += 1;
        } else if (argument.rfind("-", 0) == 0) {
            // An option of its own with its value, such as "-AppleLanguages (en)".
            i += (hasNext && arguments[i + 1].rfind("-", 0) != 0) ? 2 : 1;
        } else {
            options.file = resolvePath(argument, directory);
            i += 1;
        }
    }
    return options;
}

}  // namespace fremo
