#pragma once

#include <QString>

// The run's company as the couriers and the shipment list see it.

// NIF of the run's company, read through DatosComunes->dsEmpresas.
QString NifEmpresa();
// Id of the run's company: dsEmpresas's, else the main window's.
int IdEmpresaMensajeria();
