#include "NetworkLoader.h"

#include "Language.h"
#include "QtOptions.h"
#include "TerminalTexts.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

NetworkLoader::~NetworkLoader()
{
    End();
    // The library stays mapped: Qt's own libraries it brought may still have
    // work queued for the end of the program.
}

std::optional<int> NetworkLoader::ReadCommandLine(int argc, char* argv[])
{
    if (CommandLine::OnlyQtOptions(argc, argv)) {
        return std::nullopt;
    }
    if (!Load()) {
        return 1;
    }
    return module_->ReadCommandLine(argc, argv);
}

bool NetworkLoader::Start(Match& match)
{
    return !module_ || module_->Start(match);
}

void NetworkLoader::ShowBeside(const QWidget& window)
{
    if (module_) {
        module_->ShowBeside(window);
    }
}

void NetworkLoader::End()
{
    if (module_) {
        module_->End();
    }
}

QString NetworkLoader::ModulePath()
{
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    const std::filesystem::path folder =
        failed ? std::filesystem::path(".") : program.parent_path();
    return QString::fromStdString((folder / ZANPORU_NETWORK_MODULE).lexically_normal().string());
}

bool NetworkLoader::Load()
{
    using Entry = decltype(&zanporu_network_module_1);
    library_.setFileName(ModulePath());
    // Every symbol bound now, so that a module that does not fit this program
    // is refused here rather than failing in the middle of a game.
    library_.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    const auto entry = reinterpret_cast<Entry>(library_.resolve(ZANPORU_NETWORK_MODULE_ENTRY));
    if (entry == nullptr) {
        const std::string_view sentence = Language::Tr(TerminalTexts::NoNetworkModule);
        std::fputs(QString::fromUtf8(sentence.data(), qsizetype(sentence.size()))
                       .arg(library_.fileName(), library_.errorString())
                       .toUtf8()
                       .constData(),
                   stderr);
        return false;
    }
    module_.reset(entry());
    return true;
}
