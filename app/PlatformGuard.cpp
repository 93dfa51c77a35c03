/*
 * Replaces Qt's message handler from construction until Release, queueing ordinary messages and
 * ending the process on a fatal one. Release restores the former handler and replays the queue in
 * order; the destructor calls it too, and released_ makes the second call harmless.
 */
#include "PlatformGuard.h"

#include "Language.h"
#include "StartupRuntimeFolder.h"
#include "TerminalTexts.h"

#include <QByteArray>
#include <QList>
#include <QMessageLogContext>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

// Global because Qt's handler is a plain function without an object, so only one guard may exist
// at a time.
QtMessageHandler previousHandler = nullptr;
QList<HeldMessage>* heldMessages = nullptr;

[[noreturn]] void FailWithoutDisplay()
{
    const QByteArray display = qgetenv("DISPLAY");
    const std::string sentence =
        display.isEmpty() ? std::string(Language::Tr(TerminalTexts::NoDisplay))
                          : Language::Tr(TerminalTexts::DisplayNotOpened, display.toStdString());
    std::fputs(sentence.c_str(), stderr);
    std::fflush(stderr);
    StartupRuntimeFolder::TakeBack();
    // _Exit runs no destructors or exit handlers, hence the explicit flush and TakeBack before it.
    std::_Exit(1);
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        FailWithoutDisplay();
    }
    heldMessages->append({type, QByteArray(context.category), text});
}

} // namespace

PlatformGuard::PlatformGuard()
{
    heldMessages = new QList<HeldMessage>;
    previousHandler = qInstallMessageHandler(HoldMessage);
}

PlatformGuard::~PlatformGuard()
{
    Release();
}

void PlatformGuard::Release()
{
    if (released_) {
        return;
    }
    released_ = true;
    // Restored before the replay, so that nothing is appended to the list while it is being
    // walked.
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& message : *heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        if (previousHandler != nullptr) {
            previousHandler(message.type, context, message.text);
        } else {
            qt_message_output(message.type, context, message.text);
        }
    }
    delete heldMessages;
    heldMessages = nullptr;
}
