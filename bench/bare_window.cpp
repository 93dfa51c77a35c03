// The yardstick for the game's start: a bare Qt window of the game's size
// with one Japanese label and two buttons, and nothing else.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setFixedSize(657, 443);
    QLabel label(QStringLiteral("戦艦を配置してください"), &window);
    label.setGeometry(424, 72, 209, 49);
    QPushButton restart(QStringLiteral("リスタート"), &window);
    restart.setGeometry(560, 48, 81, 33);
    QPushButton settings(QStringLiteral("設定"), &window);
    settings.setGeometry(560, 88, 81, 33);
    window.show();
    return QApplication::exec();
}
