#include "StartupRuntimeFolder.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// Static storage: a failed start ends the program without unwinding.
char lentFolder[4096] = {};
// Whether XDG_RUNTIME_DIR was there but empty, to be handed back so.
bool foundEmpty = false;

} // namespace

namespace StartupRuntimeFolder {

void Lend()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0') {
        return;
    }
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = (temporary != nullptr && *temporary != '\0') ? temporary : "/tmp";
    pattern += "/zanporu-XXXXXX";
    if (pattern.size() >= sizeof lentFolder) {
        return;
    }
    pattern.copy(lentFolder, pattern.size());
    lentFolder[pattern.size()] = '\0';
    // Made with mode 0700, as Qt wants a runtime folder to be.
    if (::mkdtemp(lentFolder) == nullptr) {
        lentFolder[0] = '\0';
        return;
    }
    foundEmpty = runtime != nullptr;
    setenv("XDG_RUNTIME_DIR", lentFolder, 1);
}

void TakeBack()
{
    if (lentFolder[0] == '\0') {
        return;
    }
    if (foundEmpty) {
        setenv("XDG_RUNTIME_DIR", "", 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
    ::rmdir(lentFolder);
    lentFolder[0] = '\0';
}

} // namespace StartupRuntimeFolder
