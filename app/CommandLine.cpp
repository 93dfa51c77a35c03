/*
 * Turns the argument list into either an exit status or a filled NetworkGame. Answer walks the
 * arguments once, left to right, and stops at the first one it must refuse or that asks for help
 * or the version. Refusals go through Refuse, so each yields status 2. Qt's own options are
 * recognised by the tables in QtOptions.h and only skipped. Rules that depend on the order of
 * arguments rest on hostOption and joinOption, which remember the option as it was typed.
 */
#include "CommandLine.h"

#include "CommandLineTexts.h"
#include "Language.h"
#include "QtOptions.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

bool IsOneOf(const auto& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

void Print(std::string_view text, std::FILE* stream)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Returns the status itself, so that a caller can refuse and end in one statement.
int Refuse(std::string_view sentence, const char* argument)
{
    Print(Language::Tr(sentence, argument), stderr);
    Print(Language::Tr(CommandLineTexts::Usage), stderr);
    return 2;
}

// The address --address names: four decimal numbers for IPv4, every one of
// them written out, or an IPv6 address, with its interface after "%" where it
// has one. Qt alone would take "1.2.3" for 1.2.0.3 and "1" for 0.0.0.1, which
// nobody typing an address means.
std::optional<QHostAddress> AddressOf(std::string_view text)
{
    in6_addr bytes{}; // room for either kind
    const std::string whole(text);
    if (inet_pton(AF_INET, whole.c_str(), &bytes) != 1) {
        const std::size_t percent = text.find('%');
        const std::string address(text.substr(0, percent));
        // inet_pton knows no interface suffix, so only the part before "%" is checked:
        // "fe80::1%eth0" is tested as "fe80::1". A "%" with nothing after it is refused.
        if (inet_pton(AF_INET6, address.c_str(), &bytes) != 1 ||
            (percent != std::string_view::npos && percent + 1 == text.size())) {
            return std::nullopt;
        }
    }
    // Qt gets the whole text, so that the interface is kept in the address.
    const QHostAddress parsed(QString::fromStdString(whole));
    if (parsed.isNull()) {
        return std::nullopt;
    }
    return parsed;
}

} // namespace

std::optional<int> CommandLine::Answer(int argc, char* argv[], NetworkGame& network)
{
    // Filled apart from the caller's object, which therefore stays untouched unless the whole line
    // is accepted.
    NetworkGame asked;
    const char* hostOption = nullptr; // the first of --address and --site given
    const char* joinOption = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            // The end of the options; the game takes no other arguments.
            if (i + 1 < argc) {
                return Refuse(CommandLineTexts::StrayArgument, argv[i + 1]);
            }
            break;
        }
        if (argument == "-h" || argument == "--help") {
            Print(Language::Tr(CommandLineTexts::Usage), stdout);
            return 0;
        }
        if (argument == "--version") {
            std::fputs("zanporu " ZANPORU_VERSION "\n", stdout);
            return 0;
        }
        if (argument == "--host") {
            // Catches --join before --host; the opposite order is caught where --join is read.
            if (joinOption != nullptr) {
                return Refuse(CommandLineTexts::HostOrJoin, argv[i]);
            }
            asked.role = NetworkGame::Role::Host;
            continue;
        }
        if (argument == "--address" || argument == "--site" || argument == "--join") {
            if (i + 1 == argc) {
                return Refuse(CommandLineTexts::MissingValue, argv[i]);
            }
            // From here on argv[i] is the value and argv[i - 1] the option. The value is taken
            // even if it starts with a dash.
            const char* value = argv[++i];
            if (argument == "--join") {
                if (asked.role == NetworkGame::Role::Host) {
                    return Refuse(CommandLineTexts::HostOrJoin, argv[i - 1]);
                }
                const ParsedLink parsed = ParseJoinLink(QString::fromUtf8(value));
                if (!parsed.link) {
                    return Refuse(CommandLineTexts::BadLink, value);
                }
                asked.role = NetworkGame::Role::Join;
                asked.link = *parsed.link;
                joinOption = argv[i - 1];
            } else if (argument == "--address") {
                const std::optional<QHostAddress> address = AddressOf(value);
                if (!address) {
                    return Refuse(CommandLineTexts::BadAddress, value);
                }
                asked.address = *address;
                // Keeps the earlier option: for "--site DIR --address ::1" without --host, the
                // refusal names --site.
                hostOption = hostOption != nullptr ? hostOption : argv[i - 1];
            } else {
                asked.siteFolder = QString::fromUtf8(value);
                hostOption = hostOption != nullptr ? hostOption : argv[i - 1];
            }
            continue;
        }
        // An empty argument and a lone "-" count as stray too.
        if (argument.size() < 2 || argument.front() != '-') {
            return Refuse(CommandLineTexts::StrayArgument, argv[i]);
        }
        const std::string_view name = argument.substr(argument.starts_with("--") ? 2 : 1);
        if (IsOneOf(QtOptionsAlone, name)) {
            continue;
        }
        if (IsOneOf(QtOptionsWithValue, name)) {
            if (i + 1 == argc) {
                return Refuse(CommandLineTexts::MissingValue, argv[i]);
            }
            // Steps over the value so that it is not read as an option: in "-title --host",
            // "--host" is the title.
            ++i;
            continue;
        }
        // For "-style=fusion" the name is "style=fusion", and the part before "=", "style", is
        // looked up.
        if (const auto equals = name.find('=');
            equals != std::string_view::npos &&
            IsOneOf(QtOptionsWithEquals, name.substr(0, equals))) {
            continue;
        }
        return Refuse(CommandLineTexts::UnknownOption, argv[i]);
    }
    // Checked only after the loop, because --host may come after --address or --site.
    if (hostOption != nullptr && asked.role != NetworkGame::Role::Host) {
        return Refuse(CommandLineTexts::OnlyWithHost, hostOption);
    }
    network = asked;
    return std::nullopt;
}
