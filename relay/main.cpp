// zanporu-relay: the meeting point of two devices on the internet, and the
// page's files from the same port when given a folder of them.

#include "RelayServer.h"
#include "StopSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QUrl>

#include <cstdio>

namespace {

// An option that was not given leaves *count alone and counts as success, so the default already
// in it stands. toInt fails on words and on numbers too large for an int, the second test refuses
// negatives, and 0 passes.
bool ReadCount(const QCommandLineParser& parser, const QString& name, int* count)
{
    if (!parser.isSet(name)) {
        return true;
    }
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < 0) {
        std::fprintf(stderr, "zanporu-relay: --%s takes a whole number, not %s.\n",
                     qPrintable(name), qPrintable(parser.value(name)));
        return false;
    }
    *count = value;
    return true;
}

} // namespace

// Checks the whole command line before any signal handler is set or port opened, then ties the
// signals to the relay and the relay's end to the event loop. Returns 2 for a bad command line, 1
// when the signals cannot be watched or the relay cannot start, and otherwise what the loop
// returns.
int main(int argc, char* argv[])
{
    // Qt's own event loop rather than GLib's, which keeps the sockets'
    // notifiers in a list: there every line forwarded took time in
    // proportion to the sockets open (measured: docs/figures.md).
    qputenv("QT_NO_GLIB", "1");
    // Built after the variable above is set, because the application picks its event dispatcher
    // while it is constructed.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zanporu-relay"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Pairs the two devices of each room and forwards their lines unread."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("site"), QStringLiteral("Serve the page's files from FOLDER too."),
         QStringLiteral("FOLDER")},
        {QStringLiteral("port"), QStringLiteral("Listen on PORT (8080)."), QStringLiteral("PORT")},
        {QStringLiteral("address"), QStringLiteral("Listen on ADDR (127.0.0.1)."),
         QStringLiteral("ADDR")},
        {QStringLiteral("origin"),
         QStringLiteral("Take sockets from pages of URL only; may be given more than once "
                        "(otherwise: the host the socket was asked of)."),
         QStringLiteral("URL")},
        {QStringLiteral("per-address"),
         QStringLiteral("At most N connections from one address; 0 behind a proxy (16)."),
         QStringLiteral("N")},
        {QStringLiteral("connections"), QStringLiteral("At most N connections in all (20000)."),
         QStringLiteral("N")},
        {QStringLiteral("rooms"), QStringLiteral("At most N rooms at once (100000)."),
         QStringLiteral("N")},
    });
    // An unknown option, or one without its value, is a bad command line
    // like any other (status 2); process() alone would end with 1.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "zanporu-relay: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    // The arguments have parsed without error by now, so what this call adds is --help, which
    // prints the text and exits here.
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "zanporu-relay: takes no argument %s.\n",
                     qPrintable(parser.positionalArguments().front()));
        return 2;
    }

    RelayOptions options;
    options.siteFolder = parser.value(QStringLiteral("site"));
    options.origins = parser.values(QStringLiteral("origin"));
    for (const QString& origin : options.origins) {
        const QUrl url(origin);
        if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") ||
            url.host().isEmpty() || !url.path().isEmpty() || url.toString() != origin) {
            std::fprintf(stderr,
                         "zanporu-relay: --origin takes a page's origin, such as "
                         "https://example.org, not %s.\n",
                         qPrintable(origin));
            return 2;
        }
    }
    if (parser.isSet(QStringLiteral("address")) &&
        !options.address.setAddress(parser.value(QStringLiteral("address")))) {
        std::fprintf(stderr, "zanporu-relay: --address takes an IP address, not %s.\n",
                     qPrintable(parser.value(QStringLiteral("address"))));
        return 2;
    }
    if (parser.isSet(QStringLiteral("port"))) {
        bool ok = false;
        const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
        // Checked while still a uint, because the cast below would turn 65536 into 0, which is a
        // valid value of its own.
        if (!ok || port > 65535) {
            std::fprintf(stderr, "zanporu-relay: --port takes a port from 0 to 65535, not %s.\n",
                         qPrintable(parser.value(QStringLiteral("port"))));
            return 2;
        }
        options.port = static_cast<quint16>(port);
    }
    // The chain stops at the first bad count, so one message is printed however many are wrong.
    if (!ReadCount(parser, QStringLiteral("per-address"), &options.connectionsPerAddress) ||
        !ReadCount(parser, QStringLiteral("connections"), &options.connections) ||
        !ReadCount(parser, QStringLiteral("rooms"), &options.rooms)) {
        return 2;
    }

    // Made after app, whose event dispatcher its notifier needs, and before relay, so that it is
    // destroyed after it.
    StopSignals stopSignals;
    if (stopSignals.Failed()) {
        std::fprintf(stderr, "zanporu-relay: cannot watch for SIGTERM.\n");
        return 1;
    }
    RelayServer relay(options);
    QString error;
    if (!relay.Start(&error)) {
        std::fprintf(stderr, "zanporu-relay: %s\n", qPrintable(error));
        return 1;
    }
    // A signal that came before this line is not lost: its byte waits in the socket pair until
    // app.exec() runs the notifier, and by then the connection is made.
    QObject::connect(&stopSignals, &StopSignals::received, &relay, &RelayServer::Stop);
    QObject::connect(&relay, &RelayServer::stopped, &app, &QCoreApplication::quit);
    // Prints relay.Port() rather than options.port, since with port 0 the system picks the number.
    qInfo("Listening on %s port %d%s.", qPrintable(options.address.toString()), relay.Port(),
          options.siteFolder.isEmpty()
              ? ""
              : qPrintable(QStringLiteral(", serving ") + options.siteFolder));
    return app.exec();
}
