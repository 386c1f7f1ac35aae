#pragma once

#include <QStringList>

#include <functional>

class QWidget;
class TFormPrincipalTransportes;
class TvdFormContainer;

namespace testsupport {

// The main window restored to the size it takes out of maximised (1024 x 720), shown, with
// its container laid out.
void RestaurarVentanaPrincipal(TFormPrincipalTransportes& Principal);

// The controls of the container's shown window that the user cannot reach or read whole: placed
// by a layout and squeezed below the size they need, cut by the window or one of their own
// parents, or outside what the container's scroll bars can bring into view. Each as "class «text or
// name» (x,y w×h)"; empty when all are reachable. Controls inside scrolling views (grids, lists)
// and those their owners place by hand (footers, tab bars) are the views' own business and are left
// out.
QStringList ControlesFueraDeAlcance(const TvdFormContainer& Contenedor);

// Where a shown dialog is, when it is not centred over its parent's window (the screen when it
// has none) as far as the screen's free area lets it, or not inside that area; empty when it is.
QString FueraDeCentro(const QWidget& Dialogo);

// `FueraDeCentro` of the modal dialog that `Abrir` opens from a main window filling the screen
// (closed again with reject); "no se abrió" when none opened.
QString FueraDeCentroAlAbrir(const std::function<void(QWidget* Principal)>& Abrir);

}  // namespace testsupport
