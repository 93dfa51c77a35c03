/*
 * Checks the arguments against Qt's option tables without printing anything or reporting why one
 * does not fit. The first argument outside the tables, or an option lacking its value, ends the
 * scan with false.
 */
#include "QtOptions.h"

#include <algorithm>

namespace {

bool IsOneOf(const auto& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

bool CommandLine::OnlyQtOptions(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.size() < 2 || argument.front() != '-' || argument == "--") {
            return false;
        }
        const std::string_view name = argument.substr(argument.starts_with("--") ? 2 : 1);
        if (IsOneOf(QtOptionsAlone, name)) {
            continue;
        }
        if (IsOneOf(QtOptionsWithValue, name)) {
            if (i + 1 == argc) {
                return false; // refused for the missing value
            }
            // The value is not examined: "-title --host" still counts as Qt options only, just as
            // Answer skips it.
            ++i;
            continue;
        }
        const auto equals = name.find('=');
        if (equals == std::string_view::npos ||
            !IsOneOf(QtOptionsWithEquals, name.substr(0, equals))) {
            return false;
        }
    }
    return true;
}
