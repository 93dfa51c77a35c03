// Prints the language the program would choose on this desktop, as the
// program chooses it at start; given texts of the game, each in that
// language on a line of its own after it.

#include "DesktopLanguage.h"
#include "Language.h"

#include <cstdio>
#include <string_view>

namespace {

void Print(std::string_view text)
{
    std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
}

} // namespace

int main(int argc, char** argv)
{
    DesktopLanguage::Use();
    Print(Language::Current());
    for (int i = 1; i < argc; ++i) {
        Print(Language::Tr(argv[i]));
    }
    return 0;
}
