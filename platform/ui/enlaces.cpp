/*
 * Opens web links through a replaceable opener. openLink refuses texts that isWebLink does not
 * accept and hands the others unchanged to the opener held in current(), which is openDefault
 * until setLinkOpener changes it.
 */
#include "platform/ui/enlaces.h"

#include "platform/ui/headless.h"

#include <QDesktopServices>
#include <QUrl>

namespace ui {

namespace {

bool openDefault(const QString& link) {
    if (headless()) {
        headlessLine(QStringLiteral("ENLACE"), link);
        return true;
    }
    QString text = link;
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        text.prepend(QLatin1String("http://"));
    // Strict mode refuses a malformed address instead of correcting it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return false;
    return QDesktopServices::openUrl(url);
}

LinkOpener& current() {
    static LinkOpener opener = &openDefault;
    return opener;
}

}  // namespace

bool isWebLink(const QString& text) {
    // Only the start of the text counts, so a leading space gives false.
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

bool openLink(const QString& link) {
    // only web addresses: a clicked text never starts a program or opens a local file
    if (!isWebLink(link)) return false;
    return current()(link);
}

void setLinkOpener(LinkOpener opener) {
    current() = opener ? std::move(opener) : LinkOpener(&openDefault);
}

}  // namespace ui
