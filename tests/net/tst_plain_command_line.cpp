// The program reads a command line of Qt's options alone without its network
// module, as a plain game; every such line must be one the whole reading
// (CommandLine::Answer, in the module) starts a plain game with, or a plain
// game would take an argument the program refuses.

#include "CommandLine.h"
#include "QtOptions.h"

#include <QTest>

#include <string>
#include <vector>

class TestPlainCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void onlyQtOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("plain");
        QTest::newRow("none") << QStringList{} << true;
        QTest::newRow("value") << QStringList{"-platform", "xcb"} << true;
        QTest::newRow("two dashes, alone") << QStringList{"--platform", "xcb", "-reverse"} << true;
        QTest::newRow("after =") << QStringList{"-style=Fusion"} << true;
        // The value of Qt's option, not the program's own --host.
        QTest::newRow("option as value") << QStringList{"-title", "--host"} << true;
        QTest::newRow("value missing") << QStringList{"-reverse", "-platform"} << false;
        QTest::newRow("= where none") << QStringList{"-platform=xcb"} << false;
        QTest::newRow("host") << QStringList{"-sync", "--host"} << false;
        QTest::newRow("join") << QStringList{"--join", "http://127.0.0.1:9/#k=00"} << false;
        QTest::newRow("help") << QStringList{"-h"} << false;
        QTest::newRow("version") << QStringList{"-name", "z", "--version"} << false;
        QTest::newRow("end of options") << QStringList{"--"} << false;
        QTest::newRow("stray") << QStringList{"-reverse", "game"} << false;
        QTest::newRow("unknown") << QStringList{"-x"} << false;
        QTest::newRow("one dash") << QStringList{"-"} << false;
    }

    void onlyQtOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, plain);
        std::vector<std::string> words{"zanporu"};
        for (const QString& argument : arguments) {
            words.push_back(argument.toStdString());
        }
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        const int argc = int(words.size());
        QCOMPARE(CommandLine::OnlyQtOptions(argc, argv.data()), plain);
        if (plain) {
            CommandLine::NetworkGame network;
            network.role = CommandLine::NetworkGame::Role::Join;
            QCOMPARE(CommandLine::Answer(argc, argv.data(), network), std::nullopt);
            QVERIFY(network.role == CommandLine::NetworkGame::Role::None);
        }
    }
};

QTEST_APPLESS_MAIN(TestPlainCommandLine)
#include "tst_plain_command_line.moc"
