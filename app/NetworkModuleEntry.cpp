// The network module's side of NetworkModule: the command line as
// CommandLine reads it, and the game it asks for through NetworkPlay.

#include "CommandLine.h"
#include "NetworkModule.h"
#include "NetworkPlay.h"

#include <QtGlobal>

#include <memory>

namespace {

class NetworkGameFromCommandLine final : public NetworkModule
{
public:
    std::optional<int> ReadCommandLine(int argc, char* argv[]) override
    {
        if (const std::optional<int> status = CommandLine::Answer(argc, argv, asked_)) {
            return status;
        }
        if (!NetworkPlay::CanHost(asked_)) {
            return 1;
        }
        return std::nullopt;
    }

    bool Start(Match& match) override
    {
        play_ = std::make_unique<NetworkPlay>();
        return play_->Start(asked_, match);
    }

    void ShowBeside(const QWidget& window) override
    {
        if (play_) {
            play_->ShowBeside(window);
        }
    }

    void End() override { play_.reset(); }

private:
    CommandLine::NetworkGame asked_;
    std::unique_ptr<NetworkPlay> play_;
};

} // namespace

extern "C" Q_DECL_EXPORT NetworkModule* zanporu_network_module_1()
{
    return new NetworkGameFromCommandLine;
}
