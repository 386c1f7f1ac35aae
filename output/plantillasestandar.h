#pragma once

#include "platform/report/model.h"

// The templates the program ships for its two label types, written with report::write: the
// demo's LISTADOS rows 1-3 and its ".qr2" files hold exactly these bytes.
namespace plantillas {

// A 10 x 15 cm delivery-note label (21102): one label a page.
report::Report EtiquetaAlbaran10x15();
// An A4 sheet of 2 x 4 delivery-note labels (21102).
report::Report HojaEtiquetasA4();
// A 10 x 15 cm SEUR label (21107).
report::Report EtiquetaSeur10x15();

}  // namespace plantillas
