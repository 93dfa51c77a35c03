#include "Form1.h"
#include "RandomSource.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zanporu"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/fish.ico")));

    ClockSeededRandom random;
    Form1 window(random);
    window.show();
    return QApplication::exec();
}
