#pragma once

#include "NetworkModule.h"

#include <QString>

#include <memory>
#include <optional>

class Match;
class QWidget;

// Loads the network module (NetworkModule.h) when the command line asks for
// more than a plain game, and hands it the command line and, later, the
// window's match. A plain game loads nothing and each call is then a no-op:
// its start costs nothing of the network code. The module is found at the
// same place relative to the program in a build tree and in an installation
// (ZANPORU_NETWORK_MODULE, relative to the program's folder), never through
// the environment.
class NetworkLoader
{
public:
    NetworkLoader() = default;
    NetworkLoader(const NetworkLoader&) = delete;
    NetworkLoader& operator=(const NetworkLoader&) = delete;
    ~NetworkLoader();

    // As NetworkModule::ReadCommandLine; status 1, with one sentence on
    // stderr, where the module is wanted but missing or cannot be loaded.
    std::optional<int> ReadCommandLine(int argc, char* argv[]);
    bool Start(Match& match);
    void ShowBeside(const QWidget& window);
    void End();

private:
    // Where the program looks for the module; empty where the program's own
    // path cannot be read.
    static QString ModulePath();
    bool Load();

    std::unique_ptr<NetworkModule> module_;
};
