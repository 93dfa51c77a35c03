// Prints the language the program would choose on this desktop, as the
// program chooses it at start.

#include "DesktopLanguage.h"
#include "Language.h"

#include <cstdio>

int main()
{
    DesktopLanguage::Use();
    const std::string_view language = Language::Current();
    std::printf("%.*s\n", static_cast<int>(language.size()), language.data());
    return 0;
}
