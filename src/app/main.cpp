#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/app.h"
#include "data/fb.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nivra Kalvora 1.0.2"));
    // A display name would be appended to every window's caption on X11.
    QApplication::setApplicationDisplayName(QString());

    // The desktop entry and icon an installation puts in share/ (absent in a build folder).
    QGuiApplication::setDesktopFileName(QStringLiteral(KALVORA_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(KALVORA_APP_ID)));

    // Qt's Turkish texts: the copy installed with the program, else Qt's own.
    QTranslator qtTexts;
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    for (const QString &folder :
         {QApplication::applicationDirPath() + QStringLiteral("/../share/kalvora/translations"),
          QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (qtTexts.load(turkish, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QApplication::installTranslator(&qtTexts);
            break;
        }
    }

    const int code = app::run(application);
    fb::shutdownClient();
    return code;
}
