#include "NetworkLoader.h"

#include "Language.h"
#include "QtOptions.h"
#include "TerminalTexts.h"

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

NetworkLoader::~NetworkLoader()
{
    End();
    // The module stays mapped to the end: the Qt libraries it brought may
    // still have work queued for the program's exit.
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
    if (failed) {
        return {};
    }
    return QString::fromStdString(
        (program.parent_path() / ZANPORU_NETWORK_MODULE).lexically_normal().string());
}

namespace {

void SayCannotLoad(const QString& module, const char* reason)
{
    const std::string_view sentence = Language::Tr(TerminalTexts::NoNetworkModule);
    std::fputs(QString::fromUtf8(sentence.data(), qsizetype(sentence.size()))
                   .arg(module, QString::fromUtf8(reason))
                   .toUtf8()
                   .constData(),
               stderr);
}

} // namespace

bool NetworkLoader::Load()
{
    const QString path = ModulePath();
    if (path.isEmpty()) {
        SayCannotLoad(QStringLiteral(ZANPORU_NETWORK_MODULE),
                      "the program's own path cannot be read from /proc/self/exe");
        return false;
    }
    // That one file and no other; every symbol bound now, so that a module
    // that does not fit this program is refused here rather than failing in
    // the middle of a game.
    void* const library = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        SayCannotLoad(path, dlerror());
        return false;
    }
    using Entry = decltype(&zanporu_network_module_1);
    const auto entry = reinterpret_cast<Entry>(dlsym(library, ZANPORU_NETWORK_MODULE_ENTRY));
    if (entry == nullptr) {
        SayCannotLoad(path, dlerror());
        return false;
    }
    module_.reset(entry());
    return true;
}
