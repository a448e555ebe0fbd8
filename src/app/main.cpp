#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/app.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nivra Kalvora 1.0.2"));
    // A display name would be appended to every window's caption on X11.
    QApplication::setApplicationDisplayName(QString());

    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    return app::run(application);
}
