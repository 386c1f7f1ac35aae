#pragma once

#include <QString>

#include <functional>

// Opening a web link a user clicked, through one seam that tests replace.

namespace ui {

// Opens `link` ("http://…", "https://…" or "www.…") in the desktop's browser; a link without a
// scheme is read as http. Other texts are not opened (false). In a headless run the link is
// only written as "ENLACE <link>".
bool openLink(const QString& link);

using LinkOpener = std::function<bool(const QString& link)>;
// Replaces the opener (tests); an empty one puts back the default.
void setLinkOpener(LinkOpener opener);

// True for the texts openLink opens.
bool isWebLink(const QString& text);

}  // namespace ui
