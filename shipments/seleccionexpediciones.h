#pragma once

#include "couriers/seur/configuracionseur.h"
#include "shell/pesolista.h"
#include "shell/vistaexpediciones.h"

#include <QDate>
#include <QString>
#include <QStringList>

// What the shipment window's selection controls say, and the statements they give.

// Item indexes of the window's radio groups.
enum EstadoDocumento { EstadoCerrados = 0, EstadoFacturados = 1, EstadoAmbos = 2 };
enum DocumentosListados { ListarAlbaranes = 0, ListarRMA = 1, ListarAmbos = 2 };
enum FiltroPeso { ConPeso = 0, SinPeso = 1, PesoTodo = 2 };

struct RangoFechas {
    bool Todas = true;        // the "Todas" box ticked
    bool Habilitado = true;   // its group enabled
    QDate Desde;
    QDate Hasta;
    bool Aplica() const { return !Todas && Habilitado; }
};

struct CriteriosSeleccion {
    int Modo = ModoPendienteEnviar;
    int TipoAlbaran = EstadoAmbos;
    int AlbaranesORma = ListarAmbos;
    RangoFechas FechaEnvio;
    RangoFechas FechaDocumento;
    bool SeleccionarAgencia = false;
    int IdAgencia = 0;
    bool SeleccionarAlmacen = false;
    int IdAlmacen = 0;
    int IdCliente = 0;
    int Peso = PesoTodo;
};

// The two selection statements, one line per element: delivery notes and customer returns.
struct SentenciasSeleccion {
    QStringList Albaranes;
    QStringList RMA;
};

SentenciasSeleccion ConstruirSQLSeleccion(const CriteriosSeleccion& Criterios);
// The delivery-note statement's columns and joins, without its WHERE: what a query needs to
// fill the shipment list.
QStringList SentenciaListaAlbaranes();

// Which courier buttons show (and are enabled). `NombreAgencia` is the agency name label.
struct BotonesMensajeria {
    bool Seur = false;
    bool CorreosExpress = false;
    bool Mrw = false;
    bool operator==(const BotonesMensajeria&) const = default;
};
BotonesMensajeria ReglaBotonesMensajeria(const QString& NombreAgencia, int IdIntegracionAgencias);
