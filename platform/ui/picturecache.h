#pragma once

#include <QPixmap>
#include <QString>

#include <functional>
#include <vector>

namespace ui {

// Pictures a window draws at every start, kept on disk once drawn: the set comes back from
// the user's cache folder, exactly as drawn, as long as `key` (what the drawing depends on:
// style, theme, font, pixel ratio) and this executable's build are the same; otherwise `draw`
// makes them and the set is written for the next start. A set read back with another number
// of pictures than `count` is drawn again.
// A cache folder that cannot be read or written only costs the drawing.
std::vector<QPixmap> cachedPictures(const QString& name, const QString& key, size_t count,
                                    const std::function<std::vector<QPixmap>()>& draw);

}  // namespace ui
