#include "platform/ui/headless.h"

#include "platform/ui/messageservice.h"

#include <QByteArray>

#include <cstdio>

namespace ui {

bool headless() {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // Platform options may follow a colon ("offscreen:enable_fonts").
    const bool offscreen =
        platform == u"offscreen" || platform.startsWith(QStringLiteral("offscreen:"));
    return offscreen && !qEnvironmentVariable(kAnswersVariable).isEmpty();
}

QString headlessAnswersFile() {
    return headless() ? qEnvironmentVariable(kAnswersVariable) : QString();
}

QString headlessFormat(const QString& tag, const QString& text) {
    QString line = withLineFeeds(text);
    line.replace(u'\n', QStringLiteral("\\n"));
    return tag + u' ' + line;
}

void writeHeadlessLine(const QString& tag, const QString& text) {
    // One write per line, so lines from several sources never interleave inside a line.
    const QByteArray bytes = (headlessFormat(tag, text) + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void headlessLine(const QString& tag, const QString& text) {
    if (headless()) writeHeadlessLine(tag, text);
}

}  // namespace ui
