#include "FontSystem.h"

#include <fontconfig/fontconfig.h>

SideThread<void> FontSystem::StartLoading()
{
    // Safe beside Qt: fontconfig keeps the first configuration made and
    // drops any other made at the same time.
    return SideThread<void>([] { FcInit(); });
}
