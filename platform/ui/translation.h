#pragma once

// Qt's own texts (file, print and input dialogs, context menus) in Spanish.
namespace ui {

// Installs Qt's Spanish translation from the installed Qt's translations folder, once; later
// calls do nothing. False when the translation is not installed (the texts stay in English).
bool loadQtTranslation();

}  // namespace ui
