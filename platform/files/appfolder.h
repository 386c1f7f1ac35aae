#pragma once

#include <QString>

// The application folder: where every file "beside the executable" lives.
namespace files {

// The environment variable RUVALO_DIR when set and not empty, else the executable's own folder.
QString applicationFolder();

// `name` inside the application folder; '\' in `name` counts as a folder separator.
QString besideExecutable(const QString& name);

}  // namespace files
