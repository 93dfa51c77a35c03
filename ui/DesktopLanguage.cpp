#include "DesktopLanguage.h"

#include "Language.h"

#include <QByteArray>
#include <QLocale>
#include <QStringList>

namespace DesktopLanguage {

std::vector<std::string> Wanted()
{
    // The locale of messages, by the precedence every program gives it.
    QByteArray messages;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        messages = qgetenv(name);
        if (!messages.isEmpty()) {
            break;
        }
    }
    if (messages.isEmpty() || messages == "C" || messages.startsWith("C.") || messages == "POSIX") {
        return {"C"};
    }
    std::vector<std::string> wanted;
    for (const QString& tag : QLocale::system().uiLanguages()) {
        // Qt lists a language it knows nothing of as "C", which is not the
        // user's C locale (that one is caught above): the game does not speak
        // it, so it falls through to English like any other.
        if (tag != u"C") {
            wanted.push_back(tag.toStdString());
        }
    }
    return wanted;
}

void Use()
{
    Language::Use(Language::Choose(Wanted()));
}

} // namespace DesktopLanguage
